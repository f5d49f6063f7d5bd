/*
 * Shows the browsed folder's items as a list and turns mouse, keyboard, accessibility and drag
 * events into signals that carry an item. The model holds the items and builds a row value on
 * request, which the delegate paints. The selection lives in the browser's view model while Qt's
 * own is switched off, so after a change selectionDidChange has to be called to repaint the rows
 * and followSelection to move the keyboard's current row. Places on disk are cached by row number
 * and dropped when setItems replaces the list. Drops are judged by the view alone, not row by row.
 */
#include "tools/sandbox/SandboxListingView.h"
#include "platform/ShownName.h"

#include "platform/BackgroundWork.h"

#include "tools/sandbox/SandboxBrowserViewModel.h"

#include "ui-kit/DroppedFileURLTransfer.h"
#include "ui-kit/RowFocusMark.h"

#include <QAccessible>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace quorvel {

// MARK: model

SandboxListingModel::SandboxListingModel(SandboxBrowserViewModel& browser, QObject* parent)
    : QAbstractListModel(parent), m_browser(browser)
{ }

SandboxListingModel::~SandboxListingModel()
{
    // The panel closed on a big listing: its rows' caches go, and the listing itself when the
    // browser no longer holds it.
    if (m_items.size() >= bigListing)
        BackgroundWork::releaseFreedMemory();
}

void SandboxListingModel::setItems(QList<SandboxItem> items)
{
    beginResetModel();
    // The cache is keyed by row number, so it has to go within the same reset: row 3 may now be
    // another item. The reset also clears the current row of an attached view, and followSelection
    // brings it back.
    QList<SandboxItem> old = std::exchange(m_items, std::move(items));
    m_resolved.clear();
    endResetModel();
    // Freed on a worker, where the browser's copy goes too.
    if (old.size() >= bigListing)
        BackgroundWork::letGo(std::move(old), /*handBack=*/true);
}

std::optional<QString> SandboxListingModel::resolvedURL(int index) const
{
    if (index < 0 || index >= m_items.size())
        return std::nullopt;
    // A stored entry without a value is a hit too: an item that did not resolve is not asked about
    // again until the listing changes.
    const auto cached = m_resolved.constFind(index);
    if (cached != m_resolved.constEnd())
        return *cached;
    const std::optional<QString> url = m_browser.resolvedURL(m_items[index]);
    m_resolved.insert(index, url);
    return url;
}

SandboxItemRow SandboxListingModel::row(int index) const
{
    // An index outside the list gives a default row, which is not selected and has no place on
    // disk.
    if (index < 0 || index >= m_items.size())
        return {};
    const SandboxItem& item = m_items[index];
    const auto& selected = m_browser.selectedItem();
    return SandboxItemRow{.item = item,
                          .isSelected = selected && selected->relativePath == item.relativePath,
                          .resolvedURL = resolvedURL(index)};
}

void SandboxListingModel::selectionDidChange()
{
    // An empty list has no last row to name. The whole range is announced because the model does
    // not remember which row was selected before.
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1));
}

int SandboxListingModel::selectedRow() const
{
    const auto& selected = m_browser.selectedItem();
    if (!selected)
        return -1;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].relativePath == selected->relativePath)
            return int(i);
    return -1;
}

bool SandboxListingModel::isSelected(int index) const
{
    // Compares paths without building a row, so that asking about the selection does not resolve
    // the item's place on disk.
    const auto& selected = m_browser.selectedItem();
    return selected && index >= 0 && index < m_items.size() && m_items[index].relativePath == selected->relativePath;
}

int SandboxListingModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant SandboxListingModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const SandboxItem& item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shownName(item.name);
    // The link test comes first: an item with isSymbolicLink set and the kind directory reads as
    // "Link", not "Folder".
    case Qt::AccessibleDescriptionRole: {
        // What the row's icon shows, then its detail line.
        const QString kind = item.isSymbolicLink || item.kind == SandboxItemKind::symbolicLink ? QStringLiteral("Link")
            : item.kind == SandboxItemKind::directory                                       ? QStringLiteral("Folder")
            : item.kind == SandboxItemKind::file                                            ? QStringLiteral("File")
                                                                                            : QStringLiteral("Item");
        const QString detail = SandboxItemRow{.item = item, .isSelected = false, .resolvedURL = std::nullopt}.detailText();
        return detail.isEmpty() ? kind : kind + QStringLiteral(", ") + detail;
    }
    default:
        return {};
    }
}

