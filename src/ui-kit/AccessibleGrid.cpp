/*
 * Presents an item view (a list, table or tree) to assistive technology as a grid of headers and
 * cells. installAccessibleGrid marks a view and puts a factory in place; when Qt next asks for the
 * view's reading, the factory answers with a GridInterface, which makes a GridItemInterface for a
 * header section or a cell when one is first asked for. Children are found by their number in the
 * grid: the grid keeps their ids, while Qt's accessibility cache owns the objects. A number holds
 * only for one shape of the model, so a signal that rows, columns or layout are about to change
 * drops the children, and later lookups make them anew. Children store a place, not a model index,
 * and read text, geometry and state from the view and its model at each call.
 */
#include "ui-kit/AccessibleGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QPointer>
#include <QTableView>
#include <QTreeView>

#include <memory>
#include <utility>

namespace quorvel {
namespace {

// Dynamic property that installAccessibleGrid sets and gridFactory reads. A view without it yields
// an empty QVariant, which toBool reads as false, so the factory declines it and Qt's own reading
// stands.
constexpr const char* gridProperty = "quorvel.readsAsGrid";

// What a child of the grid is: the corner where the headers meet, a header's section, or a cell.
enum class GridPart { corner, columnHeader, rowHeader, cell };

class GridInterface;

// The header above a grid's columns: a table's, or a tree's; a list has none.
QHeaderView* columnHeader(const QAbstractItemView* grid)
{
    if (const auto* table = qobject_cast<const QTableView*>(grid))
        return table->horizontalHeader();
    if (const auto* tree = qobject_cast<const QTreeView*>(grid))
        return tree->header();
    // Null matters to the numbering: headerRows turns it into 0, so a list's first row is child 0
    // instead of sitting below a header row.
    return nullptr;
}

// The header beside a grid's rows: a table's only.
QHeaderView* rowHeader(const QAbstractItemView* grid)
{
    const auto* table = qobject_cast<const QTableView*>(grid);
    return table ? table->verticalHeader() : nullptr;
}

// The model's column a grid's column shows: a list shows one of the model's columns alone (the
// file choosers' list, the names of a model that also has sizes, types and dates).
int modelColumn(const QAbstractItemView* grid, int column)
{
    const auto* list = qobject_cast<const QListView*>(grid);
    // For a list set to show the model's column 2, the grid's column 0 becomes 2. Tables and trees
    // number their columns as the model does, so the column passes through unchanged.
    return list ? list->modelColumn() : column;
}

// The grid's column that shows a model's column; -1 for one a list does not show.
int gridColumn(const QAbstractItemView* grid, int column)
{
    const auto* list = qobject_cast<const QListView*>(grid);
    // The way back from modelColumn: for a list showing the model's column 2, column 2 gives 0 and
    // column 1 gives -1. Callers drop the -1 instead of asking for a cell there.
    return !list ? column : column == list->modelColumn() ? 0 : -1;
}

// One child of the grid. The grid owns nothing of it: the accessibility cache does, and the grid's
// interface forgets its children whenever the model's rows or columns change.
class GridItemInterface : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridItemInterface(QAbstractItemView* grid, GridPart part, int row, int column)
        : m_grid(grid), m_part(part), m_row(row), m_column(column)
    { }

    GridPart part() const { return m_part; }
    int row() const { return m_row; }
    int column() const { return m_column; }

    // Looks the index up afresh at each call, since a plain QModelIndex must not be kept across
    // changes of the model. Headers and the corner have no index and get an invalid one, as does a
    // cell whose view or model is gone.
    QModelIndex index() const
    {
        QAbstractItemModel* model = m_grid ? m_grid->model() : nullptr;
        return model && m_part == GridPart::cell ? model->index(m_row, modelColumn(m_grid, m_column), m_grid->rootIndex())
                                                 : QModelIndex();
    }

