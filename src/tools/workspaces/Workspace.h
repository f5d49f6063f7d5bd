#pragma once

#include "simulator/SimulatorDevice.h"
#include "toolbar/EdgeTool.h"
#include "toolbar/WorkspaceDashboardPresentation.h"
#include "tools/CommandAction.h"
#include "tools/controls/SimulatorAppearance.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace quorvel {

struct WorkspaceSimulatorOutcome; // WorkspaceResolution.h

// How a workspace finds its simulator again: what the simulator was when the workspace was saved.
struct WorkspaceSimulatorPreference {
    std::optional<QString> exactUDID{};
    std::optional<QString> deviceTypeIdentifier{};
    std::optional<QString> runtimeIdentifier{};
    std::optional<QString> deviceName{};

    bool operator==(const WorkspaceSimulatorPreference&) const = default;

    // Matches the preference against the devices listed now, in tiers: the UDID, the device type
    // and runtime, the name (and runtime), then the booted selected simulator. Pure. Defined
    // with the resolution (WorkspaceResolution.h).
    WorkspaceSimulatorOutcome resolve(const QList<SimulatorDevice>& devices,
                                      const std::optional<QString>& selectedSimulatorUDID) const;
};

struct WorkspaceAppReference {
    QString bundleIdentifier{};
    std::optional<QString> displayName{};

    bool operator==(const WorkspaceAppReference&) const = default;
};

// What a new workspace is made from; every part may be left out.
struct WorkspaceParts {
    std::optional<QUuid> id{}; // a new random id when absent
    QString name{};
    std::optional<QDateTime> createdAt{}; // now when absent
    std::optional<QDateTime> updatedAt{}; // now when absent
    std::optional<QDateTime> lastOpenedAt{};
    WorkspaceSimulatorPreference simulatorPreference{};
    std::optional<WorkspaceAppReference> appReference{};
    std::optional<EdgeTool> initialTool{};
    std::optional<SimulatorAppearance> appearancePreference{};
    std::optional<QUuid> locationPresetID{};
    std::optional<QUuid> scenarioID{};
    QList<CommandActionID> quickActionIDs{}; // the first 16 are kept
    std::optional<QString> notes{};
    QList<EdgeTool> dashboardTools{}; // normalised; absent when that leaves none
};

// A saved setup. Tool, appearance and command ids are kept as the texts read, so ids this build
// does not know survive a load and save; the typed accessors interpret them.
struct Workspace {
    static constexpr qsizetype quickActionLimit = 16;

    QUuid id;
    std::int64_t schemaVersion = 1;
    QString name;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> lastOpenedAt;
    WorkspaceSimulatorPreference simulatorPreference;
    std::optional<WorkspaceAppReference> appReference;
    std::optional<QString> initialToolRawValue;
    std::optional<QString> appearancePreferenceRawValue;
    std::optional<QUuid> locationPresetID;
    std::optional<QUuid> scenarioID;
    QStringList quickActionRawValues;
    std::optional<QString> notes;
    // Absent rather than empty.
    std::optional<QStringList> dashboardToolRawValues;

    bool operator==(const Workspace&) const = default;

    using Parts = WorkspaceParts;
    // Schema version 1, typed values only.
    static Workspace make(Parts parts = {});

    // The device name and the app's label, those that exist, joined with " · ".
    QString targetSummary() const;

    QList<CommandActionID> quickActionIDs() const;
    // Keeps the first 16.
    void setQuickActionIDs(const QList<CommandActionID>& ids);

    // Known tools, normalised.
    QList<EdgeTool> dashboardTools() const;
    // Stores the normalised tools, followed by the stored ids this build does not know; clears
    // the field when nothing remains.
    void setDashboardTools(const QList<EdgeTool>& tools);

    std::optional<EdgeTool> initialTool() const;
    void setInitialTool(std::optional<EdgeTool> tool);

    std::optional<SimulatorAppearance> appearancePreference() const;
    void setAppearancePreference(std::optional<SimulatorAppearance> appearance);

    // Without settings and workspaces and without repeats, first occurrence kept, order kept.
    static QList<EdgeTool> normalizedDashboardTools(const QList<EdgeTool>& tools);
};

// The tools a dashboard may still take, in canonical order.
QList<EdgeTool> addableDashboardTools(const QList<EdgeTool>& excluding);
QList<EdgeTool> removingDashboardTool(EdgeTool tool, const QList<EdgeTool>& from);
// Consecutive rows of `rowLength` tools (at least 1), the last holding the rest.
QList<QList<EdgeTool>> chunked(const QList<EdgeTool>& tools, qsizetype rowLength);

} // namespace quorvel
