// The shared app picker, offscreen, over the real shared selection and a scripted simctl.
#include "AppsTestSupport.h"

#include "selection/AppListModel.h"
#include "selection/AppPicker.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include <functional>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Adds the picker to the scripted simctl and shared model of SelectionFixture. As a member of the
// derived struct the picker is destroyed before the base's members, so it does not outlive the
// model it refers to.
struct PickerFixture : SelectionFixture {
    std::unique_ptr<AppPicker> picker;

    // Kept apart from construction so that a test can script listings and choose a simulator
    // first. A second call builds a new picker and destroys the old one, after which menus, lists
    // and labels fetched earlier must be fetched again.
    void show()
    {
        picker = std::make_unique<AppPicker>(*model);
        picker->resize(280, 60);
        picker->show();
        // Lets pending events run before a test reads texts or geometry.
        processEvents();
    }

    // The menu's app rows as shown: name, with "✓" after the checked one.
    QStringList items() const
    {
        QStringList shown;
        // The list exists only along with the menu. In the other two states the answer is an empty
        // list rather than a crash.
        if (!picker->list())
            return shown;
        const QAbstractItemModel* rows = picker->list()->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            // Name and check mark are joined into one string, so a single comparison covers order,
            // names and which row is checked, as in "Alpha ✓".
            shown << index.data().toString() + (index.data(Qt::CheckStateRole) == Qt::Checked ? " ✓" : "");
        }
        return shown;
    }

    // The row of an app in the menu's list.
    QModelIndex item(const QString& bundleIdentifier) const
    {
        // Needs the menu to be showing: unlike items(), rowOf() goes to the list without asking
        // whether there is one.
        return rowOf(*picker, bundleIdentifier);
    }

    // Takes the picker as an argument so that tests which put their own AppPicker into a window
    // can use it too. An app that is not listed gives an invalid index.
    static QModelIndex rowOf(const AppPicker& picker, const QString& bundleIdentifier)
    {
        const QAbstractItemModel* rows = picker.list()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->index(row, 0).data(AppListModel::bundleIdentifierRole) == bundleIdentifier)
                return rows->index(row, 0);
        return {};
    }

    // Chooses an app as a click on its row does.
    static void chooseApp(const AppPicker& picker, const QString& bundleIdentifier)
    {
        const QModelIndex index = rowOf(picker, bundleIdentifier);
        // An assertion in a helper leaves only the helper. The test goes on and then fails at what
        // it expected of the choice.
        ASSERT_TRUE(index.isValid()) << bundleIdentifier.toStdString();
        // Emits the list's own signal, so the menu need not be open and no row needs a place on
        // screen.
        emit picker.list()->clicked(index);
    }
};

// Deliberately not in the order shown. It holds a system app, an app flagged as a developer's, a
// lower-case name and an empty one. Shown, that gives Workbench first for its flag, then Alpha,
// com.example.unnamed under its identifier, and zeta; Settings is left out.
const QList<ListedApp> mixedApps{
    {"com.apple.Preferences", QString("Settings"), "System"},
    {"com.example.zeta", QString("zeta")},
    {"com.example.alpha", QString("Alpha")},
    {"com.example.dev", QString("Workbench"), "User", true},
    {"com.example.unnamed", QString("")},
};

} // namespace