    // Checks the stored place against the model as it is now. GridInterface::item relies on this
    // to refuse a place outside the model, and text, rect and state ask it before they touch the
    // view.
    bool isValid() const override
    {
        QAbstractItemModel* model = m_grid ? m_grid->model() : nullptr;
        if (!model)
            return false;
        const QModelIndex root = m_grid->rootIndex();
        const bool rowKnown = m_row < model->rowCount(root);
        // For a list, modelColumn ignores the column it is given, so the first test alone would
        // accept column 3 of a list. The second test holds a list to its single column 0.
        const bool columnKnown = modelColumn(m_grid, m_column) < model->columnCount(root)
            && (m_column == 0 || !qobject_cast<const QListView*>(m_grid.data()));
        switch (m_part) {
        case GridPart::corner:
            return true;
        case GridPart::columnHeader:
            return columnKnown;
        case GridPart::rowHeader:
            return rowKnown;
        case GridPart::cell:
            return rowKnown && columnKnown;
        }
        return false;
    }
    // A child is no QObject, so Qt cannot find its interface through an object. That is why
    // GridInterface::item registers it by hand and keeps the id.
    QObject* object() const override { return nullptr; }
    // The window handle stays null until the top-level widget has a native window.
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    // The view is the parent whichever part this is. Once the view is destroyed the QPointer is
    // null, and so is the answer.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override { }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        QAbstractItemModel* model = m_grid->model();
        switch (m_part) {
        case GridPart::cell: {
            const QModelIndex cell = index();
            if (kind == QAccessible::Description) {
                // A value alone says nothing of what it is: the cell is read with its column's name.
                const QString own = cell.data(Qt::AccessibleDescriptionRole).toString();
                const QString column = shownColumnName();
                // With the column "Size" and the cell's own description "estimated", this gives
                // "Size, estimated"; when one of the two is empty the other stands alone, without
                // the comma.
                return column.isEmpty() ? own : own.isEmpty() ? column : column + QStringLiteral(", ") + own;
            }
            if (kind != QAccessible::Name)
                return {};
            const QString name = cell.data(Qt::AccessibleTextRole).toString();
            // A text the model gives for accessibility wins over the shown one, so a cell that
            // shows only an icon or a short form can still be named in words.
            return name.isEmpty() ? cell.data(Qt::DisplayRole).toString() : name;
        }
        case GridPart::columnHeader:
            return kind == QAccessible::Name ? model->headerData(m_column, Qt::Horizontal).toString() : QString();
        case GridPart::rowHeader:
            return kind == QAccessible::Name ? model->headerData(m_row, Qt::Vertical).toString() : QString();
        case GridPart::corner:
            return {};
        }
        return {};
    }

    // Geometry in global screen coordinates, as accessibility expects, while the view and its
    // headers give theirs relative to their own widgets; hence mapToGlobal in each branch.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        QHeaderView* top = columnHeader(m_grid);
        QHeaderView* side = rowHeader(m_grid);
        switch (m_part) {
        case GridPart::cell: {
            const QRect cell = m_grid->visualRect(index());
            // visualRect is relative to the viewport, not to the view, so the viewport must do the
            // mapping; mapping by the view would be off by its frame and headers. An item the view
            // does not lay out has an invalid rectangle and gets an empty one here.
            return cell.isValid() ? QRect(m_grid->viewport()->mapToGlobal(cell.topLeft()), cell.size()) : QRect();
        }
        case GridPart::columnHeader:
            // sectionViewportPosition already takes the header's scrolling into account, so the
            // rectangle moves with the columns.
            return top ? QRect(top->mapToGlobal(QPoint(top->sectionViewportPosition(m_column), 0)),
                               QSize(top->sectionSize(m_column), top->height()))
                       : QRect();
        case GridPart::rowHeader:
            return side ? QRect(side->mapToGlobal(QPoint(0, side->sectionViewportPosition(m_row))),
                                QSize(side->width(), side->sectionSize(m_row)))
                        : QRect();
        case GridPart::corner:
            // The corner lies left of the column header: with a row header 30 wide and the column
            // header starting at x 100, it spans 70 to 100.
            return top && side ? QRect(top->mapToGlobal(QPoint(-side->width(), 0)), QSize(side->width(), top->height()))
                               : QRect();
        }
        return {};
    }

    QAccessible::Role role() const override
    {
        switch (m_part) {
        case GridPart::cell:
            return qobject_cast<const QListView*>(m_grid.data()) ? QAccessible::ListItem : QAccessible::Cell;
        case GridPart::columnHeader:
            return QAccessible::ColumnHeader;
        case GridPart::rowHeader:
            return QAccessible::RowHeader;
        case GridPart::corner:
            return QAccessible::Pane;
        }
        return QAccessible::NoRole;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QHeaderView* top = columnHeader(m_grid);
        const QHeaderView* side = rowHeader(m_grid);
        switch (m_part) {
        case GridPart::cell: {
            const QModelIndex cell = index();
            const QRect shown = m_grid->visualRect(cell);
            // A cell scrolled out of the viewport is told as invisible, though it stays a child
            // with a number. In a viewport 200 high, a cell 20 high at y 240 is invisible, and one
            // at y 190 still counts as shown because part of it is.
            if (!shown.isValid() || !m_grid->viewport()->rect().intersects(shown))
                state.invisible = true;
            const Qt::ItemFlags flags = cell.flags();
            // Both the view and the item must allow focus: a view with no focus policy, or a
            // disabled item, gives a cell that is neither focusable nor focused.
            if (m_grid->focusPolicy() != Qt::NoFocus && (flags & Qt::ItemIsEnabled)) {
                state.focusable = true;
                // The current cell is the keyboard's only while the grid has the keyboard.
                state.focused = m_grid->hasFocus() && m_grid->currentIndex() == cell;
            }
            // In a view whose selection mode is NoSelection, no cell reads as selectable or
            // selected, whatever its flags say. isSelected takes its answer from here and so
            // follows the same rule.
            if ((flags & Qt::ItemIsSelectable) && m_grid->selectionMode() != QAbstractItemView::NoSelection) {
                state.selectable = true;
                state.selected = m_grid->selectionModel() && m_grid->selectionModel()->isSelected(cell);
            }
            break;
        }
        case GridPart::columnHeader:
            // A column can be hidden by itself or together with its whole header; either way its
            // header child is still numbered and only its state changes.
            state.invisible = !top || top->isHidden() || top->isSectionHidden(m_column);
            break;
        case GridPart::rowHeader:
            state.invisible = !side || side->isHidden() || side->isSectionHidden(m_row);
            break;
        case GridPart::corner:
            state.invisible = !top || !side || top->isHidden() || side->isHidden();
            break;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Headers and the corner share this class but are not table cells, so they must not hand
        // out the cell interface. The static_cast comes before the change to void pointer because
        // the second base lies at another address than the object itself.
        return type == QAccessible::TableCellInterface && m_part == GridPart::cell
            ? static_cast<QAccessibleTableCellInterface*>(this)
            : nullptr;
    }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    // The name of the cell's column as its shown header gives it; none where no header shows (a
    // list's, or a tree's hidden one).
    QString shownColumnName() const
    {
        const QHeaderView* top = columnHeader(m_grid);
        // A hidden header is left out because a sighted person does not see its column names
        // either; the description then holds only the model's own text.
        if (!top || top->isHidden() || qobject_cast<const QListView*>(m_grid.data()))
            return {};
        return m_grid->model()->headerData(m_column, Qt::Horizontal).toString();
    }

    QPointer<QAbstractItemView> m_grid;
    GridPart m_part;
    int m_row;
    int m_column;
};

