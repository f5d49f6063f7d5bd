#include "PushCommand.h"

#include "AppInstaller.h"
#include "FileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace quorvel::standin::PushCommand {

namespace {

SimctlFailure notInstalled(const QString& bundleIdentifier)
{
    return Diagnostics::error(
        QStringLiteral("NSPOSIXErrorDomain"), 3,
        {QStringLiteral("Failed to send a push notification to %1.").arg(bundleIdentifier),
         QStringLiteral("No app with the bundle identifier “%1” is installed.").arg(bundleIdentifier)},
        QStringLiteral("NSPOSIXErrorDomain"), 3, {QStringLiteral("The operation couldn’t be completed. No such process")});
}

SimctlFailure notAnObject(const QString& detail)
{
    return Diagnostics::error(QStringLiteral("NSCocoaErrorDomain"), 3840,
                              {QStringLiteral("The payload is not a JSON object: %1").arg(detail)});
}

QString kindOf(const nlohmann::json& value)
{
    if (value.is_array())
        return QStringLiteral("an array");
    if (value.is_string())
        return QStringLiteral("a string");
    if (value.is_number())
        return QStringLiteral("a number");
    if (value.is_boolean())
        return QStringLiteral("a Boolean");
    return QStringLiteral("null");
}

} // namespace

CommandResult run(const StandinState& state, const QStringList& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    const QString& bundleIdentifier = arguments[1];
    if (!state.registry(*device).apps.contains(bundleIdentifier))
        return std::unexpected(notInstalled(bundleIdentifier));

    const QString& path = arguments[2];
    const QFileInfo file(path);
    const auto payload = file.isFile() ? FileSystem::read(path) : std::nullopt;
    if (!payload) {
        return std::unexpected(Diagnostics::posix(
            2, {QStringLiteral("The file “%1” couldn’t be opened because there is no such file.").arg(file.fileName())}));
    }
    const auto json = nlohmann::json::parse(payload->constData(), payload->constData() + payload->size(), nullptr, false);
    if (json.is_discarded())
        return std::unexpected(notAnObject(QStringLiteral("the file is not valid JSON.")));
    if (!json.is_object())
        return std::unexpected(notAnObject(QStringLiteral("its top level is %1.").arg(kindOf(json))));

    nlohmann::ordered_json line;
    line["time"] = FileSystem::isoNow().toStdString();
    line["bundleIdentifier"] = bundleIdentifier.toStdString();
    line["payload"] = payload->toStdString(); // valid JSON, so valid UTF-8: the text comes back byte for byte
    const QString folder = state.servicesFolder(*device);
    QFile record(folder + "/pushes.ndjson");
    const QByteArray bytes = QByteArray::fromStdString(line.dump() + "\n");
    if (!FileSystem::makeFolder(folder) || !record.open(QIODevice::WriteOnly | QIODevice::Append)
        || record.write(bytes) != bytes.size())
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QStringLiteral("Notification sent to '%1'\n").arg(bundleIdentifier).toUtf8();
}

} // namespace quorvel::standin::PushCommand
