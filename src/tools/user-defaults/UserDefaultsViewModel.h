#pragma once

#include "tools/user-defaults/SimulatorUserDefaultsService.h"
#include "tools/user-defaults/UserDefaultsEntry.h"
#include "tools/user-defaults/UserDefaultsFavoritesStore.h"
#include "tools/user-defaults/UserDefaultsLoadState.h"
#include "tools/user-defaults/UserDefaultsOutcome.h"
#include "tools/user-defaults/UserDefaultsTarget.h"

#include "selection/SharedTargetSelection.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

class MacPasteboardAccessing;
class SimulatorMutationGate;

// What a read of a domain gives the panel besides its entries.
struct UserDefaultsArrangement {
    std::vector<int> fileNameOrder; // places in the entries
    std::vector<QString> valueTexts;
    // The entries are the ones arranged before, told by comparing them on the worker.
    bool unchanged = false;
};

// The UserDefaults tool: follows the shared target (a booted simulator and an installed app on
// it), reads that app's preferences, filters and orders them for the panel with favourites first,
// and carries out every change as one operation that holds the shared mutation gate and reads the
// domain back to report what the simulator holds afterwards. One per process; main thread only.
//
// Operations never fail to their callers: every result ends in `loadState` or in `outcome`.
class UserDefaultsViewModel : public QObject {
    Q_OBJECT
public:
    // The tag this tool holds the mutation gate with.
    static inline const QString ownerTag = QStringLiteral("UserDefaults");

    UserDefaultsViewModel(SharedTargetSelection& selection, SimulatorUserDefaultsService service,
                          UserDefaultsFavoritesStore favoritesStore, SimulatorMutationGate& gate,
                          std::shared_ptr<MacPasteboardAccessing> macPasteboard, QObject* parent = nullptr);
    ~UserDefaultsViewModel() override;

    SharedTargetSelection& selection() const { return m_selection; }
    const SimulatorUserDefaultsService& service() const { return m_service; }
    const UserDefaultsFavoritesStore& favoritesStore() const { return m_favoritesStore; }
    SimulatorMutationGate& mutationGate() const { return m_gate; }
    MacPasteboardAccessing& macPasteboard() const { return *m_macPasteboard; }

    // Observed state; each setter announces only a real change.
    const std::optional<UserDefaultsTarget>& loadedTarget() const { return m_loadedTarget; }
    const std::vector<UserDefaultsEntry>& entries() const { return *m_entries; }
    const UserDefaultsLoadState& loadState() const { return m_loadState; }
    const std::optional<UserDefaultsOutcome>& outcome() const { return m_outcome; }
    void setOutcome(const std::optional<UserDefaultsOutcome>& outcome);
    bool isMutating() const { return m_isMutating; }
    const QSet<QString>& favorites() const { return m_favorites; }
    void setFavorites(const QSet<QString>& favorites);
    const std::optional<UserDefaultsTarget>& pendingClearAll() const { return m_pendingClearAll; }
    void setPendingClearAll(const std::optional<UserDefaultsTarget>& target);
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    // Advanced by every read and by a load without target; a read stores its result only while
    // its number is still the newest.
    int loadGeneration() const { return m_loadGeneration; }

    // Derived on every read from the shared selection and the state above.
    std::optional<UserDefaultsTarget> currentTarget() const;
    bool isLoadedTargetCurrent() const;
    // The entries matching the search text, favourites first, then in the order of file names
    // (case-insensitive, digits by value), then by code point.
    std::vector<UserDefaultsEntry> filteredEntries() const;
    // The same as places in entries(). The order of file names is worked out once per read of the
    // domain, so a search or a new favourite only filters and partitions.
    std::vector<int> filteredIndices() const;
    // Each entry's value as one line of text (what its row shows and a search looks in), in the
    // order of entries(); worked out once per read of the domain.
    const std::vector<QString>& valueTexts() const { return m_valueTexts; }
    // Advanced whenever the entries change: names one read of them.
    int entriesGeneration() const { return m_entriesGeneration; }
    // What a closed panel made of the entries (its rows), for the next panel to take while the
    // entries stay: a long domain's rows are then not made again at every opening. Let go of, on a
    // worker, as soon as the entries change.
    void keepForView(std::shared_ptr<void> made);
    std::shared_ptr<void> takeKeptForView() { return std::exchange(m_keptForView, {}); }
    // Whether any entry matches the search text, without sorting.
    bool hasMatches() const;
    // What every control that writes needs: the shown preferences are the current target's,
    // loaded, and no change runs.
    bool canChange() const;

