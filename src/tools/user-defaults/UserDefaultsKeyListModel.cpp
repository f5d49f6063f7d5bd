/*
 * Backs a flat list of keyed entries with two layers: m_rows holds a row for each entry, and
 * m_shown picks and orders the ones the list sees, with m_listedAt as its inverse. setRows()
 * brings both up to date, going through setDomain() when the entries may differ, and ends in
 * either a model reset or one dataChanged signal from emitChanged(). updateStates() changes row
 * states alone. Heights measured by the list are cached in the rows, and a model that ends can
 * hand its rows to the next one through takeRows().
 */
#include "tools/user-defaults/UserDefaultsKeyListModel.h"

#include "tools/user-defaults/UserDefaultsKindBadge.h"

#include "platform/BackgroundWork.h"

#include <algorithm>

namespace quorvel {

UserDefaultsKeyListModel::UserDefaultsKeyListModel(QObject* parent) : QAbstractListModel(parent) {}

// What an ended model hands over: its rows, as made for its last read.
struct UserDefaultsKeyListModel::Kept {
    int domain = 0;
    std::vector<Row> rows;
    QHash<QString, int> rowOfKey;
    bool rowOfKeyStale = false;
};

UserDefaultsKeyListModel::~UserDefaultsKeyListModel()
{
    // A long domain's rows go with the panel, which a closed panel's next opening deletes: kept for
    // that opening, or freed on a worker, they hold neither up.
    if (m_keep && m_domain) {
        m_keep(std::make_shared<Kept>(Kept{*m_domain, std::move(m_rows), std::move(m_rowOfKey), m_rowOfKeyStale}));
        return;
    }
    BackgroundWork::letGo(std::move(m_rows));
    BackgroundWork::letGo(std::move(m_rowOfKey));
}

// `kept` has to point to a Kept, since the cast from void checks nothing. The rows are taken only
// if domain number and entry count both match and this model does not already hold that domain;
// otherwise they are let go.
void UserDefaultsKeyListModel::takeRows(int domain, std::shared_ptr<void> kept, std::size_t entries)
{
    auto* taken = static_cast<Kept*>(kept.get());
    if (!taken || taken->domain != domain || taken->rows.size() != entries || m_domain == domain) {
        BackgroundWork::letGo(std::move(kept));
        return;
    }
    // Rows listed now go: the list hears of it. (A model that lists nothing yet has nothing to tell.)
    const bool listed = !m_shown.empty();
    if (listed)
        beginResetModel();
    BackgroundWork::letGo(std::exchange(m_rows, std::move(taken->rows)));
    BackgroundWork::letGo(std::exchange(m_rowOfKey, std::move(taken->rowOfKey)));
    m_rowOfKeyStale = taken->rowOfKeyStale;
    m_domain = domain;
    // Nothing is listed until setRows() passes the places. As the domain number now matches, that
    // call finds its rows ready and skips setDomain().
    m_shown.clear();
    m_listedAt.assign(m_rows.size(), -1);
    if (listed)
        endResetModel();
}

int UserDefaultsKeyListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant UserDefaultsKeyListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_shown.size()))
        return {};
    const Row& row = shownRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return UserDefaultsRow::shownKey(row.state.entry.key);
    case Qt::AccessibleDescriptionRole:
        return UserDefaultsKindBadge::accessibleNameFor(row.state.entry.value.kind());
    case keyRole:
        return row.state.entry.key;
    case previewRole:
        return row.preview;
    default:
        return {};
    }
}

// Order counts: the same keys in another sequence do not match. The sizes are compared first
// because std::equal reads as many rows as there are entries.
bool UserDefaultsKeyListModel::hasKeysOf(const std::vector<UserDefaultsEntry>& entries) const
{
    return m_rows.size() == entries.size()
        && std::equal(entries.begin(), entries.end(), m_rows.begin(),
                      [](const UserDefaultsEntry& entry, const Row& row) { return entry.key == row.state.entry.key; });
}

// Brings m_rows in line with `entries`. Only the `sameKeys` path marks `changed`; the other
// replaces the rows and relies on the reset that setRows() has begun.
void UserDefaultsKeyListModel::setDomain(const std::vector<UserDefaultsEntry>& entries,
                                         const std::vector<QString>& valueTexts, bool sameKeys,
                                         std::vector<char>& changed)
{
    const auto previewOf = [&](std::size_t i) {
        return entries[i].value.asBoolean() ? QString() : valueTexts[i];
    };
    if (sameKeys) {
        // A value written and read back: only its row is made again.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (m_rows[i].state.entry.value == entries[i].value)
                continue;
            Row& row = m_rows[i];
            row.state.entry.value = entries[i].value;
            row.preview = previewOf(i);
            // An empty range, 0 to -1, fits no width, so measuredHeight() returns nothing until
            // the row is measured again.
            row.measuredFrom = 0;
            row.measuredTo = -1;
            changed[i] = valueChanged;
        }
        return;
    }
    // A key added or removed: the rows of the keys that stay keep their measures.
    std::vector<Row> rows;
    rows.reserve(entries.size());
    // The lookup must be complete before any row is moved out below, as it is built from the keys
    // in m_rows.
    const QHash<QString, int>& before = rowOfKey();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto old = before.constFind(entries[i].key);
        if (old != before.cend() && m_rows[std::size_t(*old)].state.entry.value == entries[i].value) {
            // The old row moves with its state and measures. It can be moved only once, so
            // `entries` must not hold a key twice.
            rows.push_back(std::move(m_rows[std::size_t(*old)]));
            continue;
        }
        Row row;
        row.state.entry = entries[i];
        row.preview = previewOf(i);
        rows.push_back(std::move(row));
    }
    m_rows = std::move(rows);
    // Looked up again on first use: opening a panel on a long domain asks for no key.
    m_rowOfKey.clear();
    m_rowOfKeyStale = true;
}

