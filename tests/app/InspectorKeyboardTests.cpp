// The data inspector by keyboard, opened from the Sandbox over the stand-in's demo set: where the
// keyboard is once a value was edited with its pencil and saved, and once the last page of a long
// table came in. It stays with the row edited, never falls to Close, and the grid keeps its place.
#include "KeyboardDemo.h"

#include "tools/data-inspector/DataInspectorView.h"
#include "tools/data-inspector/SQLiteTableView.h"
#include "tools/data-inspector/StructuredValueTreeModel.h"
#include "tools/data-inspector/StructuredValueTreeView.h"
#include "tools/data-inspector/ValueEditorSheet.h"
#include "ui-kit/FocusReturn.h"

#include <QListWidget>
#include <QTableView>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel::test::keyboard {
namespace {

struct InspectorCase {
    std::string name;
    // The Sandbox's state from which Inspect Data opens the file.
    void (*prepare)(PanelActions&);
    // What the person does in the inspector, then where the keyboard must be.
    std::function<void(PanelActions&, DataInspectorView&)> act;
    std::function<void(PanelActions&, DataInspectorView&)> check;
};

void PrintTo(const InspectorCase& c, std::ostream* out)
{
    *out << c.name;
}

class InspectorKeyboardTest : public PanelActions, public ::testing::WithParamInterface<InspectorCase> {
protected:
    InspectorKeyboardTest() { onASmallScreen(); }
};

// The key a row of the value tree shows.
QString keyOf(const QModelIndex& row)
{
    return row.data(Qt::DisplayRole).toString();
}

// The row of that key, among the root's children.
QModelIndex rowOfKey(StructuredValueTreeView& tree, const QString& key)
{
    const QModelIndex root = tree.model()->index(0, 0);
    for (int row = 0; row < tree.model()->rowCount(root); ++row)
        if (keyOf(tree.model()->index(row, 0, root)).startsWith(key))
            return tree.model()->index(row, 0, root);
    return {};
}

// A new value typed into the editor the pencil opened, and Return, which saves it there.
void editWithThePencil(StructuredValueTreeView& tree, const QString& key)
{
    const QModelIndex row = rowOfKey(tree, key);
    ASSERT_TRUE(row.isValid()) << key.toStdString();
    tree.scrollTo(row);
    QRect pencil;
    ASSERT_TRUE(eventually([&] { return !(pencil = tree.pencilRect(row)).isEmpty(); }, "the row's pencil"))
        << key.toStdString();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, pencil.center());
    ValueEditorSheet* editor = nullptr;
    ASSERT_TRUE(eventually(
        [&] {
            editor = qobject_cast<ValueEditorSheet*>(QApplication::activeModalWidget());
            return editor && editor->isActiveWindow();
        },
        "the value editor"));
    editor->field()->selectAll();
    type(QStringLiteral("title"));
    press(Qt::Key_Return);
    ASSERT_TRUE(quietAnd([&] { return !editor->isVisible(); }, "the editor to close"));
}

QWidget* inspectorFocus(DataInspectorView& inspector)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == inspector.window() ? focus : nullptr;
}

