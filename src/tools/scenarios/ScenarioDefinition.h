#pragma once

#include "platform/CaseValue.h"
#include "tools/controls/SimulatorAppearance.h"
#include "tools/controls/SimulatorContentSize.h"
#include "tools/controls/SimulatorControlsError.h"
#include "tools/controls/StatusBarOverride.h"
#include "tools/location/SimulatedLocation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

namespace quorvel {

// The status-bar values of a stored step, as stored or composed: nothing is checked until a run
// is prepared and makeOverride() applies the ranges.
struct StatusBarOverrideFields {
    std::optional<QString> time{};
    std::optional<StatusBarDataNetwork> dataNetwork{};
    std::optional<StatusBarWifiMode> wifiMode{};
    std::optional<std::int64_t> wifiBars{};
    std::optional<StatusBarCellularMode> cellularMode{};
    std::optional<std::int64_t> cellularBars{};
    std::optional<QString> operatorName{};
    std::optional<StatusBarBatteryState> batteryState{};
    std::optional<std::int64_t> batteryLevel{};

    bool operator==(const StatusBarOverrideFields&) const = default;

    // Wi-Fi bars 0–3, cellular bars 0–4, battery 0–100 (the first failing one reported), the time
    // trimmed (blank counts as unset), and at least one field left.
    std::expected<StatusBarOverride, SimulatorControlsError> makeOverride() const;
};

// The cases of ScenarioStepKind.
struct ScenarioStepKindCases {
    struct SetAppearance {
        SimulatorAppearance appearance = SimulatorAppearance::light;
        bool operator==(const SetAppearance&) const = default;
    };
    struct SetContentSize {
        SimulatorContentSize size = SimulatorContentSize::medium;
        bool operator==(const SetContentSize&) const = default;
    };
    struct SetStatusBarOverride {
        StatusBarOverrideFields fields;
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
        QUuid routeID;
        double speedMetersPerSecond = 0;
        bool operator==(const RunLocationRoute&) const = default;
    };
    struct PrivacyAction {
        QString actionName;
        QString serviceName;
        bool operator==(const PrivacyAction&) const = default;
    };
    struct TerminateApp {
        bool operator==(const TerminateApp&) const = default;
    };
    struct LaunchApp {
        bool operator==(const LaunchApp&) const = default;
    };
    struct ResetAppData {
        bool resetPermissions = false;
        bool operator==(const ResetAppData&) const = default;
    };
    struct OpenDeepLink {
        QString urlString;
        bool operator==(const OpenDeepLink&) const = default;
    };
    struct SendPush {
        QString payload;
        bool operator==(const SendPush&) const = default;
    };

    // In the order the composer offers them.
    using Case = std::variant<SetAppearance, SetContentSize, SetStatusBarOverride, ClearStatusBarOverrides,
                              SetLocation, ClearLocation, RunLocationRoute, PrivacyAction, TerminateApp, LaunchApp,
                              ResetAppData, OpenDeepLink, SendPush>;
};

// What one step does. Texts that name a privacy action or service, a URL and a push payload are
// kept as typed; the preflight judges them.
class ScenarioStepKind : public CaseValue<ScenarioStepKindCases> {
public:
    using CaseValue::CaseValue;

    QString title() const;
    // Cannot be undone, or its effect cannot be checked: routes, resets, deep links, pushes, and
    // privacy actions other than exactly "reset".
    bool isIrreversible() const;
    // Terminate, launch, privacy, reset and push act on the target app.
    bool needsApp() const;
};

// The stored case names, in case order; index i names Case alternative i.
inline constexpr std::array<const char*, 13> scenarioStepKindNames{
    "setAppearance", "setContentSize", "setStatusBarOverride", "clearStatusBarOverrides", "setLocation",
    "clearLocation", "runLocationRoute", "privacyAction", "terminateApp", "launchApp", "resetAppData",
    "openDeepLink", "sendPush"};

struct ScenarioStep {
    QUuid id;
    ScenarioStepKind kind;
    bool operator==(const ScenarioStep&) const = default;
};

struct ScenarioDefinition {
    QUuid id{};
    std::int64_t schemaVersion = 1;
    QString name{};
    std::optional<QString> description{};
    QList<ScenarioStep> steps{};
    QDateTime createdAt{};
    QDateTime updatedAt{};

    bool operator==(const ScenarioDefinition&) const = default;

    // A fresh definition for the editor: new id, version 1, "New Scenario", no steps, both dates now.
    static ScenarioDefinition makeNew();
    bool hasIrreversibleStep() const;
    // The copy stored beside the source: the name with the suffix, new ids for it and its steps,
    // version 1, both dates now.
    ScenarioDefinition duplicated(const QString& nameSuffix) const;
};

// "Grant", "Revoke", "Reset" for the exact action texts; any other text as stored.
QString privacyActionWord(const QString& actionName);
// The service's title for an exact simctl name; any other text as stored.
QString privacyServiceText(const QString& serviceName);

} // namespace quorvel
