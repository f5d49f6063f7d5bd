/*
 * Keeps the simulator's state as JSON files below one home folder and finds devices in it. Each
 * query reads the files afresh and nothing is cached, so separate processes share state through
 * the disk alone. Loading and saving take no lock: callers hold the StateLock from lock() around
 * whatever must stay consistent. Device arguments go through resolveDevice, which builds on
 * devices() and device().
 */
#include "StandinState.h"

#include "FileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvel::standin {

// The source is left with -1, so only one object ever closes the descriptor and releases the lock.
StateLock::StateLock(StateLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

StateLock& StateLock::operator=(StateLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        // A lock held before is released first, then the other one is taken over.
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

StateLock::~StateLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the descriptor releases the flock
}

StandinState::StandinState(std::string home) : m_home(std::move(home)) {}

// An unset variable and an empty one are treated alike. With only HOME set to /home/u, the result
// is /home/u/.local/share/simctl-standin.
std::string StandinState::defaultHome()
{
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return Text::validUtf8(value ? value : "");
    };
    std::string home = variable("SIMCTL_STANDIN_HOME");
    if (home.empty()) {
        const std::string user = variable("HOME");
        home = (user.empty() ? std::string("/") : user) + "/.local/share/simctl-standin";
    }
    return FileSystem::absolutePath(home);
}

// Has to come before lock(), which creates its file but no folder to hold it.
bool StandinState::ensureHome() const
{
    return FileSystem::makeFolder(devicesFolder());
}

// Waits until the lock is granted and retries when a signal interrupts the wait. Each call opens
// the file anew, and flock treats such descriptors as rivals even within one process: asking for
// the exclusive lock while holding another one would wait forever. On failure the returned object
// holds no descriptor.
StateLock StandinState::lock(LockMode mode) const
{
    const int fd = ::open((m_home + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    int result = 0;
    do {
        result = ::flock(fd, mode == LockMode::exclusive ? LOCK_EX : LOCK_SH);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return {};
    }
    return StateLock(fd);
}

SimctlFailure StandinState::lockFailure() const
{
    return Diagnostics::lockFailure(m_home);
}

std::string StandinState::runtimeApplicationsFolder(const std::string& runtimeIdentifier) const
{
    return m_home + "/runtimes/" + runtimeIdentifier + "/Applications";
}

// Fills in a record in memory only; nothing reaches the disk until saveDevice.
DeviceRecord StandinState::newRecord(const std::string& udid, const std::string& name,
                                     const std::string& deviceTypeIdentifier, const std::string& runtimeIdentifier) const
{
    DeviceRecord record;
    record.udid = udid;
    record.name = name;
    record.state = "Shutdown";
    record.runtimeIdentifier = runtimeIdentifier;
    record.deviceTypeIdentifier = deviceTypeIdentifier;
    record.dataPath = deviceFolder(udid) + "/data";
    record.logPath = deviceFolder(udid) + "/logs";
    return record;
}

// Folders not named by a UUID, and those whose record does not load, are left out without an
// error. Sorting by name and then udid makes the order independent of the folder listing.
std::vector<DeviceRecord> StandinState::devices() const
{
    std::vector<DeviceRecord> result;
    for (const std::string& name : FileSystem::entries(devicesFolder(), false)) {
        if (!FileSystem::isUuid(name))
            continue;
        if (auto record = device(name))
            result.push_back(*record);
    }
    std::stable_sort(result.begin(), result.end(), [](const DeviceRecord& a, const DeviceRecord& b) {
        return a.name != b.name ? a.name < b.name : a.udid < b.udid;
    });
    return result;
}

std::optional<DeviceRecord> StandinState::device(const std::string& udid) const
{
    const auto json = FileSystem::readJson(deviceFolder(udid) + "/device.json");
    if (!json)
        return std::nullopt;
    auto record = DeviceRecord::fromJson(*json);
    // The record must name the folder it lies in, so a device folder copied under another name is
    // not taken for a second device. The comparison is case-sensitive.
    if (!record || record->udid != udid)
        return std::nullopt;
    return record;
}

bool StandinState::saveDevice(const DeviceRecord& device) const
{
    return FileSystem::writeJson(deviceFolder(device.udid) + "/device.json", device.toJson());
}

std::expected<DeviceRecord, SimctlFailure> StandinState::resolveDevice(const std::string& argument) const
{
    if (argument == "booted") {
        std::optional<DeviceRecord> latest;
        for (const DeviceRecord& record : devices()) {
            // The latest boot wins. With equal times the strict comparison keeps the earlier one
            // in devices() order, so the choice is repeatable.
            if (record.isBooted() && (!latest || record.lastBootedAt > latest->lastBootedAt))
                latest = record;
        }
        if (!latest)
            return std::unexpected(Diagnostics::noBootedDevice());
        return *latest;
    }
    if (FileSystem::isUuid(argument)) {
        // Because device() compares exactly, the argument is put in upper case first; an
        // identifier typed in lower case then matches a record stored in upper case.
        if (auto record = device(Text::upper(argument)))
            return *record;
    }
    return std::unexpected(Diagnostics::invalidDevice(argument));
}

std::expected<DeviceRecord, SimctlFailure> StandinState::resolveBootedDevice(const std::string& argument) const
{
    auto record = resolveDevice(argument);
    // A lookup failure is passed on unchanged; only a device that was found but is not booted gets
    // the state error.
    if (record && !record->isBooted())
        return std::unexpected(Diagnostics::invalidState("lookup", record->state));
    return record;
}

// Installed and running apps live in two files. Either one counts as empty when it cannot be read,
// so this call reports no error.
AppRegistry StandinState::registry(const DeviceRecord& device) const
{
    const std::string folder = deviceFolder(device.udid);
    const auto apps = FileSystem::readJson(folder + "/apps.json");
    const auto running = FileSystem::readJson(folder + "/running.json");
    return AppRegistry::fromJson(apps.value_or(nlohmann::ordered_json::object()),
                                 running.value_or(nlohmann::ordered_json::object()));
}

// Writes the installed apps alone; changes to the running ones need saveRunning as well.
bool StandinState::saveApps(const DeviceRecord& device, const AppRegistry& registry) const
{
    return FileSystem::writeJson(deviceFolder(device.udid) + "/apps.json", registry.appsJson());
}

bool StandinState::saveRunning(const DeviceRecord& device, const AppRegistry& registry) const
{
    return FileSystem::writeJson(deviceFolder(device.udid) + "/running.json", registry.runningJson());
}

} // namespace quorvel::standin
