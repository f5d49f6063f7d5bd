// The inspector sheet as a person sees it: the header, the content of each state, edits that
// collect until Save, and the database pane.
#include "AccessibleRowReading.h"
#include "DataInspectorTestSupport.h"
#include "FocusMarkSupport.h"
#include "FolderAboveSwap.h"

#include "tools/data-inspector/DataInspectorView.h"
#include "tools/data-inspector/SQLiteTableView.h"
#include "tools/data-inspector/StructuredFile.h"
#include "tools/data-inspector/StructuredValueTreeModel.h"
#include "tools/data-inspector/StructuredValueTreeView.h"
#include "tools/data-inspector/ValueEditorSheet.h"
#include "ui-kit/ReturnKey.h"
#include "ui-kit/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using V = StructuredValue;
using P = StructuredValuePathComponent;

class InspectorSheet : public ::testing::Test, public InspectorFixture {
protected:
    // Opens the sheet for a file and waits for its first load.
    DataInspectorView& open(const QString& relativePath)
    {
        model = make(relativePath);
        view = std::make_unique<DataInspectorView>(*model, [this] { ++closes; });
        view->resize(480, 420);
        view->show();
        settle();
        return *view;
    }
    void settle()
    {
        EXPECT_TRUE(
            eventually([&] { return !model->state().is<DataInspectorLoadState::Loading>(); }, "the load to end"));
        processEvents();
    }
    QString header() const
    {
        QString text = view->titleLabel()->text();
        if (view->formatLabel()->isVisibleTo(view.get()))
            text += " | " + view->formatLabel()->text();
        if (view->saveButton()->isVisibleTo(view.get()))
            text += view->saveButton()->isEnabled() ? " [Save]" : " [Save disabled]";
        return text;
    }
    QString reason() const
    {
        return view->reasonLabel()->isVisibleTo(view.get()) ? view->reasonLabel()->text() : QString();
    }
    // The rows a person sees in the value tree, top to bottom.
    QModelIndexList shownRows() const
    {
        QModelIndexList rows;
        if (StructuredValueTreeView* tree = view->treeView())
            for (QModelIndex row = tree->treeModel().index(0, 0); row.isValid(); row = tree->indexBelow(row))
                rows << row;
        return rows;
    }
    QModelIndex shownRow(const QString& key) const
    {
        for (const QModelIndex& row : shownRows())
            if (row.data().toString() == key)
                return row;
        return {};
    }
    // Edits the value at a key through its pencil and the editor sheet.
    void edit(const QString& key, const QString& text, bool apply = true)
    {
        ASSERT_NE(view->treeView(), nullptr);
        const QRect pencil = view->treeView()->pencilRect(shownRow(key));
        ASSERT_FALSE(pencil.isEmpty()) << key.toStdString();
        QTest::mouseClick(view->treeView()->viewport(), Qt::LeftButton, {}, pencil.center());
        ValueEditorSheet* sheet = view->editorSheet();
        ASSERT_TRUE(sheet && sheet->isVisible());
        sheet->field()->clear();
        QTest::keyClicks(sheet->field(), text);
        (apply ? sheet->applyButton() : sheet->cancelButton())->click();
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(view->editingPath(), std::nullopt);
    }
    QString shownValue(const QString& key) const
    {
        const QModelIndex row = shownRow(key);
        return row.isValid() ? row.data(StructuredValueTreeModel::valueTextRole).toString() : "<none>";
    }

    std::unique_ptr<DataInspectorViewModel> model;
    std::unique_ptr<DataInspectorView> view;
    int closes = 0;
};

QByteArray xmlPlist(const V& tree)
{
    return StructuredFile::serializePropertyList(tree, true).value();
}

