#pragma once

#include "tools/app-data/AppDataResetError.h"
#include "tools/app-data/AppDataResetStep.h"
#include "tools/app-data/AppDataTarget.h"

#include "simulator/SimulatorApp.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <expected>
#include <optional>
#include <variant>

namespace quorvel {

enum class AppDataResetKind {
    resetAppData, // uninstall (which removes the data container) and install the same app again
    installOverExisting, // install a chosen .app over the installed one; the data stays
    completeInstall, // install again after an earlier plan removed the app and did not reinstall it
};

// Where the build to install comes from.
struct AppDataInstallSource {
    // A built .app folder the user picked.
    struct ChosenApp {
        QUrl url;
        bool operator==(const ChosenApp&) const = default;
    };
    // The build installed now, copied aside before anything is removed.
    struct InstalledBuild {
        bool operator==(const InstalledBuild&) const = default;
    };
    using Case = std::variant<ChosenApp, InstalledBuild>;

    static AppDataInstallSource chosenApp(QUrl url) { return {ChosenApp{std::move(url)}}; }
    static AppDataInstallSource installedBuild() { return {InstalledBuild{}}; }
    // The chosen .app; null for the installed build.
    const QUrl* chosenAppURL() const
    {
        const auto* chosen = std::get_if<ChosenApp>(&value);
        return chosen ? &chosen->url : nullptr;
    }
    bool isInstalledBuild() const { return std::holds_alternative<InstalledBuild>(value); }

    bool operator==(const AppDataInstallSource&) const = default;

    Case value;
};

// One change of one app on one simulator, described before anything touches the simulator: the
// runner carries out exactly its steps, in their order. Every plan built has a new id, so two plans
// from the same inputs are not equal.
struct AppDataResetPlan {
    QUuid id;
    AppDataResetKind kind = AppDataResetKind::resetAppData;
    QString simulatorUDID;
    QString simulatorName;
    std::optional<QString> runtimeIdentifier;
    SimulatorApp app;
    AppDataInstallSource source = AppDataInstallSource::installedBuild();
    bool relaunch = false;
    bool resetPermissions = false; // true exactly when `steps` holds resetPermissions
    QList<AppDataResetStep> steps;

    bool operator==(const AppDataResetPlan&) const = default;

    // The step rule: validateSource; stageInstalledBuild for a reset from the installed build; the
    // kind's fixed steps; resetPermissions when asked (never for an install-over); launch on relaunch.
    static QList<AppDataResetStep> stepsFor(AppDataResetKind kind, const AppDataInstallSource& source, bool relaunch,
                                            bool resetPermissions);

    // Builds and checks a plan for a target: the simulator, a removable user app with a valid bundle
    // identifier, a chosen .app for every kind but a reset, and a chosen bundle that validates against
    // the app and the runtime. Touches no simulator.
    static std::expected<AppDataResetPlan, AppDataResetError> prepare(AppDataResetKind kind,
                                                                      const AppDataTarget& target,
                                                                      AppDataInstallSource source, bool relaunch,
                                                                      bool resetPermissions);

    // The Retry Install plan after `failed` left the app removed: the same simulator, app and options,
    // installing from `source`. The bundle is checked when the plan runs, not here.
    static std::expected<AppDataResetPlan, AppDataResetError> completion(const AppDataResetPlan& failed,
                                                                         const QUrl& source);
};

} // namespace quorvel