// The grid: its children numbered row by row as the grid numbers them in its focus events: a
// table's header row first and its row headers' column first, a tree's header row first, hidden or
// not; a list's rows alone.
class GridInterface : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridInterface(QAbstractItemView* grid)
        : QAccessibleWidget(grid, qobject_cast<QListView*>(grid) ? QAccessible::List : QAccessible::Table)
    { }

    ~GridInterface() override
    {
        // At the program's end the cache deletes what is left by itself.
        if (QCoreApplication::instance())
            forget();
    }
    GridInterface(const GridInterface&) = delete;
    GridInterface& operator=(const GridInterface&) = delete;

    // The cast holds because the constructor accepts nothing but an item view.
    QAbstractItemView* grid() const { return static_cast<QAbstractItemView*>(object()); }
    int headerRows() const { return columnHeader(grid()) ? 1 : 0; }
    int headerColumns() const { return rowHeader(grid()) ? 1 : 0; }

    // Counts the rows directly under the view's root index, the same parent that
    // GridItemInterface::index looks under, so that a row number and its cell agree.
    int rows() const { return grid()->model() ? grid()->model()->rowCount(grid()->rootIndex()) : 0; }
    // A list's rows are its one column.
    int columns() const
    {
        if (!grid()->model())
            return 0;
        return qobject_cast<const QListView*>(grid()) ? 1 : grid()->model()->columnCount(grid()->rootIndex());
    }

    // The child at a place of the numbering, made once and kept until the model changes.
    QAccessibleInterface* item(GridPart part, int row, int column) const
    {
        // Must come before the lookup: if the view has been given another model, the ids kept so
        // far describe the old one and have to go first.
        followModel();
        const int place = placeOf(part, row, column);
        // An id may have outlived its interface, since the cache can delete one by itself. A stale
        // id finds nothing, and the new child made below then replaces it under the same place.
        if (const auto known = m_items.constFind(place); known != m_items.cend())
            if (QAccessibleInterface* found = QAccessible::accessibleInterface(*known))
                return found;
        auto* created = new GridItemInterface(grid(), part, row, column);
        if (!created->isValid()) {
            // Not yet registered, so the cache does not know it and it has to be deleted here.
            // Callers get null for a place the model does not have.
            delete created;
            return nullptr;
        }
        // From here on the cache owns the child; the grid keeps the id only and must delete
        // through QAccessible, never directly.
        m_items.insert(place, QAccessible::registerAccessibleInterface(created));
        return created;
    }

    // Turns a part and its place into the child's number, which is also its key in m_items. In a
    // table of 3 columns a row is 4 wide with its row header, so cell (1, 0) is (1 + 1) * 4 + 0 +
    // 1 = 9. With a fourth column it would be 11, which is why a change of columns must forget the
    // children of every row.
    int placeOf(GridPart part, int row, int column) const
    {
        const int width = columns() + headerColumns();
        switch (part) {
        case GridPart::corner:
            return 0;
        case GridPart::columnHeader:
            return column + headerColumns();
        case GridPart::rowHeader:
            return (row + headerRows()) * width;
        case GridPart::cell:
            return (row + headerRows()) * width + column + headerColumns();
        }
        return -1;
    }

    int childCount() const override
    {
        return grid()->model() ? (rows() + headerRows()) * (columns() + headerColumns()) : 0;
    }

    QAccessibleInterface* child(int index) const override
    {
        // Also guards the division below: a width of 0 (a tree whose model has no columns) makes
        // childCount 0, so no index gets past this line.
        if (index < 0 || index >= childCount())
            return nullptr;
        const int width = columns() + headerColumns();
        // Undoes placeOf, with -1 standing for a header. In a table of 3 columns the width is 4:
        // child 2 gives row -1 and column 1, the second column's header; child 8 gives row 1 and
        // column -1, the second row's header; child 0 gives -1 twice, the corner.
        const int row = index / width - headerRows();
        const int column = index % width - headerColumns();
        if (row < 0)
            return column < 0 ? item(GridPart::corner, 0, 0) : item(GridPart::columnHeader, 0, column);
        return column < 0 ? item(GridPart::rowHeader, row, 0) : item(GridPart::cell, row, column);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The number is worked out from the child's own part, row and column, without a search.
        // Null or an interface of another kind fails the cast and gives -1.
        const auto* part = dynamic_cast<const GridItemInterface*>(child);
        return part ? placeOf(part->part(), part->row(), part->column()) : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint global(x, y);
        QHeaderView* top = columnHeader(grid());
        // The header is tried first because its points lie outside the viewport, which the cell
        // lookup below works in.
        if (top && top->isVisible() && QRect(top->mapToGlobal(QPoint()), top->size()).contains(global)) {
            // The logical index is the model's column and is what children are numbered by, so the
            // answer stays right when columns have been dragged into another order. Beyond the
            // last section it is -1, and nothing is returned.
            const int column = top->logicalIndexAt(top->mapFromGlobal(global));
            return column >= 0 ? item(GridPart::columnHeader, 0, column) : nullptr;
        }
        const QModelIndex cell = grid()->indexAt(grid()->viewport()->mapFromGlobal(global));
        const int column = cell.isValid() ? gridColumn(grid(), cell.column()) : -1;
        return column >= 0 ? item(GridPart::cell, cell.row(), column) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = grid()->currentIndex();
        if (grid()->hasFocus() && current.isValid())
            return item(GridPart::cell, current.row(), current.column());
        // When the keyboard is elsewhere or there is no current item, Qt's own reading answers,
        // which can find a focused widget inside the view, such as an open cell editor.
        return QAccessibleWidget::focusChild();
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Everything but the table interface is left to the base class, so what Qt offers for a
        // plain widget stays available.
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    // The table interface.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override { return item(GridPart::cell, row, column); }
    int columnCount() const override { return columns(); }
    int rowCount() const override { return rows(); }
    QString columnDescription(int column) const override
    {
        // Goes through modelColumn so that a list describes the model's column it shows, not the
        // model's first one.
        return grid()->model() ? grid()->model()->headerData(modelColumn(grid(), column), Qt::Horizontal).toString()
                               : QString();
    }
    QString rowDescription(int row) const override
    {
        return grid()->model() ? grid()->model()->headerData(row, Qt::Vertical).toString() : QString();
    }
    // Builds the whole list to count it, so the count matches selectedCells exactly, but its cost
    // grows with the selection and it may create children on the way.
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        // Starts from the selected indexes instead of asking each cell, so that unselected cells
        // need no interface. For a list, indexes in columns it does not show are passed over.
        for (const QModelIndex& index : selectedIndexes())
            if (const int column = gridColumn(grid(), index.column()); column >= 0)
                if (QAccessibleInterface* cell = item(GridPart::cell, index.row(), column))
                    cells << cell;
        return cells;
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        if (QItemSelectionModel* selection = grid()->selectionModel())
            for (const QModelIndex& index : selection->selectedColumns())
                if (const int column = gridColumn(grid(), index.column()); column >= 0)
                    columns << column;
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (QItemSelectionModel* selection = grid()->selectionModel())
            for (const QModelIndex& index : selection->selectedRows())
                rows << index.row();
        return rows;
    }
    bool isColumnSelected(int column) const override { return selectedColumns().contains(column); }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    // Selection can be read through this interface but not changed: these four do nothing, and
    // false tells the caller so.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // A change told through Qt's accessibility events empties the children just as the model's own
    // signals do; doing both is harmless, as forget on an empty set does nothing.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forget(); }

