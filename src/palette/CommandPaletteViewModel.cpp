/*
 * Works out which commands the palette shows for a query, keeps one of them selected, and runs the
 * chosen one. Rows are not stored: visibleEntries builds them from the query, the latest entries,
 * the recents and the context whenever something asks. A new query fixes the selection itself,
 * while new entries or a new context leave it as it was until normalizeSelection is called.
 * runSelected finds the chosen row and hands it to execute, which holds the busy flag while the
 * command runs.
 */
#include "palette/CommandPaletteViewModel.h"

#include "palette/CommandSearch.h"
#include "platform/Observed.h"
#include "tools/CommandEnvironmentProviding.h"

#include <QHash>
#include <QPointer>
#include <QSet>

namespace quorvel {
namespace {

// The first entry of an id wins; the catalogue never lists one id twice.
QHash<QString, qsizetype> idTable(const QList<CommandEntry>& entries)
{
    // Maps an id to its position, not to a copy of the entry, so a table is good only for the list
    // it was built from, and only until that list changes.
    QHash<QString, qsizetype> table;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (!table.contains(entries[i].action.id.raw))
            table.insert(entries[i].action.id.raw, i);
    return table;
}

} // namespace

CommandPaletteViewModel::CommandPaletteViewModel(CommandRecentsStore recentsStore, QObject* parent)
    : QObject(parent), m_recentsStore(std::move(recentsStore)), m_latestContext(CommandContext::empty())
{ }

void CommandPaletteViewModel::setQuery(const QString& query)
{
    // Typing, or a new presentation, brings the rows back.
    setFailure(std::nullopt);
    setObserved(this, m_query, query, &CommandPaletteViewModel::queryChanged);
    // Comes after the query is stored, because visibleEntries reads it: a selected command that
    // drops out of the new results gives way to the first row.
    normalizeSelection();
}

void CommandPaletteViewModel::setFailure(std::optional<Failure> failure)
{
    setObserved(this, m_failure, std::move(failure), &CommandPaletteViewModel::failureChanged);
}

void CommandPaletteViewModel::select(const std::optional<CommandActionID>& id)
{
    setSelectedID(id);
}

void CommandPaletteViewModel::setSelectedID(std::optional<CommandActionID> id)
{
    setObserved(this, m_selectedID, std::move(id), &CommandPaletteViewModel::selectedIDChanged);
}

void CommandPaletteViewModel::setIsExecuting(bool value)
{
    setObserved(this, m_isExecuting, value, &CommandPaletteViewModel::isExecutingChanged);
}

void CommandPaletteViewModel::setLatestContext(CommandContext context)
{
    // The tools' lists are functions and do not compare: a context equal in its shared facts may
    // still list other commands, so every assignment takes and notifies.
    m_latestContext = std::move(context);
    emit latestContextChanged();
}

void CommandPaletteViewModel::setLatestAllEntries(QList<CommandEntry> entries)
{
    // Entries hold functions and do not compare: every assignment notifies.
    m_latestAllEntries = std::move(entries);
    emit latestAllEntriesChanged();
}

QList<CommandEntry> CommandPaletteViewModel::visibleEntries() const
{
    const QString trimmed = m_query.trimmed();
    // A query of spaces alone counts as empty and shows the recents.
    if (trimmed.isEmpty())
        return recentsFirst();
    QList<CommandAction> actions;
    actions.reserve(m_latestAllEntries.size());
    for (const CommandEntry& entry : m_latestAllEntries)
        actions << entry.action;
    const QHash<QString, qsizetype> table = idTable(m_latestAllEntries);
    QList<CommandEntry> visible;
    // The search ranks bare actions, so each hit is mapped back to its entry by id. This relies on
    // the search returning only actions it was given: value() yields 0 for an unknown id, which
    // would pick the first entry.
    for (const CommandAction& action : CommandSearch::search(actions, trimmed))
        visible << m_latestAllEntries[table.value(action.id.raw)];
    return visible;
}

QList<CommandEntry> CommandPaletteViewModel::recentsFirst() const
{
    const QHash<QString, qsizetype> table = idTable(m_latestAllEntries);
    QList<CommandEntry> list;
    QSet<QString> listed;
    // Skips an id the current entries lack and one already listed. With navigation.apps as the
    // only recent, no recording active and every suggestion in the catalogue, the rows are
    // navigation.apps, simulator.screenshot, recording.start, navigation.sandbox,
    // navigation.console.
    auto append = [&](const QString& id) {
        const auto found = table.find(id);
        if (found == table.end() || listed.contains(id))
            return;
        listed.insert(id);
        list << m_latestAllEntries[*found];
    };
    for (const CommandRecentEntry& recent : m_recentsStore.load())
        append(recent.actionID);
    append(QStringLiteral("simulator.screenshot"));
    append(m_latestContext.recording == CommandRecordingAvailability::active ? QStringLiteral("recording.stop")
                                                                             : QStringLiteral("recording.start"));
    append(QStringLiteral("navigation.apps"));
    append(QStringLiteral("navigation.sandbox"));
    append(QStringLiteral("navigation.console"));
    return list;
}

int CommandPaletteViewModel::selectedIndex() const
{
    if (!m_selectedID)
        return 0;
    const QList<CommandEntry> visible = visibleEntries();
    for (qsizetype i = 0; i < visible.size(); ++i)
        if (visible[i].action.id == *m_selectedID)
            return int(i);
    return 0;
}

bool CommandPaletteViewModel::showsNoMatches() const
{
    // A blank query is left out: having no recents or suggestions to show is not a failed search.
    return !m_query.trimmed().isEmpty() && visibleEntries().isEmpty();
}

void CommandPaletteViewModel::moveSelection(int step)
{
    setFailure(std::nullopt);
    const QList<CommandEntry> visible = visibleEntries();
    // Also keeps the modulo below from dividing by zero.
    if (visible.isEmpty()) {
        setSelectedID(std::nullopt);
        return;
    }
    const int n = int(visible.size());
    // C++'s % keeps the sign of the left side, hence the second round. With 5 rows, row 0 and step
    // -1: -1 % 5 is -1, plus 5 is 4, the last row. With nothing selected the index counts as 0, so
    // a step of 1 lands on the second row.
    const int index = ((selectedIndex() + step) % n + n) % n;
    setSelectedID(visible[index].action.id);
}

void CommandPaletteViewModel::normalizeSelection()
{
    const QList<CommandEntry> visible = visibleEntries();
    if (visible.isEmpty()) {
        setSelectedID(std::nullopt);
        return;
    }
    // A selection that is still visible stays, even when its row has moved.
    if (m_selectedID
        && std::ranges::any_of(visible, [&](const CommandEntry& entry) { return entry.action.id == *m_selectedID; }))
        return;
    setSelectedID(visible.front().action.id);
}

// The entry is taken by value so that it lives in the coroutine across the wait; the environment
// is a reference and must outlive the run.
QCoro::Task<CommandExecutionResult> CommandPaletteViewModel::execute(CommandEntry entry,
                                                                     CommandEnvironmentProviding& environment)
{
    // A refusal here or below returns before the busy flag is set and before anything is recorded.
    if (m_isExecuting)
        co_return CommandExecutionResult::unavailable(alreadyRunningReason());
    if (const auto reason = entry.action.availability.reason())
        co_return CommandExecutionResult::unavailable(*reason);
    if (entry.boundSimulatorUDID && environment.selectedSimulatorUDID() != entry.boundSimulatorUDID)
        co_return CommandExecutionResult::unavailable(simulatorChangedReason());

    // Nothing suspends between the check at the top and this line, so a second call made while the
    // command is awaited finds the flag set.
    setIsExecuting(true);
    const QPointer<CommandPaletteViewModel> self(this);
    auto running = entry.run(environment);
    const CommandExecutionResult result = co_await running;
    // The view model may be destroyed during the wait. The result is still returned, but no member
    // may be touched.
    if (!self)
        co_return result;
    setIsExecuting(false);
    if (!result.is<CommandExecutionResult::Unavailable>())
        m_recentsStore.record(entry.action.id.raw);
    co_return result;
}

QCoro::Task<std::optional<CommandExecutionResult>>
CommandPaletteViewModel::runSelected(CommandEnvironmentProviding& environment)
{
    if (!m_selectedID)
        co_return std::nullopt;
    const QList<CommandEntry> visible = visibleEntries();
    const auto found =
        std::ranges::find_if(visible, [&](const CommandEntry& entry) { return entry.action.id == *m_selectedID; });
    // The selection can name a command the query now hides; that one must not run.
    if (found == visible.end())
        co_return std::nullopt;
    const QString title = found->action.title;
    setFailure(std::nullopt);
    // This coroutine resumes after execute does and touches members again, so it needs its own
    // guard.
    const QPointer<CommandPaletteViewModel> self(this);
    auto executing = execute(*found, environment);
    const CommandExecutionResult result = co_await executing;
    // Told where the command was chosen, as every other failure is told where the user acted.
    if (const auto* failed = result.as<CommandExecutionResult::Failed>(); failed && self)
        setFailure(Failure{title, failed->reason});
    co_return result;
}

} // namespace quorvel

#include "moc_CommandPaletteViewModel.cpp"
