#include "StandinState.h"

#include "FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvel::standin {

StateLock::StateLock(StateLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

StateLock& StateLock::operator=(StateLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

StateLock::~StateLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the descriptor releases the flock
}

StandinState::StandinState(QString home) : m_home(std::move(home)) {}

QString StandinState::defaultHome()
{
    QString home = qEnvironmentVariable("SIMCTL_STANDIN_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + "/.local/share/simctl-standin";
    return QDir::cleanPath(QFileInfo(home).absoluteFilePath());
}

bool StandinState::ensureHome() const
{
    return FileSystem::makeFolder(devicesFolder());
}

StateLock StandinState::lock(LockMode mode) const
{
    const int fd = ::open(QFile::encodeName(m_home + "/.lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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

QString StandinState::runtimeApplicationsFolder(const QString& runtimeIdentifier) const
{
    return m_home + "/runtimes/" + runtimeIdentifier + "/Applications";
}

DeviceRecord StandinState::newRecord(const QString& udid, const QString& name,
                                     const QString& deviceTypeIdentifier, const QString& runtimeIdentifier) const
{
    DeviceRecord record;
    record.udid = udid;
    record.name = name;
    record.state = QStringLiteral("Shutdown");
    record.runtimeIdentifier = runtimeIdentifier;
    record.deviceTypeIdentifier = deviceTypeIdentifier;
    record.dataPath = deviceFolder(udid) + "/data";
    record.logPath = deviceFolder(udid) + "/logs";
    return record;
}

std::vector<DeviceRecord> StandinState::devices() const
{
    std::vector<DeviceRecord> result;
    const auto names = QDir(devicesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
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

std::optional<DeviceRecord> StandinState::device(const QString& udid) const
{
    const auto json = FileSystem::readJson(deviceFolder(udid) + "/device.json");
    if (!json)
        return std::nullopt;
    auto record = DeviceRecord::fromJson(*json);
    if (!record || record->udid != udid)
        return std::nullopt;
    return record;
}

bool StandinState::saveDevice(const DeviceRecord& device) const
{
    return FileSystem::writeJson(deviceFolder(device.udid) + "/device.json", device.toJson());
}

std::expected<DeviceRecord, SimctlFailure> StandinState::resolveDevice(const QString& argument) const
{
    if (argument == QLatin1String("booted")) {
        std::optional<DeviceRecord> latest;
        for (const DeviceRecord& record : devices()) {
            if (record.isBooted() && (!latest || record.lastBootedAt > latest->lastBootedAt))
                latest = record;
        }
        if (!latest)
            return std::unexpected(Diagnostics::noBootedDevice());
        return *latest;
    }
    if (FileSystem::isUuid(argument)) {
        if (auto record = device(argument.toUpper()))
            return *record;
    }
    return std::unexpected(Diagnostics::invalidDevice(argument));
}

std::expected<DeviceRecord, SimctlFailure> StandinState::resolveBootedDevice(const QString& argument) const
{
    auto record = resolveDevice(argument);
    if (record && !record->isBooted())
        return std::unexpected(Diagnostics::invalidState(QStringLiteral("lookup"), record->state));
    return record;
}

AppRegistry StandinState::registry(const DeviceRecord& device) const
{
    const QString folder = deviceFolder(device.udid);
    const auto apps = FileSystem::readJson(folder + "/apps.json");
    const auto running = FileSystem::readJson(folder + "/running.json");
    return AppRegistry::fromJson(apps.value_or(nlohmann::ordered_json::object()),
                                 running.value_or(nlohmann::ordered_json::object()));
}

bool StandinState::saveApps(const DeviceRecord& device, const AppRegistry& registry) const
{
    return FileSystem::writeJson(deviceFolder(device.udid) + "/apps.json", registry.appsJson());
}

bool StandinState::saveRunning(const DeviceRecord& device, const AppRegistry& registry) const
{
    return FileSystem::writeJson(deviceFolder(device.udid) + "/running.json", registry.runningJson());
}

} // namespace quorvel::standin
