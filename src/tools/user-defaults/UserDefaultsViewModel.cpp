/*
 * Keeps the preferences of the selected app on a booted simulator as a list that can be searched
 * and changed, and sends every change through one guarded path. load() settles which target is
 * shown and calls reload(), which exports the entries, arranges them on a worker and installs them
 * only if no newer read or target has taken over. Adding, saving, deleting and clearing pass
 * through performMutation(), which holds the simulator's gate while write(), remove() or clear()
 * does the work and, as long as the same target is shown, reads the domain back to check it.
 * Coroutines look again at the model, the generation and the target after a wait, since each may
 * have changed meanwhile.
 */
#include "tools/user-defaults/UserDefaultsViewModel.h"

#include "tools/user-defaults/UserDefaultsValueText.h"

#include "platform/BackgroundWork.h"
#include "platform/MacPasteboardAccessing.h"
#include "platform/Observed.h"
#include "simulator/CodePointOrder.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "simulator/SimulatorMutationGate.h"

#include <QCollator>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <numeric>

namespace quorvel {
namespace {

using E = UserDefaultsError;
using Outcome = UserDefaultsOutcome;

// Whether the two hold the same entries in the same order, `key`'s left aside; compared in place,
// as a domain may hold tens of thousands.
bool sameExcept(const std::vector<UserDefaultsEntry>& a, const std::vector<UserDefaultsEntry>& b, const QString& key)
{
    auto first = a.cbegin();
    auto second = b.cbegin();
    for (;;) {
        // Both sides skip the key at the top of each round, so its place does not matter: with K
        // left aside, A K B and A B K match A with A, then B with B, and the last K is skipped
        // before the ends are compared.
        while (first != a.cend() && first->key == key)
            ++first;
        while (second != b.cend() && second->key == key)
            ++second;
        // When one list runs out, they are the same only if the other has run out too; a leftover
        // entry under another key means a difference.
        if (first == a.cend() || second == b.cend())
            return first == a.cend() && second == b.cend();
        if (*first++ != *second++)
            return false;
    }
}

// The order of file names: letter case ignored, runs of digits by value. Qt's C-locale collator
// compares code units only, so the root collation stands in for it.
QCollator fileNameCollator()
{
    QCollator collator;
    if (QLocale locale; locale.language() == QLocale::C)
        collator = QCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // With numeric mode "item2" comes before "item10"; plain character order would put "item10"
    // first.
    collator.setNumericMode(true);
    return collator;
}

} // namespace

UserDefaultsViewModel::UserDefaultsViewModel(SharedTargetSelection& selection, SimulatorUserDefaultsService service,
                                             UserDefaultsFavoritesStore favoritesStore, SimulatorMutationGate& gate,
                                             std::shared_ptr<MacPasteboardAccessing> macPasteboard, QObject* parent)
    : QObject(parent), m_selection(selection), m_service(std::move(service)),
      m_favoritesStore(std::move(favoritesStore)), m_gate(gate), m_macPasteboard(std::move(macPasteboard))
{
    // Taken before the signals are connected, so that followCurrentTarget() has the target of this
    // moment to set the next one against.
    m_followedTarget = currentTarget();
    connect(&m_selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this,
            &UserDefaultsViewModel::followCurrentTarget);
    connect(&m_selection, &SharedTargetSelection::selectedBundleIdentifierChanged, this,
            &UserDefaultsViewModel::followCurrentTarget);
    connect(&m_selection, &SharedTargetSelection::selectedAppChanged, this,
            &UserDefaultsViewModel::followCurrentTarget);
    // The device list counts as well as the selection: currentTarget() needs the selected
    // simulator to be booted and takes its name from that list, so a target can come or go without
    // a new selection.
    connect(&m_selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &UserDefaultsViewModel::followCurrentTarget);
}

UserDefaultsViewModel::~UserDefaultsViewModel()
{
    // A change cut short by the model's end must not keep the simulator for good.
    if (m_heldUDID)
        m_gate.release(*m_heldUDID, ownerTag);
}

// MARK: observed state

void UserDefaultsViewModel::setLoadedTarget(const std::optional<UserDefaultsTarget>& target)
{
    setObserved(this, m_loadedTarget, target, &UserDefaultsViewModel::loadedTargetChanged);
}

void UserDefaultsViewModel::setEntries(std::vector<UserDefaultsEntry> entries, Arrangement arrangement)
{
    // A read's arrangement was worked out against the entries shown, and says whether they changed.
    if (arrangement.unchanged)
        return;
    // Both parts need one element per entry, because matches() and filteredIndices() use an
    // entry's position to look into them.
    const bool arranged =
        arrangement.fileNameOrder.size() == entries.size() && arrangement.valueTexts.size() == entries.size();
    if (!arranged) {
        // Entries set here without a read (none, for one) have their arrangement worked out here.
        if (entries == *m_entries)
            return;
        // With nothing known from before, every text is made anew and the keys are sorted from
        // scratch.
        arrangement = arrange(entries, {}, {});
    }
    // The list is shared and never altered once installed, so a worker in reload() can go on
    // reading the old one while a new one takes its place here.
    auto shown = std::make_shared<const std::vector<UserDefaultsEntry>>(std::move(entries));
    BackgroundWork::letGo(std::exchange(m_entries, std::move(shown)));
    m_fileNameOrder = std::move(arrangement.fileNameOrder);
    BackgroundWork::letGo(std::exchange(m_valueTexts, std::move(arrangement.valueTexts)));
    // What was kept for the view belongs to the entries just replaced, so it goes with them.
    BackgroundWork::letGo(std::exchange(m_keptForView, {}));
    // The number rises before the signal, so a listener that compares generations already sees the
    // new one.
    ++m_entriesGeneration;
    emit entriesChanged();
}

void UserDefaultsViewModel::keepForView(std::shared_ptr<void> made)
{
    // One object is held at a time: a new one takes the place of the last, and setEntries() drops
    // it when the entries change.
    BackgroundWork::letGo(std::exchange(m_keptForView, std::move(made)));
}

UserDefaultsViewModel::Arrangement UserDefaultsViewModel::arrange(const std::vector<UserDefaultsEntry>& entries,
                                                                  const std::vector<UserDefaultsEntry>& before,
                                                                  const Arrangement& known)
{
    // The sizes are compared first, which also keeps std::equal from running past the end of the
    // shorter list. Keys must agree position by position, since the known order and texts are
    // stored by position.
    const bool sameKeys = before.size() == entries.size() && known.fileNameOrder.size() == before.size()
        && known.valueTexts.size() == before.size()
        && std::equal(entries.begin(), entries.end(), before.begin(),
                      [](const UserDefaultsEntry& a, const UserDefaultsEntry& b) { return a.key == b.key; });
    Arrangement arranged;
    arranged.valueTexts.reserve(entries.size());
    arranged.unchanged = sameKeys;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // If only b changed among a, b and c, the texts of a and c are taken over, b's is made
        // again, and the result no longer counts as unchanged.
        const bool sameValue = sameKeys && entries[i].value == before[i].value;
        arranged.unchanged = arranged.unchanged && sameValue;
        arranged.valueTexts.push_back(sameValue ? known.valueTexts[i] : displayText(entries[i].value));
    }
    // The order depends on the keys alone, so changed values leave it valid and the sort is
    // skipped.
    if (sameKeys) {
        arranged.fileNameOrder = known.fileNameOrder;
        return arranged;
    }
    // Each key's collation key is worked out once, not at every comparison.
    const QCollator collator = fileNameCollator();
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(entries.size());
    for (const UserDefaultsEntry& entry : entries)
        sortKeys.push_back(collator.sortKey(entry.key));
    // The order is a list of positions, and the entries themselves stay where they are: for the
    // keys "item10" and "item2" it starts as 0, 1 and ends as 1, 0.
    arranged.fileNameOrder.resize(entries.size());
    std::iota(arranged.fileNameOrder.begin(), arranged.fileNameOrder.end(), 0);
    std::sort(arranged.fileNameOrder.begin(), arranged.fileNameOrder.end(), [&](int a, int b) {
        // Keys that differ only in letter case, such as "Name" and "name", are equal to the
        // collator. std::sort gives no promise about the order of equals, so the later comparisons
        // settle it and the list keeps the same order from read to read.
        if (const int order = sortKeys[std::size_t(a)].compare(sortKeys[std::size_t(b)]); order != 0)
            return order < 0;
        const QString& first = entries[std::size_t(a)].key;
        const QString& second = entries[std::size_t(b)].key;
        if (const int order = compareByCodePoint(first, second); order != 0)
            return order < 0;
        return first < second;
    });
    return arranged;
}

