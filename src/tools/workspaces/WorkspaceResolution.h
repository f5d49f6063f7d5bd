#pragma once

#include "simulator/SimulatorApp.h"
#include "simulator/SimulatorDevice.h"
#include "tools/workspaces/WorkspaceCommandsLink.h"
#include "tools/workspaces/Workspace.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <variant>

namespace quorvel {

class WorkspaceEnvironmentProviding;

// How a simulator was found, in the order the tiers are tried; the raw value is the case name.
enum class WorkspaceSimulatorResolutionTier { exactUDID, deviceTypeAndRuntime, deviceNameAndRuntime, currentSelection };

QString rawValue(WorkspaceSimulatorResolutionTier tier);
std::optional<WorkspaceSimulatorResolutionTier> workspaceSimulatorResolutionTierFromRawValue(const QString& text);

struct WorkspaceSimulatorResolution {
    SimulatorDevice device;
    WorkspaceSimulatorResolutionTier tier = WorkspaceSimulatorResolutionTier::exactUDID;
    bool operator==(const WorkspaceSimulatorResolution&) const = default;
};

struct WorkspaceSimulatorOutcome {
    struct Resolved {
        WorkspaceSimulatorResolution resolution;
        bool operator==(const Resolved&) const = default;
    };
    // Several candidates of one tier and nothing saved tells them apart; in device-list order.
    struct Ambiguous {
        QList<SimulatorDevice> candidates;
        bool operator==(const Ambiguous&) const = default;
    };
    struct Unresolved {
        bool operator==(const Unresolved&) const = default;
    };
    std::variant<Resolved, Ambiguous, Unresolved> value = Unresolved{};

    const WorkspaceSimulatorResolution* resolved() const
    {
        const auto* found = std::get_if<Resolved>(&value);
        return found ? &found->resolution : nullptr;
    }
    const Ambiguous* ambiguous() const { return std::get_if<Ambiguous>(&value); }
    bool operator==(const WorkspaceSimulatorOutcome&) const = default;
};

// Something that will not be restored exactly.
struct WorkspaceWarning {
    struct SimulatorShutdown {
        SimulatorDevice device;
        bool operator==(const SimulatorShutdown&) const = default;
    };
    struct SimulatorResolvedByFallback {
        WorkspaceSimulatorResolutionTier tier = WorkspaceSimulatorResolutionTier::exactUDID;
        bool operator==(const SimulatorResolvedByFallback&) const = default;
    };
    struct AppNotInstalled {
        QString bundleIdentifier;
        std::optional<QString> displayName;
        bool operator==(const AppNotInstalled&) const = default;
    };
    struct MissingQuickAction {
        CommandActionID id;
        bool operator==(const MissingQuickAction&) const = default;
    };
    struct MissingLocationPreset {
        bool operator==(const MissingLocationPreset&) const = default;
    };
    struct MissingScenario {
        bool operator==(const MissingScenario&) const = default;
    };
    std::variant<SimulatorShutdown, SimulatorResolvedByFallback, AppNotInstalled, MissingQuickAction,
                 MissingLocationPreset, MissingScenario>
        value;
    bool operator==(const WorkspaceWarning&) const = default;
};

// The chosen simulator and its tier, the saved app as listed there, the warnings and, when the
// workspace must not be opened, why. WorkspaceBlockingReason is the palette's.
struct WorkspaceResolution {
    std::optional<WorkspaceSimulatorResolution> simulator;
    std::optional<SimulatorApp> app;
    QList<WorkspaceWarning> warnings;
    std::optional<WorkspaceBlockingReason> blockingReason;
    bool operator==(const WorkspaceResolution&) const = default;

    // The resolution and whether a plan may go on to appearance and location: true exactly
    // without a conflict and with a resolved simulator, booted or not.
    struct Built;
    // Matches the workspace against the application now. Waits at most once: for the app list
    // of a booted simulator other than the selected one, listed afresh. Never fails.
    static QCoro::Task<Built> build(Workspace workspace, WorkspaceEnvironmentProviding& environment,
                                    std::optional<QString> conflictReason);
};

struct WorkspaceResolution::Built {
    WorkspaceResolution resolution;
    bool mayContinue = false;
};

} // namespace quorvel
