// The rows of one table: the grid's texts, "Load More" page by page, failed pages, and switching
// tables while a page is on its way.
#include "DataInspectorTestSupport.h"
#include "FocusMarkSupport.h"

#include "tools/data-inspector/SQLiteTableView.h"

#include <QHeaderView>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Cell = SQLiteInspector::CellValue;

// Runs cellText over one value for each kind of cell. What a cell holds picks the form: a real
// keeps its decimal point, so 1.0 can't be taken for the integer 1, and an empty string gives an
// empty text while a database null gives the word NULL.
TEST(SQLiteCellText, ShowsEachCellKind)
{
    // A blob carries its bytes and a size. With 4096 bytes held and a size of 4096 the hex digits
    // follow the size; with the same 4096 bytes but a size of 5000 the cell shows the size alone,
    // since the bytes held are only a part. A long text carries nothing but its size.
    const std::vector<std::pair<Cell, QString>> cases{
        {Cell{std::int64_t(-42)}, "-42"},
        {Cell{1.0}, "1.0"},
        {Cell{0.1}, "0.1"},
        {Cell{QString()}, ""},
        {Cell{QStringLiteral("text")}, "text"},
        {Cell{Cell::Null{}}, "NULL"},
        {Cell{Cell::Blob{QByteArray(), 0}}, "<0 bytes: >"},
        {Cell{Cell::Blob{QByteArray("\x01\xab\xff", 3), 3}}, "<3 bytes: 01abff>"},
        {Cell{Cell::Blob{QByteArray(4096, '\x0a'), 4096}},
         "<4096 bytes: " + QString(QByteArray(4096, '\x0a').toHex()) + ">"},
        {Cell{Cell::Blob{QByteArray(4096, '\x0a'), 5000}}, "<5000 bytes>"},
        {Cell{Cell::LongText{40000000}}, "<40000000 bytes>"},
    };
    for (const auto& [cell, text] : cases)
        EXPECT_EQ(SQLiteTableView::cellText(cell), text);
}

// Each test gets its own database and a model that has finished loading; show() then puts one
// table on screen. A page arrives only while events run, so a test calls waitForLoad() before it
// looks at rows.
class TableRows : public ::testing::Test, public InspectorFixture {
protected:
    void SetUp() override
    {
        SQLiteWriter db(pathOf("Library/store.sqlite"));
        // The 450 rows make two full pages of 200 and a last one of 50. In notes the first text is
        // exactly 4096 bytes long, the second 40000, so they lie on either side of the limit for
        // showing a text whole.
        db.exec("CREATE TABLE numbers (n INTEGER, label TEXT);"
                "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 450) "
                "INSERT INTO numbers SELECT n, 'row ' || n FROM c;"
                "CREATE TABLE empty (a, b);"
                "CREATE TABLE other (x); INSERT INTO other VALUES ('first');"
                "CREATE TABLE notes (body); INSERT INTO notes VALUES (printf('%.*c', 4096, 'a')), "
                "(printf('%.*c', 40000, 'b')), ('short');");
        model = make("Library/store.sqlite");
        await(model->load());
    }

    // Needs a model that has loaded a SQLite database, because the state is read without a check.
    // An unknown name gives a default TableInfo.
    SQLiteInspector::TableInfo info(const QString& name) const
    {
        for (const auto& table : model->state()
                                     .as<DataInspectorLoadState::Loaded>()
                                     ->content.as<DataInspectorContent::SQLite>()
                                     ->database.tables)
            if (table.name == name)
                return table;
        return {};
    }

    // Building the view already asks for the first page. A second call destroys the view before,
    // and with it every reference taken from it.
    SQLiteTableView& show(const QString& table)
    {
        view = std::make_unique<SQLiteTableView>(*model, info(table));
        view->show();
        return *view;
    }
    // A page that failed also counts as ended, so the tests of failures wait here as well and then
    // read the error line.
    bool waitForLoad()
    {
        return runEventsUntil([&] { return !view->isLoadingMore(); });
    }
    // "rows | button" as a person sees it; the button as its title, "(disabled)" when it is.
    QString seen() const
    {
        // isVisibleTo asks whether the widget would show inside the view, so the answer doesn't
        // depend on the view being on screen.
        QString text = QString::number(view->grid()->model()->rowCount()) + " rows";
        if (view->errorLine()->isVisibleTo(view.get()))
            text += " | " + view->errorLine()->text();
        if (view->loadMoreButton()->isVisibleTo(view.get()))
            text += " | " + view->loadMoreButton()->text() + (view->loadMoreButton()->isEnabled() ? "" : " (disabled)");
        return text;
    }