void UserDefaultsViewModel::setLoadState(const UserDefaultsLoadState& state)
{
    setObserved(this, m_loadState, state, &UserDefaultsViewModel::loadStateChanged);
}

void UserDefaultsViewModel::setOutcome(const std::optional<UserDefaultsOutcome>& outcome)
{
    setObserved(this, m_outcome, outcome, &UserDefaultsViewModel::outcomeChanged);
}

void UserDefaultsViewModel::setIsMutating(bool mutating)
{
    setObserved(this, m_isMutating, mutating, &UserDefaultsViewModel::isMutatingChanged);
}

void UserDefaultsViewModel::setFavorites(const QSet<QString>& favorites)
{
    setObserved(this, m_favorites, favorites, &UserDefaultsViewModel::favoritesChanged);
}

void UserDefaultsViewModel::setPendingClearAll(const std::optional<UserDefaultsTarget>& target)
{
    setObserved(this, m_pendingClearAll, target, &UserDefaultsViewModel::pendingClearAllChanged);
}

void UserDefaultsViewModel::setSearchText(const QString& text)
{
    setObserved(this, m_searchText, text, &UserDefaultsViewModel::searchTextChanged);
}

void UserDefaultsViewModel::followCurrentTarget()
{
    // This announces the new target and loads nothing. Until load() runs, the entries shown are
    // still those of the loaded target, and isLoadedTargetCurrent() tells the two apart.
    setObserved(this, m_followedTarget, currentTarget(), &UserDefaultsViewModel::currentTargetChanged);
}

