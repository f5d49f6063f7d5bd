/*
 * Keeps the listed apps as rows and tells views about changes as narrowly as it can, so that a
 * refresh with the same apps does not reset the list. Rows are found by bundle identifier through
 * m_rows, which has to match m_apps. Icons load on demand: data() for IconRole calls loadIcon(),
 * the answer arrives in applyIcon(), and dataChanged makes the view ask again. Selection and icons
 * are also held by identifier, so they survive a reset.
 */
#include "tools/apps/AppsListModel.h"

#include "tools/apps/AppIconView.h"
#include "tools/apps/AppsViewModel.h"

#include "platform/ShownName.h"
#include "simulator/SimulatorAppIconCache.h"

namespace quorvel {

AppsListModel::AppsListModel(SimulatorAppIconCache& icons, QObject* parent)
    : QAbstractListModel(parent), m_iconCache(icons)
{
}

void AppsListModel::setApps(const QList<SimulatorApp>& listed, const QList<SimulatorApp>& installed)
{
    // Done before the early return below, since an app can be uninstalled while the listed apps
    // stay equal. Going by the installed apps keeps the icons of those merely left out of the
    // list.
    QSet<QString> kept;
    for (const SimulatorApp& app : installed)
        kept.insert(app.bundleIdentifier);
    m_icons.removeIf([&](const auto& entry) { return !kept.contains(entry.key()); });

    if (listed == m_apps)
        return;
    // The rows are the same when the identifiers match in number and order. The size test comes
    // first and keeps m_apps[i] in range.
    bool sameRows = listed.size() == m_apps.size();
    for (qsizetype i = 0; sameRows && i < listed.size(); ++i)
        sameRows = listed[i].bundleIdentifier == m_apps[i].bundleIdentifier;
    if (sameRows) {
        // The same apps listed again with other details: the rows stay, their contents change.
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i < listed.size(); ++i) {
            if (listed[i] == m_apps[i])
                continue;
            m_apps[i] = listed[i];
            first = first < 0 ? i : first;
            last = i;
        }
        // At least one app differs here, as equal lists returned earlier, so first and last are
        // valid. One signal spans them: changes in rows 1 and 4 report 1 to 4. m_rows needs no
        // update because no identifier moved.
        emit dataChanged(index(int(first)), index(int(last)));
        return;
    }
    beginResetModel();
    m_apps = listed;
    m_rows.clear();
    m_rows.reserve(m_apps.size());
    // Rebuilt within the reset, so rowOf() is right again when views start asking. If an
    // identifier came twice, the later row would win.
    for (qsizetype i = 0; i < m_apps.size(); ++i)
        m_rows.insert(m_apps[i].bundleIdentifier, int(i));
    endResetModel();
}

void AppsListModel::setSelectedBundleIdentifier(const std::optional<QString>& bundleIdentifier)
{
    if (bundleIdentifier == m_selected)
        return;
    // The new selection is stored before any signal, so a view that reads data() in response sees
    // the new state for both the old row and the new one.
    const std::optional<QString> previous = std::exchange(m_selected, bundleIdentifier);
    for (const std::optional<QString>& changed : {previous, m_selected}) {
        if (!changed)
            continue;
        // A selected app that is not listed has no row and needs no signal.
        if (const int row = rowOf(*changed); row >= 0)
            emit dataChanged(index(row), index(row), {SelectedRole, Qt::AccessibleDescriptionRole});
    }
}

int AppsListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_apps.size());
}

QVariant AppsListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SimulatorApp& app = m_apps.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shownName(AppsViewModel::appName(app));
    case Qt::AccessibleTextRole:
        return accessibleText(app);
    case Qt::AccessibleDescriptionRole:
        return m_selected == app.bundleIdentifier ? QStringLiteral("selected") : QString();
    case BundleIdentifierRole:
        return app.bundleIdentifier;
    case VersionRole:
        return app.versionText().value_or(QString());
    case SelectedRole:
        return m_selected == app.bundleIdentifier;
    case KindRole:
        return int(app.kind);
    case IconRole: {
        const auto icon = m_icons.constFind(app.bundleIdentifier);
        // An entry for another path is loaded again. An entry exists after the first request even
        // without an icon, so repeated painting does not ask each time.
        if (icon == m_icons.cend() || icon->bundlePath != app.bundlePath)
            loadIcon(app);
        const Icon& shown = m_icons[app.bundleIdentifier];
        return shown.image ? QVariant(*shown.image) : QVariant();
    }
    default:
        return {};
    }
}

QString AppsListModel::accessibleText(const SimulatorApp& app)
{
    QString text = shownName(AppsViewModel::appName(app)) + QStringLiteral(", ") + shownName(app.bundleIdentifier);
    if (const auto version = app.versionText())
        text += QStringLiteral(", ") + shownName(*version);
    return text;
}

void AppsListModel::loadIcon(const SimulatorApp& app) const
{
    Icon& icon = m_icons[app.bundleIdentifier];
    // Recorded before the request goes out, so further data() calls during the load find a
    // matching path and start nothing.
    icon.bundlePath = app.bundlePath;
    const int generation = ++icon.generation;
    if (!app.bundlePath) {
        icon.image.reset();
        return;
    }
    // The icon shown now stays until the answer arrives.
    auto* self = const_cast<AppsListModel*>(this);
    // data() is const, but the answer has to emit a signal later.
    fetchAppIcon(self, m_iconCache, *app.bundlePath,
                 [self, bundleIdentifier = app.bundleIdentifier, generation](std::optional<QImage> image) {
                     self->applyIcon(bundleIdentifier, generation, std::move(image));
                 });
}

void AppsListModel::applyIcon(const QString& bundleIdentifier, int generation, std::optional<QImage> image)
{
    // Looked up afresh, because the entry may have been removed or moved in the hash since the
    // request.
    const auto icon = m_icons.find(bundleIdentifier);
    if (icon == m_icons.end() || icon->generation != generation)
        return;
    if (image && image->isNull())
        image.reset();
    const bool changed = image.has_value() != icon->image.has_value() || (image && *image != *icon->image);
    icon->image = std::move(image);
    if (!changed)
        return;
    // The icon is stored even when its app is not listed at the moment; only the signal is left
    // out.
    if (const int row = rowOf(bundleIdentifier); row >= 0)
        emit dataChanged(index(row), index(row), {IconRole});
}

} // namespace quorvel

#include "moc_AppsListModel.cpp"
