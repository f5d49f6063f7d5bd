#pragma once

#include "palette/CommandContext.h"
#include "tools/CommandAction.h"
#include "tools/CommandEntry.h"
#include "tools/CommandExecutionResult.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// One pinned palette command of a workspace, matched to the catalogue of this moment. It can run
// exactly when it has an entry and no unavailable reason.
struct WorkspacePinnedAction {
    CommandActionID id;
    std::optional<CommandEntry> entry;
    QString title;
    std::optional<QString> unavailableReason;

    const CommandActionID& identity() const { return id; }
    bool canRun() const { return entry.has_value() && !unavailableReason; }

    // One action per pinned id, in order; the first catalogue entry of an id counts. Pure.
    static QList<WorkspacePinnedAction> catalog(const QList<CommandActionID>& ids, const QList<CommandEntry>& entries,
                                                const CommandContext& context);
    // The title of an id the catalogue does not list, made from the id itself.
    static QString fallbackTitle(const QString& rawID);
    // Why an id the catalogue does not list cannot run.
    static QString missingReason(const QString& rawID, const CommandContext& context);
};

// The outcome of the latest pinned-command run.
struct WorkspacePinnedActionRun {
    CommandActionID actionID;
    QString title;
    CommandExecutionResult result;
    bool operator==(const WorkspacePinnedActionRun&) const = default;
};

} // namespace quorvel