UserDefaultsOutcome UserDefaultsViewModel::report(UserDefaultsOutcome outcome)
{
    // Returning the outcome as well as showing it lets a caller set the banner and finish in one
    // statement.
    setOutcome(outcome);
    return outcome;
}

// MARK: derived values

std::optional<UserDefaultsTarget> UserDefaultsViewModel::currentTarget() const
{
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    if (!udid)
        return std::nullopt;
    const QList<SimulatorDevice> booted = m_selection.simulatorDiscovery().bootedDevices();
    const auto device = std::find_if(booted.cbegin(), booted.cend(),
                                     [&](const SimulatorDevice& candidate) { return candidate.udid == *udid; });
    // A selected simulator that is not booted gives no target, even with an app chosen.
    if (device == booted.cend())
        return std::nullopt;
    const std::optional<SimulatorApp>& app = m_selection.selectedApp();
    if (!app)
        return std::nullopt;
    return UserDefaultsTarget{*udid, device->name, app->bundleIdentifier, app->label()};
}

bool UserDefaultsViewModel::isLoadedTargetCurrent() const
{
    const std::optional<UserDefaultsTarget> current = currentTarget();
    // Both must be present: two empty optionals would compare equal, and no target at all must not
    // count as a current one.
    return m_loadedTarget && current && *m_loadedTarget == *current;
}

bool UserDefaultsViewModel::canChange() const
{
    // A read in progress also forbids changes, because the state is then Loading;
    // performMutation() checks the same conditions again for itself when a change starts.
    return isLoadedTargetCurrent() && m_loadState.is<UserDefaultsLoadState::Loaded>() && !m_isMutating;
}

bool UserDefaultsViewModel::matches(int index, const QString& query) const
{
    // The search looks in the text shown for the value as well as in the key. One index serves
    // both lists, as they run in parallel.
    return query.isEmpty() || (*m_entries)[std::size_t(index)].key.contains(query, Qt::CaseInsensitive)
        || m_valueTexts[std::size_t(index)].contains(query, Qt::CaseInsensitive);
}

bool UserDefaultsViewModel::hasMatches() const
{
    // A search of nothing but spaces becomes empty and matches every entry. With no entries the
    // answer is false even then.
    const QString query = m_searchText.trimmed();
    for (int i = 0; i < int(m_entries->size()); ++i)
        if (matches(i, query))
            return true;
    return false;
}

