#pragma once

#include "AppRegistry.h"
#include "DeviceRecord.h"
#include "Diagnostics.h"

#include <string>
#include <expected>
#include <optional>
#include <vector>

namespace quorvel::standin {

enum class LockMode { shared, exclusive };

// Holds the state folder's lock file (flock) for one invocation.
class StateLock {
public:
    StateLock() = default;
    explicit StateLock(int fd) : m_fd(fd) {}
    StateLock(StateLock&& other) noexcept;
    StateLock& operator=(StateLock&& other) noexcept;
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    ~StateLock();
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The state folder ($SIMCTL_STANDIN_HOME):
//   .lock                        the lock every invocation takes
//   invocations.log              one JSON line per invocation
//   runtimes/<runtime>/Applications/<Name>.app   system app bundles, shared per runtime
//   devices/<UDID>/device.json   the device record; a folder without it is not a device
//   devices/<UDID>/apps.json     installed apps and their containers
//   devices/<UDID>/running.json  running apps and their process ids
//   devices/<UDID>/data/         the device's data path (Containers/…, Media/…, Library/…)
//   devices/<UDID>/logs/         the device's log path
//   devices/<UDID>/services/     what device services received (urls.ndjson, …)
class StandinState {
public:
    explicit StandinState(std::string home);

    // $SIMCTL_STANDIN_HOME, else ~/.local/share/simctl-standin; always absolute.
    static std::string defaultHome();

    bool ensureHome() const;
    StateLock lock(LockMode mode) const;
    // What a command reports when lock() gave no lock.
    SimctlFailure lockFailure() const;

    std::string home() const { return m_home; }
    std::string invocationLogPath() const { return m_home + "/invocations.log"; }
    std::string devicesFolder() const { return m_home + "/devices"; }
    std::string deviceFolder(const std::string& udid) const { return devicesFolder() + "/" + udid; }
    std::string runtimeApplicationsFolder(const std::string& runtimeIdentifier) const;

    std::string bundleRoot(const DeviceRecord& device) const { return device.dataPath + "/Containers/Bundle/Application"; }
    std::string dataRoot(const DeviceRecord& device) const { return device.dataPath + "/Containers/Data/Application"; }
    std::string groupRoot(const DeviceRecord& device) const { return device.dataPath + "/Containers/Shared/AppGroup"; }
    std::string mediaFolder(const DeviceRecord& device) const { return device.dataPath + "/Media/DCIM/100APPLE"; }
    std::string servicesFolder(const DeviceRecord& device) const { return deviceFolder(device.udid) + "/services"; }

    // A new record with the folder layout of a device that has the given UDID.
    DeviceRecord newRecord(const std::string& udid, const std::string& name, const std::string& deviceTypeIdentifier,
                           const std::string& runtimeIdentifier) const;

    std::vector<DeviceRecord> devices() const; // sorted by name, then UDID
    std::optional<DeviceRecord> device(const std::string& udid) const;
    bool saveDevice(const DeviceRecord& device) const;

    // A UDID (either letter case) or "booted" (the most recently booted device).
    std::expected<DeviceRecord, SimctlFailure> resolveDevice(const std::string& argument) const;
    // As resolveDevice, and the device must be booted.
    std::expected<DeviceRecord, SimctlFailure> resolveBootedDevice(const std::string& argument) const;

    AppRegistry registry(const DeviceRecord& device) const;
    bool saveApps(const DeviceRecord& device, const AppRegistry& registry) const;
    bool saveRunning(const DeviceRecord& device, const AppRegistry& registry) const;

private:
    std::string m_home;
};

} // namespace quorvel::standin
