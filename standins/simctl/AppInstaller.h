#pragma once

#include "AppRegistry.h"
#include "DeviceCatalog.h"
#include "DeviceRecord.h"
#include "Diagnostics.h"
#include "StandinState.h"

#include <expected>
#include <optional>

namespace quorvel::standin {

// Lays out devices, apps and containers in the state folder. The caller holds the exclusive
// lock and saves the registry it passes in.
class AppInstaller {
public:
    explicit AppInstaller(const StandinState& state) : m_state(state) {}

    // A new device with its system apps; its record is written last, so a device that could
    // not be laid out completely never shows up.
    std::expected<DeviceRecord, SimctlFailure> createDevice(const std::string& udid, const std::string& name,
                                                            const DeviceType& type, const Runtime& runtime) const;
    // Back to a fresh device: user apps, containers, media and received items are gone.
    std::expected<void, SimctlFailure> eraseContents(const DeviceRecord& device) const;

    // Installs a copy of an .app folder. A reinstall gets new bundle and data container paths;
    // the data moves along, as on a real device.
    std::expected<InstalledApp, SimctlFailure> install(const DeviceRecord& device, AppRegistry& registry,
                                                       const std::string& appFolder) const;
    // Nothing to do for an app that is not installed; a system app is refused.
    std::expected<void, SimctlFailure> uninstall(AppRegistry& registry, const std::string& bundleIdentifier) const;

    std::optional<std::string> makeDataContainer(const DeviceRecord& device) const;
    std::optional<std::string> makeGroupContainer(const DeviceRecord& device) const;

    static SimctlFailure stateWriteFailure();

private:
    bool ensureSystemBundles(const Runtime& runtime) const;
    std::optional<AppRegistry> systemRegistry(const DeviceRecord& device) const;

    const StandinState& m_state;
};

} // namespace quorvel::standin