std::vector<int> UserDefaultsViewModel::filteredIndices() const
{
    const QString query = m_searchText.trimmed();
    std::vector<int> favorites;
    std::vector<int> others;
    others.reserve(m_fileNameOrder.size());
    // Walking in file name order keeps both groups sorted without another sort: for a, b and c
    // with c a favorite, the result is c, a, b.
    for (const int index : m_fileNameOrder) {
        if (!matches(index, query))
            continue;
        const bool isFavorite = !m_favorites.isEmpty() && m_favorites.contains((*m_entries)[std::size_t(index)].key);
        (isFavorite ? favorites : others).push_back(index);
    }
    favorites.insert(favorites.end(), others.begin(), others.end());
    return favorites;
}

std::vector<UserDefaultsEntry> UserDefaultsViewModel::filteredEntries() const
{
    std::vector<UserDefaultsEntry> filtered;
    for (const int index : filteredIndices())
        filtered.push_back((*m_entries)[std::size_t(index)]);
    return filtered;
}

const UserDefaultsEntry* UserDefaultsViewModel::entry(const QString& key) const
{
    const auto found = std::find_if(m_entries->cbegin(), m_entries->cend(),
                                    [&](const UserDefaultsEntry& candidate) { return candidate.key == key; });
    // The pointer leads into the list shown now and is good only until setEntries() replaces it,
    // so it must not be kept across a wait.
    return found == m_entries->cend() ? nullptr : &*found;
}

// MARK: reading

void UserDefaultsViewModel::discardStalePendingClearAll()
{
    // The selection is restored first, so that the pending target is compared with the one that
    // will really be current.
    m_selection.restoreSimulatorSelectionIfNeeded();
    if (m_pendingClearAll && currentTarget() != m_pendingClearAll)
        setPendingClearAll(std::nullopt);
}

QCoro::Task<void> UserDefaultsViewModel::load()
{
    const std::optional<UserDefaultsTarget> target = currentTarget();
    if (!target) {
        // A read still running is dropped.
        ++m_loadGeneration;
        // With no target everything that belonged to one is reset, the pending confirmation
        // included. The outcome is left as it is.
        setLoadedTarget(std::nullopt);
        setEntries({});
        setFavorites({});
        setPendingClearAll(std::nullopt);
        setLoadState(UserDefaultsLoadState::Idle{});
        co_return;
    }
    // The old entries go before the new target is set, so nobody told of the new target finds
    // another app's keys under it. Loading the same target again skips this, and its list stays up
    // while the read runs.
    if (target != m_loadedTarget) {
        setEntries({});
        setOutcome(std::nullopt);
        setPendingClearAll(std::nullopt);
        // Favorites are looked up by app alone, so the same app has the same ones on every
        // simulator.
        setFavorites(m_favoritesStore.favorites(target->bundleIdentifier));
    }
    setLoadedTarget(target);
    auto reading = reload(*target);
    co_await reading;
}

QCoro::Task<void> UserDefaultsViewModel::reload(UserDefaultsTarget target)
{
    // Every read takes a new number, which makes the ones before it stale: if read 5 starts while
    // read 4 waits, 4 finds the number changed and leaves the entries and the load state to 5.
    const int generation = ++m_loadGeneration;
    setLoadState(UserDefaultsLoadState::Loading{});
    const QPointer<UserDefaultsViewModel> self(this);
    // The coroutine holds its own copy of the service, so the export does not depend on a model
    // that may be destroyed during the wait.
    const SimulatorUserDefaultsService service = m_service;
    auto reading = service.exportEntries(target.simulatorUDID, target.bundleIdentifier);
    auto result = co_await reading;
    // A newer read, or another target, owns the state now.
    if (!self || m_loadGeneration != generation || m_loadedTarget != target)
        co_return;
    if (result) {
        // The order of file names and the values' texts, on a worker once per read: what the read
        // before worked out serves the keys and values that stayed.
        // The entries go to the worker and come back, and the ones shown are shared with it: a
        // domain of tens of thousands of entries is neither copied nor freed on the main thread.
        struct Arranged {
            std::vector<UserDefaultsEntry> entries;
            Arrangement arrangement;
        };
        // The worker gets shared ownership of the old list and its own copy of the known
        // arrangement, so the model may replace either while it runs.
        auto arranging = runDiscardableInBackground<Arranged>(
            [entries = std::move(*result), before = m_entries,
             known = Arrangement{m_fileNameOrder, m_valueTexts}]() mutable {
                Arrangement arrangement = arrange(entries, *before, known);
                return Arranged{std::move(entries), std::move(arrangement)};
            });
        Arranged arranged = co_await arranging;
        // Checked a second time, because the state can also have moved on while the worker was
        // arranging.
        if (!self || m_loadGeneration != generation || m_loadedTarget != target) {
            BackgroundWork::letGo(std::move(arranged));
            co_return;
        }
        // Nothing changed, so the list on screen stays, with no signal and no new generation, and
        // the copy just read is discarded.
        if (arranged.arrangement.unchanged)
            BackgroundWork::letGo(std::move(arranged.entries)); // the ones shown
        else
            setEntries(std::move(arranged.entries), std::move(arranged.arrangement));
        setLoadState(UserDefaultsLoadState::Loaded{});
    } else {
        // After a failed read no old entries remain, so the list cannot be taken for the domain's
        // present content.
        setEntries({});
        setLoadState(UserDefaultsLoadState::Failed{result.error().error()});
    }
}

