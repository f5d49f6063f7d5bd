#include "DeviceCommands.h"

#include "AppInstaller.h"
#include "DeviceCatalog.h"
#include "FileSystem.h"

#include <map>

namespace quorvel::standin::DeviceCommands {

namespace {

using Json = nlohmann::ordered_json;

// Devices grouped by runtime: every known runtime, even without devices, as the real tool lists
// every installed runtime; then any other runtime a device names.
std::vector<std::pair<QString, std::vector<DeviceRecord>>> devicesByRuntime(const StandinState& state)
{
    std::vector<std::pair<QString, std::vector<DeviceRecord>>> groups;
    for (const Runtime& runtime : DeviceCatalog::runtimes())
        groups.emplace_back(runtime.identifier, std::vector<DeviceRecord> {});
    for (const DeviceRecord& device : state.devices()) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& entry) { return entry.first == device.runtimeIdentifier; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {device.runtimeIdentifier, {}});
        group->second.push_back(device);
    }
    return groups;
}

QByteArray deviceListText(const StandinState& state)
{
    QString text = QStringLiteral("== Devices ==\n");
    for (const auto& [runtime, devices] : devicesByRuntime(state)) {
        text += QStringLiteral("-- %1 --\n").arg(DeviceCatalog::runtimeName(runtime));
        for (const DeviceRecord& device : devices)
            text += QStringLiteral("    %1 (%2) (%3) \n").arg(device.name, device.udid, device.state);
    }
    return text.toUtf8();
}

SimctlFailure invalidArgument(const QString& what, const QString& value)
{
    return Diagnostics::plain(kInvalidArgumentExitStatus, {QStringLiteral("Invalid %1: %2").arg(what, value)});
}

} // namespace

QByteArray deviceListJson(const StandinState& state)
{
    Json devices = Json::object();
    for (const auto& [runtime, records] : devicesByRuntime(state)) {
        Json list = Json::array();
        for (const DeviceRecord& device : records) {
            Json entry;
            if (!device.lastBootedAt.isEmpty())
                entry["lastBootedAt"] = device.lastBootedAt.toStdString();
            entry["dataPath"] = device.dataPath.toStdString();
            entry["logPath"] = device.logPath.toStdString();
            entry["udid"] = device.udid.toStdString();
            entry["isAvailable"] = true;
            entry["deviceTypeIdentifier"] = device.deviceTypeIdentifier.toStdString();
            entry["state"] = device.state.toStdString();
            entry["name"] = device.name.toStdString();
            list.push_back(entry);
        }
        devices[runtime.toStdString()] = list;
    }
    Json document;
    document["devices"] = devices;
    return QByteArray::fromStdString(document.dump(2) + "\n");
}

CommandResult list(const StandinState& state, const QStringList& arguments)
{
    bool json = false;
    QStringList sections;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("-j") || argument == QLatin1String("--json"))
            json = true;
        else if (argument == QLatin1String("-v"))
            continue;
        else
            sections << argument;
    }
    if (sections.size() > 1 || (sections.size() == 1 && sections[0] != QLatin1String("devices"))) {
        return std::unexpected(Diagnostics::usage(QStringLiteral("Unsupported list section: %1").arg(sections.join(' ')),
                                                  QStringLiteral("Usage: simctl list [-j | --json] [devices]")));
    }
    return json ? deviceListJson(state) : deviceListText(state);
}

CommandResult create(const StandinState& state, const QStringList& arguments)
{
    const QString name = arguments[0];
    if (name.trimmed().isEmpty()) {
        return std::unexpected(Diagnostics::usage(QStringLiteral("A device name is required."),
                                                  QStringLiteral("Usage: simctl create <name> <device type id> [<runtime id>]")));
    }
    const auto type = DeviceCatalog::findDeviceType(arguments[1]);
    if (!type)
        return std::unexpected(invalidArgument(QStringLiteral("device type"), arguments[1]));
    const auto runtime = arguments.size() > 2 ? DeviceCatalog::findRuntime(arguments[2])
                                              : std::optional(DeviceCatalog::runtimes().back());
    if (!runtime)
        return std::unexpected(invalidArgument(QStringLiteral("runtime"), arguments[2]));
    const auto device = AppInstaller(state).createDevice(FileSystem::newUuid(), name, *type, *runtime);
    if (!device)
        return std::unexpected(device.error());
    return (device->udid + "\n").toUtf8();
}

CommandResult boot(const StandinState& state, const QStringList& arguments)
{
    auto device = state.resolveDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    if (device->state != QLatin1String("Shutdown"))
        return std::unexpected(Diagnostics::invalidState(QStringLiteral("boot device"), device->state));
    device->state = QStringLiteral("Booted");
    device->lastBootedAt = FileSystem::isoNow();
    if (!state.saveDevice(*device))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QByteArray();
}

CommandResult shutdown(const StandinState& state, const QStringList& arguments)
{
    auto device = state.resolveDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    if (device->state != QLatin1String("Booted"))
        return std::unexpected(Diagnostics::invalidState(QStringLiteral("shutdown device"), device->state));
    AppRegistry registry = state.registry(*device);
    registry.running.clear(); // shutting down ends every app
    device->state = QStringLiteral("Shutdown");
    if (!state.saveRunning(*device, registry) || !state.saveDevice(*device))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QByteArray();
}

CommandResult erase(const StandinState& state, const QStringList& arguments)
{
    const auto device = state.resolveDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    if (device->state != QLatin1String("Shutdown"))
        return std::unexpected(Diagnostics::invalidState(QStringLiteral("erase contents and settings"), device->state));
    if (auto erased = AppInstaller(state).eraseContents(*device); !erased)
        return std::unexpected(erased.error());
    return QByteArray();
}

CommandResult deleteDevice(const StandinState& state, const QStringList& arguments)
{
    const auto device = state.resolveDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    if (!FileSystem::retireItem(state.deviceFolder(device->udid)))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QByteArray();
}

} // namespace quorvel::standin::DeviceCommands