// Builds the lookup on demand, so code that replaces m_rows must also set the stale flag or supply
// a matching lookup.
const QHash<QString, int>& UserDefaultsKeyListModel::rowOfKey() const
{
    if (m_rowOfKeyStale) {
        m_rowOfKey.reserve(qsizetype(m_rows.size()));
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_rowOfKey.insert(m_rows[i].state.entry.key, int(i));
        m_rowOfKeyStale = false;
    }
    return m_rowOfKey;
}

void UserDefaultsKeyListModel::setRows(int domain, const std::vector<UserDefaultsEntry>& entries,
                                       const std::vector<QString>& valueTexts, std::vector<int> shown,
                                       const std::function<void(UserDefaultsRowState&)>& setFlags)
{
    // With an equal domain number and count, entries are not compared at all: the caller must pass
    // a new number whenever a key or value changed.
    const bool sameDomain = m_domain == domain && m_rows.size() == entries.size();
    const bool sameKeys = sameDomain || hasKeysOf(entries);
    // The list hears of a new start before any row changes: it reads the row it is on then.
    const bool restarts = !sameKeys || shown != m_shown;
    if (restarts)
        beginResetModel();
    std::vector<char> changed(entries.size(), 0);
    if (!sameDomain)
        setDomain(entries, valueTexts, sameKeys, changed);
    m_domain = domain;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        UserDefaultsRowState& state = m_rows[i].state;
        const auto before = std::make_tuple(state.isFavorite, state.isEditing, state.isExpanded, state.canChange,
                                            state.editGeneration);
        const QString editText = state.editText;
        setFlags(state);
        // The larger mark stands, so valueChanged must exceed stateChanged for a row with both to
        // be announced as a value change.
        if (before != std::make_tuple(state.isFavorite, state.isEditing, state.isExpanded, state.canChange,
                                      state.editGeneration)
            || editText != state.editText)
            changed[i] = std::max(changed[i], stateChanged);
    }
    if (!restarts) {
        emitChanged(changed);
        return;
    }
    m_shown = std::move(shown);
    // Rows left at -1 are not listed. With four rows and m_shown {2, 0}, m_listedAt becomes {1,
    // -1, 0, -1}. Entries of `shown` must be valid positions in m_rows.
    m_listedAt.assign(m_rows.size(), -1);
    for (std::size_t place = 0; place < m_shown.size(); ++place)
        m_listedAt[std::size_t(m_shown[place])] = int(place);
    endResetModel();
}

// The callback's return value decides whether a row is announced, so it must return true whenever
// it altered the state. Which rows are listed stays as it was.
void UserDefaultsKeyListModel::updateStates(const std::function<bool(UserDefaultsRowState&)>& update)
{
    std::vector<char> changed(m_rows.size(), 0);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        changed[i] = update(m_rows[i].state) ? stateChanged : 0;
    emitChanged(changed);
}

void UserDefaultsKeyListModel::emitChanged(const std::vector<char>& changed)
{
    // One signal for the span of listed rows that changed (a running change touches every row's
    // state).
    int first = -1;
    int last = -1;
    bool values = false;
    for (std::size_t i = 0; i < changed.size() && i < m_listedAt.size(); ++i) {
        const int place = m_listedAt[i];
        if (!changed[i] || place < 0)
            continue;
        // Changes at places 2 and 7 give one signal for 2 to 7, including the unchanged rows
        // between them.
        first = first < 0 ? place : std::min(first, place);
        last = std::max(last, place);
        values = values || changed[i] == valueChanged;
    }
    if (first < 0)
        return;
    // A signal without roles means that any data may have changed; naming stateRole tells
    // listeners that only the state did.
    if (values)
        emit dataChanged(index(first), index(last));
    else
        emit dataChanged(index(first), index(last), {stateRole});
}

QModelIndex UserDefaultsKeyListModel::indexOf(const QString& key) const
{
    const QHash<QString, int>& rows = rowOfKey();
    const auto found = rows.constFind(key);
    // Gives an invalid index for an unknown key as well as for one that is not listed. The size
    // check covers rows that m_listedAt does not reach yet.
    if (found == rows.cend() || std::size_t(*found) >= m_listedAt.size())
        return {};
    const int place = m_listedAt[std::size_t(*found)];
    return place < 0 ? QModelIndex() : index(place);
}

std::optional<int> UserDefaultsKeyListModel::measuredHeight(int row, int width) const
{
    const Row& measured = shownRow(row);
    // Both ends count: a height measured for widths 300 to 420 serves 420, but not 421.
    if (width < measured.measuredFrom || width > measured.measuredTo)
        return std::nullopt;
    return measured.measuredHeight;
}

// The caller vouches that the height holds for the whole width range. `row` is a place in the
// list, not a position in m_rows.
void UserDefaultsKeyListModel::setMeasuredHeight(int row, int fromWidth, int toWidth, int height) const
{
    const Row& measured = shownRow(row);
    measured.measuredFrom = fromWidth;
    measured.measuredTo = toWidth;
    measured.measuredHeight = height;
}

QStringList UserDefaultsKeyListModel::keys() const
{
    QStringList keys;
    keys.reserve(qsizetype(m_shown.size()));
    // Keys come in listed order; here `place` is a position in m_rows, unlike in setRows().
    for (const int place : m_shown)
        keys << m_rows[std::size_t(place)].state.entry.key;
    return keys;
}

} // namespace quorvel

#include "moc_UserDefaultsKeyListModel.cpp"