// MARK: changes

void UserDefaultsViewModel::requestClearAll()
{
    // Nothing is cleared yet: the target is remembered, so that confirmClearAll() can tell whether
    // the confirmation still fits what is shown.
    if (canChange() && m_loadedTarget)
        setPendingClearAll(m_loadedTarget);
    else
        setOutcome(Outcome::Failure{E::StaleTarget{}});
}

QCoro::Task<UserDefaultsOutcome> UserDefaultsViewModel::performMutation(Operation operation)
{
    // The change already running reports for itself.
    if (m_isMutating)
        co_return Outcome::Failure{E::MutationInProgress{}};
    // A change is accepted only against a list fully read for the target that is current now.
    if (!m_loadedTarget || currentTarget() != m_loadedTarget || !m_loadState.is<UserDefaultsLoadState::Loaded>())
        co_return report(Outcome::Failure{E::StaleTarget{}});
    const UserDefaultsTarget target = *m_loadedTarget;
    // The gate is per simulator and may be held by another owner, which this model's own flag
    // cannot show. This refusal is reported, as no change of this model is running that would do
    // it.
    if (!m_gate.acquire(target.simulatorUDID, ownerTag))
        co_return report(Outcome::Failure{E::MutationInProgress{}});
    // Noted at once, so the destructor can release the gate if the model goes away during the
    // change.
    m_heldUDID = target.simulatorUDID;
    setIsMutating(true);

    const QPointer<UserDefaultsViewModel> self(this);
    auto running = operation(target);
    const OperationResult result = co_await running;
    // The model is gone and its destructor has released the gate, so only the result in hand may
    // be used from here on.
    if (!self)
        co_return result ? *result : Outcome(Outcome::Failure{result.error()});

    std::optional<Outcome> outcome;
    if (result) {
        // The value can itself be a Failure, as when write() reads back something else. The
        // operation has done its own reading by then, so none follows here; an error instead leads
        // to the reload below.
        outcome = *result;
    } else {
        // The list shows what the domain holds now, unless another target is shown meanwhile.
        if (m_loadedTarget == target) {
            auto reading = reload(target);
            co_await reading;
            if (!self)
                co_return Outcome::Failure{result.error()};
        }
        outcome = Outcome::Failure{result.error()};
    }
    // A change that ends under another target leaves that target's banner alone.
    if (m_loadedTarget == target)
        setOutcome(*outcome);
    // The gate is released before the flag falls, so that whoever starts the next change on that
    // signal does not find the simulator still held.
    m_gate.release(target.simulatorUDID, ownerTag);
    m_heldUDID.reset();
    setIsMutating(false);
    co_return *outcome;
}