    // Restores the simulator choice when there is none, then withdraws a clear-all confirmation
    // whose target is no longer the current one.
    void discardStalePendingClearAll();
    // Reads the current target's preferences. A new target starts empty, with its own favourites;
    // the same target keeps its entries on screen while it is read again.
    QCoro::Task<void> load();
    // Asks for the clear-all confirmation of the loaded target, when a change could run now.
    void requestClearAll();
    // Clears the whole domain of the confirmed target: the one the confirmation named when it was
    // pressed, else the pending one.
    QCoro::Task<UserDefaultsOutcome> confirmClearAll(std::optional<UserDefaultsTarget> confirmed = std::nullopt);
    QCoro::Task<UserDefaultsOutcome> add(QString key, StructuredValue value);
    QCoro::Task<UserDefaultsOutcome> setValue(StructuredValue value, QString key);
    // Writes the negation of the stored Boolean.
    QCoro::Task<UserDefaultsOutcome> toggleBool(QString key);
    QCoro::Task<UserDefaultsOutcome> deleteKey(QString key);
    UserDefaultsOutcome copyKey(const QString& key);
    UserDefaultsOutcome copyValue(const QString& key, const StructuredValue& value);

signals:
    void loadedTargetChanged();
    void entriesChanged();
    void loadStateChanged();
    void outcomeChanged();
    void isMutatingChanged();
    void favoritesChanged();
    void pendingClearAllChanged();
    void searchTextChanged();
    // The derived current target moved (another simulator or app, a boot or a shutdown).
    void currentTargetChanged();

private:
    // A change's own result: an outcome, or the error it failed with.
    using OperationResult = std::expected<UserDefaultsOutcome, UserDefaultsError>;
    using Operation = std::function<QCoro::Task<OperationResult>(UserDefaultsTarget)>;

    void setLoadedTarget(const std::optional<UserDefaultsTarget>& target);
    using Arrangement = UserDefaultsArrangement;
    // Blocking, for a worker: what `known` worked out for `before` serves the keys and values that
    // stayed.
    static Arrangement arrange(const std::vector<UserDefaultsEntry>& entries,
                               const std::vector<UserDefaultsEntry>& before, const Arrangement& known);
    void setEntries(std::vector<UserDefaultsEntry> entries, Arrangement arrangement = {});
    bool matches(int index, const QString& query) const;
    void setLoadState(const UserDefaultsLoadState& state);
    void setIsMutating(bool mutating);
    void followCurrentTarget();
    // Stores the outcome and hands it back.
    UserDefaultsOutcome report(UserDefaultsOutcome outcome);

    QCoro::Task<void> reload(UserDefaultsTarget target);
    QCoro::Task<UserDefaultsOutcome> performMutation(Operation operation);
    QCoro::Task<OperationResult> write(UserDefaultsTarget target, QString key, StructuredValue value, QString message);
    QCoro::Task<OperationResult> remove(UserDefaultsTarget target, QString key);
    QCoro::Task<OperationResult> clear(UserDefaultsTarget target);
    const UserDefaultsEntry* entry(const QString& key) const;

    SharedTargetSelection& m_selection;
    SimulatorUserDefaultsService m_service;
    UserDefaultsFavoritesStore m_favoritesStore;
    SimulatorMutationGate& m_gate;
    std::shared_ptr<MacPasteboardAccessing> m_macPasteboard;

    std::optional<UserDefaultsTarget> m_loadedTarget;
    // Shared with the worker that compares the next read with it, and let go of on a worker: a
    // domain may hold tens of thousands of entries.
    std::shared_ptr<const std::vector<UserDefaultsEntry>> m_entries =
        std::make_shared<const std::vector<UserDefaultsEntry>>();
    std::vector<int> m_fileNameOrder;
    std::vector<QString> m_valueTexts;
    int m_entriesGeneration = 0;
    std::shared_ptr<void> m_keptForView;
    UserDefaultsLoadState m_loadState;
    std::optional<UserDefaultsOutcome> m_outcome;
    bool m_isMutating = false;
    QSet<QString> m_favorites;
    std::optional<UserDefaultsTarget> m_pendingClearAll;
    QString m_searchText;
    int m_loadGeneration = 0;
    std::optional<UserDefaultsTarget> m_followedTarget; // for currentTargetChanged
    std::optional<QString> m_heldUDID; // the simulator this model holds the gate for
};

} // namespace quorvel
