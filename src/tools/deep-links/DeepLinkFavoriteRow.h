#pragma once

#include "tools/deep-links/DeepLinkFavoriteStore.h"

#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QToolButton;

namespace quorvel {

class ElidedLabel;

// One favourite URL: a yellow star that opens it, its label above its URL (or the URL alone), and
// the "More" menu with Edit, Copy URL and Remove. Holds no state; the panel gives it its actions.
class DeepLinkFavoriteRow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onOpen{};
        std::function<void()> onEdit{};
        std::function<void()> onCopy{};
        std::function<void()> onRemove{};
    };

    DeepLinkFavoriteRow(DeepLinkFavorite favorite, Actions actions, QWidget* parent = nullptr);

    const DeepLinkFavorite& favorite() const { return m_favorite; }
    QToolButton* openButton() const { return m_open; }
    // The label, or the URL when there is no label.
    ElidedLabel* firstLine() const { return m_first; }
    // The URL under the label; null without a label.
    ElidedLabel* secondLine() const { return m_second; }
    QToolButton* moreButton() const { return m_more; }
    QMenu* moreMenu() const { return m_menu; }
    QAction* menuItem(const QString& text) const;

private:
    DeepLinkFavorite m_favorite;
    Actions m_actions;
    QToolButton* m_open = nullptr;
    ElidedLabel* m_first = nullptr;
    ElidedLabel* m_second = nullptr;
    QToolButton* m_more = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace quorvel