QCoro::Task<UserDefaultsViewModel::OperationResult> UserDefaultsViewModel::write(UserDefaultsTarget target, QString key,
                                                                                 StructuredValue value,
                                                                                 QString message)
{
    const QPointer<UserDefaultsViewModel> self(this);
    const SimulatorUserDefaultsService service = m_service;
    auto writing = service.writeValue(value, key, target.simulatorUDID, target.bundleIdentifier);
    auto written = co_await writing;
    // Passed on as an error rather than an outcome, so that performMutation() reads the domain
    // again before it reports.
    if (!written)
        co_return std::unexpected(written.error().error());
    // The domain as it was before the write, freed on a worker whatever the outcome.
    const auto release = qScopeGuard([&written] { BackgroundWork::letGo(std::move(*written)); });
    // Another target is shown now: its list is not this change's to read.
    if (!self || m_loadedTarget != target)
        co_return Outcome::Success{message};
    auto reading = reload(target);
    co_await reading;
    if (!self)
        co_return Outcome::Success{message};
    // The read back can fail, or be overtaken by a newer one. Either way there is no finished list
    // to check the write against.
    if (!m_loadState.is<UserDefaultsLoadState::Loaded>())
        co_return Outcome::Failure{E::Unreadable{}};
    // The key holds the value, and the import left every other key as the export had it.
    const UserDefaultsEntry* stored = entry(key);
    // Writing b = 3 over a = 1, b = 2 passes only if b reads as 3 and a is still 1. An added key
    // is missing from the earlier list, and leaving it aside makes the two comparable.
    if (!stored || stored->value != value || !sameExcept(*m_entries, *written, key))
        co_return Outcome::Failure{E::NotVerified{}};
    co_return Outcome::Success{message};
}

QCoro::Task<UserDefaultsViewModel::OperationResult> UserDefaultsViewModel::remove(UserDefaultsTarget target,
                                                                                  QString key)
{
    const QPointer<UserDefaultsViewModel> self(this);
    const SimulatorUserDefaultsService service = m_service;
    auto deleting = service.deleteKey(key, target.simulatorUDID, target.bundleIdentifier);
    const auto deleted = co_await deleting;
    // Worked out after the wait, since the panel may have moved to another target while the key
    // was being deleted.
    const bool readBack = self && m_loadedTarget == target;
    if (!deleted) {
        const UserDefaultsError error = deleted.error().error();
        // A missing key already is the state asked for, so it ends as information and not as a
        // failure; any other error goes back to performMutation().
        if (!error.is<E::KeyNotFound>())
            co_return std::unexpected(error);
        if (readBack) {
            auto reading = reload(target);
            co_await reading;
        }
        co_return Outcome::Info{key + QStringLiteral(" was already gone")};
    }
    if (!readBack)
        co_return Outcome::Success{QStringLiteral("Deleted ") + key};
    auto reading = reload(target);
    co_await reading;
    if (!self)
        co_return Outcome::Success{QStringLiteral("Deleted ") + key};
    if (!m_loadState.is<UserDefaultsLoadState::Loaded>())
        co_return Outcome::Failure{E::Unreadable{}};
    // The command succeeded, yet the key is still listed after the new read, so the deletion
    // cannot be confirmed.
    if (entry(key))
        co_return Outcome::Failure{E::NotVerified{}};
    co_return Outcome::Success{QStringLiteral("Deleted ") + key};
}

QCoro::Task<UserDefaultsViewModel::OperationResult> UserDefaultsViewModel::clear(UserDefaultsTarget target)
{
    const QPointer<UserDefaultsViewModel> self(this);
    const SimulatorUserDefaultsService service = m_service;
    auto clearing = service.deleteDomain(target.simulatorUDID, target.bundleIdentifier);
    const auto cleared = co_await clearing;
    if (!cleared)
        co_return std::unexpected(cleared.error().error());
    const QString cleanText = QStringLiteral("Cleared all of ") + target.appName + QStringLiteral("'s preferences on ")
        + target.simulatorName;
    const bool readBack = self && m_loadedTarget == target;
    if (readBack) {
        auto reading = reload(target);
        co_await reading;
    }
    // The service found no domain to delete. This is decided after the read back, so the list is
    // up to date in this case too.
    if (!*cleared)
        co_return Outcome::Info{target.appName + QStringLiteral(" had no preferences to clear")};
    // The model is looked at again because the read back was another wait, during which it may
    // have been destroyed.
    if (!readBack || !self)
        co_return Outcome::Success{cleanText};
    if (!m_loadState.is<UserDefaultsLoadState::Loaded>())
        co_return Outcome::Failure{E::Unreadable{}};
    if (m_entries->empty())
        co_return Outcome::Success{cleanText};
    // The app wrote some keys again at once.
    co_return Outcome::Info{QStringLiteral("Cleared \u2014 ") + target.appName
                            + QStringLiteral(" has already written ")
                            + countText(qsizetype(m_entries->size()), QStringLiteral("key"), QStringLiteral("keys"))
                            + QStringLiteral(" again")};
}

