/*
 * Turns a reset plan into a small JSON note and back, so that an app can be installed again from a
 * kept copy once the run that made it is gone. note() writes the simulator, the app and the two
 * options. planOfNote() reads them and rebuilds the rest, with a new id and steps derived afresh
 * instead of stored. Both must agree on the member names, and a member that planOfNote() requires
 * has to be written unconditionally by note().
 */
#include "tools/app-data/AppDataRecovery.h"

#include "platform/SettingsListStore.h"
#include "platform/StrictUtf8.h"

#include <nlohmann/json.hpp>

namespace quorvel {

QByteArray AppDataRecovery::note(const AppDataResetPlan& plan)
{
    nlohmann::ordered_json document{{"simulatorUDID", plan.simulatorUDID.toStdString()},
                                    {"simulatorName", plan.simulatorName.toStdString()},
                                    {"bundleIdentifier", plan.app.bundleIdentifier.toStdString()},
                                    {"relaunch", plan.relaunch},
                                    {"resetPermissions", plan.resetPermissions}};
    if (plan.runtimeIdentifier)
        document["runtimeIdentifier"] = plan.runtimeIdentifier->toStdString();
    if (plan.app.displayName)
        document["displayName"] = plan.app.displayName->toStdString();
    // The replace handler writes U+FFFD for bytes that are not valid UTF-8, where the default
    // handler would throw.
    return QByteArray::fromStdString(document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::optional<AppDataResetPlan> AppDataRecovery::planOfNote(const QByteArray& note)
{
    if (!strictUtf8(note))
        return std::nullopt;
    const nlohmann::json document = nlohmann::json::parse(note.constBegin(), note.constEnd(), nullptr, false);
    const auto udid = JSONMember::string(document, "simulatorUDID");
    const auto bundleIdentifier = JSONMember::string(document, "bundleIdentifier");
    const nlohmann::json* relaunch = JSONMember::member(document, "relaunch");
    const nlohmann::json* resetPermissions = JSONMember::member(document, "resetPermissions");
    if (!udid || !bundleIdentifier || !relaunch || !relaunch->is_boolean() || !resetPermissions
        || !resetPermissions->is_boolean())
        return std::nullopt;
    AppDataResetPlan plan;
    plan.id = QUuid::createUuid();
    plan.kind = AppDataResetKind::resetAppData;
    plan.simulatorUDID = *udid;
    plan.simulatorName = JSONMember::string(document, "simulatorName").value_or(QString());
    plan.runtimeIdentifier = JSONMember::string(document, "runtimeIdentifier");
    plan.app.bundleIdentifier = *bundleIdentifier;
    plan.app.displayName = JSONMember::string(document, "displayName");
    // Only removable user apps are ever reset.
    plan.app.kind = SimulatorAppKind::user;
    plan.relaunch = relaunch->get<bool>();
    // The source is still its default, the installed build, so staging is among the steps. With
    // relaunch true and resetPermissions false they are validateSource, stageInstalledBuild,
    // terminate, uninstall, verifyRemoved, install, verifyInstalled, launch.
    plan.steps = AppDataResetPlan::stepsFor(plan.kind, plan.source, plan.relaunch, resetPermissions->get<bool>());
    plan.resetPermissions = plan.steps.contains(AppDataResetStep::resetPermissions);
    return plan;
}

} // namespace quorvel
