// A grid read by assistive technology: its children numbered as the view numbers them in its focus
// events, and its current cell read as focused only while the view has the keyboard.
#include "ui-kit/AccessibleGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quorvel;

namespace {

struct GridCase {
    const char* name;
    std::function<QAbstractItemView*(QWidget& parent)> make;
    QAccessible::Role role;
    QAccessible::Role cellRole;
    // Where the view's focus events place the cell of row 1, column 1 (the first of a list): after
    // a table's header row and its row headers' column, after a tree's header row.
    int placeOfSecondCell;
    // What the cell reads beside its value: its column's name, where a header names the column.
    const char* secondCellDescription;
};

void PrintTo(const GridCase& c, std::ostream* out)
{
    *out << c.name;
}

// Two rows of two columns: "a1 a2", "b1 b2", headed "First" and "Second".
QStandardItemModel* twoByTwo(QObject* parent)
{
    auto* model = new QStandardItemModel(2, 2, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("First"), QStringLiteral("Second")});
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            model->setItem(row, column, new QStandardItem(QString(QChar(u'a' + row)) + QString::number(column + 1)));
    return model;
}

class AccessibleGridTest : public ::testing::TestWithParam<GridCase> { };

TEST_P(AccessibleGridTest, readsEachCellWhereTheViewNumbersItAndFocusedOnlyWithTheKeyboard)
{
    const GridCase& c = GetParam();
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    QAbstractItemView* view = c.make(window);
    view->setModel(twoByTwo(view));
    installAccessibleGrid(view);
    auto* field = new QLineEdit(&window);
    layout->addWidget(view);
    layout->addWidget(field);
    window.resize(500, 300);
    window.show();
    QApplication::setActiveWindow(&window);

    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), c.role);
    const bool list = c.cellRole == QAccessible::ListItem;
    const QModelIndex second = view->model()->index(list ? 0 : 1, list ? 0 : 1);
    QAccessibleInterface* cell = read->child(c.placeOfSecondCell);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), c.cellRole);
    EXPECT_EQ(cell->text(QAccessible::Name), second.data().toString());
    EXPECT_EQ(cell->text(QAccessible::Description), QString::fromUtf8(c.secondCellDescription));
    EXPECT_EQ(read->indexOfChild(cell), c.placeOfSecondCell);
    if (list) {
        // A list shows one column of a model that has more: its rows are its children, each read
        // by that column (the file choosers' list, over names, sizes, types and dates).
        EXPECT_EQ(read->childCount(), 2);
        QAccessibleInterface* next = read->child(1);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->text(QAccessible::Name), QStringLiteral("b1"));
    }
    if (QAccessibleTableInterface* table = read->tableInterface(); table && !list) {
        EXPECT_EQ(table->cellAt(1, 1), cell);
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        const QList<QAccessibleInterface*> headers = cell->tableCellInterface()->columnHeaderCells();
        ASSERT_EQ(headers.size(), 1);
        EXPECT_EQ(headers.first()->text(QAccessible::Name), QStringLiteral("Second"));
    }

    view->setFocus(Qt::TabFocusReason);
    view->setCurrentIndex(second);
    EXPECT_TRUE(cell->state().focused);
    EXPECT_EQ(read->focusChild(), cell);
    // The keyboard goes on to the field: the cell stays current, but no longer reads as focused.
    field->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(view->currentIndex(), second);
    EXPECT_FALSE(cell->state().focused);

    // A row that comes above makes every cell read anew, under its own name.
    auto* model = static_cast<QStandardItemModel*>(view->model());
    model->insertRow(0, {new QStandardItem(QStringLiteral("z1")), new QStandardItem(QStringLiteral("z2"))});
    QAccessibleInterface* top = list ? read->child(0) : read->tableInterface()->cellAt(0, 0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(QAccessible::Name), QStringLiteral("z1"));
    EXPECT_EQ(read->child(c.placeOfSecondCell)->text(QAccessible::Name), list ? QStringLiteral("z1") : QStringLiteral("a2"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, AccessibleGridTest,
    ::testing::Values(
        GridCase{"table", [](QWidget& parent) { return new QTableView(&parent); }, QAccessible::Table,
                 QAccessible::Cell,
                 // The corner, "First", "Second"; the first row's header, "a1", "a2"; the second's, "b1", "b2".
                 8, "Second"},
        GridCase{"flatTree",
                 [](QWidget& parent) {
                     auto* tree = new QTreeView(&parent);
                     tree->setRootIsDecorated(false);
                     tree->setItemsExpandable(false);
                     return tree;
                 },
                 QAccessible::Table, QAccessible::Cell,
                 // "First", "Second"; "a1", "a2"; "b1", "b2".
                 5, "Second"},
        GridCase{"list", [](QWidget& parent) { return new QListView(&parent); }, QAccessible::List,
                 QAccessible::ListItem, 0, ""}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return info.param.name; });

} // namespace
