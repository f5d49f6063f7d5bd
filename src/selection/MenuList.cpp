#include "selection/MenuList.h"

#include "ui-kit/AccessibleControls.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolTip>
#include <QWidgetAction>

#include <algorithm>

namespace quorvel {

MenuList::MenuList(QMenu* menu, const QString& accessibleName) : m_menu(menu), m_entry(new QWidgetAction(menu))
{
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideMiddle);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    setAccessibleName(accessibleName);
    // The menu tells assistive technology of its entry as it opens on it: named as the list is.
    m_entry->setText(accessibleName);
    m_entry->setDefaultWidget(this);
    const QList<QAction*> before = menu->actions();
    menu->insertAction(before.isEmpty() ? nullptr : before.first(), m_entry);

    // The row under the pointer is the current one, as in a menu.
    connect(this, &QListView::entered, this, [this](const QModelIndex& index) { setCurrentIndex(index); });
    const auto choose = [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        m_menu->hide();
        emit chosen(index);
    };
    // One row of the menu looks current at a time: the list's highlight goes while the keys or the
    // pointer are on another entry (Refresh) and comes back with them.
    connect(menu, &QMenu::hovered, this, [this](QAction* action) {
        if (!selectionModel())
            return;
        if (action != m_entry)
            selectionModel()->clearSelection();
        else if (currentIndex().isValid())
            selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
    });
    connect(this, &QListView::clicked, this, choose);
    connect(this, &QListView::activated, this, choose);
    connect(menu, &QMenu::aboutToShow, this, [this] {
        m_menu->setActiveAction(m_entry);
        if (!model() || model()->rowCount() == 0)
            return;
        const QModelIndexList checked =
            model()->match(model()->index(0, 0), Qt::CheckStateRole, Qt::Checked, 1, Qt::MatchExactly);
        setCurrentIndex(checked.isEmpty() ? model()->index(0, 0) : checked.first());
        scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
        setFocus(Qt::PopupFocusReason);
        // The list is announced as the menu takes the keyboard, after its row: the row the person
        // is on is told last.
        announceCurrentEntry(this);
    });
}

void MenuList::fit(const QWidget* near)
{
    const int rows = model() ? model()->rowCount() : 0;
    const int rowHeight = std::max(sizeHintForRow(0), 1);
    int height = std::min(rows, 12) * rowHeight;
    if (const QScreen* screen = near->screen())
        height = std::min(height, screen->availableGeometry().height() / 2 / rowHeight * rowHeight);
    const QFontMetrics metrics(font());
    int width = 0;
    for (int row = 0; row < std::min(rows, 64); ++row)
        width = std::max(width, sizeHintForIndex(model()->index(row, 0)).width());
    if (rows > 12)
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    width = std::clamp(width + 2 * metrics.averageCharWidth(), 12 * metrics.averageCharWidth(),
                       48 * metrics.averageCharWidth());
    // At least that wide: the menu stretches the list to its widest entry, so that a highlighted
    // row spans the menu as its other entries' highlight does.
    setMinimumWidth(width);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setFixedHeight(height + 2 * frameWidth());
}

QSize MenuList::sizeHint() const
{
    return minimumSize();
}

void MenuList::keyPressEvent(QKeyEvent* event)
{
    QListView::keyPressEvent(event);
    // The list leaves Return to what holds it: the menu, closed by the choice by then, would make its
    // first entry (this list's) current again, and a screen reader would hear it after the picker.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

bool MenuList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (!index.isValid() || sizeHintForIndex(index).width() <= visualRect(index).width()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
    }
    return QListView::viewportEvent(event);
}

} // namespace quorvel

#include "moc_MenuList.cpp"