TEST_F(InspectorSheet, TheHeaderNamesTheFormatAndSaysWhyAFileIsReadOnly)
{
    write("Documents/settings.plist", xmlPlist(V::dictionary({{"name", V::string("Notes")}})));
    open("Documents/settings.plist");
    EXPECT_EQ(header(), "settings.plist | Property List (XML)");
    EXPECT_EQ(reason(), "");

    write("Library/Preferences/com.example.Notes.plist",
          StructuredFile::serializePropertyList(V::dictionary({}), false).value());
    open("Library/Preferences/com.example.Notes.plist");
    EXPECT_EQ(header(), "com.example.Notes.plist | Property List (Binary) \u2014 Read Only");
    EXPECT_TRUE(reason().startsWith("UserDefaults values are cached in memory"));
    EXPECT_TRUE(view->findChildren<QToolButton*>().size() > 0);

    {
        SQLiteWriter db(pathOf("Library/store.sqlite"));
        db.exec("CREATE TABLE t (a);");
    }
    open("Library/store.sqlite");
    EXPECT_EQ(header(), "store.sqlite | SQLite Database \u2014 Read Only");
    EXPECT_TRUE(reason().startsWith("SQLite databases are read only in Quorvel"));
}

TEST_F(InspectorSheet, FailuresShowTheirMessageAndReloadAndCloseStayUsable)
{
    open("Documents/missing.json");
    ASSERT_NE(view->contentMessage(), nullptr);
    EXPECT_EQ(view->contentMessage()->text(), "That item is no longer there.");
    EXPECT_EQ(header(), "missing.json");
    EXPECT_EQ(reason(), "");

    write("Documents/missing.json", "[1]");
    view->reloadButton()->click();
    settle();
    EXPECT_EQ(header(), "missing.json | JSON");
    EXPECT_EQ(view->reloadButton()->toolTip(), "Reload");
    view->closeButton()->click();
    EXPECT_EQ(closes, 1);
}

TEST_F(InspectorSheet, EditsCollectUntilOneSaveWritesThemAll)
{
    write("Documents/settings.json", R"({"name": "Notes", "count": 3, "ratio": 0.5, "on": false, "when": null})");
    open("Documents/settings.json");
    EXPECT_EQ(header(), "settings.json | JSON");

    edit("count", "+42");
    edit("on", "YES");
    edit("ratio", "oops"); // refused: nothing changes
    edit("name", "Renamed", /*apply=*/false);
    EXPECT_EQ(shownValue("count"), "42");
    EXPECT_EQ(shownValue("on"), "true");
    EXPECT_EQ(shownValue("ratio"), "0.5");
    EXPECT_EQ(shownValue("name"), "Notes");
    EXPECT_EQ(header(), "settings.json | JSON [Save]");

    // Moved meanwhile: the save looks the container up again.
    moveContainer();
    simulator.deferred.insert("get_app_container");
    auto saving = view->savePendingEdit();
    EXPECT_EQ(header(), "settings.json | JSON [Save disabled]");
    ASSERT_TRUE(simulator.completeNext("get_app_container"));
    simulator.deferred.clear();
    WAIT_UNTIL(saving.isReady());
    processEvents();
    EXPECT_EQ(view->pendingEdit(), nullptr);
    EXPECT_EQ(header(), "settings.json | JSON");
    const V written = StructuredFile::loadJSON(InspectedFile::atPath(pathOf("Documents/settings.json")).value())->value;
    EXPECT_EQ(*written.valueAt({P::key("count")}), V::integer(42));
    EXPECT_EQ(*written.valueAt({P::key("on")}), V::boolean(true));
    EXPECT_EQ(*written.valueAt({P::key("name")}), V::string("Notes"));
}