// Each row sets up listing, simulator and choice before the picker exists, then compares all it
// shows. The states exclude each other: the menu has no message or refresh button, and the other
// two have no menu button.
TEST(AppPicker, ShowsOneOfThreeStatesFromTheSelectionAndTheAppList)
{
    struct Row {
        const char* name;
        // Without a value no simulator is ever chosen. The first row still scripts a listing for
        // A, so the hint cannot come from a lack of apps.
        std::optional<QString> simulator;
        std::optional<ProcessRunner::Result> listing; // of A
        // Without a value nothing is selected, and the picker is expected not to pick an app by
        // itself.
        std::optional<QString> selectApp;
        AppPicker::Shown shown;
        QString message; // needsSimulator and emptyList
        // A subtitle of a single blank goes with "Choose an app": nothing in the list is the
        // chosen app.
        QString title, subtitle; // menu
        QStringList items; // menu
    };
    // Whether a system app can be shown as chosen depends on its company. Beside user apps it is
    // not listed, so choosing it reads as "Choose an app"; where only system apps are installed
    // they are listed, and the chosen one gets its mark.
    const std::vector<Row> rows{
        {"no simulator",
         std::nullopt,
         exitWith(0, listing(mixedApps)),
         std::nullopt,
         AppPicker::Shown::needsSimulator,
         "Select a simulator first",
         {},
         {},
         {}},
        {"listing failed",
         "A",
         exitWith(1, {}, "boom"),
         std::nullopt,
         AppPicker::Shown::emptyList,
         "<the listing's error>",
         {},
         {},
         {}},
        {"nothing installed",
         "A",
         exitWith(0, listing({})),
         std::nullopt,
         AppPicker::Shown::emptyList,
         "No installed apps found",
         {},
         {},
         {}},
        {"developer apps first, then by name, system apps left out, empty name as bundle id",
         "A",
         exitWith(0, listing(mixedApps)),
         "com.example.alpha",
         AppPicker::Shown::menu,
         {},
         "Alpha",
         "com.example.alpha",
         {"Workbench", "Alpha ✓", "com.example.unnamed", "zeta"}},
        {"only system apps: all listed",
         "A",
         exitWith(0,
                  listing({{"com.apple.Preferences", QString("Settings"), "System"},
                           {"com.apple.mobilesafari", QString("Safari"), "System"}})),
         "com.apple.mobilesafari",
         AppPicker::Shown::menu,
         {},
         "Safari",
         "com.apple.mobilesafari",
         {"Safari ✓", "Settings"}},
        {"chosen app not listed",
         "A",
         exitWith(0, listing(mixedApps)),
         "com.example.gone",
         AppPicker::Shown::menu,
         {},
         "Choose an app",
         " ",
         {"Workbench", "Alpha", "com.example.unnamed", "zeta"}},
        {"nothing chosen",
         "A",
         exitWith(0, listing(mixedApps)),
         std::nullopt,
         AppPicker::Shown::menu,
         {},
         "Choose an app",
         " ",
         {"Workbench", "Alpha", "com.example.unnamed", "zeta"}},
        {"a system app chosen among user apps is not listed",
         "A",
         exitWith(0, listing(mixedApps)),
         "com.apple.Preferences",
         AppPicker::Shown::menu,
         {},
         "Choose an app",
         " ",
         {"Workbench", "Alpha", "com.example.unnamed", "zeta"}},
        {"chosen app without a display name",
         "A",
         exitWith(0, listing(mixedApps)),
         "com.example.unnamed",
         AppPicker::Shown::menu,
         {},
         "com.example.unnamed",
         "com.example.unnamed",
         {"Workbench", "Alpha", "com.example.unnamed ✓", "zeta"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh fixture for each row, so no selection or listing carries over to the next.
        PickerFixture f;
        // Scripted before choose(), because the apps shown come from the listing that follows the
        // choice; no refresh is asked for here.
        if (row.listing)
            f.simctl.listings["A"] = *row.listing;
        if (row.simulator)
            f.choose(*row.simulator);
        // Selected after the simulator, since a choice of app is remembered under a simulator's
        // identifier.
        if (row.selectApp)
            f.model->selectApp(row.selectApp);
        f.show();

        // Stops on a wrong state, because the labels and buttons read below exist in some states
        // only.
        ASSERT_EQ(f.picker->shown(), row.shown);
        if (row.shown == AppPicker::Shown::menu) {
            EXPECT_EQ(f.picker->titleLabel()->text(), row.title);
            EXPECT_EQ(f.picker->subtitleLabel()->text(), row.subtitle);
            // Named after what it sets, what it shows chosen read after the name.
            EXPECT_EQ(f.picker->menuButton()->accessibleName(), "Target app");
            // A blank subtitle is left out together with its comma: "Choose an app" stands alone,
            // while a chosen app reads "Alpha, com.example.alpha".
            EXPECT_EQ(f.picker->menuButton()->accessibleDescription(),
                      row.subtitle.trimmed().isEmpty() ? row.title : row.title + ", " + row.subtitle);
            EXPECT_EQ(f.items(), row.items);
            EXPECT_EQ(f.picker->refreshAction()->text(), "Refresh");
            // With the menu showing, Refresh is an entry in it and not a button of its own.
            EXPECT_FALSE(f.picker->refreshButton());
            EXPECT_FALSE(f.picker->messageLabel());
            continue;
        }
        // A marker in the table, not a text the picker shows. It stands for the error the app
        // discovery holds, which is first checked to carry the scripted "boom" and then compared
        // word for word with the message.
        if (row.message == "<the listing's error>") {
            ASSERT_TRUE(f.appDiscovery->lastError());
            EXPECT_TRUE(f.appDiscovery->lastError()->contains("boom"));
            EXPECT_EQ(f.picker->messageLabel()->text(), *f.appDiscovery->lastError());
        } else {
            EXPECT_EQ(f.picker->messageLabel()->text(), row.message);
        }
        EXPECT_TRUE(f.picker->messageLabel()->isVisibleTo(f.picker.get()));
        EXPECT_FALSE(f.picker->menuButton());
        if (row.shown == AppPicker::Shown::needsSimulator) {
            // Without a simulator there is nothing to list, so no refresh is offered.
            EXPECT_FALSE(f.picker->refreshButton());
        } else {
            ASSERT_TRUE(f.picker->refreshButton());
            EXPECT_EQ(f.picker->refreshButton()->accessibleName(), "Refresh apps");
            EXPECT_EQ(f.picker->refreshButton()->property("symbolName"), "arrow.clockwise");
            EXPECT_TRUE(f.picker->refreshButton()->isVisibleTo(f.picker.get()));
        }
    }
}

TEST(AppPicker, WithNothingChosenItsOneLineSitsInTheMiddleOfItsBox)
{
    PickerFixture f;
    f.simctl.listings["A"] = exitWith(0, listing(mixedApps));
    f.choose("A");
    f.show();
    ASSERT_EQ(f.picker->titleLabel()->text(), "Choose an app");
    // The box keeps the height of two lines; the one line shown is not left at its top.
    const QToolButton* box = f.picker->menuButton();
    const QLabel* title = f.picker->titleLabel();
    // The label's own coordinates start at its own corner, so its centre is first mapped into the
    // box. mapTo needs the box to be an ancestor of the label.
    const int middle = title->mapTo(box, title->rect().center()).y();
    // Centres of whole-pixel rectangles are rounded: a box 40 high has its centre at 19. Two
    // pixels of play keep that from mattering.
    EXPECT_NEAR(middle, box->rect().center().y(), 2);
}

// Goes both ways: a choice in the picker reaches the model and its store, and a change in the
// model reaches the picker.
TEST(AppPicker, ChoosingAnEntrySelectsTheAppEverywhereAndShowsIt)
{
    PickerFixture f;
    f.simctl.listings["A"] = exitWith(0, listing(mixedApps));
    f.choose("A");
    // Starts with another app chosen, so the check mark has to move from Alpha to zeta and not
    // merely appear.
    f.model->selectApp(QString("com.example.alpha"));
    f.show();

    PickerFixture::chooseApp(*f.picker, "com.example.zeta");
    EXPECT_EQ(f.model->selectedBundleIdentifier(), "com.example.zeta");
    // The choice is also stored for simulator A, not just held as the current selection.
    EXPECT_EQ(f.model->selectionStore().storedBundleIdentifier("A"), "com.example.zeta");
    // The model has the choice already, as the two checks above show. The picker's texts are read
    // once pending events have run.
    processEvents();
    EXPECT_EQ(f.picker->titleLabel()->text(), "zeta");
    EXPECT_EQ(f.picker->subtitleLabel()->text(), "com.example.zeta");
    EXPECT_EQ(f.items(), QStringList({"Workbench", "Alpha", "com.example.unnamed", "zeta ✓"}));

    // A choice made elsewhere shows at once, and so does a new list.
    f.model->selectApp(QString("com.example.dev"));
    EXPECT_EQ(f.picker->titleLabel()->text(), "Workbench");
    // The same identifier under a new name. The app stays chosen because the choice goes by
    // identifier, while title and row take the new name.
    f.simctl.listings["A"] = exitWith(0, listing({{"com.example.dev", QString("Workbench 2")}}));
    // Waits for the listing to finish, so that the new rows are there to be read.
    await(f.model->refreshApps(QString("A")));
    EXPECT_EQ(f.items(), QStringList({"Workbench 2 ✓"}));
    EXPECT_EQ(f.picker->titleLabel()->text(), "Workbench 2");
}

// Fields before and after the picker give the tab order two neighbours to be checked against.
TEST(AppPicker, AChoiceByKeyboardKeepsTheKeyboardOnThePickerInItsTabPlace)
{
    PickerFixture f;
    f.simctl.listings["A"] = exitWith(0, listing(mixedApps));
    f.choose("A");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    // Owned by the window instead of the fixture. The window is declared after the fixture and so
    // goes first, taking the picker with it before the model is destroyed.
    auto* picker = new AppPicker(*f.model, &window);
    auto* after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(picker);
    layout->addWidget(after);
    window.show();
    // QApplication::focusWidget() answers for the active window, so without this the focus check
    // below would have nothing to find.
    QApplication::setActiveWindow(&window);
    // Finds where Tab would go next: walks the focus chain past widgets that are hidden, disabled
    // or do not take Tab. Coming back to the start without a hit gives nullptr.
    const auto nextStop = [](QWidget* from) -> QWidget* {
        for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
                return w;
        return nullptr;
    };

    picker->menuButton()->setFocus(Qt::TabFocusReason);
    // The choice is made while the button has the focus. menuButton() is asked for again
    // afterwards, so the checks hold whether or not the choice replaced the button.
    PickerFixture::chooseApp(*picker, "com.example.zeta");
    processEvents();
    // Destroys now whatever was given to deleteLater(). Losing a focused widget moves the focus,
    // so focus and tab order are judged once old content is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(picker->titleLabel()->text(), "zeta");
    EXPECT_EQ(QApplication::focusWidget(), picker->menuButton());
    EXPECT_EQ(nextStop(before), picker->menuButton());
    EXPECT_EQ(nextStop(picker->menuButton()), after);
}

// The picker is shown for A and then switched to B before the click. One that had kept the
// simulator it was created with would ask for A.
TEST(AppPicker, RefreshListsTheSimulatorChosenAtTheClick)
{
    const struct {
        const char* name;
        // Decides which refresh control there is to use: a list with apps has the menu's action, a
        // failed listing leaves the empty list with its button.
        ProcessRunner::Result listingOfB;
        std::function<void(AppPicker&)> click;
    } cases[] = {
        {"the menu's Refresh", exitWith(0, listing({{"com.example.b", QString("Bee")}})),
         [](AppPicker& picker) {
             picker.refreshAction()->trigger();
         }},
        {"the empty list's button", exitWith(1, {}, "down"),
         [](AppPicker& picker) {
             picker.refreshButton()->click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PickerFixture f;
        f.simctl.listings["A"] = exitWith(0, listing({{"com.example.a", QString("Ay")}}));
        f.simctl.listings["B"] = c.listingOfB;
        f.choose("A");
        f.show();
        f.choose("B");
        // Forgets the listings that choosing A and B caused, so that only the click's own request
        // is counted.
        f.simctl.listedUDIDs.clear();

        // The new list (or error) shows once it is published.
        f.simctl.listings["B"] = exitWith(0, listing({{"com.example.new", QString("New")}}));
        c.click(*f.picker);
        // Checked before any events run: the request goes out within the click itself.
        EXPECT_EQ(f.simctl.listedUDIDs, QStringList({"B"}));
        // The answer is published later, so this waits. In the second case the picker must also
        // change from the empty list to the menu.
        ASSERT_TRUE(runEventsUntil(
            [&] { return f.picker->shown() == AppPicker::Shown::menu && f.items() == QStringList({"New"}); }));
    }
}

TEST(AppPicker, RefreshDoesNotWaitForARunningOneNorRunWithoutASimulator)
{
    PickerFixture f;
    f.show();
    // Called directly, because the picker offers no refresh control while it has no simulator. It
    // must then do nothing.
    f.picker->refresh();
    EXPECT_TRUE(f.simctl.listedUDIDs.isEmpty());

    // An empty listing leads to the state whose refresh button can be clicked twice below.
    f.simctl.listings["A"] = exitWith(0, listing({}));
    f.choose("A");
    ASSERT_EQ(f.picker->shown(), AppPicker::Shown::emptyList);
    f.simctl.listedUDIDs.clear();
    // Held listings stay unanswered, so the second click falls while the first refresh is still
    // running.
    f.simctl.holdListings = true;
    f.picker->refreshButton()->click();
    f.picker->refreshButton()->click();
    // Both are under way at once: the second click is neither dropped nor put off until the first
    // has finished.
    EXPECT_EQ(f.simctl.waitingListings(), 2);
    EXPECT_EQ(f.simctl.listedUDIDs, QStringList({"A", "A"}));
    // Scripted before the release, because a held listing answers with what the script says when
    // it is let go.
    f.simctl.listings["A"] = exitWith(0, listing({{"com.example.a", QString("Ay")}}));
    f.simctl.releaseListings();
    WAIT_UNTIL(f.picker->shown() == AppPicker::Shown::menu);
    EXPECT_EQ(f.items(), QStringList({"Ay"}));
}

TEST(AppPicker, LosingTheSimulatorLeavesOnlyTheHint)
{
    PickerFixture f;
    f.simctl.listings["A"] = exitWith(0, listing(mixedApps));
    f.choose("A");
    f.show();
    // There must be a menu button to lose, or the last check would hold without showing anything.
    ASSERT_EQ(f.picker->shown(), AppPicker::Shown::menu);
    f.model->selectSimulator(std::nullopt);
    EXPECT_EQ(f.picker->shown(), AppPicker::Shown::needsSimulator);
    EXPECT_EQ(f.picker->messageLabel()->text(), "Select a simulator first");
    // A widget given to deleteLater() stays a child until its deferred delete is delivered, and
    // findChildren would still report it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The old content is gone, not merely hidden behind the new one.
    EXPECT_TRUE(f.picker->findChildren<QToolButton*>().isEmpty());
}

// One row of the menu looks current at a time: the app row's highlight goes while the keyboard is
// on Refresh and comes back with it.
TEST(AppPicker, TheAppRowIsHighlightedOnlyWhileTheKeyboardIsOnIt)
{
    // With a single app its row is first and last at once, so one Down already leaves the list for
    // Refresh.
    PickerFixture f;
    f.simctl.listings["A"] = exitWith(0, listing({{"com.example.a", QString("Alpha")}}));
    f.choose("A");
    f.model->selectApp(QString("com.example.a"));
    f.show();
    QPointer<QMenu> menu = f.picker->menu();
    ASSERT_TRUE(menu);
    QListView* list = f.picker->list();
    QAction* entry = nullptr;
    // For each key, the menu's active action and the list's selected rows at that moment, kept to
    // be checked after the menu has closed.
    QList<std::pair<QAction*, QModelIndexList>> seen;
    // Opening the menu by key does not return until the menu closes, so the steps must be set up
    // beforehand. aboutToShow comes before the menu is visible; the queued call runs once it is
    // open and handling events.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
        QMetaObject::invokeMethod(
            menu,
            [&] {
                // What the menu makes active on opening. It is remembered so that Up can be shown
                // to lead back to the very same entry.
                entry = menu->activeAction();
                for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
                    // Sent to the popup's window, so the menu itself decides whether the list or
                    // the menu's own entries get the key.
                    QTest::keyClick(menu->windowHandle(), key);
                    seen.append({menu->activeAction(), list->selectionModel()->selectedIndexes()});
                }
                // Lets the key press that opened the menu return.
                menu->close();
            },
            Qt::QueuedConnection);
    });
    f.picker->menuButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.picker->menuButton(), Qt::Key_Space);
    // Ends the test if the menu never opened, since the entries are read by index from here on.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].first, f.picker->refreshAction()) << "Down from the only app goes to Refresh";
    EXPECT_TRUE(seen[0].second.isEmpty()) << "the app row stays highlighted while Refresh is";
    EXPECT_EQ(seen[1].first, entry) << "Up goes back to the apps";
    EXPECT_EQ(seen[1].second, QModelIndexList{f.item("com.example.a")}) << "the app row is highlighted again";

    // A highlighted app row spans the menu, as Refresh's does, however short the names.
    menu->popup(f.picker->mapToGlobal(QPoint(0, f.picker->height())));
    WAIT_UNTIL(menu->isVisible());
    EXPECT_EQ(list->width(), menu->actionGeometry(f.picker->refreshAction()).width());
    menu->close();
}

