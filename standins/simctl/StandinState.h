#pragma once

#include "AppRegistry.h"
#include "DeviceRecord.h"
#include "Diagnostics.h"

#include <QString>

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
    explicit StandinState(QString home);

    // $SIMCTL_STANDIN_HOME, else ~/.local/share/simctl-standin; always absolute.
    static QString defaultHome();

    bool ensureHome() const;
    StateLock lock(LockMode mode) const;
    // What a command reports when lock() gave no lock.
    SimctlFailure lockFailure() const;

    QString home() const { return m_home; }
    QString invocationLogPath() const { return m_home + "/invocations.log"; }
    QString devicesFolder() const { return m_home + "/devices"; }
    QString deviceFolder(const QString& udid) const { return devicesFolder() + "/" + udid; }
    QString runtimeApplicationsFolder(const QString& runtimeIdentifier) const;

    QString bundleRoot(const DeviceRecord& device) const { return device.dataPath + "/Containers/Bundle/Application"; }
    QString dataRoot(const DeviceRecord& device) const { return device.dataPath + "/Containers/Data/Application"; }
    QString groupRoot(const DeviceRecord& device) const { return device.dataPath + "/Containers/Shared/AppGroup"; }
    QString mediaFolder(const DeviceRecord& device) const { return device.dataPath + "/Media/DCIM/100APPLE"; }
    QString servicesFolder(const DeviceRecord& device) const { return deviceFolder(device.udid) + "/services"; }

    // A new record with the folder layout of a device that has the given UDID.
    DeviceRecord newRecord(const QString& udid, const QString& name, const QString& deviceTypeIdentifier,
                           const QString& runtimeIdentifier) const;

    std::vector<DeviceRecord> devices() const; // sorted by name, then UDID
    std::optional<DeviceRecord> device(const QString& udid) const;
    bool saveDevice(const DeviceRecord& device) const;

    // A UDID (either letter case) or "booted" (the most recently booted device).
    std::expected<DeviceRecord, SimctlFailure> resolveDevice(const QString& argument) const;
    // As resolveDevice, and the device must be booted.
    std::expected<DeviceRecord, SimctlFailure> resolveBootedDevice(const QString& argument) const;

    AppRegistry registry(const DeviceRecord& device) const;
    bool saveApps(const DeviceRecord& device, const AppRegistry& registry) const;
    bool saveRunning(const DeviceRecord& device, const AppRegistry& registry) const;

private:
    QString m_home;
};

} // namespace quorvel::standin