QCoro::Task<UserDefaultsOutcome> UserDefaultsViewModel::confirmClearAll(std::optional<UserDefaultsTarget> confirmed)
{
    // A target handed in by the caller wins over the pending one, so the confirmation still works
    // if the pending one has been reset by then. It is copied before the next line empties it.
    const std::optional<UserDefaultsTarget> target = confirmed ? confirmed : m_pendingClearAll;
    setPendingClearAll(std::nullopt);
    // The panel may have loaded another target since the question was asked; the clearing must not
    // fall on that one.
    if (!target || m_loadedTarget != target)
        co_return report(Outcome::Failure{E::StaleTarget{}});
    auto running = performMutation([this](UserDefaultsTarget target) { return clear(std::move(target)); });
    co_return co_await running;
}

QCoro::Task<UserDefaultsOutcome> UserDefaultsViewModel::add(QString key, StructuredValue value)
{
    if (key.isEmpty())
        co_return report(Outcome::Failure{E::EmptyKey{}});
    // The key is looked up in the entries last read, so one the app has written since then is not
    // noticed here.
    if (entry(key))
        co_return report(Outcome::Failure{E::KeyExists{}});
    const QString message = QStringLiteral("Added ") + key;
    auto running = performMutation([this, key, value, message](UserDefaultsTarget target) {
        return write(std::move(target), key, value, message);
    });
    co_return co_await running;
}

QCoro::Task<UserDefaultsOutcome> UserDefaultsViewModel::setValue(StructuredValue value, QString key)
{
    // Saving is for keys already listed; a new key goes through add(), which makes the opposite
    // check.
    if (!entry(key))
        co_return report(Outcome::Failure{E::KeyNotFound{}});
    const QString message = QStringLiteral("Saved ") + key;
    auto running = performMutation([this, key, value, message](UserDefaultsTarget target) {
        return write(std::move(target), key, value, message);
    });
    co_return co_await running;
}

QCoro::Task<UserDefaultsOutcome> UserDefaultsViewModel::toggleBool(QString key)
{
    const UserDefaultsEntry* stored = entry(key);
    // A key that is not listed and one whose value is not a Boolean both give null, and both are
    // reported as not found.
    const bool* flag = stored ? stored->value.asBoolean() : nullptr;
    if (!flag)
        co_return report(Outcome::Failure{E::KeyNotFound{}});
    // The opposite value is worked out from the list before the change starts, so the pointer into
    // the entries is not needed during the wait.
    auto running = setValue(StructuredValue::boolean(!*flag), key);
    co_return co_await running;
}

QCoro::Task<UserDefaultsOutcome> UserDefaultsViewModel::deleteKey(QString key)
{
    // The list is not asked first: if the key has gone meanwhile, remove() reports that as
    // information.
    auto running = performMutation([this, key](UserDefaultsTarget target) { return remove(std::move(target), key); });
    co_return co_await running;
}

// MARK: clipboard

UserDefaultsOutcome UserDefaultsViewModel::copyKey(const QString& key)
{
    // Copying changes nothing on the simulator, so it needs neither the gate nor a current target;
    // its outcome shares the banner with the changes.
    if (m_macPasteboard->writeString(key))
        return report(Outcome::Info{QStringLiteral("Copied key")});
    return report(Outcome::Failure{E::CommandFailed{QStringLiteral("Couldn't copy to the computer's clipboard.")}});
}

UserDefaultsOutcome UserDefaultsViewModel::copyValue(const QString& key, const StructuredValue& value)
{
    // The clipboard gets the text made by copyText(), not the one the list shows and searches,
    // which comes from displayText().
    if (m_macPasteboard->writeString(copyText(value)))
        return report(Outcome::Info{QStringLiteral("Copied value of ") + key});
    return report(Outcome::Failure{E::CommandFailed{QStringLiteral("Couldn't copy to the computer's clipboard.")}});
}

} // namespace quorvel

#include "moc_UserDefaultsViewModel.cpp"
