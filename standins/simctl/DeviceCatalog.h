#pragma once

#include "AppBundleBuilder.h"

#include <optional>
#include <vector>

namespace quorvel::standin {

struct DeviceType {
    std::string identifier; // com.apple.CoreSimulator.SimDeviceType.…
    std::string name;
};

struct Runtime {
    std::string identifier; // com.apple.CoreSimulator.SimRuntime.…
    std::string name;       // "iOS 17.5"
    std::string version;
};

// The device types, runtimes and system apps the stand-in knows.
class DeviceCatalog {
public:
    static const std::vector<DeviceType>& deviceTypes();
    static const std::vector<Runtime>& runtimes(); // oldest first

    // By identifier or by name, as the real tool's create accepts them.
    static std::optional<DeviceType> findDeviceType(const std::string& text);
    // By identifier, by name ("iOS 17.5") or by name without blanks ("iOS17.5").
    static std::optional<Runtime> findRuntime(const std::string& text);
    static std::string runtimeName(const std::string& identifier);

    // The apps every device of a runtime comes with.
    static std::vector<AppBundleDescription> systemApps(const Runtime& runtime);
};

} // namespace quorvel::standin
