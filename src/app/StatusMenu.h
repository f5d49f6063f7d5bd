#pragma once

#include "attachment/AttachmentTracking.h"
#include "platform/DesktopSettings.h"

#include <QAction>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace quorvel {

// Where the toolbar is docked, or why it is not, as the status menu's first line says it.
QString attachmentStatusText(const AttachmentState& state, bool isManuallyHidden);

// The status item's colour for the desktop's colour scheme: light on a dark desktop, dark on a
// light one, else the palette's text colour.
QColor statusItemTint(DesktopColorScheme scheme);
// The status item's symbol in one colour (by default the palette's text colour), with a dot cut
// into its top-right corner while an update waits; none when the symbol font cannot be loaded.
std::optional<QImage> statusItemImage(bool updateAvailable, int size = 22, std::optional<QColor> tint = {});
// The dot's square for a symbol of the given size, in top-left-origin coordinates.
QRectF statusItemBadgeRect(const QSizeF& symbolSize);
// The status item's image as an icon that draws `statusItemImage` at the size asked for, when it is
// first asked for: without a tray to show it, the symbol font is not loaded for it at launch.
QIcon statusItemIcon(bool updateAvailable, std::optional<QColor> tint = {});

enum class StatusMenuCommand {
    toggleShowHide,
    openCommandPalette,
    refreshDetection,
    openSupportQuorvel,
    showAbout,
    checkForUpdates,
    quit,
};

// The status item's menu as an ordered list of actions, separators included: a model that
// exists and can be read without a tray, and from which the tray's menu is built.
class StatusMenu : public QObject {
    Q_OBJECT
public:
    // The three actions are the delegate's own: the two status lines and the update item, which
    // is in the menu only when an updater exists.
    StatusMenu(QAction* attachmentStatusItem, QAction* targetStatusItem, QAction* checkForUpdatesItem,
               bool includesUpdateItem, QObject* parent = nullptr);

    const QList<QAction*>& rows() const { return m_rows; }
    QAction* command(StatusMenuCommand command) const;
    // The menu for the tray; it asks for fresh status lines each time it is about to open.
    QMenu* menu();

signals:
    void triggered(StatusMenuCommand command);
    void menuNeedsUpdate();

private:
    QAction* addCommand(const QString& title, StatusMenuCommand command, const QKeySequence& key = {});
    QAction* addSeparator();

    QList<QAction*> m_rows;
    QHash<StatusMenuCommand, QAction*> m_commands;
    std::unique_ptr<QMenu> m_menu;
};

} // namespace quorvel
