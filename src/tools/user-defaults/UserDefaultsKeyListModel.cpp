#include "tools/user-defaults/UserDefaultsKeyListModel.h"

#include "tools/user-defaults/UserDefaultsKindBadge.h"
#include "tools/user-defaults/UserDefaultsValueText.h"

namespace quorvel {

UserDefaultsKeyListModel::UserDefaultsKeyListModel(QObject* parent) : QAbstractListModel(parent) {}

int UserDefaultsKeyListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant UserDefaultsKeyListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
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

void UserDefaultsKeyListModel::setRows(std::vector<UserDefaultsRowState> rows)
{
    const bool sameKeys = rows.size() == m_rows.size()
        && std::equal(rows.begin(), rows.end(), m_rows.begin(),
                      [](const UserDefaultsRowState& a, const Row& b) { return a.entry.key == b.state.entry.key; });
    std::vector<Row> next;
    next.reserve(rows.size());
    for (UserDefaultsRowState& state : rows) {
        // A preview is worked out again only for a value that changed.
        const auto old = m_rowOfKey.constFind(state.entry.key);
        if (old != m_rowOfKey.cend() && m_rows[std::size_t(*old)].state.entry.value == state.entry.value) {
            const Row& kept = m_rows[std::size_t(*old)];
            next.push_back({std::move(state), kept.preview, kept.measuredFrom, kept.measuredTo, kept.measuredHeight});
            continue;
        }
        QString preview = state.entry.value.asBoolean() ? QString() : displayText(state.entry.value);
        next.push_back({std::move(state), std::move(preview)});
    }
    if (sameKeys) {
        // One signal for the span that changed (a running change touches every row's state).
        int first = -1;
        int last = -1;
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (next[i].state == m_rows[i].state)
                continue;
            m_rows[i] = std::move(next[i]);
            if (first < 0)
                first = int(i);
            last = int(i);
        }
        if (first >= 0)
            emit dataChanged(index(first), index(last));
        return;
    }
    beginResetModel();
    m_rows = std::move(next);
    m_rowOfKey.clear();
    m_rowOfKey.reserve(qsizetype(m_rows.size()));
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rowOfKey.insert(m_rows[i].state.entry.key, int(i));
    endResetModel();
}

void UserDefaultsKeyListModel::updateStates(const std::function<bool(UserDefaultsRowState&)>& update)
{
    int first = -1;
    int last = -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!update(m_rows[i].state))
            continue;
        if (first < 0)
            first = int(i);
        last = int(i);
    }
    if (first >= 0)
        emit dataChanged(index(first), index(last));
}

QModelIndex UserDefaultsKeyListModel::indexOf(const QString& key) const
{
    const auto found = m_rowOfKey.constFind(key);
    return found == m_rowOfKey.cend() ? QModelIndex() : index(*found);
}

std::optional<int> UserDefaultsKeyListModel::measuredHeight(int row, int width) const
{
    const Row& measured = m_rows[std::size_t(row)];
    if (width < measured.measuredFrom || width > measured.measuredTo)
        return std::nullopt;
    return measured.measuredHeight;
}

void UserDefaultsKeyListModel::setMeasuredHeight(int row, int fromWidth, int toWidth, int height) const
{
    const Row& measured = m_rows[std::size_t(row)];
    measured.measuredFrom = fromWidth;
    measured.measuredTo = toWidth;
    measured.measuredHeight = height;
}

QStringList UserDefaultsKeyListModel::keys() const
{
    QStringList keys;
    keys.reserve(qsizetype(m_rows.size()));
    for (const Row& row : m_rows)
        keys << row.state.entry.key;
    return keys;
}

} // namespace quorvel
