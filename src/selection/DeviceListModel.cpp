/*
 * Serves a list of simulators to Qt item views as a flat list model. Setting the devices swaps the
 * whole list inside one model reset and works out there which rows need a longer label; the data
 * lookup then only reads that result while it builds each text. The marks are row numbers, so they
 * hold only for the list they were computed from, and both must change together.
 */
#include "selection/DeviceListModel.h"

#include "platform/ShownName.h"

#include <QHash>

#include <algorithm>

namespace quorvel {

DeviceListModel::DeviceListModel(QObject* parent) : QAbstractListModel(parent) {}

void DeviceListModel::setDevices(const QList<SimulatorDevice>& devices, const std::optional<QString>& chosen)
{
    beginResetModel();
    m_devices = devices;
    m_chosen = chosen;
    m_toldApart.clear();
    // The rows of each name and runtime: a pair with rows of more than one UDID is told apart.
    QHash<QPair<QString, QString>, QList<int>> alike;
    for (int row = 0; row < m_devices.size(); ++row)
        alike[{m_devices[row].name, m_devices[row].runtimeDisplayName}] << row;
    for (const QList<int>& rows : std::as_const(alike)) {
        // Comparing with the first UDID is enough to find a second one. If rows 0 and 3 look alike
        // with UDIDs A and B, both are marked; one UDID listed twice stays unmarked.
        const QString& first = m_devices[rows.first()].udid;
        if (std::any_of(rows.begin(), rows.end(), [&](int row) { return m_devices[row].udid != first; }))
            for (int row : rows)
                m_toldApart.insert(row);
    }
    endResetModel();
}

int DeviceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_devices.size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_devices.size())
        return {};
    const SimulatorDevice& device = m_devices[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return device.shownLabel(m_toldApart.contains(index.row())) + QStringLiteral(" \u2014 ")
            + shownName(device.runtimeDisplayName);
    case Qt::AccessibleTextRole:
        // Told apart as the display text is: two alike names differ by their runtime or UDID tail.
        return device.shownLabel(m_toldApart.contains(index.row())) + QStringLiteral(", ")
            + shownName(device.runtimeDisplayName);
    case Qt::CheckStateRole:
        // An empty choice equals no UDID, so no row is checked then. Other rows return an empty
        // value, not Qt::Unchecked.
        return m_chosen == device.udid ? QVariant(Qt::Checked) : QVariant();
    case udidRole:
        return device.udid;
    case nameRole:
        return device.shownLabel(m_toldApart.contains(index.row()));
    case runtimeRole:
        return shownName(device.runtimeDisplayName);
    default:
        return {};
    }
}

Qt::ItemFlags DeviceListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

} // namespace quorvel

#include "moc_DeviceListModel.cpp"
