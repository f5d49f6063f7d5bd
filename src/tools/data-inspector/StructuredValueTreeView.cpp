#include "tools/data-inspector/StructuredValueTreeView.h"

#include "tools/data-inspector/StructuredValueRowDelegate.h"
#include "tools/data-inspector/StructuredValueTreeModel.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace quorvel {

StructuredValueTreeView::StructuredValueTreeView(StructuredValueRow::CollapsedPlaces collapsed, QWidget* parent)
    : QTreeView(parent), m_model(new StructuredValueTreeModel(this)), m_delegate(new StructuredValueRowDelegate(this)),
      m_collapsed(collapsed ? std::move(collapsed) : std::make_shared<QSet<QString>>())
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setIndentation(StructuredValueRow::indentPerLevel);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // The sheet's own background, from its palette.
    viewport()->setBackgroundRole(QPalette::Window);

    // Connected after the view's own handling of a reset, which forgets what was expanded.
    connect(m_model, &QAbstractItemModel::modelReset, this, &StructuredValueTreeView::restoreExpansion);
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!m_restoring)
            m_collapsed->insert(m_model->place(index));
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!m_restoring)
            m_collapsed->remove(m_model->place(index));
    });
    connect(m_delegate, &StructuredValueRowDelegate::editRequested, this,
            [this](const QModelIndex& index) { requestEdit(index); });
    setAccessibleName(QStringLiteral("Values"));
    installAccessibleRows(this);
}

bool StructuredValueTreeView::requestEdit(const QModelIndex& index)
{
    if (!index.data(StructuredValueTreeModel::offersEditRole).toBool())
        return false;
    const StructuredValue* value = m_model->value(index);
    if (!value)
        return false;
    // Edited from its pencil too, the row is the keyboard's: it has it back once the edit is done.
    if (currentIndex() != index)
        setCurrentIndex(index);
    emit editRequested(m_model->path(index), *value);
    return true;
}

void StructuredValueTreeView::setTree(const StructuredValue* tree, bool editable,
                                      std::shared_ptr<const StructuredValueOutline> outline)
{
    m_model->setTree(tree, editable, std::move(outline));
}

void StructuredValueTreeView::replaceTree(const StructuredValue* tree,
                                          const std::optional<StructuredValue::Path>& changed,
                                          std::shared_ptr<const StructuredValueOutline> outline)
{
    m_model->replaceTree(tree, changed, std::move(outline));
    // Rows kept in place may show other values.
    if (!changed)
        viewport()->update();
}

void StructuredValueTreeView::setSearchText(const QString& text)
{
    m_model->setSearchText(text);
}

void StructuredValueTreeView::restoreExpansion()
{
    // Expanding every container of a big document at once lays out every row and keeps a
    // persistent index per container: most of a second and hundreds of megabytes. Containers are
    // expanded as they come on screen instead; until then their place says whether they are.
    expandShownRows();
}

void StructuredValueTreeView::expandShownRows()
{
    executeDelayedItemsLayout();
    QScrollBar* scrollBar = verticalScrollBar();
    // Scrolled to the end, the view stays there as rows grow below, so that the end shows expanded.
    const bool atEnd = scrollBar->maximum() > 0 && scrollBar->value() == scrollBar->maximum();
    m_restoring = true;
    for (bool expandedAny = true; expandedAny;) {
        expandedAny = false;
        const int bottom = viewport()->height();
        for (QModelIndex row = indexAt(QPoint(0, 0)); row.isValid(); row = indexBelow(row)) {
            if (visualRect(row).top() >= bottom)
                break;
            // Expanding lays out its children right below, so they are walked next.
            if (!isExpanded(row) && m_model->hasChildren(row) && !m_collapsed->contains(m_model->place(row))) {
                expand(row);
                expandedAny = true;
            }
        }
        if (!atEnd || !expandedAny)
            break;
        scrollBar->setValue(scrollBar->maximum());
    }
    m_restoring = false;
}

bool StructuredValueTreeView::isContainer(const QModelIndex& index) const
{
    return index.data(StructuredValueTreeModel::isContainerRole).toBool();
}

bool StructuredValueTreeView::isRowExpanded(const QModelIndex& index) const
{
    if (!isContainer(index))
        return false;
    // A container not laid out expanded (not shown yet, or without children): the place decides.
    return isExpanded(index) || !m_collapsed->contains(m_model->place(index));
}

