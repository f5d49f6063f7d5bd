/*
 * Holds the entries behind a list view and turns each new list into row changes. Entry ids decide
 * how: a list that continues the old one becomes a removal at the front and an insertion at the
 * end, and one that does not becomes a model reset. The view then reads the rows back from the
 * stored list.
 */
#include "tools/console/ConsoleLogListModel.h"

#include "tools/console/ConsoleLogRow.h"

namespace quorvel {

namespace {

// The row at which `updated` begins inside `current`, when `updated` is `current` without some
// entries at its front and with some added at its end; -1 otherwise.
qsizetype overlapStart(const QList<SimulatorLogEntry>& current, const QList<SimulatorLogEntry>& updated)
{
    if (current.isEmpty() || updated.isEmpty())
        return -1;
    qsizetype start = -1;
    for (qsizetype i = 0; i < current.size(); ++i)
        if (current[i].id == updated.front().id) {
            start = i;
            break;
        }
    // Ids A B C D followed by C D E give start 2. The two kept rows must fit into the new list,
    // which also keeps updated[i - start] in range below.
    if (start < 0 || updated.size() < current.size() - start)
        return -1;
    for (qsizetype i = start; i < current.size(); ++i)
        if (current[i].id != updated[i - start].id)
            return -1;
    return start;
}

} // namespace

void ConsoleLogListModel::setEntries(QList<SimulatorLogEntry> entries)
{
    // Lists of equal size on the same buffer are one shared list, so passing it again costs no
    // comparison of ids.
    if (entries.size() == m_entries.size() && (entries.isEmpty() || entries.constData() == m_entries.constData()))
        return;
    const qsizetype start = overlapStart(m_entries, entries);
    if (start < 0) {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
        return;
    }
    if (start > 0) {
        beginRemoveRows({}, 0, int(start - 1));
        m_entries.remove(0, start);
        endRemoveRows();
    }
    // With the front gone, the kept rows match the first m_entries.size() new ones, so only the
    // rows after them are announced.
    if (entries.size() > m_entries.size()) {
        beginInsertRows({}, int(m_entries.size()), int(entries.size() - 1));
        m_entries = std::move(entries);
        endInsertRows();
    }
}

int ConsoleLogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ConsoleLogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const SimulatorLogEntry& entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.message;
    case Qt::AccessibleTextRole:
        return ConsoleLogRow::accessibleText(entry);
    default:
        return {};
    }
}

} // namespace quorvel

#include "moc_ConsoleLogListModel.cpp"
