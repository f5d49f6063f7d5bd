/*
 * Builds the row for one favourite: the open button, one or two lines of text and a menu, all
 * created once in the constructor. Clicks and menu items end in the callbacks the owner passed in,
 * and the row itself changes nothing. A changed favourite therefore needs a new row.
 */
#include "tools/deep-links/DeepLinkFavoriteRow.h"

#include "ui-kit/PanelPieces.h"

#include "tools/deep-links/DeepLinkPieces.h"

#include "ui-kit/ElidedLabel.h"

#include "ui-kit/Theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// A callback that was not set is skipped, since calling an empty std::function throws.
void run(const std::function<void()>& action)
{
    if (action)
        action();
}

} // namespace

DeepLinkFavoriteRow::DeepLinkFavoriteRow(DeepLinkFavorite favorite, Actions actions, QWidget* parent)
    : QWidget(parent), m_favorite(std::move(favorite)), m_actions(std::move(actions))
{
    // Set before the buttons are made, because both build their texts from accessibleName().
    setAccessibleName(m_favorite.label.value_or(m_favorite.urlString));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    m_open = PanelPieces::symbolButton(QStringLiteral("star.fill"), 14, Theme::color(NamedColor::yellow, palette()),
                                       QStringLiteral("Open ") + accessibleName(), this, QStringLiteral("Open"));
    connect(m_open, &QToolButton::clicked, this, [this] { run(m_actions.onOpen); });
    row->addWidget(m_open, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    m_first = new ElidedLabel(m_favorite.label.value_or(m_favorite.urlString), Qt::ElideMiddle, this);
    m_first->setFont(Theme::font(TextStyle::caption));
    lines->addWidget(m_first);
    // Without a label the URL already stands on the first line, so m_second stays null and callers
    // of secondLine() must test for that.
    if (m_favorite.label) {
        m_second = new ElidedLabel(m_favorite.urlString, Qt::ElideMiddle, this);
        m_second->setFont(Theme::font(TextStyle::caption2));
        PanelPieces::setTextColor(m_second, Theme::color(HierarchicalStyle::secondary, palette()));
        lines->addWidget(m_second);
    }
    row->addLayout(lines, 1);

    m_menu = new QMenu(this);
    // Takes a pointer to a member of Actions, so the callback is looked up in m_actions when the
    // item is triggered. The lambda holds only this and that pointer, not a copy of the callback.
    const auto add = [this](const QString& text, std::function<void()> Actions::*action) {
        QAction* item = m_menu->addAction(text);
        connect(item, &QAction::triggered, this, [this, action] { run(m_actions.*action); });
        return item;
    };
    add(QStringLiteral("Edit"), &Actions::onEdit);
    add(QStringLiteral("Copy URL"), &Actions::onCopy);
    m_menu->addSeparator();
    QAction* remove = add(QStringLiteral("Remove"), &Actions::onRemove);
    remove->setProperty("destructive", true);
    m_more = DeepLinkPieces::moreButton(m_menu, accessibleName(), this);
    row->addWidget(m_more, 0, Qt::AlignVCenter);
}

QAction* DeepLinkFavoriteRow::menuItem(const QString& text) const
{
    // The text must match exactly, letter case included. Separators are passed over, and an
    // unknown text gives null.
    for (QAction* action : m_menu->actions())
        if (!action->isSeparator() && action->text() == text)
            return action;
    return nullptr;
}

} // namespace quorvel

#include "moc_DeepLinkFavoriteRow.cpp"