private:
    QModelIndexList selectedIndexes() const
    {
        QItemSelectionModel* selection = grid()->selectionModel();
        return selection ? selection->selectedIndexes() : QModelIndexList();
    }

    // Watches the grid's model, which the grid may change: every change of its shape forgets the
    // children, which are kept by their place.
    void followModel() const
    {
        QAbstractItemModel* model = grid()->model();
        // m_model turns null when its model is destroyed, so a new model that happens to get the
        // same address is still seen as another one.
        if (model == m_model)
            return;
        forget();
        // Replacing the watcher destroys the old one, and with it the connections to the previous
        // model. This happens before the null check, so that a view left without a model stops
        // listening too.
        m_watcher = std::make_unique<QObject>();
        m_model = model;
        if (!model)
            return;
        QObject* watcher = m_watcher.get();
        // The lambda holds a bare pointer to this interface. It is bound to the watcher, which the
        // interface owns, so no signal can reach it after the interface is gone.
        const auto forgetAll = [this] { forget(); };
        // Only changes of shape are watched. A change of data needs no signal here, since the
        // children read their text and state from the model at each call.
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, watcher, forgetAll);
        QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, watcher, forgetAll);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, watcher, forgetAll);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, watcher, forgetAll);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeMoved, watcher, forgetAll);
        QObject::connect(model, &QAbstractItemModel::columnsAboutToBeInserted, watcher, forgetAll);
        QObject::connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, watcher, forgetAll);
        QObject::connect(model, &QAbstractItemModel::columnsAboutToBeMoved, watcher, forgetAll);
        QObject::connect(model, &QObject::destroyed, watcher, forgetAll);
    }

    // Const because item, a const lookup, gets here through followModel; the members it changes
    // are mutable for that reason.
    void forget() const
    {
        // The ids are moved out first, so m_items is already empty while the children are deleted
        // and a lookup in the meantime cannot find a half-removed one.
        for (const QAccessible::Id id : std::exchange(m_items, {}))
            if (QAccessible::accessibleInterface(id))
                QAccessible::deleteAccessibleInterface(id);
    }

    mutable QPointer<QAbstractItemModel> m_model;
    mutable std::unique_ptr<QObject> m_watcher; // the context of the model's connections
    mutable QHash<int, QAccessible::Id> m_items;
};