// A container swapped for a link to a folder outside, holding the same file with the same bytes:
// the save is refused and nothing outside is written, by it or by a save after Reload, which shows
// what is on disk (here: that the container is refused), never the edits.
TEST_F(InspectorSheet, ASaveThroughASwappedContainerIsRefusedAndReloadShowsWhatIsOnDisk)
{
    const QByteArray original = xmlPlist(V::dictionary({{"count", V::integer(1)}}));
    write("Documents/edit.plist", original);
    open("Documents/edit.plist");
    edit("count", "2");
    ASSERT_EQ(header(), "edit.plist | Property List (XML) [Save]");

    const QString outside = folder.filePath("outside");
    writeFile(outside + "/Documents/edit.plist", original);
    ASSERT_TRUE(QDir().rename(container(), container() + ".moved"));
    ASSERT_TRUE(QFile::link(outside, container()));
    const QString refused = "That symbolic link points outside the app's sandbox and can't be opened.";
    const auto save = [&] {
        auto saving = view->savePendingEdit();
        WAIT_UNTIL(saving.isReady());
        processEvents();
    };
    save();
    ASSERT_NE(view->contentMessage(), nullptr);
    EXPECT_EQ(view->contentMessage()->text(), refused);
    view->reloadButton()->click();
    settle();
    EXPECT_EQ(view->contentMessage()->text(), refused);
    EXPECT_EQ(header(), "edit.plist");
    EXPECT_EQ(view->pendingEdit(), nullptr);
    save();
    EXPECT_EQ(readFile(outside + "/Documents/edit.plist"), original);
    EXPECT_EQ(readFile(container() + ".moved/Documents/edit.plist"), original);
}

// As a person does it: the file loaded and edited, then the folder above the container swapped for
// a link to a copy of it outside; Save says that the container changed and writes nowhere, and
// Reload shows the same instead of the copy.
TEST_F(InspectorSheet, SaveAfterAFolderAboveTheContainerWasSwappedSaysItChanged)
{
    const QByteArray original = xmlPlist(V::dictionary({{"count", V::integer(1)}}));
    write("Documents/edit.plist", original);
    open("Documents/edit.plist");
    edit("count", "2");
    ASSERT_EQ(header(), "edit.plist | Property List (XML) [Save]");
    const FolderAboveSwap swap(container(), 1, folder.filePath("outside"));
    const QStringList decoy = treeOf(swap.decoy);
    const QStringList real = treeOf(swap.real);
    const QString moved = "The simulator, app, or container changed \u2014 reopen this item.";

    view->saveButton()->click();
    ASSERT_TRUE(eventually([&] { return !model->isSaving(); }, "the save to end"));
    settle();
    ASSERT_NE(view->contentMessage(), nullptr);
    EXPECT_EQ(view->contentMessage()->text(), moved);
    view->reloadButton()->click();
    settle();
    EXPECT_EQ(view->contentMessage()->text(), moved);
    EXPECT_EQ(treeOf(swap.decoy), decoy);
    EXPECT_EQ(treeOf(swap.real), real);
}

TEST_F(InspectorSheet, ReturnPressesTheSheetsFocusedButtonElseApplies)
{
    ReturnKey::useForApplication();
    write("Documents/settings.json", R"({"count": 3})");
    open("Documents/settings.json");
    for (const bool onCancel : {true, false}) {
        SCOPED_TRACE(onCancel ? "the keyboard on Cancel" : "the keyboard in the field");
        const QRect pencil = view->treeView()->pencilRect(shownRow("count"));
        QTest::mouseClick(view->treeView()->viewport(), Qt::LeftButton, {}, pencil.center());
        ValueEditorSheet* sheet = view->editorSheet();
        ASSERT_TRUE(sheet && sheet->isVisible());
        sheet->activateWindow();
        ASSERT_TRUE(eventually([&] { return sheet->isActiveWindow(); }, "the sheet in front"));
        sheet->field()->setText("42");
        QWidget* focused = onCancel ? static_cast<QWidget*>(sheet->cancelButton()) : sheet->field();
        focused->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused, Qt::Key_Return);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(shownValue("count"), onCancel ? "3" : "42");
    }
}