std::vector<InspectorCase> inspectorCases()
{
    return {
        // The row edited keeps the keyboard, as it would after Return on it.
        {"aValueEditedWithItsPencilKeepsItsRow", sandboxOnForecast,
         [](PanelActions&, DataInspectorView& inspector) {
             StructuredValueTreeView* tree = inspector.treeView();
             ASSERT_TRUE(tree);
             tree->setFocus(Qt::TabFocusReason);
             editWithThePencil(*tree, QStringLiteral("city"));
         },
         [](PanelActions&, DataInspectorView& inspector) {
             StructuredValueTreeView* tree = inspector.treeView();
             EXPECT_EQ(inspectorFocus(inspector), tree) << "the keyboard is on " << nameOf(QApplication::focusWidget());
             ASSERT_TRUE(tree);
             EXPECT_TRUE(keyOf(tree->currentIndex()).startsWith(QStringLiteral("city")))
                 << "its current row is " << keyOf(tree->currentIndex()).toStdString();
         }},
        // Save goes once the file is written: the keyboard goes on to its neighbour in the
        // inspector's header, never to Close, where the next Space would close it.
        {"saveGoesOnToItsNeighbourNotClose", sandboxOnForecast,
         [](PanelActions&, DataInspectorView& inspector) {
             StructuredValueTreeView* tree = inspector.treeView();
             ASSERT_TRUE(tree);
             tree->setFocus(Qt::TabFocusReason);
             editWithThePencil(*tree, QStringLiteral("city"));
             QPushButton* save = nullptr;
             for (QPushButton* button : inspector.findChildren<QPushButton*>())
                 if (button->text() == QLatin1String("Save") && button->isVisible())
                     save = button;
             ASSERT_TRUE(save) << "no Save after the edit";
             save->setFocus(Qt::TabFocusReason);
             press(Qt::Key_Space);
             ASSERT_TRUE(quietAnd([&] { return !save->isVisible(); }, "the save"));
         },
         [](PanelActions&, DataInspectorView& inspector) {
             QWidget* focus = inspectorFocus(inspector);
             ASSERT_TRUE(focus && focus != inspector.window()) << "the keyboard is on " << nameOf(focus);
             EXPECT_EQ(focus->accessibleName(), QStringLiteral("Reload")) << "the keyboard is on " << nameOf(focus);
         }},
        // The last page comes in: Load More goes, and the grid goes on from the first row it
        // brought, where the person was reading, rather than back at its first row.
        {"theLastLoadMoreGoesOnFromTheRowsItBrought", sandboxOnDatabase,
         [](PanelActions&, DataInspectorView& inspector) {
             QListWidget* tables = inspector.tableList();
             ASSERT_TRUE(tables);
             for (int i = 0; i < tables->count(); ++i)
                 if (tables->item(i)->data(Qt::UserRole).toString() == QLatin1String("stock_movements"))
                     tables->setCurrentRow(i);
             SQLiteTableView* table = nullptr;
             ASSERT_TRUE(quietAnd(
                 [&] {
                     table = inspector.tableView();
                     return table && !table->isLoadingMore() && table->grid()->model()->rowCount() == 200;
                 },
                 "the table's first page"));
             // Read down to the last row, then on to Load More, twice.
             table->grid()->setFocus(Qt::TabFocusReason);
             press(Qt::Key_End, Qt::ControlModifier);
             for (const int rows : {400, 450}) {
                 QPushButton* loadMore = table->loadMoreButton();
                 ASSERT_TRUE(loadMore->isVisible());
                 loadMore->setFocus(Qt::TabFocusReason);
                 press(Qt::Key_Space);
                 ASSERT_TRUE(quietAnd(
                     [&] { return !table->isLoadingMore() && table->grid()->model()->rowCount() == rows; },
                     "the next page"));
             }
         },
         [](PanelActions&, DataInspectorView& inspector) {
             SQLiteTableView* table = inspector.tableView();
             ASSERT_TRUE(table);
             QTableView* grid = table->grid();
             EXPECT_FALSE(table->loadMoreButton()->isVisible());
             EXPECT_EQ(inspectorFocus(inspector), grid) << "the keyboard is on " << nameOf(QApplication::focusWidget());
             EXPECT_EQ(grid->currentIndex().row(), 400) << "the grid's current row";
             const QRect row = grid->visualRect(grid->currentIndex());
             EXPECT_TRUE(grid->viewport()->rect().intersects(row)) << "the current row is out of view";
         }},
    };
}

TEST_P(InspectorKeyboardTest, theKeyboardStaysWhereThePersonWorks)
{
    const InspectorCase& c = GetParam();
    ASSERT_TRUE(open(EdgeTool::sandbox));
    ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
    ASSERT_TRUE(quiet());
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
    DataInspectorView* inspector = nullptr;
    ASSERT_TRUE(quietAnd(
        [&] {
            QWidget* sheet = QApplication::activeModalWidget();
            inspector = sheet ? sheet->findChild<DataInspectorView*>() : nullptr;
            return inspector && sheet->isActiveWindow() && (inspector->treeView() || inspector->tableView());
        },
        "the inspector to load"));
    ASSERT_NO_FATAL_FAILURE(c.act(*this, *inspector));
    ASSERT_TRUE(quiet());
    // A control that went (Save, once saved) leaves the keyboard waiting in the window a moment.
    EXPECT_TRUE(eventually(
        [&] {
            return !FocusReturn::waitingFor(inspector->window()) && QApplication::focusWidget() != inspector->window();
        },
        "the keyboard to come back"));
    c.check(*this, *inspector);
    if (QWidget* focus = inspectorFocus(*inspector)) {
        EXPECT_EQ(areaHiding(focus), nullptr) << nameOf(focus) << " is out of view";
    }
}

INSTANTIATE_TEST_SUITE_P(Inspector, InspectorKeyboardTest, ::testing::ValuesIn(inspectorCases()),
                         [](const ::testing::TestParamInfo<InspectorCase>& info) { return info.param.name; });

} // namespace
} // namespace quorvel::test::keyboard

#endif