// Defined after GridInterface because it needs the whole class. The cast gives null when the view
// is gone or is read by another interface, and the list is then empty.
QList<QAccessibleInterface*> GridItemInterface::columnHeaderCells() const
{
    auto* read = dynamic_cast<GridInterface*>(parent());
    QAccessibleInterface* header = read ? read->item(GridPart::columnHeader, 0, m_column) : nullptr;
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>();
}

QList<QAccessibleInterface*> GridItemInterface::rowHeaderCells() const
{
    auto* read = dynamic_cast<GridInterface*>(parent());
    QAccessibleInterface* header = read ? read->item(GridPart::rowHeader, m_row, 0) : nullptr;
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>();
}

QAccessibleInterface* gridFactory(const QString& className, QObject* object)
{
    // Asked once per class up the object's hierarchy: answered for the most derived one only.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto* grid = qobject_cast<QAbstractItemView*>(object);
    // Null means "not mine": Qt goes on to its other factories, so views that were never marked
    // keep their usual reading.
    return grid && grid->property(gridProperty).toBool() ? new GridInterface(grid) : nullptr;
}

} // namespace

// The view must not be null. Calling it again for the same view changes nothing: the factory is
// installed once per process, and a GridInterface already in place is kept.
void installAccessibleGrid(QAbstractItemView* grid)
{
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Set before the query below, because that query may itself create the interface; the factory
    // then already sees the mark and makes a GridInterface, which needs no dropping.
    grid->setProperty(gridProperty, true);
    // An interface made earlier in the grid's making is Qt's own: dropped, so that the next look
    // makes this one.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(grid);
    if (made && !dynamic_cast<GridInterface*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace quorvel
