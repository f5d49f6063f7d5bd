#include "PrivacyCommand.h"

#include "AppCommands.h"
#include "AppInstaller.h"
#include "CommandTable.h"
#include "FileSystem.h"

#include <map>

namespace quorvel::standin::PrivacyCommand {

namespace {

using Grants = std::map<std::string, std::map<std::string, std::string>>; // app -> service -> decision

SimctlFailure usage(const QString& message)
{
    return Diagnostics::usage(message, CommandTable::usageOf(*CommandTable::find(QStringLiteral("privacy"))));
}

QString privacyPath(const StandinState& state, const DeviceRecord& device)
{
    return state.servicesFolder(device) + "/privacy.json";
}

Grants readGrants(const QString& path)
{
    Grants grants;
    const auto json = FileSystem::readJson(path);
    if (!json || !json->is_object())
        return grants;
    for (const auto& [app, services] : json->items()) {
        if (!services.is_object())
            continue;
        for (const auto& [service, decision] : services.items()) {
            if (decision.is_string())
                grants[app][service] = decision.get<std::string>();
        }
    }
    return grants;
}

bool writeGrants(const QString& path, const Grants& grants)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [app, services] : grants) {
        if (services.empty())
            continue;
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        for (const auto& [service, decision] : services)
            entry[service] = decision;
        json[app] = entry;
    }
    return FileSystem::writeJson(path, json);
}

// Without "all".
const QStringList& serviceNames()
{
    static const QStringList names {"location", "location-always", "photos",        "photos-add",
                                    "contacts", "contacts-limited", "calendar",     "reminders",
                                    "media-library", "microphone",   "motion",      "siri"};
    return names;
}

} // namespace

CommandResult run(const StandinState& state, const QStringList& arguments)
{
    const QString& action = arguments[1];
    const QString& service = arguments[2];
    const std::optional<QString> app = arguments.size() > 3 ? std::optional(arguments[3]) : std::nullopt;
    const bool reset = action == QLatin1String("reset");
    if (!reset && action != QLatin1String("grant") && action != QLatin1String("revoke"))
        return std::unexpected(usage(QStringLiteral("Unknown action: %1").arg(action)));
    const bool all = service == QLatin1String("all");
    if (!all && !serviceNames().contains(service))
        return std::unexpected(usage(QStringLiteral("Unknown service: %1").arg(service)));
    if (!reset && all)
        return std::unexpected(usage(QStringLiteral("Only reset takes the service all.")));
    if (!reset && !app)
        return std::unexpected(usage(QStringLiteral("%1 needs a bundle identifier.").arg(action)));

    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    if (app && !state.registry(*device).apps.contains(*app))
        return std::unexpected(AppCommands::notInstalled(*app));

    const QString path = privacyPath(state, *device);
    Grants grants = readGrants(path);
    const std::string serviceKey = service.toStdString();
    if (!reset) {
        grants[app->toStdString()][serviceKey] = action == QLatin1String("grant") ? "granted" : "revoked";
    } else {
        for (auto& [bundleIdentifier, services] : grants) {
            if (app && bundleIdentifier != app->toStdString())
                continue;
            if (all)
                services.clear();
            else
                services.erase(serviceKey);
        }
    }
    if (!FileSystem::makeFolder(state.servicesFolder(*device)) || !writeGrants(path, grants))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QByteArray();
}

} // namespace quorvel::standin::PrivacyCommand
