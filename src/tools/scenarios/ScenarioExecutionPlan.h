#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorApp.h"
#include "tools/app-data/AppDataResetPlan.h"
#include "tools/controls/StatusBarOverride.h"
#include "tools/deep-links/DeepLinkLauncherService.h"
#include "tools/location/LocationRoute.h"
#include "tools/location/SimulatedLocation.h"
#include "simulator/SimulatorPrivacyAction.h"
#include "simulator/SimulatorPrivacyServiceType.h"
#include "tools/scenarios/ScenarioDefinition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>

namespace quorvel {

// The cases of ScenarioResolvedStep.
struct ScenarioResolvedStepCases {
    struct SetAppearance {
        SimulatorAppearance appearance;
        bool operator==(const SetAppearance&) const = default;
    };
    struct SetContentSize {
        SimulatorContentSize size;
        bool operator==(const SetContentSize&) const = default;
    };
    struct SetStatusBarOverride {
        StatusBarOverride override;
        bool operator==(const SetStatusBarOverride&) const = default;
    };
    struct ClearStatusBarOverrides {
        bool operator==(const ClearStatusBarOverrides&) const = default;
    };
    struct SetLocation {
        SimulatedLocation location;
        bool operator==(const SetLocation&) const = default;
    };
    struct ClearLocation {
        bool operator==(const ClearLocation&) const = default;
    };
    struct RunLocationRoute {
        LocationRoute route;
        double speedMetersPerSecond = 0;
        bool operator==(const RunLocationRoute&) const = default;
    };
    struct PrivacyAction {
        SimulatorPrivacyAction action;
        SimulatorPrivacyServiceType service;
        bool operator==(const PrivacyAction&) const = default;
    };
    struct TerminateApp {
        bool operator==(const TerminateApp&) const = default;
    };
    struct LaunchApp {
        bool operator==(const LaunchApp&) const = default;
    };
    struct ResetAppData {
        AppDataResetPlan plan;
        bool operator==(const ResetAppData&) const = default;
    };
    struct OpenDeepLink {
        ValidatedDeepLink link;
        bool operator==(const OpenDeepLink&) const = default;
    };
    struct SendPush {
        QString payload;
        bool operator==(const SendPush&) const = default;
    };
    using Case = std::variant<SetAppearance, SetContentSize, SetStatusBarOverride, ClearStatusBarOverrides,
                              SetLocation, ClearLocation, RunLocationRoute, PrivacyAction, TerminateApp, LaunchApp,
                              ResetAppData, OpenDeepLink, SendPush>;
};

// A step as the executor performs it: every payload checked and typed by the preflight.
class ScenarioResolvedStep : public CaseValue<ScenarioResolvedStepCases> {
public:
    using CaseValue::CaseValue;
};

struct ScenarioPlanStep {
    QUuid id; // the scenario step's
    ScenarioStepKind kind; // as saved, for its title
    ScenarioResolvedStep resolved;
    bool operator==(const ScenarioPlanStep&) const = default;
};

// A definition checked against one simulator (and app) right before a run. Never refreshed.
struct ScenarioExecutionPlan {
    QUuid id{};
    QUuid scenarioID{};
    QString scenarioName{};
    std::int64_t scenarioSchemaVersion = 1;
    QString simulatorUDID{};
    QString simulatorName{};
    std::optional<QString> runtimeIdentifier{};
    std::optional<SimulatorApp> app{};
    QList<ScenarioPlanStep> steps{};

    bool operator==(const ScenarioExecutionPlan&) const = default;

    // "Name (bundle id) on Simulator", or the simulator's name alone without an app.
    QString targetLine() const;
    // Anything but appearance and text-size steps asks first.
    bool requiresConfirmation() const;
    // The first step that resets app data, if any.
    std::optional<QUuid> firstResetStepID() const;
};

// The texts of the run confirmation, derived from the plan each time it is shown.
struct ScenarioConfirmation {
    QString title;
    QString confirmButtonTitle;
    QString target;
    QStringList stepLines;
    QStringList destructiveNotes;
    QString note;

    bool operator==(const ScenarioConfirmation&) const = default;

    static ScenarioConfirmation make(const ScenarioExecutionPlan& plan);
    // The dialog's message: target, steps, warnings (when any) and the note, a blank line apart.
    QString destructiveSummary() const;
};

} // namespace quorvel
