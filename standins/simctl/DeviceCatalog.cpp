/*
 * Holds fixed tables of device types, runtimes and system apps, and looks entries up in them by
 * text. The lookups walk a table from the front and return a copy of the first match, or nullopt,
 * which the create command turns into an "Invalid ..." failure. The order of the runtimes matters
 * to callers: the device list shows them in it, and create takes the last one when none is given.
 */
#include "DeviceCatalog.h"

#include <string>

namespace quorvel::standin {

namespace {

const std::string kDeviceTypePrefix = "com.apple.CoreSimulator.SimDeviceType.";
const std::string kRuntimePrefix = "com.apple.CoreSimulator.SimRuntime.";

std::string withoutBlanks(std::string text)
{
    // Drops blanks only, not tabs or line breaks. The parameter is a copy, so the catalogue's own
    // name is left alone.
    std::erase(text, ' ');
    return text;
}

} // namespace

const std::vector<DeviceType>& DeviceCatalog::deviceTypes()
{
    // Built once, on the first call, and kept until the process ends, so the returned reference
    // stays valid.
    static const std::vector<DeviceType> types {
        {kDeviceTypePrefix + "iPhone-SE-3rd-generation", "iPhone SE (3rd generation)"},
        {kDeviceTypePrefix + "iPhone-15", "iPhone 15"},
        {kDeviceTypePrefix + "iPhone-15-Pro", "iPhone 15 Pro"},
        {kDeviceTypePrefix + "iPhone-15-Pro-Max", "iPhone 15 Pro Max"},
        {kDeviceTypePrefix + "iPhone-16", "iPhone 16"},
        {kDeviceTypePrefix + "iPad-10th-generation", "iPad (10th generation)"},
        {kDeviceTypePrefix + "iPad-Air-11-inch-M2", "iPad Air 11-inch (M2)"},
    };
    return types;
}

const std::vector<Runtime>& DeviceCatalog::runtimes()
{
    // Must stay non-empty with the newest runtime last: create calls back() on it, which gives iOS
    // 18.0.
    static const std::vector<Runtime> runtimes {
        {kRuntimePrefix + "iOS-17-5", "iOS 17.5", "17.5"},
        {kRuntimePrefix + "iOS-18-0", "iOS 18.0", "18.0"},
    };
    return runtimes;
}

std::optional<DeviceType> DeviceCatalog::findDeviceType(const std::string& text)
{
    for (const DeviceType& type : deviceTypes()) {
        // The whole text must match, case included: "iPhone 15" does not find "iPhone 15 Pro", and
        // "iphone 15" finds nothing.
        if (type.identifier == text || type.name == text)
            return type;
    }
    return std::nullopt;
}

std::optional<Runtime> DeviceCatalog::findRuntime(const std::string& text)
{
    for (const Runtime& runtime : runtimes()) {
        // Blanks are removed from the catalogue name, not from the text searched for, so "iOS17.5"
        // matches but "17.5" alone does not.
        if (runtime.identifier == text || runtime.name == text || withoutBlanks(runtime.name) == text)
            return runtime;
    }
    return std::nullopt;
}

std::string DeviceCatalog::runtimeName(const std::string& identifier)
{
    for (const Runtime& runtime : runtimes()) {
        if (runtime.identifier == identifier)
            return runtime.name;
    }
    // An unknown identifier comes back unchanged, so a device with a runtime outside the table
    // still gets a heading in the text list.
    return identifier;
}

std::vector<AppBundleDescription> DeviceCatalog::systemApps(const Runtime& runtime)
{
    // Holds the runtime's version, such as "17.5", which every system app below shares.
    const std::string build = runtime.version;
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
