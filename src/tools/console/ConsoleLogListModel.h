#pragma once

#include "tools/console/SimulatorLogEntry.h"

#include <QAbstractListModel>
#include <QList>

namespace quorvel {

// The entries the Console's list shows, one row each. A new list that only drops entries at the
// front and adds entries at the end (the usual batch) moves the rows in place, so the view keeps
// its scroll position and measures only the new rows; any other change resets the list.
class ConsoleLogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setEntries(QList<SimulatorLogEntry> entries);
    const QList<SimulatorLogEntry>& entries() const { return m_entries; }
    const SimulatorLogEntry& entry(int row) const { return m_entries.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the message; accessible text: the row's time, level, process and message.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<SimulatorLogEntry> m_entries;
};

} // namespace quorvel
