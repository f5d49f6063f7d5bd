#pragma once

#include "tools/controls/SimulatorAppearance.h"
#include "tools/location/LocationPresetStore.h"
#include "tools/workspaces/WorkspaceResolution.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <optional>

namespace quorvel {

class WorkspaceEnvironmentProviding;

struct WorkspaceAppearanceChange {
    SimulatorAppearance desired = SimulatorAppearance::light;
    // As read while the plan was made; absent when the reading failed.
    std::optional<SimulatorAppearance> currentKnown;
    bool operator==(const WorkspaceAppearanceChange&) const = default;
};

struct WorkspaceLocationChange {
    // As the Location tool listed it when the plan was made.
    LocationPreset preset;
    bool operator==(const WorkspaceLocationChange&) const = default;
};

// What opening a workspace would do, against which simulator and app, with its warnings and,
// when it cannot be opened, why. Made before anything is restored.
struct WorkspaceRestorePlan {
    QUuid workspaceID;
    QString workspaceName;
    WorkspaceResolution resolution;
    std::optional<QString> targetSimulatorUDID;
    std::optional<QString> targetSimulatorName;
    std::optional<QString> targetBundleIdentifier;
    std::optional<EdgeTool> targetTool;
    QList<EdgeTool> dashboardTools;
    std::optional<WorkspaceAppearanceChange> appearanceChange;
    std::optional<WorkspaceLocationChange> locationChange;
    bool operator==(const WorkspaceRestorePlan&) const = default;

    // Resolves the workspace, then reads the simulator's appearance when one is to be applied
    // (waiting at most twice in all). Changes nothing; never fails.
    static QCoro::Task<WorkspaceRestorePlan> make(Workspace workspace, WorkspaceEnvironmentProviding& environment,
                                                  std::optional<QString> conflictReason);
};

// The steps of a run, in run order; the raw value is the case name.
enum class WorkspaceRestoreStep { selectSimulator, selectApp, applyAppearance, applyLocation, openTool };

QString rawValue(WorkspaceRestoreStep step);
std::optional<WorkspaceRestoreStep> workspaceRestoreStepFromRawValue(const QString& text);
inline size_t qHash(WorkspaceRestoreStep step, size_t seed = 0)
{
    return ::qHash(static_cast<int>(step), seed);
}

struct WorkspaceRestoreStepOutcome {
    WorkspaceRestoreStep step = WorkspaceRestoreStep::selectSimulator;
    bool succeeded = true;
    // Present exactly when the step failed.
    std::optional<QString> errorDescription;
    bool operator==(const WorkspaceRestoreStepOutcome&) const = default;
};

struct WorkspaceRestoreResult {
    WorkspaceRestorePlan plan;
    // One per step that ran, in run order.
    QList<WorkspaceRestoreStepOutcome> stepOutcomes;
    // Whether the simulator was selected.
    bool didOpen = false;
    bool operator==(const WorkspaceRestoreResult&) const = default;
};

namespace WorkspaceRestore {

inline const QString simulatorChangedMessage =
    QStringLiteral("Skipped: a different simulator was selected while the Workspace was opening.");

// Drives the tools' own models as a user would: selects the simulator and app, applies the
// appearance and location, then always opens the tool or dashboard. A failed step is recorded
// and the run goes on; a blocked plan runs nothing. Nothing is undone; never fails.
QCoro::Task<WorkspaceRestoreResult> run(WorkspaceRestorePlan plan, WorkspaceEnvironmentProviding& environment);

} // namespace WorkspaceRestore

} // namespace quorvel