TEST(AppPicker, ItsMenuOpensOnTheChosenAppForTheKeyboardAndKeepsLongNamesWithinBounds)
{
    const QString longName = QStringLiteral("Contoso Enterprise Field Service Scheduling and Dispatch Companion Pro "
                                            "for Regional Technicians Ltd");
    PickerFixture f;
    QList<ListedApp> apps = mixedApps;
    apps.append({"com.example.Dispatch", longName});
    f.simctl.listings["A"] = exitWith(0, listing(apps));
    f.choose("A");
    struct Case {
        const char* name;
        std::optional<QString> chosen;
        // Expected twice over: as the list's current row when the menu opens, and as the selection
        // after Return.
        QString takenByReturn;
    };
    // With nothing chosen the first row as shown counts, not the first in mixedApps:
    // com.example.dev, which leads as a developer's app. Return in that round selects it, so each
    // round sets its own choice before it starts.
    for (const Case& c : {Case{"nothing chosen: the first app", std::nullopt, "com.example.dev"},
                          Case{"an app chosen: that app", QString("com.example.zeta"), "com.example.zeta"}}) {
        SCOPED_TRACE(c.name);
        f.model->selectApp(c.chosen);
        // Builds a new picker for the round, so its menu and list are fetched again and the steps
        // connected anew.
        f.show();
        QPointer<QMenu> menu = f.picker->menu();
        ASSERT_TRUE(menu);
        // Space on the picker, then Return at once, as a person using the keyboard does.
        QString current;
        // Noted while the menu is open, because the focus does not stay on the list once it
        // closes.
        bool keysToTheList = false;
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &current, &keysToTheList, list = f.picker->list()] {
            QMetaObject::invokeMethod(
                menu,
                [menu, &current, &keysToTheList, list] {
                    current = list->currentIndex().data(AppListModel::bundleIdentifierRole).toString();
                    keysToTheList = QApplication::focusWidget() == list;
                    QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
                    // Return may have closed the menu and even destroyed it. The QPointer is null
                    // in that case.
                    if (menu)
                        menu->close(); // when Return took nothing
                },
                Qt::QueuedConnection);
        });
        f.picker->menuButton()->setFocus(Qt::TabFocusReason);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QCoreApplication::sendEvent(f.picker->menuButton(), &space);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
        // When both events have been sent the menu has opened and closed again, and the values
        // noted by the queued steps are ready to check.
        QCoreApplication::sendEvent(f.picker->menuButton(), &release);
        EXPECT_TRUE(keysToTheList) << "the keys go to the list";
        EXPECT_EQ(current.toStdString(), c.takenByReturn.toStdString());
        EXPECT_EQ(f.model->selectedBundleIdentifier().value_or(QString()).toStdString(), c.takenByReturn.toStdString());
    }

    // The long name's row is shortened in its middle within bounds the font sets, its whole in the
    // row's tool tip; a name that fits has none shown.
    f.show();
    QListView* list = f.picker->list();
    QPointer<QMenu> menu = f.picker->menu();
    menu->popup(f.picker->mapToGlobal(QPoint(0, f.picker->height())));
    WAIT_UNTIL(menu->isVisible());
    const QModelIndex dispatch = f.item("com.example.Dispatch");
    ASSERT_TRUE(dispatch.isValid());
    const QFontMetrics metrics(list->font());
    // The bound follows the list's own font: at an average character width of 7 pixels the list
    // may be 336 wide, whatever the longest name needs.
    EXPECT_LE(list->width(), 48 * metrics.averageCharWidth());
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    // The size hint is the width the full name asks for, the visual rectangle what the row gets.
    // Needing more than it gets means the text is cut.
    EXPECT_GT(list->sizeHintForIndex(dispatch).width(), list->visualRect(dispatch).width()) << "it is shortened";
    EXPECT_EQ(dispatch.data(Qt::ToolTipRole).toString().toStdString(), longName.toStdString());
    // Scrolls first, because a row outside the visible part has no place there to point at. The
    // event goes to the viewport, where item views handle tool tips. An empty text means none came
    // up.
    const auto toolTipAt = [&](const QModelIndex& index) {
        list->scrollTo(index);
        QHelpEvent help(QEvent::ToolTip, list->visualRect(index).center(),
                        list->viewport()->mapToGlobal(list->visualRect(index).center()));
        QCoreApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The name that fits is asked first, while no tool tip is up that could be mistaken for its
    // own.
    EXPECT_EQ(toolTipAt(f.item("com.example.zeta")), QString());
    EXPECT_EQ(toolTipAt(dispatch).toStdString(), longName.toStdString());
    // Tool tips belong to the whole application, so one left open could show up in a later test.
    QToolTip::hideText();
    menu->close();
}