TEST_F(InspectorSheet, AnEditCopiesOnlyTheContainersOnItsPathAndTheRowsReadTheTreeShown)
{
    write("Documents/settings.json",
          R"({"items": [{"id": 1, "sub": {"x": 1}}, {"id": 2, "sub": {"x": 2}}], "profile": {"tags": ["a"]}})");
    struct Case {
        const char* name;
        QString search;
        bool keepsRecords; // the rows' records, not worked out again for the edited tree
    };
    for (const Case& c : {Case{"all rows", "", true}, Case{"under a search", "x", false}}) {
        SCOPED_TRACE(c.name);
        open("Documents/settings.json");
        view->setSearchText(c.search);
        StructuredValueTreeModel& rows = view->treeView()->treeModel();
        int resets = 0;
        QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
        // Every row shown reads its value in the tree shown, not in one let go.
        const auto expectRowsRead = [&](const V& tree) {
            for (const QModelIndex& row : shownRows())
                EXPECT_EQ(rows.value(row), tree.valueAt(rows.path(row))) << rows.place(row).toStdString();
        };

        const auto* records = &rows.outline()->nodes();
        edit("x", "10"); // ["items"][0]["sub"]["x"]
        ASSERT_NE(view->pendingEdit(), nullptr);
        EXPECT_EQ(&rows.outline()->nodes() == records, c.keepsRecords);
        const V* loaded = model->state().as<DataInspectorLoadState::Loaded>()->content.tree();
        expectSharedBut(*loaded, *view->pendingEdit(),
                        {"", R"(["items"])", R"(["items"][0])", R"(["items"][0]["sub"])"});
        expectRowsRead(*view->pendingEdit());
        EXPECT_EQ(shownValue("x"), "10");

        // A second edit starts from the first one's tree.
        const V first = *view->pendingEdit();
        QModelIndex second;
        for (const QModelIndex& row : shownRows())
            if (rows.place(row) == R"(["items"][1]["sub"]["x"])")
                second = row;
        const QRect secondPencil = view->treeView()->pencilRect(second);
        ASSERT_FALSE(secondPencil.isEmpty());
        QTest::mouseClick(view->treeView()->viewport(), Qt::LeftButton, {}, secondPencil.center());
        ASSERT_TRUE(view->editorSheet()->isVisible());
        view->editorSheet()->field()->setText("20");
        view->editorSheet()->applyButton()->click();
        expectSharedBut(first, *view->pendingEdit(), {"", R"(["items"])", R"(["items"][1])", R"(["items"][1]["sub"])"});
        expectRowsRead(*view->pendingEdit());
        EXPECT_EQ(*view->pendingEdit()->valueAt({P::key("items"), P::index(1), P::key("sub"), P::key("x")}),
                  V::integer(20));
        EXPECT_EQ(resets, 0) << "the rows stay as they were";
    }
}

