/*
 * Presents a list of apps, with at most one identifier marked as chosen, as a flat, read-only Qt
 * list model. Each update replaces the whole content inside a model reset, and views then read
 * names, identifiers and the check mark by role.
 */
#include "selection/AppListModel.h"

#include "selection/AppPicker.h"

namespace quorvel {

AppListModel::AppListModel(QObject* parent) : QAbstractListModel(parent) {}

void AppListModel::setApps(const QList<SimulatorApp>& apps, const std::optional<QString>& chosen)
{
    beginResetModel();
    m_apps = apps;
    m_chosen = chosen;
    endResetModel();
}

int AppListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_apps.size());
}

QVariant AppListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_apps.size())
        return {};
    const SimulatorApp& app = m_apps[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return AppPicker::appName(app);
    case Qt::AccessibleTextRole:
        return app.label();
    case Qt::CheckStateRole:
        // An empty choice equals no identifier, so no row is checked. Other rows return an invalid
        // value rather than Qt::Unchecked, which would make a view draw an empty check box.
        return m_chosen == app.bundleIdentifier ? QVariant(Qt::Checked) : QVariant();
    case bundleIdentifierRole:
        return app.bundleIdentifier;
    default:
        return {};
    }
}

Qt::ItemFlags AppListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

} // namespace quorvel

#include "moc_AppListModel.cpp"