    // The view is built on *model, so the model is declared first: members are destroyed in
    // reverse order and the view goes before it.
    std::unique_ptr<DataInspectorViewModel> model;
    std::unique_ptr<SQLiteTableView> view;
};

TEST_F(TableRows, PagesOf200UntilEveryReportedRowIsShown)
{
    show("numbers");
    // No events have run since show(), so the first page can't have arrived yet.
    EXPECT_EQ(seen(), "0 rows | Loading\u2026 (disabled)");
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(seen(), "200 rows | Load More");
    QHeaderView* header = view->grid()->horizontalHeader();
    EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal).toString(), "n");
    EXPECT_EQ(header->model()->headerData(1, Qt::Horizontal).toString(), "label");
    // Model rows count from 0: the last row of the first page is 199 and holds n = 200.
    EXPECT_EQ(view->grid()->model()->index(199, 1).data().toString(), "row 200");

    view->loadMoreButton()->click();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(seen(), "400 rows | Load More");
    view->loadMoreButton()->click();
    ASSERT_TRUE(waitForLoad());
    // The last 50 rows are added to the 400 before them, and the button goes away as nothing is
    // left to load.
    EXPECT_EQ(seen(), "450 rows");
    EXPECT_EQ(view->offset(), 450);
    EXPECT_EQ(view->grid()->model()->index(449, 0).data().toString(), "450");
}

// Tab reaches the grid, the arrows and page keys walk its cells past the first screen, and the
// current cell is outlined while the grid has the keyboard.
TEST_F(TableRows, TheKeyboardReachesEveryLoadedRow)
{
    show("numbers");
    // Small enough that 200 rows don't fit, so Page Down and Ctrl+End have to scroll.
    view->resize(400, 300);
    ASSERT_TRUE(waitForLoad());
    Theme::usePanelPalette(view.get());
    QTableView* grid = view->grid();
    QApplication::setActiveWindow(view.get());
    // The focus chain is a ring: Tab from the button comes round to the grid.
    view->loadMoreButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->loadMoreButton(), Qt::Key_Tab);
    ASSERT_TRUE(grid->hasFocus()) << "Tab passes the grid by";
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 0));

    struct Case {
        const char* name;
        Qt::Key key;
        int row, column;
    };
    // Each case starts from the cell where the one before ended: (0,0), (1,0), (1,1), a page down,
    // (199,1), (198,1). A row of -1 means that the row depends on the height of the grid.
    const Case cases[] = {
        {"Down", Qt::Key_Down, 1, 0},
        {"Right", Qt::Key_Right, 1, 1},
        {"Page Down", Qt::Key_PageDown, -1, 1},
        {"Ctrl+End", Qt::Key_End, 199, 1},
        {"Up", Qt::Key_Up, 198, 1},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = row;
        // End needs Ctrl to reach the last row; alone it moves within the current row.
        QTest::keyClick(grid, c.key, c.key == Qt::Key_End ? Qt::ControlModifier : Qt::NoModifier);
        row = grid->currentIndex().row();
        // A page must be more than a single step: from row 1 the new row has to be above 2.
        if (c.row >= 0)
            EXPECT_EQ(row, c.row);
        else
            EXPECT_GT(row, before + 1);
        EXPECT_EQ(grid->currentIndex().column(), c.column);
        // visualRect is in viewport coordinates, so contains() demands that the whole cell can be
        // seen.
        const QRect cell = grid->visualRect(grid->currentIndex());
        EXPECT_TRUE(grid->viewport()->rect().contains(cell)) << "the current cell is scrolled out of view";
    }
    EXPECT_GE(focusMarkContrast(*grid, grid->currentIndex()), 3.0);
    // The same row, 198, but column 0: the mark belongs to the one cell, not to its row.
    EXPECT_EQ(focusMarkContrast(*grid, grid->model()->index(row, 0)), 1.0) << "a cell that is not current";

    // Tab and Shift+Tab leave the grid as they leave any list, and Ctrl+Tab with them: the keyboard
    // reaches Load More, and the current cell stays where the arrows put it.
    const QModelIndex current = grid->currentIndex();
    for (const QKeyCombination leave : {QKeyCombination(Qt::Key_Tab), Qt::SHIFT | Qt::Key_Backtab,
                                        Qt::CTRL | Qt::Key_Tab, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab}) {
        SCOPED_TRACE(QKeySequence(leave).toString().toStdString());
        // The round before left the focus on the button, so every round starts in the grid again.
        // Coming back must not reset the current cell either.
        grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid, leave.key(), leave.keyboardModifiers());
        EXPECT_EQ(QApplication::focusWidget(), view->loadMoreButton()) << "the keyboard stayed in the grid";
        EXPECT_EQ(grid->currentIndex(), current);
    }
}

