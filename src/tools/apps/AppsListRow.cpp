/*
 * Copies one row's model data into plain values when constructed, so later model changes do not
 * show in it. A role without data becomes an empty string or false.
 */
#include "tools/apps/AppsListRow.h"

#include "tools/apps/AppsListModel.h"

namespace quorvel {

AppsListRow::AppsListRow(const QModelIndex& index)
    : m_row(index.row()),
      m_name(index.data(Qt::DisplayRole).toString()),
      m_bundleIdentifier(index.data(AppsListModel::BundleIdentifierRole).toString()),
      m_version(index.data(AppsListModel::VersionRole).toString()),
      m_accessibleName(index.data(Qt::AccessibleTextRole).toString()),
      m_accessibleDescription(index.data(Qt::AccessibleDescriptionRole).toString()),
      m_selected(index.data(AppsListModel::SelectedRole).toBool())
{
}

} // namespace quorvel