Qt::ItemFlags SandboxListingModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No selectable flag, since the browser holds the selection, and no drop flag, since the view
    // takes drops as a whole. The row() call resolves the item's place if that has not happened
    // yet.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (row(index.row()).isDraggable())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList SandboxListingModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* SandboxListingModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes)
        if (const auto url = row(index.row()).dragURL())
            urls.append(*url);
    // Null tells startDrag that there is nothing to drag.
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// MARK: delegate

void SandboxItemRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    const auto* model = qobject_cast<const SandboxListingModel*>(index.model());
    if (!model)
        return;
    const SandboxItemRow row = model->row(index.row());
    row.paint(*painter, option.rect, option.palette);
    // The list passes the state only while it has the focus.
    if (option.state & QStyle::State_HasFocus)
        RowFocusMark::paint(*painter, QRectF(option.rect), 5, option.palette,
                            row.isSelected ? row.background(option.palette) : QColor());
}

QSize SandboxItemRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const auto* view = qobject_cast<const QListView*>(option.widget);
    // The list puts its spacing on both sides of a row: a viewport 300 wide with spacing 1 gives
    // 298. The lower bound keeps the width from going negative in a very narrow view.
    const int width = view ? std::max(0, view->viewport()->width() - 2 * view->spacing()) : option.rect.width();
    return SandboxItemRow::sizeHint(width);
}

// MARK: view

SandboxListingView::SandboxListingView(SandboxListingModel& model, QWidget* parent)
    : RowReadList(parent), m_model(model)
{
    setModel(&m_model);
    setItemDelegate(new SandboxItemRowDelegate(this));
    // Only Qt's selection is off. The current index still moves with clicks and keys, and
    // keyPressEvent and startDrag rely on it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSpacing(1); // 2 points between rows
    // The list may measure one row and use its size for the others, so SandboxItemRow::sizeHint
    // must not come to depend on the item.
    setUniformItemSizes(true);
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(false);
    setAccessibleName(QStringLiteral("Sandbox items"));

    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (const auto item = itemAt(index))
            emit itemClicked(*item);
    });
    // Qt sends clicked for the first click of a double click, so the item has already been
    // reported as clicked when this runs.
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const auto item = itemAt(index))
            emit itemDoubleClicked(*item);
    });
    // For a scroll area Qt gives the position in the viewport's coordinates, so indexAt takes it
    // unchanged. A click on the empty space below the rows reports nothing.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (const auto item = itemAt(indexAt(position)))
            emit itemContextMenuRequested(*item, viewport()->mapToGlobal(position));
    });
    installAccessibleRows(this);
}

std::optional<bool> SandboxListingView::accessibleRowSelection(const QModelIndex& row) const
{
    return m_model.isSelected(row.row());
}

QList<AccessibleRowAction> SandboxListingView::accessibleRowActions(const QModelIndex&) const
{
    return {{QAccessibleActionInterface::pressAction(), QStringLiteral("Opens a folder, or shows a file in Quick Look")},
            {selectAction(), QStringLiteral("Shows the item's details")}};
}

void SandboxListingView::triggerAccessibleRowAction(const QModelIndex& row, const QString& name)
{
    const auto item = itemAt(row);
    if (!item)
        return;
    // Press is a double click; Select a single one.
    if (name == QAccessibleActionInterface::pressAction())
        emit itemDoubleClicked(*item);
    else
        emit itemClicked(*item);
}

QString SandboxListingView::selectAction()
{
    return QStringLiteral("Select");
}

// Returns a copy, so the item stays valid even if a slot it is passed to replaces the listing.
std::optional<SandboxItem> SandboxListingView::itemAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.items().size())
        return std::nullopt;
    return m_model.items()[index.row()];
}

void SandboxListingView::followSelection()
{
    const int selected = m_model.selectedRow();
    // This does not go through keyPressEvent, so itemClicked is not emitted and the selection is
    // not reported back to where it came from.
    if (selected >= 0 && currentIndex().row() != selected)
        selectionModel()->setCurrentIndex(m_model.index(selected), QItemSelectionModel::NoUpdate);
}

bool SandboxListingView::actsOnCurrent(const QKeyEvent& event) const
{
    // Enter on the number pad carries the keypad modifier, so that one is let through. With
    // another modifier, as in Ctrl+Return, the key is not handled here.
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    case Qt::Key_Space:
        return !m_model.row(current.row()).isSelected;
    default:
        return false;
    }
}

