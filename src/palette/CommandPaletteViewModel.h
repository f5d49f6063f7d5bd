#pragma once

#include "palette/CommandContext.h"
#include "palette/CommandRecentsStore.h"
#include "tools/CommandEntry.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace quorvel {

class CommandEnvironmentProviding;

// The palette's state between keystrokes: the query, the selected command, whether a command runs,
// and the context and entries of the latest presentation. It decides what is visible (recents and
// suggestions for an empty query, ranked results otherwise) and owns the one dispatcher every
// command runs through. One per process, made by the environment. Main thread only.
class CommandPaletteViewModel : public QObject {
    Q_OBJECT
public:
    explicit CommandPaletteViewModel(CommandRecentsStore recentsStore, QObject* parent = nullptr);

    const QString& query() const { return m_query; }
    // Every assignment, of an equal value too, normalises the selection.
    void setQuery(const QString& query);
    const std::optional<CommandActionID>& selectedID() const { return m_selectedID; }
    // Any id or none; not checked against the visible entries.
    void select(const std::optional<CommandActionID>& id);
    bool isExecuting() const { return m_isExecuting; }
    const CommandRecentsStore& recentsStore() const { return m_recentsStore; }
    const CommandContext& latestContext() const { return m_latestContext; }
    void setLatestContext(CommandContext context);
    const QList<CommandEntry>& latestAllEntries() const { return m_latestAllEntries; }
    void setLatestAllEntries(QList<CommandEntry> entries);

    // Computed on every read.
    QList<CommandEntry> visibleEntries() const;
    // The recents that name a current entry, newest first, then the suggestions not among them.
    QList<CommandEntry> recentsFirst() const;
    // Of the selected entry among the visible ones; 0 when none is selected or visible.
    int selectedIndex() const;
    bool showsNoMatches() const;

    // Wraps at both ends for any step.
    void moveSelection(int step);
    void normalizeSelection();

    // The one dispatcher: refuses while another command runs, an unavailable command, and a
    // command listed for another simulator than the selected one; records every result but
    // unavailable among the recents.
    QCoro::Task<CommandExecutionResult> execute(CommandEntry entry, CommandEnvironmentProviding& environment);
    // Runs the selected visible entry; nothing when none is selected or it is hidden. A run that
    // fails leaves its reason as `failure`.
    QCoro::Task<std::optional<CommandExecutionResult>> runSelected(CommandEnvironmentProviding& environment);

    // Why the last command run from the palette failed: shown in place of the rows until the
    // query changes, the selection moves or another command runs.
    struct Failure {
        QString title; // the command's
        QString reason;
        bool operator==(const Failure&) const = default;
    };
    const std::optional<Failure>& failure() const { return m_failure; }

    static QString alreadyRunningReason() { return QStringLiteral("A command is already running."); }
    static QString simulatorChangedReason()
    {
        return QStringLiteral("The selected simulator changed after this command was listed. Nothing was run.");
    }

signals:
    void queryChanged();
    void selectedIDChanged();
    void isExecutingChanged();
    void latestContextChanged();
    void latestAllEntriesChanged();
    void failureChanged();

private:
    void setSelectedID(std::optional<CommandActionID> id);
    void setIsExecuting(bool value);
    void setFailure(std::optional<Failure> failure);

    QString m_query;
    std::optional<CommandActionID> m_selectedID;
    bool m_isExecuting = false;
    std::optional<Failure> m_failure;
    CommandRecentsStore m_recentsStore;
    CommandContext m_latestContext;
    QList<CommandEntry> m_latestAllEntries;
};

} // namespace quorvel