TEST_F(InspectorSheet, ReturnOrF2EditsTheCurrentRowAsItsPencilDoes)
{
    write("Documents/settings.json", R"({"name": "Notes", "count": 3, "on": false, "when": null, "tags": []})");
    // Down from the first row, which focusing the tree makes current, to a row; then a key.
    struct Case {
        const char* name;
        QString row;
        Qt::Key key;
        QString text; // in the editor that opens; none opens when empty
    };
    const Case cases[] = {
        {"Return on a string", "name", Qt::Key_Return, "Notes"},
        {"F2 on a number", "count", Qt::Key_F2, "3"},
        {"Enter on a boolean", "on", Qt::Key_Enter, "false"},
        {"Null has no pencil", "when", Qt::Key_Return, ""},
        {"Nor has an array", "tags", Qt::Key_F2, ""},
        {"Nor has the root", "(root)", Qt::Key_Return, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("Documents/settings.json");
        StructuredValueTreeView* tree = view->treeView();
        ASSERT_NE(tree, nullptr);
        QApplication::setActiveWindow(view.get());
        tree->setFocus(Qt::OtherFocusReason);
        const qsizetype down = shownRows().indexOf(shownRow(c.row));
        ASSERT_GE(down, 0);
        for (qsizetype i = 0; i < down; ++i)
            QTest::keyClick(tree, Qt::Key_Down);
        EXPECT_EQ(tree->currentIndex(), shownRow(c.row));
        QTest::keyClick(tree, c.key);
        processEvents();
        ValueEditorSheet* sheet = view->editorSheet();
        if (c.text.isEmpty()) {
            EXPECT_FALSE(sheet && sheet->isVisible());
            EXPECT_EQ(view->editingPath(), std::nullopt);
            continue;
        }
        ASSERT_TRUE(sheet && sheet->isVisible());
        EXPECT_EQ(view->editingPath(), StructuredValue::Path{P::key(c.row)});
        EXPECT_EQ(sheet->field()->text(), c.text);
        sheet->cancelButton()->click();
        processEvents();
    }
}

TEST_F(InspectorSheet, TheTreeMarksItsCurrentRowWhileItHasTheFocus)
{
    write("Documents/settings.json", R"({"name": "Notes", "count": 3})");
    open("Documents/settings.json");
    Theme::usePanelPalette(view.get());
    StructuredValueTreeView* tree = view->treeView();
    ASSERT_NE(tree, nullptr);
    tree->setCurrentIndex(shownRow("name"));
    EXPECT_GE(focusMarkContrast(*tree, shownRow("name")), 3.0);
    EXPECT_EQ(focusMarkContrast(*tree, shownRow("count")), 1.0) << "a row that is not current";
}

// The edits stay for another try; Reload shows the other writer's content instead, and with it
// nothing to save: a Save after it would write the edits over what Reload found.
TEST_F(InspectorSheet, AFailedSaveShowsWhyAndKeepsTheEditsUntilReloadShowsWhatIsOnDisk)
{
    write("Documents/settings.json", R"({"count": 3})");
    open("Documents/settings.json");
    edit("count", "4");
    write("Documents/settings.json", R"({"count": 100})"); // another writer

    auto saving = view->savePendingEdit();
    WAIT_UNTIL(saving.isReady());
    processEvents();
    ASSERT_NE(view->contentMessage(), nullptr);
    EXPECT_EQ(view->contentMessage()->text(),
              "This file changed on disk since it was loaded \u2014 reload to see the current content.");
    EXPECT_EQ(header(), "settings.json");
    ASSERT_NE(view->pendingEdit(), nullptr);
    EXPECT_EQ(readFile(pathOf("Documents/settings.json")), R"({"count": 100})");

    view->reloadButton()->click();
    settle();
    EXPECT_EQ(shownValue("count"), "100");
    EXPECT_EQ(header(), "settings.json | JSON");
    EXPECT_EQ(view->pendingEdit(), nullptr);
}

TEST_F(InspectorSheet, TheSearchFieldFiltersTheTree)
{
    write("Documents/settings.json", R"({"profile": {"name": "Ada"}, "version": 2})");
    open("Documents/settings.json");
    ASSERT_NE(view->searchField(), nullptr);
    EXPECT_EQ(view->searchField()->placeholderText(), "Search keys and values");
    QTest::keyClicks(view->searchField(), "NAME");
    EXPECT_EQ(view->searchText(), "NAME");
    QStringList shown;
    for (const QModelIndex& row : shownRows())
        shown << row.data().toString();
    EXPECT_EQ(shown, (QStringList{"(root)", "profile", "name"}));
}

// MARK: big documents

// About 11 MB of JSON: 20,000 small objects, 100,001 values.
QByteArray bigDocument()
{
    QByteArray text = "[";
    for (int i = 0; i < 20000; ++i)
        text += (i ? ",\n" : "") + QByteArray(R"({"id": )") + QByteArray::number(i) + R"(, "name": "item )"
            + QByteArray::number(i) + R"(", "enabled": true, "note": ")" + QByteArray(500, 'x') + "\"}";
    return text + "]";
}

// Counts the turns of the event loop, seen by a 10 ms timer, that come while `busy` holds. Work
// done on the main thread would hold the timer up until it ended, so turns while a worker is busy
// show the sheet answering meanwhile. How long the loop stalls is measured in
// bench/data_inspector_bench.
class LoopProbe {
public:
    explicit LoopProbe(std::function<bool()> busy) : m_busy(std::move(busy))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_turnsWhileBusy += m_busy() ? 1 : 0; });
        m_timer.start();
    }
    int turnsWhileBusy() const { return m_turnsWhileBusy; }

private:
    std::function<bool()> m_busy;
    QTimer m_timer;
    int m_turnsWhileBusy = 0;
};

