#pragma once

#include "tools/deep-links/DeepLinkHistoryStore.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace quorvel {

class ElidedLabel;

// One recent URL: an Open button, the URL above how long ago it was opened, and the "More" menu
// with Edit, Copy URL, Add to Favorites and Remove. Holds no state; the panel gives it its actions.
class DeepLinkRecentRow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onOpen{};
        std::function<void()> onEdit{};
        std::function<void()> onCopy{};
        std::function<void()> onFavorite{};
        std::function<void()> onRemove{};
    };

    DeepLinkRecentRow(DeepLinkHistoryEntry entry, Actions actions, const QDateTime& now, QWidget* parent = nullptr);

    const DeepLinkHistoryEntry& entry() const { return m_entry; }
    QToolButton* openButton() const { return m_open; }
    ElidedLabel* urlLabel() const { return m_url; }
    QLabel* timeLabel() const { return m_time; }
    QToolButton* moreButton() const { return m_more; }
    QMenu* moreMenu() const { return m_menu; }
    // The menu item with this text; null when there is none.
    QAction* menuItem(const QString& text) const;

    // The time line again, as seen at `now`.
    void refreshRelativeTime(const QDateTime& now);

private:
    DeepLinkHistoryEntry m_entry;
    Actions m_actions;
    QToolButton* m_open = nullptr;
    ElidedLabel* m_url = nullptr;
    QLabel* m_time = nullptr;
    QToolButton* m_more = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace quorvel