TEST_F(TableRows, AnEmptyTableShowsItsHeaderAlone)
{
    show("empty");
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(seen(), "0 rows");
    // The columns a and b are known although no row came with them.
    EXPECT_EQ(view->grid()->model()->columnCount(), 2);
}

TEST_F(TableRows, ATextLongerThan4096BytesShowsItsSizeAsALongBlobDoes)
{
    show("notes");
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(seen(), "3 rows");
    const QAbstractItemModel* grid = view->grid()->model();
    EXPECT_EQ(grid->index(0, 0).data().toString(), QString(4096, u'a'));
    // Cutting to 40 characters keeps a failure message short if the whole text were shown; the
    // expected text is shorter than that, so it is still compared in full.
    EXPECT_EQ(grid->index(1, 0).data().toString().left(40), "<40000 bytes>");
    EXPECT_EQ(grid->index(2, 0).data().toString(), "short");
}

TEST_F(TableRows, AFailedPageKeepsTheRowsAndTheNextPageClearsTheError)
{
    show("numbers");
    ASSERT_TRUE(waitForLoad());
    // The container moves, and the simulator then cannot say where to.
    moveContainer();
    // One failing answer is queued, and the next click uses it up; the click after that succeeds.
    simulator.answers["get_app_container"].push_back(exitWith(1, {}, "gone"));
    view->loadMoreButton()->click();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(seen(), "200 rows | Couldn't resolve a data container for com.example.Notes. | Load More");
    // The offset moves only with rows that arrived, so the retry asks for the same page and ends
    // at 400 without a gap or a repeat.
    EXPECT_EQ(view->offset(), 200);

    view->loadMoreButton()->click();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(seen(), "400 rows | Load More");
}

TEST_F(TableRows, APageOfTheTableBeforeIsNeverShownInTheNextOne)
{
    show("numbers");
    ASSERT_TRUE(waitForLoad());
    // The container moves, and the simulator then cannot say where to.
    moveContainer();
    // A failed page comes first so that an error line is showing when the table is switched.
    simulator.answers["get_app_container"].push_back(exitWith(1, {}, "gone"));
    view->loadMoreButton()->click();
    ASSERT_TRUE(waitForLoad());

    // From here on a lookup waits until completeNext() lets it go, which lets the test switch
    // tables between a request and its answer.
    simulator.deferred.insert("get_app_container");
    view->loadMoreButton()->click(); // a page of numbers, on its way
    view->setTable(info("other"));
    // The grid empties at once; the error of the table before stays until the new page ends.
    EXPECT_EQ(view->grid()->model()->rowCount(), 0);
    EXPECT_TRUE(view->errorLine()->isVisibleTo(view.get()));
    // Answers are released in the order of the requests, so the outdated page ends first, while
    // the grid already belongs to the other table.
    ASSERT_TRUE(simulator.completeNext("get_app_container")); // the numbers page arrives: dropped
    ASSERT_TRUE(simulator.completeNext("get_app_container")); // the first page of other
    simulator.deferred.clear();
    // Waiting for a row as well as for the end of loading makes sure the page of other has landed.
    // The events run afterwards give a late page of numbers its chance to show up wrongly.
    WAIT_UNTIL(view->grid()->model()->rowCount() > 0 && !view->isLoadingMore());
    processEvents();
    // The text also proves that the error line and the button are gone, as seen() would list them.
    EXPECT_EQ(seen(), "1 rows");
    EXPECT_EQ(view->grid()->model()->index(0, 0).data().toString(), "first");
    EXPECT_EQ(view->grid()->model()->headerData(0, Qt::Horizontal).toString(), "x");
}

} // namespace