TEST_F(InspectorSheet, TheSheetKeepsAnsweringWhileABigDocumentLoadsAndSaves)
{
    write("Documents/big.json", bigDocument());
    model = make("Documents/big.json");
    view = std::make_unique<DataInspectorView>(*model, [this] { ++closes; });
    view->resize(480, 420);

    // Reading and parsing take hundreds of milliseconds on a worker of the discardable pool; about
    // 100 turns of the loop come meanwhile here. Reading on the main thread would leave none.
    const LoopProbe loading([&] {
        return model->state().is<DataInspectorLoadState::Loading>()
            && BackgroundWork::discardablePool().activeThreadCount() > 0;
    });
    view->show();
    bool sawProgress = false;
    ASSERT_TRUE(eventually(
        [&] {
            const auto* indicator = view->findChild<QProgressBar*>();
            sawProgress |= indicator && indicator->isVisibleTo(view.get()) && indicator->accessibleName() == "Loading";
            return model->state().is<DataInspectorLoadState::Loaded>();
        },
        "the big document to load"));
    processEvents(); // the tree's first layout and paint

    EXPECT_TRUE(sawProgress);
    EXPECT_GE(loading.turnsWhileBusy(), 3);
    EXPECT_EQ(shownValue("(root)"), "20000 items");
    // Every element reads as expanded; only the ones on screen were laid out so.
    const QModelIndex root = view->treeView()->treeModel().index(0, 0);
    ASSERT_EQ(view->treeView()->treeModel().rowCount(root), 20000);
    EXPECT_TRUE(view->treeView()->isRowExpanded(view->treeView()->treeModel().index(19999, 0, root)));
    EXPECT_TRUE(view->treeView()->isExpanded(view->treeView()->treeModel().index(0, 0, root)));
    EXPECT_LT(shownRows().size(), 20100) << "every row laid out at once";

    edit("id", "-1");
    // Writing, reading back and parsing again run on a worker of the global pool: 120 to 150 turns.
    const LoopProbe saving([&] { return model->isSaving() && QThreadPool::globalInstance()->activeThreadCount() > 0; });
    auto save = view->savePendingEdit();
    WAIT_UNTIL(save.isReady());
    processEvents();
    EXPECT_GE(saving.turnsWhileBusy(), 3);
    EXPECT_EQ(header(), "big.json | JSON");
    EXPECT_EQ(shownValue("id"), "-1");
}

TEST_F(InspectorSheet, ABigDocumentShowsTheRowsWorkedOutWithItsParseAndSavesTheTreeShown)
{
    write("Documents/big.json", bigDocument());
    open("Documents/big.json");
    const auto* loaded = model->state().as<DataInspectorLoadState::Loaded>();
    ASSERT_NE(loaded, nullptr);
    // Worked out on the worker beside the parse; the main thread only took it.
    ASSERT_NE(loaded->outline, nullptr);
    EXPECT_EQ(view->treeView()->treeModel().outline().get(), loaded->outline.get());

    edit("id", "-1");
    ASSERT_NE(view->pendingEdit(), nullptr);
    const V shown = *view->pendingEdit();
    auto save = view->savePendingEdit();
    WAIT_UNTIL(save.isReady());
    processEvents();
    // The save wrote the tree that showed, read on the worker while it showed; the file read
    // again shows the same way.
    EXPECT_EQ(readFile(pathOf("Documents/big.json")), StructuredFile::serializeJSON(shown).value());
    EXPECT_EQ(view->pendingEdit(), nullptr);
    loaded = model->state().as<DataInspectorLoadState::Loaded>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(view->treeView()->treeModel().outline().get(), loaded->outline.get());
    EXPECT_EQ(shownValue("id"), "-1");

    // Under a search, the outline worked out without one is searched before it shows.
    // ("items" is in the root's value text, and in no element's keys.)
    view->setSearchText("items");
    view->reloadButton()->click();
    settle();
    QStringList keys;
    for (const QModelIndex& row : shownRows())
        keys << row.data().toString();
    EXPECT_EQ(keys, QStringList{"(root)"});
}