bool SandboxListingView::event(QEvent* event)
{
    // Claimed before the page's shortcuts see the key.
    if (event->type() == QEvent::ShortcutOverride && actsOnCurrent(*static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary press, and keyPressEvent
        // acts on it. Both ask actsOnCurrent, so the keys claimed and the keys handled stay the
        // same.
        event->accept();
        return true;
    }
    return QListView::event(event);
}

void SandboxListingView::resizeEvent(QResizeEvent* event)
{
    // The details below grow and shrink with the row chosen: the row with the keyboard stays in view.
    QListView::resizeEvent(event);
    if (hasFocus() && currentIndex().isValid())
        scrollTo(currentIndex());
}

void SandboxListingView::keyPressEvent(QKeyEvent* event)
{
    if (!actsOnCurrent(*event)) {
        // Comparing before and after covers whatever key the base class moves by. Down on the last
        // row changes nothing and so reports nothing.
        const QModelIndex before = currentIndex();
        QListView::keyPressEvent(event);
        // The details show the row the keyboard is on.
        if (currentIndex() != before)
            if (const auto item = itemAt(currentIndex()))
                emit itemClicked(*item);
        return;
    }
    event->accept();
    const auto item = itemAt(currentIndex());
    if (!item)
        return;
    // Space never opens, and a link to a folder is reported as clicked, like a file.
    const bool opens = event->key() != Qt::Key_Space && item->kind == SandboxItemKind::directory
        && !item->isSymbolicLink;
    if (opens)
        emit itemDoubleClicked(*item);
    else
        emit itemClicked(*item);
}

void SandboxListingView::setAcceptsFileDrops(bool accepts)
{
    if (m_acceptsFileDrops == accepts)
        return;
    m_acceptsFileDrops = accepts;
    viewport()->update();
}

void SandboxListingView::startDrag(Qt::DropActions)
{
    // The base class would drag the selected rows, and with selection off there are none. The
    // press has already made its row the current one.
    const QModelIndex index = currentIndex();
    QMimeData* data = m_model.mimeData({index});
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect rect = visualRect(index);
    if (rect.isValid()) {
        drag->setPixmap(viewport()->grab(rect));
        // The picture is held where the row was gripped: a cursor at (40, 65) over a row that
        // starts at (1, 50) gives (39, 15).
        drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
    }
    // A copy only: a receiver that offers a move still gets a copy.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool SandboxListingView::takes(const QDropEvent& event) const
{
    // Our own rows dragged back onto the list are no import.
    if (event.source() == this || !m_acceptsFileDrops || !event.mimeData())
        return false;
    return DroppedFileURLTransfer::canImport(*event.mimeData());
}

void SandboxListingView::setDropTargeted(bool targeted)
{
    if (m_isDropTargeted == targeted)
        return;
    m_isDropTargeted = targeted;
    viewport()->update();
}

void SandboxListingView::dragEnterEvent(QDragEnterEvent* event)
{
    setDropTargeted(takes(*event));
    if (!takes(*event)) {
        event->ignore();
        return;
    }
    // The source may propose a move. Setting a copy before accepting tells it to keep its files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void SandboxListingView::dragMoveEvent(QDragMoveEvent* event)
{
    // Asked again on each move, since setAcceptsFileDrops can change during a drag. The base class
    // is left out because it would look for a drop flag on the row under the cursor.
    if (!takes(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void SandboxListingView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    event->accept();
}

void SandboxListingView::dropEvent(QDropEvent* event)
{
    // No leave event follows a drop, so the outline is cleared here, before the drop can be
    // refused.
    setDropTargeted(false);
    if (!takes(*event)) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const DroppedFileURLTransfer& transfer : DroppedFileURLTransfer::importing(*event->mimeData()))
        paths.append(transfer.url.toLocalFile());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit filesDropped(paths);
}

void SandboxListingView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (!showsDropOutline())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // The active group keeps the colour the same while another window, such as the one the drag
    // began in, is the active one.
    QPen pen(palette().color(QPalette::Active, QPalette::Link), 2);
    painter.setPen(pen);
    QPainterPath outline;
    // The pen is 2 wide and centred on the path, so an inset of 1 keeps the stroke inside: in a
    // viewport 200 wide the path runs from 1 to 199 and the stroke from 0 to 200.
    outline.addRoundedRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), 8, 8);
    painter.drawPath(outline);
}

} // namespace quorvel

#include "moc_SandboxListingView.cpp"