TEST(AppPicker, AtTenThousandAppsTheMenuFitsTheScreenAndAnAppIsChosenByKeyboard)
{
    PickerFixture f;
    QList<ListedApp> many;
    // Numbers are padded to five digits, app00000 to app09999, so sorting by name gives the same
    // order as counting.
    for (int i = 0; i < 10000; ++i)
        many.append(ListedApp(QString("com.example.app%1").arg(i, 5, 10, QChar('0')),
                              QString("App %1").arg(i, 5, 10, QChar('0'))));
    f.simctl.listings["A"] = exitWith(0, listing(many));
    f.choose("A");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* picker = new AppPicker(*f.model, &window);
    layout->addWidget(picker);
    window.show();
    WAIT_UNTIL(picker->menuButton() && picker->menuButton()->isVisible());

    QPointer<QMenu> menu = picker->menu();
    menu->popup(picker->menuButton()->mapToGlobal(QPoint(0, picker->menuButton()->height())));
    // Position and size are settled, and keys can reach the popup, only once its window is
    // exposed.
    WAIT_UNTIL(menu && menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed());
    // The part of the picker's screen left free by panels and docks, which is where a menu may go.
    const QRect screen = picker->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(menu->frameGeometry()))
        << "the menu spans " << menu->frameGeometry().width() << " x " << menu->frameGeometry().height()
        << " of the screen's " << screen.width() << " x " << screen.height();
    // A list at most half the screen high, and "Refresh" below it; no columns of entries.
    EXPECT_LT(menu->frameGeometry().height(), screen.height() * 3 / 4);
    EXPECT_LT(menu->frameGeometry().width(), screen.width() / 2);
    ASSERT_TRUE(picker->list());
    // All the apps are in the list, so the bound on height comes from scrolling and not from
    // leaving rows out.
    EXPECT_EQ(picker->list()->model()->rowCount(), 10000);
    // On a screen 800 high the list may take 400, and the whole menu must stay below 600.
    EXPECT_LE(picker->list()->height(), screen.height() / 2);
    EXPECT_EQ(QApplication::focusWidget(), picker->list()) << "the keys go to the list";

    // To the end, one up, Return: through the popup's window, as keys come.
    QWindow* popup = menu->windowHandle();
    // End goes to the last row, app09999, and Up to app09998. Ending one short of the last shows
    // that both keys arrived.
    QTest::keyClick(popup, Qt::Key_End);
    QTest::keyClick(popup, Qt::Key_Up);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EVENTUALLY(f.model->selectedBundleIdentifier() == QString("com.example.app09998"));
    // The menu may be hidden or already destroyed by now; either counts as closed.
    EXPECT_EVENTUALLY(!menu || !menu->isVisible());
    EXPECT_EQ(picker->titleLabel()->text(), "App 09998");
}