TEST_F(InspectorSheet, CloseWorksWhileABigDocumentLoads)
{
    write("Documents/big.json", bigDocument());
    model = make("Documents/big.json");
    view = std::make_unique<DataInspectorView>(*model, [this] {
        // The presenter lets the sheet and its model go while the file is still being read.
        ++closes;
        EXPECT_TRUE(model->state().is<DataInspectorLoadState::Loading>());
        view.release()->deleteLater();
        model.reset();
    });
    const QPointer<DataInspectorView> sheet = view.get();
    view->show();
    // Clicked from the event loop, as a person's click would come.
    QTimer::singleShot(0, view->closeButton(), [button = view->closeButton()] { button->click(); });
    WAIT_UNTIL(closes == 1);
    EXPECT_TRUE(finishInspectorWork());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet, nullptr);
    EXPECT_EQ(model, nullptr);
}

// MARK: the database pane

class InspectorDatabase : public InspectorSheet {
protected:
    void SetUp() override
    {
        SQLiteWriter db(pathOf("Library/store.sqlite"));
        db.exec("CREATE TABLE products (id INTEGER PRIMARY KEY, title TEXT);"
                "INSERT INTO products VALUES (1, 'mug');"
                "CREATE TABLE orders (id INTEGER, product_id INTEGER);"
                "INSERT INTO orders VALUES (1, 1), (2, 1), (3, 1);"
                "CREATE VIEW cheap AS SELECT title FROM products;");
    }

    QStringList listed() const
    {
        QStringList lines;
        for (int i = 0; i < view->tableList()->count(); ++i) {
            QWidget* cell = view->tableList()->itemWidget(view->tableList()->item(i));
            lines << cell->findChild<QLabel*>("name")->text() + " / " + cell->findChild<QLabel*>("detail")->text();
        }
        return lines;
    }

    // Opens the database and waits for its tables' row counts, which come after it shows.
    void openCounted(const QString& relativePath)
    {
        open(relativePath);
        EXPECT_TRUE(eventually(
            [&] {
                const SQLiteInspector::Database* database = loadedDatabase();
                return database
                    && std::all_of(database->tables.begin(), database->tables.end(),
                                   [](const SQLiteInspector::TableInfo& table) { return table.rowCount.has_value(); });
            },
            "the rows to be counted"));
        processEvents();
    }

    const SQLiteInspector::Database* loadedDatabase() const
    {
        const auto* loaded = model->state().as<DataInspectorLoadState::Loaded>();
        const auto* database = loaded ? loaded->content.as<DataInspectorContent::SQLite>() : nullptr;
        return database ? &database->database : nullptr;
    }
};

TEST_F(InspectorDatabase, ListsTablesWithKindAndCountAndShowsTheFirstOne)
{
    openCounted("Library/store.sqlite");
    ASSERT_NE(view->tableList(), nullptr);
    EXPECT_EQ(
        listed(),
        (QStringList{"cheap / View \u00b7 1 rows", "orders / Table \u00b7 3 rows", "products / Table \u00b7 1 rows"}));
    EXPECT_EQ(view->selectedTable(), "cheap");
    ASSERT_NE(view->tableView(), nullptr);
    EXPECT_EQ(view->tableView()->table().name, "cheap");
    EXPECT_TRUE(view->tableList()->item(0)->isSelected());

    view->setSelectedTable(QStringLiteral("orders"));
    EXPECT_EQ(view->tableView()->table().name, "orders");
    EXPECT_FALSE(view->tableList()->item(0)->isSelected());
    EXPECT_TRUE(view->tableList()->item(1)->isSelected());
}

// A screen reader selects a table with its row's action: the grid shows that table, as after a
// click; the action on the shown table's row leaves it shown and selected (a single selection
// cannot be emptied).
TEST_F(InspectorDatabase, ATableSelectedByAScreenReaderShowsInTheGrid)
{
    openCounted("Library/store.sqlite");
    QListWidget* tables = view->tableList();
    ASSERT_NE(tables, nullptr);
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString orders = "orders, Table \u00b7 3 rows";
    ASSERT_TRUE(doAccessibleAction(tables, orders, toggle));
    WAIT_UNTIL(view->tableView() && view->tableView()->table().name == "orders");
    EXPECT_EQ(view->selectedTable(), "orders");
    EXPECT_TRUE(accessibleRowNamed(tables, orders)->state().selected);

    ASSERT_TRUE(doAccessibleAction(tables, orders, toggle));
    settle();
    EXPECT_EQ(view->tableView()->table().name, "orders");
    EXPECT_TRUE(accessibleRowNamed(tables, orders)->state().selected) << "the row shown is the row selected";
}