void StructuredValueTreeView::toggleExpanded(const QModelIndex& index)
{
    if (!isContainer(index))
        return;
    const bool expands = !isRowExpanded(index);
    const QString place = m_model->place(index);
    if (expands)
        m_collapsed->remove(place);
    else
        m_collapsed->insert(place);
    if (m_model->hasChildren(index))
        setExpanded(index, expands);
    // Its children that are containers show expanded at once.
    if (expands)
        expandShownRows();
    viewport()->update(disclosureRect(index));
}

std::optional<bool> StructuredValueTreeView::accessibleRowSelection(const QModelIndex& row) const
{
    // Nothing is chosen in the tree but the row the keyboard is on, which the arrows move.
    return row == currentIndex().siblingAtColumn(0);
}

std::optional<bool> StructuredValueTreeView::accessibleRowExpansion(const QModelIndex& row) const
{
    return isContainer(row) ? std::optional(isRowExpanded(row)) : std::nullopt;
}

QList<AccessibleRowAction> StructuredValueTreeView::accessibleRowActions(const QModelIndex& row) const
{
    QList<AccessibleRowAction> actions;
    const QString key = m_model->key(row);
    if (isContainer(row))
        actions << AccessibleRowAction{
            (isRowExpanded(row) ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + key, QString()};
    if (row.data(StructuredValueTreeModel::offersEditRole).toBool())
        actions << AccessibleRowAction{QStringLiteral("Edit ") + key, QStringLiteral("Edit Value")};
    return actions;
}

void StructuredValueTreeView::triggerAccessibleRowAction(const QModelIndex& row, const QString&)
{
    // A container offers only its disclosure, a scalar only its pencil.
    if (isContainer(row))
        toggleExpanded(row);
    else
        requestEdit(row);
}

QRect StructuredValueTreeView::disclosureRect(const QModelIndex& index) const
{
    const QRect row = visualRect(index);
    if (!isContainer(index) || !row.isValid())
        return {};
    return {row.left() - indentation(), row.top(), indentation(), row.height()};
}

QRect StructuredValueTreeView::pencilRect(const QModelIndex& index) const
{
    const QRect row = visualRect(index);
    return row.isValid() ? m_delegate->pencilRect(row, index) : QRect();
}

void StructuredValueTreeView::paintEvent(QPaintEvent* event)
{
    // Rows scrolled or laid out into view show expanded before they are drawn.
    expandShownRows();
    QTreeView::paintEvent(event);
}

void StructuredValueTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    if (!isContainer(index))
        return;
    // The chevron sits at the start of the last indentation step, before the key.
    const int height = rect.height() - StructuredValueRowDelegate::rowSpacing;
    const QPoint origin(rect.left() + rect.width() - indentation(), rect.top() + (height - disclosureSize) / 2);
    const QPixmap chevron = SymbolTable::pixmap(
        isRowExpanded(index) ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), disclosureSize,
        Theme::color(HierarchicalStyle::primary, palette()), painter->device()->devicePixelRatioF());
    painter->drawPixmap(QRect(origin, QSize(disclosureSize, disclosureSize)), chevron);
}

bool StructuredValueTreeView::hitsDisclosure(QMouseEvent* event) const
{
    const QPoint point = event->position().toPoint();
    return event->button() == Qt::LeftButton && disclosureRect(indexAt(point)).contains(point);
}

void StructuredValueTreeView::mousePressEvent(QMouseEvent* event)
{
    if (!hitsDisclosure(event))
        return QTreeView::mousePressEvent(event);
    toggleExpanded(indexAt(event->position().toPoint()));
    event->accept();
}

void StructuredValueTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    // The press flipped it already; the view's own handling would flip it again in some styles.
    if (!hitsDisclosure(event))
        return QTreeView::mouseReleaseEvent(event);
    event->accept();
}

void StructuredValueTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click flips it back, as a button's would.
    if (!hitsDisclosure(event))
        return QTreeView::mouseDoubleClickEvent(event);
    toggleExpanded(indexAt(event->position().toPoint()));
    event->accept();
}

void StructuredValueTreeView::keyPressEvent(QKeyEvent* event)
{
    const bool edits = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_F2;
    if (edits && !(event->modifiers() & ~Qt::KeypadModifier) && requestEdit(currentIndex())) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace quorvel

#include "moc_StructuredValueTreeView.cpp"
