#include "DeviceCatalog.h"

namespace quorvel::standin {

namespace {

const QString kDeviceTypePrefix = QStringLiteral("com.apple.CoreSimulator.SimDeviceType.");
const QString kRuntimePrefix = QStringLiteral("com.apple.CoreSimulator.SimRuntime.");

QString withoutBlanks(QString text) { return text.remove(' '); }

} // namespace

const std::vector<DeviceType>& DeviceCatalog::deviceTypes()
{
    static const std::vector<DeviceType> types {
        {kDeviceTypePrefix + "iPhone-SE-3rd-generation", QStringLiteral("iPhone SE (3rd generation)")},
        {kDeviceTypePrefix + "iPhone-15", QStringLiteral("iPhone 15")},
        {kDeviceTypePrefix + "iPhone-15-Pro", QStringLiteral("iPhone 15 Pro")},
        {kDeviceTypePrefix + "iPhone-15-Pro-Max", QStringLiteral("iPhone 15 Pro Max")},
        {kDeviceTypePrefix + "iPhone-16", QStringLiteral("iPhone 16")},
        {kDeviceTypePrefix + "iPad-10th-generation", QStringLiteral("iPad (10th generation)")},
        {kDeviceTypePrefix + "iPad-Air-11-inch-M2", QStringLiteral("iPad Air 11-inch (M2)")},
    };
    return types;
}

const std::vector<Runtime>& DeviceCatalog::runtimes()
{
    static const std::vector<Runtime> runtimes {
        {kRuntimePrefix + "iOS-17-5", QStringLiteral("iOS 17.5"), QStringLiteral("17.5")},
        {kRuntimePrefix + "iOS-18-0", QStringLiteral("iOS 18.0"), QStringLiteral("18.0")},
    };
    return runtimes;
}

std::optional<DeviceType> DeviceCatalog::findDeviceType(const QString& text)
{
    for (const DeviceType& type : deviceTypes()) {
        if (type.identifier == text || type.name == text)
            return type;
    }
    return std::nullopt;
}

std::optional<Runtime> DeviceCatalog::findRuntime(const QString& text)
{
    for (const Runtime& runtime : runtimes()) {
        if (runtime.identifier == text || runtime.name == text || withoutBlanks(runtime.name) == text)
            return runtime;
    }
    return std::nullopt;
}

QString DeviceCatalog::runtimeName(const QString& identifier)
{
    for (const Runtime& runtime : runtimes()) {
        if (runtime.identifier == identifier)
            return runtime.name;
    }
    return identifier;
}

std::vector<AppBundleDescription> DeviceCatalog::systemApps(const Runtime& runtime)
{
    const QString build = runtime.version;
    return {
        {"com.apple.mobilesafari", "MobileSafari", "Safari", "MobileSafari", build, "8618.2.12",
         {"http", "https", "x-web-search"},
         {{"HTML document", {"public.html"}, {}}, {"Web archive", {"com.apple.webarchive"}, {}}},
         AppIcon::safari, true},
        {"com.apple.Preferences", "Preferences", "Settings", "Preferences", build, "1",
         {"prefs", "App-prefs"}, {}, AppIcon::settings, true},
        {"com.apple.mobileslideshow", "MobileSlideShow", "Photos", "MobileSlideShow", build, "1",
         {"photos-redirect"}, {}, AppIcon::photos, true},
        {"com.apple.MobileSMS", "MobileSMS", "Messages", "MobileSMS", build, "1",
         {"sms", "messages"}, {}, AppIcon::messages, true},
        {"com.apple.DocumentsApp", "DocumentsApp", "Files", "DocumentsApp", build, "1",
         {"shareddocuments"}, {}, AppIcon::files, true},
    };
}

} // namespace quorvel::standin