TEST_F(InspectorDatabase, ASearchKeepsTablesByColumnAndTheChosenTableStaysOnShow)
{
    openCounted("Library/store.sqlite");
    view->tableList()->setCurrentRow(2);
    EXPECT_EQ(view->selectedTable(), "products");
    WAIT_UNTIL(view->tableView()->rows().size() == 1);

    QTest::keyClicks(view->searchField(), "product_");
    EXPECT_EQ(listed(), QStringList{"orders / Table \u00b7 3 rows"});
    EXPECT_EQ(view->selectedTable(), "products");
    EXPECT_EQ(view->tableView()->table().name, "products");

    // A reload keeps the choice; a table gone since shows "Select a table.".
    {
        SQLiteWriter db(pathOf("Library/store.sqlite"));
        db.exec("DROP VIEW cheap; DROP TABLE products;");
    }
    view->reloadButton()->click();
    settle();
    EXPECT_EQ(view->selectedTable(), "products");
    EXPECT_EQ(view->tableView(), nullptr);
    ASSERT_NE(view->contentMessage(), nullptr);
    EXPECT_EQ(view->contentMessage()->text(), "Select a table.");
}

// Counting reads every page of every table: the first rows show without waiting for it, and the
// counts once they are known, the table shown taking its own.
TEST_F(InspectorDatabase, RowsShowBeforeTheTablesAreCountedAndTheCountsOnceKnown)
{
    {
        SQLiteWriter db(pathOf("Library/store.sqlite"));
        db.exec("CREATE VIEW endless AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
                "SELECT n FROM c WHERE n < 0;");
    }
    model = make("Library/store.sqlite", std::chrono::seconds(3));
    int countsChanged = 0;
    QObject::connect(model.get(), &DataInspectorViewModel::rowCountsChanged, [&] { ++countsChanged; });
    view = std::make_unique<DataInspectorView>(*model, [this] { ++closes; });
    view->resize(480, 420);
    view->show();
    settle();
    ASSERT_NE(loadedDatabase(), nullptr);
    view->setSelectedTable(QStringLiteral("orders"));
    WAIT_UNTIL(view->tableView() && view->tableView()->rows().size() == 3);
    // The endless view runs into its time limit meanwhile.
    EXPECT_EQ(countsChanged, 0);
    EXPECT_EQ(listed(), (QStringList{"cheap / View", "endless / View", "orders / Table", "products / Table"}));
    EXPECT_EQ(view->tableView()->table().rowCount, std::nullopt);
    EXPECT_FALSE(view->tableView()->loadMoreButton()->isVisibleTo(view.get()));

    WAIT_UNTIL(countsChanged == 1);
    EXPECT_EQ(listed(), (QStringList{"cheap / View \u00b7 1 rows", "endless / View \u00b7 0 rows",
                                     "orders / Table \u00b7 3 rows", "products / Table \u00b7 1 rows"}));
    EXPECT_EQ(view->tableView()->table().rowCount, 3);
    EXPECT_EQ(view->tableView()->rows().size(), 3) << "the rows shown stay";
}

TEST_F(InspectorDatabase, ADatabaseWithoutTablesAsksForOne)
{
    {
        SQLiteWriter db(pathOf("Library/empty.sqlite"));
        db.exec("PRAGMA user_version = 1;");
    }
    open("Library/empty.sqlite");
    EXPECT_EQ(view->tableList()->count(), 0);
    EXPECT_EQ(view->selectedTable(), std::nullopt);
    ASSERT_NE(view->contentMessage(), nullptr);
    EXPECT_EQ(view->contentMessage()->text(), "Select a table.");
}

} // namespace
