#pragma once

#include "simulator/SimulatorApp.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>

#include <optional>

namespace quorvel {

class SimulatorAppIconCache;

// The rows of the Apps panel's list: the listed apps in the view model's order, which of them is
// selected, and each app's icon, loaded through the shared icon cache when its row is first drawn.
class AppsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        BundleIdentifierRole = Qt::UserRole + 1,
        // The version text; empty when the app has none.
        VersionRole,
        SelectedRole,
        KindRole,
        // The loaded icon (a QImage); invalid while none has arrived or when the app has none.
        // Asking for it starts the load.
        IconRole,
    };

    explicit AppsListModel(SimulatorAppIconCache& icons, QObject* parent = nullptr);

    // The listed apps, and the installed ones: an icon is kept for as long as its app is installed.
    void setApps(const QList<SimulatorApp>& listed, const QList<SimulatorApp>& installed);
    void setSelectedBundleIdentifier(const std::optional<QString>& bundleIdentifier);

    const SimulatorApp& app(int row) const { return m_apps.at(row); }
    // -1 when the app is not listed.
    int rowOf(const QString& bundleIdentifier) const { return m_rows.value(bundleIdentifier, -1); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // What assistive technology reads for a row.
    static QString accessibleText(const SimulatorApp& app);

private:
    struct Icon {
        // The bundle path the image (or the load under way) is for.
        std::optional<QString> bundlePath;
        std::optional<QImage> image;
        // Raised by every load; an answer for an older one is dropped.
        int generation = 0;
    };

    void loadIcon(const SimulatorApp& app) const;
    void applyIcon(const QString& bundleIdentifier, int generation, std::optional<QImage> image);

    SimulatorAppIconCache& m_iconCache;
    QList<SimulatorApp> m_apps;
    QHash<QString, int> m_rows;
    std::optional<QString> m_selected;
    mutable QHash<QString, Icon> m_icons;
};

} // namespace quorvel
