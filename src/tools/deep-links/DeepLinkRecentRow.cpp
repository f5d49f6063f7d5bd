/*
 * Lays out one history entry as a row and turns clicks and menu choices into calls of the
 * callbacks it was given. The constructor builds all the widgets once; afterwards the row itself
 * changes only the time text, through refreshRelativeTime(). The callbacks are looked up in
 * m_actions when the user acts, and an unset one does nothing.
 */
#include "tools/deep-links/DeepLinkRecentRow.h"

#include "ui-kit/PanelPieces.h"

#include "tools/deep-links/DeepLinkPieces.h"
#include "platform/RelativeTimeText.h"

#include "ui-kit/ElidedLabel.h"

#include "ui-kit/Theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

void run(const std::function<void()>& action)
{
    // Calling an empty std::function throws std::bad_function_call, so an action left unset is
    // skipped.
    if (action)
        action();
}

} // namespace

DeepLinkRecentRow::DeepLinkRecentRow(DeepLinkHistoryEntry entry, Actions actions, const QDateTime& now, QWidget* parent)
    : QWidget(parent), m_entry(std::move(entry)), m_actions(std::move(actions))
{
    // Must come before the buttons are made: accessibleName() is read back below to name both of
    // them.
    setAccessibleName(m_entry.urlString);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    m_open = PanelPieces::symbolButton(QStringLiteral("arrow.up.forward.circle"), 14,
                                       Theme::color(HierarchicalStyle::primary, palette()),
                                       QStringLiteral("Open ") + accessibleName(), this, QStringLiteral("Open"));
    connect(m_open, &QToolButton::clicked, this, [this] { run(m_actions.onOpen); });
    row->addWidget(m_open, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    m_url = new ElidedLabel(m_entry.urlString, Qt::ElideMiddle, this);
    m_url->setFont(Theme::font(TextStyle::caption));
    lines->addWidget(m_url);
    m_time = PanelPieces::text(QString(), Theme::font(TextStyle::caption2),
                               Theme::color(HierarchicalStyle::secondary, palette()), true, this,
                               PanelPieces::OneLine::natural);
    lines->addWidget(m_time);
    row->addLayout(lines, 1);

    m_menu = new QMenu(this);
    // Takes a pointer to a member of Actions, so one lambda serves every item and finds its
    // callback in m_actions when triggered.
    const auto add = [this](const QString& text, std::function<void()> Actions::*action) {
        QAction* item = m_menu->addAction(text);
        connect(item, &QAction::triggered, this, [this, action] { run(m_actions.*action); });
        return item;
    };
    add(QStringLiteral("Edit"), &Actions::onEdit);
    add(QStringLiteral("Copy URL"), &Actions::onCopy);
    add(QStringLiteral("Add to Favorites"), &Actions::onFavorite);
    m_menu->addSeparator();
    QAction* remove = add(QStringLiteral("Remove"), &Actions::onRemove);
    remove->setProperty("destructive", true);
    m_more = DeepLinkPieces::moreButton(m_menu, accessibleName(), this);
    row->addWidget(m_more, 0, Qt::AlignVCenter);

    // The time label was made empty; it gets its first text the same way as its later ones.
    refreshRelativeTime(now);
}

QAction* DeepLinkRecentRow::menuItem(const QString& text) const
{
    // A separator's text is empty by default, so it is passed over lest an empty search text match
    // it.
    for (QAction* action : m_menu->actions())
        if (!action->isSeparator() && action->text() == text)
            return action;
    return nullptr;
}

void DeepLinkRecentRow::refreshRelativeTime(const QDateTime& now)
{
    m_time->setText(RelativeTimeFormatter::shared().string(m_entry.openedAt, now));
}

} // namespace quorvel

#include "moc_DeepLinkRecentRow.cpp"
