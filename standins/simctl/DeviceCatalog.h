#pragma once

#include "AppBundleBuilder.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvel::standin {

struct DeviceType {
    QString identifier; // com.apple.CoreSimulator.SimDeviceType.…
    QString name;
};

struct Runtime {
    QString identifier; // com.apple.CoreSimulator.SimRuntime.…
    QString name;       // "iOS 17.5"
    QString version;
};

// The device types, runtimes and system apps the stand-in knows.
class DeviceCatalog {
public:
    static const std::vector<DeviceType>& deviceTypes();
    static const std::vector<Runtime>& runtimes(); // oldest first

    // By identifier or by name, as the real tool's create accepts them.
    static std::optional<DeviceType> findDeviceType(const QString& text);
    // By identifier, by name ("iOS 17.5") or by name without blanks ("iOS17.5").
    static std::optional<Runtime> findRuntime(const QString& text);
    static QString runtimeName(const QString& identifier);

    // The apps every device of a runtime comes with.
    static std::vector<AppBundleDescription> systemApps(const Runtime& runtime);
};

} // namespace quorvel::standin
