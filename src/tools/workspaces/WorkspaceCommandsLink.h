#pragma once

#include "toolbar/EdgeTool.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace quorvel {

class CommandEnvironmentProviding;

// One readable workspace as the command palette lists it.
struct WorkspaceCommandSummary {
    QUuid id;
    QString name;
    // The preferred device name and the app's label, those that exist, joined with " · ".
    QString targetSummary;
    bool operator==(const WorkspaceCommandSummary&) const = default;
};

// Why a workspace restore did not start.
struct WorkspaceBlockingReason {
    struct AmbiguousSimulator {
        QString name;
        int matchCount = 0;
        bool operator==(const AmbiguousSimulator&) const = default;
    };
    struct ConflictingOperation {
        QString reason;
        bool operator==(const ConflictingOperation&) const = default;
    };
    struct MissingSimulator {
        bool operator==(const MissingSimulator&) const = default;
    };
    std::variant<AmbiguousSimulator, ConflictingOperation, MissingSimulator> value;
    bool operator==(const WorkspaceBlockingReason&) const = default;

    // The sentence the palette shows when a workspace was not opened.
    static QString paletteMessage(const std::optional<WorkspaceBlockingReason>& reason);
};

// What a restore reports back to the palette.
struct WorkspaceCommandOpenResult {
    bool didOpen = false;
    std::optional<WorkspaceBlockingReason> blockingReason;
    // The tool the restore opens.
    std::optional<EdgeTool> targetTool;
    bool operator==(const WorkspaceCommandOpenResult&) const = default;
};

// What the tool's palette commands read and call of its model: the model implements it, tests put
// a fake in its place.
class WorkspaceCommandsLink {
public:
    virtual ~WorkspaceCommandsLink() = default;

    // The readable workspaces of the store, in stored order.
    virtual QList<WorkspaceCommandSummary> commandWorkspaces() const = 0;
    // Plans the restore against the simulators present now and restores it; none at once while a
    // restore runs or when no workspace has that id.
    virtual QCoro::Task<std::optional<WorkspaceCommandOpenResult>>
    openWorkspace(QUuid id, CommandEnvironmentProviding& environment) = 0;
};

} // namespace quorvel
