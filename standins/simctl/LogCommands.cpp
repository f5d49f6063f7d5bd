#include "LogCommands.h"

#include "AppCommands.h"
#include "AppInstaller.h"
#include "BundleInfo.h"
#include "CommandTable.h"
#include "FileSystem.h"
#include "LogEvent.h"
#include "LogStream.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel::standin::LogCommands {

namespace {

SimctlFailure usage(const QString& message)
{
    return Diagnostics::usage(message, CommandTable::usageOf(*CommandTable::find(QStringLiteral("standin-log"))));
}

// One write(2) on an O_APPEND descriptor, so that a follower never sees half a line.
bool appendLine(const QString& path, const QByteArray& line)
{
    const QByteArray bytes = line + '\n';
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    ::close(fd);
    return written;
}

} // namespace

QString logPath(const StandinState& state, const DeviceRecord& device)
{
    return state.servicesFolder(device) + "/log.ndjson";
}

CommandResult stream(const StandinState& state, const QString& deviceArgument)
{
    const auto faults = LogStreamFaults::fromEnvironment();
    if (!faults)
        return std::unexpected(Diagnostics::plain(kUsageExitStatus, {faults.error()}));
    // From here on SIGINT ends the stream with status 0, even before it follows the file.
    LogStream::catchInterrupts(faults->ignoreInterrupt);

    std::optional<LogStream> follower;
    DeviceRecord device;
    {
        const StateLock lock = state.lock(LockMode::shared);
        if (!lock.isHeld())
            return std::unexpected(Diagnostics::lockFailure(state.home()));
        const auto resolved = state.resolveBootedDevice(deviceArgument);
        if (!resolved)
            return std::unexpected(resolved.error());
        device = *resolved;
        follower.emplace(logPath(state, device), *faults);
    }
    // Tells a test that lines appended from now on will be streamed.
    std::fprintf(stderr, "Streaming the log of %s (%s).\n", device.name.toUtf8().constData(),
                 device.udid.toUtf8().constData());
    std::fflush(stderr);
    if (const int status = follower->follow(); status != 0)
        return std::unexpected(Diagnostics::plain(status, {}));
    return QByteArray();
}

CommandResult append(const StandinState& state, const QStringList& arguments)
{
    LogEvent event;
    QString app;
    QStringList words;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!words.isEmpty() || !argument.startsWith(QLatin1String("--"))) {
            words << argument;
            continue;
        }
        if (i + 1 >= arguments.size())
            return std::unexpected(usage(QStringLiteral("Missing value for %1").arg(argument)));
        const QString value = arguments[++i];
        if (argument == QLatin1String("--type") && !LogEvent::isMessageType(value))
            return std::unexpected(usage(QStringLiteral("Unknown message type: %1").arg(value)));
        if (argument == QLatin1String("--type"))
            event.messageType = value;
        else if (argument == QLatin1String("--app"))
            app = value;
        else if (argument == QLatin1String("--subsystem"))
            event.subsystem = value;
        else if (argument == QLatin1String("--category"))
            event.category = value;
        else
            return std::unexpected(usage(QStringLiteral("Unrecognized option: %1 %2").arg(argument, value)));
    }
    if (words.isEmpty())
        return std::unexpected(usage(QStringLiteral("No message was given.")));
    event.message = words.join(' ');

    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    if (app.isEmpty()) {
        event.processImagePath = QStringLiteral("/System/Library/CoreServices/SpringBoard.app/SpringBoard");
        event.processID = 10000 + qHash(device->udid) % 90000;
    } else {
        const AppRegistry registry = state.registry(*device);
        const auto installed = registry.apps.find(app);
        if (installed == registry.apps.end())
            return std::unexpected(AppCommands::notInstalled(app));
        const auto info = BundleInfo::read(installed->second.bundlePath);
        const QString executable = info && info->executable ? *info->executable : app.section('.', -1);
        event.processImagePath = installed->second.bundlePath + "/" + executable;
        const auto running = registry.running.find(app);
        event.processID = running != registry.running.end() ? running->second : 10000 + qHash(app) % 90000;
    }
    if (!FileSystem::makeFolder(state.servicesFolder(*device))
        || !appendLine(logPath(state, *device), event.ndjsonLine()))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QByteArray();
}

} // namespace quorvel::standin::LogCommands
