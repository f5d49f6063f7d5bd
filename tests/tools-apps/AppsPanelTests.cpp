// The Apps panel, offscreen, over the real model and shared selection and a scripted simctl.
#include "AccessibleRowReading.h"
#include "ConfirmationTestSupport.h"
#include "FakeAppsSimctl.h"
#include "FocusMarkSupport.h"
#include "SelectionMarkSupport.h"

#include "platform/FileManagerReveal.h"
#include "tools/apps/AppIconView.h"
#include "tools/apps/AppsListModel.h"
#include "tools/apps/AppsListRow.h"
#include "tools/apps/AppsListRowDelegate.h"
#include "tools/apps/AppsView.h"

#include "simulator/SimulatorAppIconCache.h"
#include "ui-kit/EmptyStateView.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/StatusBanner.h"
#include "ui-kit/Theme.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Adds the view and an icon cache to the shared apps fixture. The constructor only fills the
// scripted simctl; the view stays null until show(), so a test can first choose the target, queue
// answers or hold back calls. The helpers that read the panel or click a row go through the view
// and need show() to have run. Most of the acting helpers end with settle(), so their results can
// be checked on the next line.
struct PanelFixture : AppsFixture {
    // The loader gives no image for any path, so tests on this cache see the panel as it is
    // without real icons. The view is declared after the cache and is therefore destroyed before
    // it; the model belongs to the base and outlives both.
    SimulatorAppIconCache icons{SimulatorAppIconCache::defaultCapacity, [](const QString&) {
                                    return std::optional<QImage>();
                                }};
    std::unique_ptr<AppsView> view;

    PanelFixture()
    {
        // Each app covers one case: Notes has a version and a build, Shop is marked not removable,
        // the third has neither a name nor a data container, and Settings is a system app. Many
        // tests below count on these four rows and on the order they are shown in, so a change
        // here reaches far.
        simctl.apps[phoneUDID] = {
            {"com.example.notes", "Notes", "User", "2.1", "57"},
            {"com.example.shop", "Shop", "User", std::nullopt, std::nullopt, false},
            {"com.example.plain", std::nullopt, "User", std::nullopt, std::nullopt, std::nullopt, false},
            {"com.apple.Preferences", "Settings", "System", "17.5"},
        };
    }

    // Builds a new view over the fixture's model at a fixed size, which gives the tests that
    // measure geometry a known start. Whatever should affect the first listing, such as holding
    // back "listapps", has to be set before this call.
    void show()
    {
        view = std::make_unique<AppsView>(*model, icons);
        view->resize(340, 560);
        view->show();
        settle();
    }

    // The names come in the order the list shows them. An app without a name appears by its bundle
    // identifier, so the fixture's third app reads "com.example.plain".
    QStringList rowNames() const
    {
        QStringList names;
        for (const AppsListRow& row : view->rows())
            names << row.nameText();
        return names;
    }

    // A press and a release at a point of a widget.
    static void pressAndRelease(QWidget* widget, QPointF at)
    {
        // A mouse event carries both the button that changed and the buttons still held. The press
        // therefore names the left button twice, while the release names it once with none held.
        // Events given to sendEvent are handled before it returns, so they can live on the stack.
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }

    // A button is clicked as a button; anything else gets a press and a release at its centre.
    void click(QWidget* widget)
    {
        // A fatal gtest assertion returns from the function it stands in, here this helper and not
        // the calling test. That is also why the helpers that assert return void.
        ASSERT_NE(widget, nullptr);
        // QAbstractButton::click() does nothing on a disabled button, and it needs no position, so
        // a button scrolled out of sight can still be clicked.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->click();
        else
            pressAndRelease(widget, QRectF(widget->rect()).center());
        settle();
    }

    // A row is clicked where it shows in the list.
    void click(const std::optional<AppsListRow>& row)
    {
        // Taking an optional lets a test pass the result of view->row() directly: a row that is
        // not listed fails here instead of being dereferenced.
        ASSERT_TRUE(row.has_value());
        QListView* list = view->appList();
        // visualRect() answers in the viewport's coordinates, so the mouse events below go to the
        // viewport and not to the list itself. A row scrolled away has a rectangle outside the
        // viewport, which the next check turns into a failure.
        const QRect shown = list->visualRect(list->model()->index(row->row(), 0));
        ASSERT_TRUE(list->viewport()->rect().intersects(shown));
        pressAndRelease(list->viewport(), QRectF(shown).center());
        settle();
    }

    // Sends one key press per character straight to the widget, so neither focus nor an active
    // window is needed. The key code is 0 because a line edit inserts the event's text; settle()
    // runs once, after the last character.
    static void type(QWidget* widget, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &press);
        }
        settle();
    }

    // Sends a key that matters by its code and not by its text, such as Escape to a dialog. Like
    // type(), it bypasses the focus, so it shows what this widget does with the key and not which
    // widget would receive it.
    static void pressKey(QWidget* widget, Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        settle();
    }

    // Joins the kind's spoken prefix and the message, as in "Done: Launched Notes (pid 4242)", so
    // a single comparison checks the kind, the text and how many banners show.
    QStringList banners() const
    {
        QStringList texts;
        for (StatusBanner* banner : view->banners())
            texts << StatusBanner::accessibilityPrefix(banner->kind()) + ": " + banner->message();
        return texts;
    }

    // Separators become "--", so a comparison also covers how the entries are grouped.
    QStringList menuEntries() const
    {
        QStringList entries;
        for (QAction* action : view->containersMenu()->actions())
            entries << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return entries;
    }

    // Finds an entry by its exact text, and returns null when there is none. A test that triggers
    // an entry therefore has to use the same wording as the menu.
    QAction* menuEntry(const QString& text) const
    {
        for (QAction* action : view->containersMenu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
};

// Types a path into the chooser's name field, as a person may.
void choose(QFileDialog* chooser, const QString& path)
{
    // "fileNameEdit" is the object name Qt's own file dialog gives its name field. A native dialog
    // has no such child, so the check below also shows that the chooser is Qt's.
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    settle();
    // The dialog must have taken the typed path as its selection before a test accepts it.
    // value(0) gives an empty string when nothing is selected, so that case fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(chooser->selectedFiles().value(0), path);
}

} // namespace

// Takes the panel through three states: no simulator chosen, one chosen that is not booted, and
// the same one after it boots. The first two each replace the list with an explanation of their
// own.
TEST(AppsPanel, WithoutABootedTargetOnlyTheTargetErrorShows)
{
    PanelFixture fixture;
    fixture.show();
    ASSERT_NE(fixture.view->unavailableView(), nullptr);
    EXPECT_EQ(fixture.view->unavailableView()->title(), "Choose a booted simulator.");
    EXPECT_EQ(fixture.view->unavailableView()->kind(), EmptyStateKind::unavailable);
    // isVisibleTo() asks whether the widget would show if the panel does, so this checks that the
    // panel itself hides its controls, whatever the state of the window. The note about the
    // running state is expected to stay even without a target.
    EXPECT_FALSE(fixture.view->controlsRow()->isVisibleTo(fixture.view.get()));
    EXPECT_FALSE(fixture.view->filterControl()->isVisibleTo(fixture.view.get()));
    EXPECT_TRUE(fixture.view->rows().isEmpty());
    EXPECT_TRUE(fixture.view->runningStateNote()->isVisibleTo(fixture.view.get()));

    fixture.selection->selectSimulator(offUDID);
    settle();
    ASSERT_NE(fixture.view->unavailableView(), nullptr);
    EXPECT_EQ(fixture.view->unavailableView()->title(), "The selected simulator is not booted.");

    // The simulator boots: the panel lists its apps by itself.
    fixture.simctl.devices[2].state = "Booted";
    // The apps are in place before the devices are refreshed, because the refresh is what tells
    // the panel about the boot. Nothing is selected or clicked again after this, so the listing
    // has to start from that change alone.
    fixture.simctl.apps[offUDID] = {{"com.example.se", "SE App"}};
    fixture.refreshDevices();
    settle();
    EXPECT_EQ(fixture.view->unavailableView(), nullptr);
    EXPECT_EQ(fixture.rowNames(), QStringList{"SE App"});
}

// Checks what a row says in its own texts and through the accessibility interface, the state of
// the controls around the list, and that choosing another simulator replaces the rows.
TEST(AppsPanel, ListsTheTargetsAppsWithTheirDetails)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    // This is not the order in the fixture. The system app comes last, although "Settings" would
    // sort before "Shop" by name, and the lower-case "com.example.plain" comes before "Notes", so
    // capitals do not decide the order.
    EXPECT_EQ(fixture.rowNames(), (QStringList{"com.example.plain", "Notes", "Shop", "Settings"}));
    const std::optional<AppsListRow> notes = fixture.view->row("com.example.notes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->bundleIdentifierText(), "com.example.notes");
    // The build follows the version in brackets: "2.1" and "57" give "2.1 (57)". Shop has neither,
    // and its text below is empty, without brackets.
    EXPECT_EQ(notes->versionText(), "2.1 (57)");
    EXPECT_EQ(notes->accessibleName(), "Notes, com.example.notes, 2.1 (57)");
    // Assistive technology reads the same for the row the list draws.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(fixture.view->appList());
    // Qt's accessibility interface for the list has one child per row, so a row's number also
    // serves as its child index. The count is checked first, so that the index is known to be in
    // range.
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 4);
    EXPECT_EQ(list->child(notes->row())->text(QAccessible::Name), "Notes, com.example.notes, 2.1 (57)");
    EXPECT_EQ(fixture.view->row("com.example.shop")->versionText(), "");
    EXPECT_EQ(fixture.view->listingNoteLabel(), nullptr);
    EXPECT_TRUE(fixture.view->refreshButton()->isEnabled());
    EXPECT_TRUE(fixture.view->installButton()->isEnabled());
    EXPECT_EQ(fixture.view->installButton()->text(), QString::fromUtf8("Install App…"));
    EXPECT_EQ(fixture.view->installButton()->toolTip(),
              "Install a built .app on the selected simulator (or drop one here)");
    EXPECT_EQ(fixture.view->selectedAppSection(), nullptr);

    // Another simulator chosen while the panel shows: its list replaces this one.
    fixture.simctl.apps[tabletUDID] = {{"com.example.tablet", "Tablet"}};
    fixture.selection->selectSimulator(tabletUDID);
    settle();
    EXPECT_EQ(fixture.rowNames(), QStringList{"Tablet"});
}

// Follows one panel through a first listing, a failing reload, an empty listing and a search
// without matches. The steps build on each other: each starts from the state the one before left
// behind.
TEST(AppsPanel, ListAreaFollowsTheListingState)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    // From here on a listing waits until completeNext() answers it, which lets the test look at
    // the panel while the listing is still running.
    fixture.simctl.deferred << "listapps";
    fixture.show();
    // First listing: "Reading apps…" with a progress indicator, refresh disabled.
    ASSERT_NE(fixture.view->readingLabel(), nullptr);
    EXPECT_EQ(fixture.view->readingLabel()->text(), QString::fromUtf8("Reading apps…"));
    EXPECT_FALSE(fixture.view->refreshButton()->isEnabled());
    // The loop answers every listing that is waiting and ends when completeNext() finds none, so
    // the test does not depend on how many the panel has started.
    while (fixture.simctl.completeNext("listapps")) { }
    settle();
    EXPECT_EQ(fixture.view->rows().size(), 4);

    // A reload keeps the rows and only disables refresh.
    fixture.click(fixture.view->refreshButton());
    EXPECT_EQ(fixture.view->rows().size(), 4);
    EXPECT_EQ(fixture.view->readingLabel(), nullptr);
    EXPECT_FALSE(fixture.view->refreshButton()->isEnabled());
    // The reload ends in a failure, and the rows kept until now give way to the error. The
    // controls stay, unlike in the state without a booted target, so the user can refresh again.
    fixture.simctl.completeNext("listapps", exitWith(1, {}, "listing broke"));
    settle();
    ASSERT_NE(fixture.view->listMessage(), nullptr);
    EXPECT_EQ(fixture.view->listMessage()->title(), "simctl failed (exit 1): listing broke");
    EXPECT_EQ(fixture.view->listMessage()->kind(), EmptyStateKind::error);
    EXPECT_TRUE(fixture.view->rows().isEmpty());
    EXPECT_TRUE(fixture.view->controlsRow()->isVisibleTo(fixture.view.get()));
    EXPECT_TRUE(fixture.view->filterControl()->isVisibleTo(fixture.view.get()));
    EXPECT_TRUE(fixture.view->refreshButton()->isEnabled());

    // Nothing installed, then nothing matching; the note shows above either.
    fixture.simctl.deferred.clear();
    // The only entry has a number where an app's dictionary belongs. It counts as one skipped
    // entry and leaves no apps, so the empty message and the note appear together.
    fixture.simctl.answers["listapps"].push_back(exitWith(0, "{\n\"bad\" = 1;\n}\n"));
    fixture.click(fixture.view->refreshButton());
    ASSERT_NE(fixture.view->listMessage(), nullptr);
    EXPECT_EQ(fixture.view->listMessage()->title(), "No apps are installed.");
    EXPECT_EQ(fixture.view->listMessage()->shownSymbol(), "square.dashed");
    ASSERT_NE(fixture.view->listingNoteLabel(), nullptr);
    EXPECT_EQ(fixture.view->listingNoteLabel()->text(), "1 unreadable entry skipped");
    // Starts from the normal listing of four apps, takes off its closing brace and adds the bad
    // entry before closing it again. Four readable apps and one unreadable entry result.
    QByteArray withUnreadable = FakeAppsSimctl::listing(fixture.simctl.apps[phoneUDID]);
    withUnreadable.chop(2); // the closing brace
    fixture.simctl.answers["listapps"].push_back(exitWith(0, withUnreadable + "\"bad\" = 1;\n}\n"));
    fixture.click(fixture.view->refreshButton());
    // No app contains "zzz", so the message speaks of matching and not of an empty simulator. The
    // note has to stay, because it is about the listing and not about what the search leaves of
    // it.
    fixture.type(fixture.view->searchField(), "zzz");
    EXPECT_EQ(fixture.model->searchText(), "zzz");
    ASSERT_NE(fixture.view->listMessage(), nullptr);
    EXPECT_EQ(fixture.view->listMessage()->title(), "No apps match.");
    EXPECT_EQ(fixture.view->listMessage()->shownSymbol(), "magnifyingglass");
    EXPECT_NE(fixture.view->listingNoteLabel(), nullptr);
}

// A listing that never answers is ended by the runner at a read's time-out: the panel then says
// simctl is not answering, never that the simulator is not booted, with Refresh enabled again and
// Try Again, which lists again.
TEST(AppsPanel, AListingThatNeverAnswersSaysSimctlIsNotAnsweringWithTryAgain)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.simctl.deferred << "listapps";
    fixture.show();
    ASSERT_NE(fixture.view->readingLabel(), nullptr);
    EXPECT_FALSE(fixture.view->refreshButton()->isEnabled());
    // Looks at every listing started so far. The subcommand is the second argument, and value(1)
    // gives an empty string for a shorter call instead of reading past its end.
    for (const FakeRunClosure::Call& call : fixture.simctl.calls) {
        if (call.arguments.value(1) == "listapps") {
            EXPECT_EQ(call.request.timeout, 15.0) << "a read's time-out";
        }
    }
    // Stands for the runner giving up after 15 seconds, so the test need not wait that long. The
    // model is expected to turn it into its own "not answering" error with the same 15, which then
    // appears in the message as "within 15 s".
    const ProcessRunner::Result timedOut = std::unexpected(ProcessRunnerError(ProcessRunnerError::TimedOut{15}));
    while (fixture.simctl.completeNext("listapps", timedOut)) { }
    settle();
    // as<>() gives null when the listing is in another state, so the check below shows that it has
    // failed before the error is read.
    const auto* failed = fixture.model->listState().as<AppsListState::Failed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->error, SimulatorAppError(SimulatorAppError::NotAnswering{15}));
    EXPECT_EQ(fixture.view->unavailableView(), nullptr);
    EXPECT_EQ(fixture.view->readingLabel(), nullptr);
    ASSERT_NE(fixture.view->listMessage(), nullptr);
    EXPECT_EQ(fixture.view->listMessage()->title(), "simctl is not answering: no answer within 15 s.");
    EXPECT_EQ(fixture.view->listMessage()->kind(), EmptyStateKind::error);
    EXPECT_TRUE(fixture.view->refreshButton()->isEnabled());
    QPushButton* tryAgain = fixture.view->listMessage()->actionButton();
    ASSERT_NE(tryAgain, nullptr);
    EXPECT_EQ(tryAgain->text(), "Try Again");

    // The count is taken just before the click, because showing the panel has already listed at
    // least once. What matters is that Try Again adds exactly one listing. That one is held back
    // too, so the reading line can be seen again.
    const int listings = fixture.simctl.count("listapps");
    fixture.click(tryAgain);
    EXPECT_EQ(fixture.simctl.count("listapps"), listings + 1);
    ASSERT_NE(fixture.view->readingLabel(), nullptr);
    while (fixture.simctl.completeNext("listapps")) { }
    settle();
    EXPECT_EQ(fixture.view->rows().size(), 4);
    EXPECT_EQ(fixture.view->listMessage(), nullptr);

    // Any other failure is no time-out: no Try Again beside it.
    fixture.simctl.deferred.clear();
    fixture.simctl.answers["listapps"].push_back(exitWith(1, {}, "listing broke"));
    fixture.click(fixture.view->refreshButton());
    ASSERT_NE(fixture.view->listMessage(), nullptr);
    EXPECT_EQ(fixture.view->listMessage()->actionButton(), nullptr);
}

// The search text and the filter live in the model and the controls mirror them, so the test goes
// both ways: using a control changes the model, and setting the filter on the model moves the
// control.
TEST(AppsPanel, SearchAndFilterControls)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    EXPECT_FALSE(fixture.view->clearSearchButton()->isVisibleTo(fixture.view.get()));
    EXPECT_EQ(fixture.view->searchField()->placeholderText(), "Search apps");
    EXPECT_EQ(fixture.view->searchField()->accessibleName(), "Search apps");
    // "no" occurs in "Notes" and its identifier, and in no name or identifier of the other three
    // apps, so exactly one row is left.
    fixture.type(fixture.view->searchField(), "no");
    EXPECT_EQ(fixture.rowNames(), QStringList{"Notes"});
    EXPECT_TRUE(fixture.view->clearSearchButton()->isVisibleTo(fixture.view.get()));
    EXPECT_EQ(fixture.view->clearSearchButton()->accessibleName(), "Clear search");
    fixture.click(fixture.view->clearSearchButton());
    EXPECT_EQ(fixture.model->searchText(), "");
    EXPECT_EQ(fixture.view->searchField()->text(), "");
    EXPECT_FALSE(fixture.view->clearSearchButton()->isVisibleTo(fixture.view.get()));

    EXPECT_EQ(fixture.view->filterControl()->accessibleName(), "App filter");
    // The checked segment gets a star, so a single comparison covers the labels, their order and
    // which one is chosen. The order also fixes the numbers used below: 0 is All, 1 is User and 2
    // is System.
    QStringList segments;
    for (QAbstractButton* segment : fixture.view->filterSegments())
        segments << segment->text() + (segment->isChecked() ? "*" : "");
    EXPECT_EQ(segments, (QStringList{"All*", "User", "System"}));
    fixture.click(fixture.view->filterSegments().at(2));
    EXPECT_EQ(fixture.model->filter(), SimulatorAppFilter::system);
    EXPECT_EQ(fixture.rowNames(), QStringList{"Settings"});
    fixture.model->setFilter(SimulatorAppFilter::user); // from elsewhere: the control follows
    EXPECT_TRUE(fixture.view->filterSegments().at(1)->isChecked());
}

// Searching and filtering change only which apps are listed: what shows is exactly what is
// listed, and no widget is made or placed for a row, so a long list costs what is on screen.
TEST(AppsPanel, SearchingAndFilteringChangeOnlyTheListedRows)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    const QList<AppsListRow> all = fixture.view->rows();
    ASSERT_EQ(all.size(), 4);
    // Counted once the panel has settled with all four rows, so the number covers the panel's
    // fixed widgets. The panel returns to this same state at the end, and the two counts can then
    // be compared.
    const qsizetype widgets = fixture.view->findChildren<QWidget*>().size();
    auto shownNames = [&] {
        QStringList names = fixture.rowNames();
        // Sorting makes the comparison independent of the order in the list. QStringList sorts
        // capitals before small letters, so "com.example.plain" comes last here although it is the
        // first row shown.
        names.sort();
        return names;
    };

    fixture.type(fixture.view->searchField(), "no");
    EXPECT_EQ(shownNames(), QStringList{"Notes"});
    fixture.click(fixture.view->clearSearchButton());
    fixture.click(fixture.view->filterSegments().at(2));
    EXPECT_EQ(shownNames(), QStringList{"Settings"});
    fixture.click(fixture.view->filterSegments().at(0));
    // Widgets given to deleteLater() exist until their deferred deletion is delivered. Delivering
    // it here keeps them out of the count below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(fixture.view->rows(), all);
    EXPECT_EQ(shownNames(), (QStringList{"Notes", "Settings", "Shop", "com.example.plain"}));
    EXPECT_EQ(fixture.view->findChildren<QWidget*>().size(), widgets);
}

// A long list makes no more widgets than a short one: rows are drawn, not built, and a search
// typed into it builds none either.
TEST(AppsPanel, ALongListMakesNoWidgetPerApp)
{
    // Each call builds a panel of its own, so the two counts share no state. The lambda returns a
    // number, which rules out gtest's fatal assertions inside it.
    const auto widgetsShown = [](int apps) {
        PanelFixture fixture;
        QList<FakeApp> listed;
        for (int i = 0; i < apps; ++i)
            listed.append({QStringLiteral("com.example.app%1").arg(i, 3, 10, QLatin1Char('0'))});
        fixture.simctl.apps[phoneUDID] = listed;
        fixture.selection->selectSimulator(phoneUDID);
        fixture.show();
        // A long listing is read on a worker.
        EXPECT_EVENTUALLY(fixture.view->rows().size() == apps);
        fixture.type(fixture.view->searchField(), "app0");
        // The numbers are padded to three digits, so "app0" matches app000 to app099. Of 300 apps
        // that leaves 100, and of 4 apps all 4 (app000 to app003).
        EXPECT_EQ(fixture.view->rows().size(), std::min(apps, 100));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return fixture.view->findChildren<QWidget*>().size();
    };
    EXPECT_EQ(widgetsShown(300), widgetsShown(4));
}

// Icons are loaded for the rows that show, and a row shows its icon once it arrives.
TEST(AppsPanel, IconsLoadForTheRowsThatShow)
{
    constexpr int apps = 300;
    // This cache answers every path with a plain red image, unlike the fixture's own, which has
    // none to give. It is declared before the fixture, so it is still alive when the fixture
    // destroys the view that uses it.
    SimulatorAppIconCache icons{SimulatorAppIconCache::defaultCapacity, [](const QString&) {
                                    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
                                    image.fill(Qt::red);
                                    return std::optional<QImage>(image);
                                }};
    PanelFixture fixture;
    QList<FakeApp> listed;
    for (int i = 0; i < apps; ++i) {
        const QString identifier = QStringLiteral("com.example.app%1").arg(i, 3, 10, QLatin1Char('0'));
        FakeApp app{identifier};
        // The cache is asked for icons by the bundle's path, so every app needs one of its own for
        // the renders to be counted per app.
        app.path = "/apps/" + identifier + ".app";
        listed.append(app);
    }
    fixture.simctl.apps[phoneUDID] = listed;
    fixture.selection->selectSimulator(phoneUDID);
    // Built by hand because show() would use the fixture's cache. The size is the same, and the
    // wait below takes the place of settle().
    fixture.view = std::make_unique<AppsView>(*fixture.model, icons);
    fixture.view->resize(340, 560);
    fixture.view->show();
    // A long listing is read on a worker.
    WAIT_UNTIL(fixture.view->rows().size() == apps);
    QListView* list = fixture.view->appList();
    // The delegate's own layout tells where it draws the icon of the first row. The rectangle is
    // in viewport coordinates, like the picture grabbed below, so its centre can be read there
    // directly.
    const QRect firstIcon = AppsListRowDelegate::layOut(list->visualRect(list->model()->index(0, 0)), {}, list).icon;
    // The icons render on the cache's worker; a row draws its icon once the answer is back.
    WAIT_UNTIL(list->viewport()->grab().toImage().pixelColor(firstIcon.center()) == QColor(Qt::red));
    EXPECT_EQ(list->model()->index(0, 0).data(AppsListModel::IconRole).value<QImage>().pixelColor(0, 0),
              QColor(Qt::red));
    // One worker answers in the order asked: once an icon it already holds comes back, every render
    // the rows on screen asked for has run.
    ASSERT_TRUE(listed.first().path);
    await(icons.icon(*listed.first().path));
    EXPECT_GT(icons.renderCount(), 0);
    // The bound is loose on purpose: 30 rows would fit in the 560 pixels of the panel only if each
    // were under 19 high. Loading an icon for each of the 300 apps would go far past it.
    EXPECT_LT(icons.renderCount(), 30) << "only the rows on screen load their icons";
}

// Selects each kind of app in turn and checks which actions its section offers. For Notes it also
// runs the actions; each outcome replaces the banner before it, so the banner list holds at most
// one entry throughout.
TEST(AppsPanel, SelectingARowShowsItsSectionAndActions)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    fixture.click(fixture.view->row("com.example.notes"));
    EXPECT_EQ(fixture.model->selectedBundleIdentifier(), "com.example.notes");
    EXPECT_TRUE(fixture.view->row("com.example.notes")->isSelected());
    EXPECT_EQ(fixture.view->row("com.example.notes")->accessibleDescription(), "selected");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(fixture.view->appList());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->child(fixture.view->row("com.example.notes")->row())->state().selected);
    ASSERT_NE(fixture.view->selectedAppSection(), nullptr);
    EXPECT_EQ(fixture.view->selectedAppNameLabel()->text(), "Notes");
    EXPECT_EQ(fixture.view->selectedAppIdentifierLabel()->text(), "com.example.notes");
    EXPECT_EQ(fixture.view->selectedAppDetailLabel()->text(), QString::fromUtf8("User app · 2.1 (57)"));
    ASSERT_NE(fixture.view->uninstallButton(), nullptr) << "removable not stated counts as removable";
    EXPECT_EQ(fixture.view->uninstallButton()->toolTip(), "Remove this app and its data from the simulator");
    EXPECT_EQ(fixture.view->copyIdentifierButton()->accessibleName(), "Copy bundle identifier");
    // This is the full menu, for an app with a data container. Without one, the last group is
    // missing, and the menu ends with "Copy Data Container Path", as checked for two other apps
    // below.
    EXPECT_EQ(
        fixture.menuEntries(),
        (QStringList{"Reveal App Bundle in File Manager", "Reveal Data Container in File Manager", "--", "Copy App Bundle Path",
                     "Copy Data Container Path", "--", "Open Data Container in Sandbox Browser"}));

    // Each action reaches the model; its outcome shows as a banner.
    fixture.click(fixture.view->launchButton());
    EXPECT_EQ(fixture.banners(), QStringList{"Done: Launched Notes (pid 4242)"});
    fixture.click(fixture.view->copyIdentifierButton());
    EXPECT_EQ(fixture.copied, QStringList{"com.example.notes"});
    EXPECT_EQ(fixture.banners(), QStringList{"Done: Copied com.example.notes"});
    fixture.menuEntry("Copy Data Container Path")->trigger();
    settle();
    EXPECT_EQ(fixture.banners(), QStringList{"Done: Copied data container path"});
    fixture.menuEntry("Reveal App Bundle in File Manager")->trigger();
    settle();
    EXPECT_EQ(fixture.revealed.size(), 1);
    // A reveal that reports no problem leaves no banner of its own, but it still removes the one
    // from the action before it.
    EXPECT_TRUE(fixture.banners().isEmpty());
    fixture.menuEntry("Open Data Container in Sandbox Browser")->trigger();
    settle();
    EXPECT_EQ(fixture.openedInSandbox, QStringList{"com.example.notes"});
    // Exit status 3 from terminate is read as the app not running and gives a note. The launch
    // below ends with status 1 and an error text, and that is shown as a failure.
    fixture.simctl.answers["terminate"].push_back(exitWith(3));
    fixture.click(fixture.view->terminateButton());
    EXPECT_EQ(fixture.banners(), QStringList{"Note: Notes isn't running."});
    fixture.simctl.answers["launch"].push_back(exitWith(1, {}, "boom"));
    fixture.click(fixture.view->launchButton());
    EXPECT_EQ(fixture.banners(), QStringList{"Failed: simctl failed (exit 1): boom"});

    // A protected user app, one without a data container, a system app.
    fixture.click(fixture.view->row("com.example.shop"));
    EXPECT_EQ(fixture.view->uninstallButton(), nullptr);
    fixture.click(fixture.view->row("com.example.plain"));
    // This app does not state whether it can be removed, which counts as removable. It has no
    // version either, so its detail line is just "User app", without the separating dot.
    EXPECT_NE(fixture.view->uninstallButton(), nullptr);
    EXPECT_EQ(fixture.menuEntries().last(), "Copy Data Container Path");
    EXPECT_EQ(fixture.view->selectedAppDetailLabel()->text(), "User app");
    fixture.click(fixture.view->row("com.apple.Preferences"));
    EXPECT_EQ(fixture.view->selectedAppDetailLabel()->text(), QString::fromUtf8("System app · 17.5"));
    // Settings does not state whether it can be removed either, yet it gets no button: being a
    // system app is enough to rule out uninstalling.
    EXPECT_EQ(fixture.view->uninstallButton(), nullptr);
    EXPECT_TRUE(fixture.view->launchButton()->isVisibleTo(fixture.view.get()));
    EXPECT_EQ(fixture.menuEntries().last(), "Copy Data Container Path");
    EXPECT_EQ(fixture.view->selectedAppIcon()->shownSymbol(), "gearshape.2.fill");

    // Clicking the selected row clears the selection.
    fixture.click(fixture.view->row("com.apple.Preferences"));
    EXPECT_EQ(fixture.model->selectedBundleIdentifier(), std::nullopt);
    EXPECT_EQ(fixture.view->selectedAppSection(), nullptr);
}

// Reveal problems are announced through one shared object that other tools use as well, and
// possibly well after the click. The panel has to recognise its own by the path, and show nothing
// for a path it did not reveal.
TEST(AppsPanel, ARevealThatShowsNothingIsSaidInTheBanner)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    fixture.click(fixture.view->row("com.example.notes"));
    fixture.menuEntry("Reveal Data Container in File Manager")->trigger();
    settle();
    ASSERT_EQ(fixture.revealed.size(), 1);
    EXPECT_TRUE(fixture.banners().isEmpty());
    // The path comes from what the fixture recorded, so the problem sent below carries exactly the
    // path the panel asked to reveal.
    const QString path = fixture.revealed.front();
    // Another tool's reveal is not this panel's to tell.
    emit RevealProblems::shared().failed(QStringLiteral("/elsewhere/Other.app"), QStringLiteral("elsewhere"));
    settle();
    EXPECT_TRUE(fixture.banners().isEmpty());
    emit RevealProblems::shared().failed(path, RevealProblems::message(path));
    settle();
    EXPECT_EQ(fixture.banners(), QStringList{"Note: " + RevealProblems::message(path)});
}

// Checks two things that can differ: the current row, where the keyboard stands, and the selected
// app, held by the model. Clearing the selection must leave the current row where it is, so that
// the arrows go on from there.
TEST(AppsPanel, TheKeyboardMovesAVisibleCurrentRowAndSelectsItAsAClickDoes)
{
    // Keys pressed in the focused list of a fresh panel (after a click on a row, where one is named).
    struct Case {
        const char* name;
        int clicked; // -1 for none
        QList<Qt::Key> keys;
        int current;
        int selected; // -1 for none
    };
    // Rows count from 0: com.example.plain, Notes, Shop, Settings. For Space, Down, Down, focus
    // makes row 0 current, Space selects it, and each Down moves and selects, ending at 2. For
    // Space, Space, Down, the second Space clears row 0 but keeps it current, so Down selects row
    // 1.
    const Case cases[] = {
        {"Focusing the list makes the first row current, unselected", -1, {}, 0, -1},
        {"Down moves the current row and selects it", -1, {Qt::Key_Down}, 1, 1},
        {"Space selects the current row", -1, {Qt::Key_Space}, 0, 0},
        {"Return selects it too", -1, {Qt::Key_Return}, 0, 0},
        {"Moving on selects the row moved to", -1, {Qt::Key_Space, Qt::Key_Down, Qt::Key_Down}, 2, 2},
        {"Space on the selected row clears it, as a click does", -1, {Qt::Key_Space, Qt::Key_Space}, 0, -1},
        {"Moving on from a cleared row selects again", -1, {Qt::Key_Space, Qt::Key_Space, Qt::Key_Down}, 1, 1},
        {"The arrows go on from a clicked row", 2, {Qt::Key_Down}, 3, 3},
        {"Up from a clicked row", 2, {Qt::Key_Up}, 1, 1},
        {"End selects the last row", -1, {Qt::Key_End}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture fixture;
        fixture.selection->selectSimulator(phoneUDID);
        fixture.show();
        QListView* list = fixture.view->appList();
        const QList<AppsListRow> rows = fixture.view->rows();
        ASSERT_EQ(rows.size(), 4);
        // Qt gives a widget the keyboard focus only in the active window, so the window is made
        // active first. The focus comes before the optional click, as it is what makes the first
        // row current in the cases without one.
        QApplication::setActiveWindow(fixture.view.get());
        list->setFocus(Qt::OtherFocusReason);
        if (c.clicked >= 0)
            fixture.click(rows[c.clicked]);
        for (const Qt::Key key : c.keys)
            QTest::keyClick(list, key);
        settle();
        EXPECT_EQ(list->currentIndex().row(), c.current);
        const std::optional<QString> selected = fixture.model->selectedBundleIdentifier();
        if (c.selected < 0) {
            EXPECT_EQ(selected, std::nullopt);
            EXPECT_EQ(fixture.view->selectedAppSection(), nullptr);
            continue;
        }
        const AppsListRow expected = fixture.view->rows()[c.selected];
        EXPECT_EQ(selected, expected.bundleIdentifierText());
        EXPECT_TRUE(expected.isSelected());
        ASSERT_NE(fixture.view->selectedAppSection(), nullptr);
        EXPECT_EQ(fixture.view->selectedAppIdentifierLabel()->text(), expected.bundleIdentifierText());
    }
}

// A screen reader finds the list by its name and chooses a row with the row's action, as a click
// does: the app is selected, and the same action on the selected row clears the choice.
TEST(AppsPanel, AScreenReaderChoosesAnAppAsAClickDoes)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    QListView* list = fixture.view->appList();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::List);
    EXPECT_EQ(read->text(QAccessible::Name), "Apps");
    const QString notes = "Notes, com.example.notes, 2.1 (57)";
    const QString toggle = QAccessibleActionInterface::toggleAction();
    // Before it is chosen, the row is a list item with no description, is selectable but not
    // selected, and offers toggle as its one action. Selecting changes the states alone, which is
    // why only those are read again below.
    EXPECT_EQ(readAccessibleRow(accessibleRowNamed(list, notes)),
              (AccessibleRowReading{QAccessible::ListItem, notes, "", {"selectable"}, {toggle}}));

    // Asserted because the checks below mean nothing if the row or its action was not found.
    ASSERT_TRUE(doAccessibleAction(list, notes, toggle));
    settle();
    EXPECT_EQ(fixture.model->selectedBundleIdentifier(), "com.example.notes");
    EXPECT_EQ(readAccessibleRow(accessibleRowNamed(list, notes)).states, (QStringList{"selectable", "selected"}));
    ASSERT_NE(fixture.view->selectedAppSection(), nullptr);

    ASSERT_TRUE(doAccessibleAction(list, notes, toggle));
    settle();
    EXPECT_EQ(fixture.model->selectedBundleIdentifier(), std::nullopt);
    EXPECT_EQ(readAccessibleRow(accessibleRowNamed(list, notes)).states, QStringList{"selectable"});
}

TEST(AppsPanel, TheSelectedRowStandsOutFromTheList)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    Theme::usePanelPalette(fixture.view.get());
    QListView* list = fixture.view->appList();
    const QRect first = list->visualRect(list->model()->index(0, 0));
    // Grabbed before the click, so it shows the first row unselected. The comparison below looks
    // at the same rectangle in both pictures, and any difference there has to come from the
    // selection.
    const QImage plain = list->viewport()->grab().toImage();
    fixture.click(fixture.view->rows()[0]);
    ASSERT_TRUE(fixture.view->rows()[0].isSelected());
    // The selection alone, without the keyboard's mark.
    list->clearFocus();
    EXPECT_GE(selectionContrast(plain, list->viewport()->grab().toImage(), first), 3.0);
}

// The mark has to stand out on a plain row as well as on a selected one, whose background differs.
// A ratio of 1.0 means no difference at all, which is what a row that is not current must give.
TEST(AppsPanel, TheCurrentRowIsMarkedWhileTheListHasTheFocus)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    Theme::usePanelPalette(fixture.view.get());
    QListView* list = fixture.view->appList();
    const QModelIndex first = list->model()->index(0, 0);
    list->setCurrentIndex(first);
    EXPECT_GE(focusMarkContrast(*list, first), 3.0) << "a plain row";
    fixture.click(fixture.view->rows()[0]);
    ASSERT_TRUE(fixture.view->rows()[0].isSelected());
    EXPECT_GE(focusMarkContrast(*list, first), 3.0) << "the selected row";
    // A row that is not current shows no mark.
    EXPECT_EQ(focusMarkContrast(*list, list->model()->index(1, 0)), 1.0);
}

// Holds a launch open to look at the panel in between. Every action that would start another
// operation is disabled, while Refresh stays enabled; once the launch is answered, the actions
// come back.
TEST(AppsPanel, WhileAnOperationRunsTheActionsWait)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    fixture.click(fixture.view->row("com.example.notes"));
    fixture.simctl.deferred << "launch";
    fixture.click(fixture.view->launchButton());
    EXPECT_EQ(fixture.banners(), QStringList{QString::fromUtf8("In progress: Launching Notes… on iPhone 15")});
    EXPECT_FALSE(fixture.view->launchButton()->isEnabled());
    EXPECT_FALSE(fixture.view->terminateButton()->isEnabled());
    EXPECT_FALSE(fixture.view->containersButton()->isEnabled());
    EXPECT_FALSE(fixture.view->uninstallButton()->isEnabled());
    EXPECT_FALSE(fixture.view->installButton()->isEnabled());
    EXPECT_TRUE(fixture.view->refreshButton()->isEnabled());

    // A drop is still taken and handed to the model, which ignores it while busy.
    EXPECT_TRUE(fixture.view->handleDrop({QUrl::fromLocalFile(fixture.folder.filePath("Other.app"))}));
    settle();
    // The true returned above says that the panel took the drop, not that anything was installed.
    // The count shows that the busy model started nothing.
    EXPECT_EQ(fixture.simctl.count("install"), 0);
    fixture.simctl.completeNext("launch");
    settle();
    EXPECT_EQ(fixture.banners(), QStringList{"Done: Launched Notes (pid 4242)"});
    EXPECT_TRUE(fixture.view->installButton()->isEnabled());
    EXPECT_TRUE(fixture.view->uninstallButton()->isEnabled());
}

// Buttons that move when a banner appears could make a second click land on the wrong one. The
// test therefore compares the positions of the button, the note and the list with no banner
// showing and after each step.
TEST(AppsPanel, BannersComingAndGoingMoveNothingAbove)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    fixture.click(fixture.view->row("com.example.notes"));
    // Positions are taken relative to the whole view, so a shift of any parent in between counts
    // as a move too.
    const auto placeOf = [&](QWidget* widget) { return widget->mapTo(fixture.view.get(), QPoint(0, 0)); };
    QWidget* launch = fixture.view->launchButton();
    const QPoint launchAt = placeOf(launch);
    const QPoint noteAt = placeOf(fixture.view->runningStateNote());
    const QRect listArea = fixture.view->appList()->geometry();
    ASSERT_TRUE(fixture.banners().isEmpty());

    struct Step {
        const char* name;
        std::function<void()> act;
        QStringList banners;
    };
    // The steps run in this order and depend on it: the first leaves a launch waiting and the
    // second answers it. "launch" is still among the held calls in the third, which therefore
    // relies on its queued answer being given at once.
    const std::vector<Step> steps{
        {"in progress",
         [&] {
             fixture.simctl.deferred << "launch";
             fixture.click(launch);
         },
         {QString::fromUtf8("In progress: Launching Notes… on iPhone 15")}},
        {"done",
         [&] {
             fixture.simctl.completeNext("launch");
             settle();
         },
         {"Done: Launched Notes (pid 4242)"}},
        {"failed",
         [&] {
             fixture.simctl.answers["launch"].push_back(exitWith(1, {}, "boom"));
             fixture.click(launch);
         },
         {"Failed: simctl failed (exit 1): boom"}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(fixture.banners(), step.banners) << step.name;
        EXPECT_EQ(placeOf(launch), launchAt) << step.name;
        EXPECT_EQ(placeOf(fixture.view->runningStateNote()), noteAt) << step.name;
        EXPECT_EQ(fixture.view->appList()->geometry(), listArea) << step.name;
    }
}

// The question exists twice, as the pending uninstall in the model and as the dialog in the view.
// However it ends, by Cancel, Escape, hiding the panel or Uninstall, both must be gone, and only
// the last may run simctl.
TEST(AppsPanel, UninstallAsksFirst)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    fixture.click(fixture.view->row("com.example.notes"));
    fixture.click(fixture.view->uninstallButton());
    ASSERT_TRUE(fixture.model->pendingUninstall().has_value());
    QMessageBox* box = fixture.view->uninstallConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Uninstall Notes?");
    EXPECT_EQ(box->informativeText(),
              "com.example.notes will be removed from iPhone 15, along with its data. This can't be undone.");
    // Each button is tagged with the role it plays: Cancel must be the one Escape triggers, and
    // Uninstall must be marked destructive. The list is sorted because the order of the buttons in
    // a message box depends on the platform's style.
    QStringList buttons;
    for (QAbstractButton* button : box->buttons())
        buttons << button->text() + (box->buttonRole(button) == QMessageBox::DestructiveRole ? " (destructive)" : "")
                + (button == box->escapeButton() ? " (cancel)" : "");
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Cancel (cancel)", "Uninstall (destructive)"}));

    // Cancel: nothing pending, nothing run.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Cancel")
            button->click();
    settle();
    EXPECT_EQ(fixture.model->pendingUninstall(), std::nullopt);
    EXPECT_EQ(fixture.view->uninstallConfirmation(), nullptr);
    EXPECT_EQ(fixture.simctl.count("uninstall"), 0);

    // Escape dismisses it the same way.
    fixture.click(fixture.view->uninstallButton());
    ASSERT_NE(fixture.view->uninstallConfirmation(), nullptr);
    fixture.pressKey(fixture.view->uninstallConfirmation(), Qt::Key_Escape);
    EXPECT_EQ(fixture.model->pendingUninstall(), std::nullopt);
    EXPECT_EQ(fixture.view->uninstallConfirmation(), nullptr);

    // Closing the panel while it asks drops the question; reopening shows no dialog.
    fixture.click(fixture.view->uninstallButton());
    ASSERT_NE(fixture.view->uninstallConfirmation(), nullptr);
    // Hiding has to clear the pending uninstall in the model as well. If it stayed there, showing
    // the panel again could bring the question back.
    fixture.view->hide();
    settle();
    EXPECT_EQ(fixture.model->pendingUninstall(), std::nullopt);
    EXPECT_EQ(fixture.view->uninstallConfirmation(), nullptr);
    fixture.view->show();
    settle();
    EXPECT_EQ(fixture.view->uninstallConfirmation(), nullptr);

    // Uninstall: the app goes and the list follows.
    fixture.click(fixture.view->uninstallButton());
    ASSERT_NE(fixture.view->uninstallConfirmation(), nullptr);
    for (QAbstractButton* button : fixture.view->uninstallConfirmation()->buttons())
        if (button->text() == "Uninstall")
            button->click();
    settle();
    EXPECT_EQ(fixture.model->pendingUninstall(), std::nullopt);
    EXPECT_EQ(fixture.banners(), QStringList{"Done: Uninstalled Notes"});
    EXPECT_FALSE(fixture.view->row("com.example.notes"));
    EXPECT_EQ(fixture.view->selectedAppSection(), nullptr);
    // The three questions dropped above told nobody of a change; the one uninstall that ran did so
    // once.
    EXPECT_EQ(fixture.appsChangedCalls, 1);

    // A protected app, or no booted target: the request ends silently.
    fixture.view->requestUninstall(*fixture.app("com.example.shop"));
    // The panel has no Uninstall button for these two apps, so the request goes to the view
    // directly. It must be turned down there too, leaving nothing pending for the confirmation
    // below to act on.
    fixture.view->requestUninstall(*fixture.app("com.apple.Preferences"));
    EXPECT_EQ(fixture.model->pendingUninstall(), std::nullopt);
    fixture.view->confirmPendingUninstall(); // nothing pending: nothing happens
    // The count covers the whole test, so it still stands at the one uninstall confirmed above.
    EXPECT_EQ(fixture.simctl.count("uninstall"), 1);
}

// Moved to by the keyboard from the app chosen before, an app is the one Uninstall asks about.
TEST(AppsPanel, UninstallAsksAboutTheAppTheKeyboardMovedTo)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    const std::optional<AppsListRow> notes = fixture.view->row("com.example.notes");
    const std::optional<AppsListRow> plain = fixture.view->row("com.example.plain");
    ASSERT_TRUE(notes && plain);
    fixture.click(notes);
    QListView* list = fixture.view->appList();
    QApplication::setActiveWindow(fixture.view.get());
    list->setFocus(Qt::OtherFocusReason);
    // Walks one row per key press in whichever direction the other app lies, so the test does not
    // depend on the sort order. With the present fixture Notes is row 1 and the other app row 0,
    // which makes a single Up.
    for (int row = notes->row(); row != plain->row(); row += plain->row() > row ? 1 : -1)
        QTest::keyClick(list, plain->row() > row ? Qt::Key_Down : Qt::Key_Up);
    settle();
    ASSERT_EQ(list->currentIndex().row(), plain->row());
    fixture.click(fixture.view->uninstallButton());
    QMessageBox* box = fixture.view->uninstallConfirmation();
    ASSERT_NE(box, nullptr);
    // This app has no name, so the question uses its identifier: "Uninstall com.example.plain?".
    // Had the earlier click still counted, it would ask about Notes.
    EXPECT_EQ(box->text(), "Uninstall " + plain->nameText() + "?");
    ASSERT_TRUE(fixture.model->pendingUninstall());
    EXPECT_EQ(fixture.model->pendingUninstall()->app.bundleIdentifier, "com.example.plain");
}

// The shared check is told how to open the dialog and how to see whether its action ran. It covers
// both ends: Return on Cancel must leave the app installed, and Return on the destructive button,
// reached by Tab, must uninstall it.
TEST(AppsPanel, ReturnPressesCancelUntilTabReachesTheDestructiveButton)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    fixture.click(fixture.view->row("com.example.notes"));
    expectReturnPressesTheFocusedButton({
        {.name = "Uninstall Notes?",
         .destructive = "Uninstall",
         .open =
             [&](const auto& whileShown) {
                 fixture.click(fixture.view->uninstallButton());
                 // The click returns while the dialog is still open, so the box can be fetched and
                 // handed on afterwards. If none has opened, whileShown is not called.
                 if (QMessageBox* box = fixture.view->uninstallConfirmation())
                     whileShown(*box);
             },
         .acted =
             [&] {
                 // The count runs over the whole fixture and does not go back down, so it stays
                 // true once an uninstall has run.
                 return fixture.simctl.count("uninstall") != 0;
             }},
    });
    // Return on the focused Uninstall uninstalled the app.
    EXPECT_TRUE(eventually([&] { return !fixture.view->row("com.example.notes"); }, "the row to go"));
}

// Goes through the ways to install an app: the chooser, a direct call to handleDrop() and real
// drag events. The install count runs through the whole test and tells at each step whether simctl
// was asked to do anything.
TEST(AppsPanel, InstallsFromTheChooserOrADrop)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    const QString bundle = fixture.folder.filePath("builds/Demo.app");
    writeFile(bundle + "/Info.plist",
              "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.demo</string>"
              "</dict></plist>");
    // Tells the scripted simctl which app appears when this path is installed, so the new row can
    // be found and selected. The plist holds no name, and the banner's "Demo" matches the folder's
    // name.
    fixture.simctl.installedIdentifiers[bundle] = "com.example.demo";

    // Cancelling the chooser changes nothing.
    fixture.click(fixture.view->installButton());
    AppBundleChooser* chooser = fixture.view->installChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), "Choose a built .app for the simulator");
    chooser->reject();
    settle();
    EXPECT_EQ(fixture.view->installChooser(), nullptr);
    EXPECT_EQ(fixture.simctl.count("install"), 0);

    // A folder that is no .app is opened, not chosen; a .app is installed.
    fixture.click(fixture.view->installButton());
    chooser = fixture.view->installChooser();
    ASSERT_NE(chooser, nullptr);
    chooser->setDirectory(fixture.folder.path());
    choose(chooser, fixture.folder.filePath("builds"));
    chooser->accept();
    settle();
    // Accepting a plain folder must leave the same dialog open, now showing that folder. The
    // pointers are compared so that a chooser closed and opened anew would not pass.
    ASSERT_EQ(fixture.view->installChooser(), chooser);
    EXPECT_EQ(QDir(chooser->directory()).absolutePath(), QDir(fixture.folder.filePath("builds")).absolutePath());
    choose(chooser, bundle);
    chooser->accept();
    settle();
    EXPECT_EQ(fixture.view->installChooser(), nullptr);
    EXPECT_EQ(fixture.simctl.count("install"), 1);
    EXPECT_EQ(fixture.banners(), QStringList{"Done: Installed Demo on iPhone 15"});
    EXPECT_EQ(fixture.model->selectedBundleIdentifier(), "com.example.demo");
    ASSERT_NE(fixture.view->selectedAppSection(), nullptr);
    EXPECT_TRUE(fixture.view->row("com.example.demo")->isSelected());

    // Drops: nothing is refused; of several items only the first is installed.
    EXPECT_FALSE(fixture.view->handleDrop({}));
    const QString notes = fixture.folder.filePath("notes.txt");
    writeFile(notes, "x");
    // The text file comes first and the valid bundle second. The panel looks at the first item
    // alone, so it reports a failure and does not go on to install the second; the count stays at
    // 1.
    EXPECT_TRUE(fixture.view->handleDrop({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(bundle)}));
    settle();
    EXPECT_EQ(fixture.banners(), QStringList{"Failed: Choose a built .app bundle (a folder ending in .app)."});
    EXPECT_EQ(fixture.simctl.count("install"), 1);

    // A drag of files lights the panel up; a drop over it installs.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(bundle)});
    // Drag events keep a pointer to the mime data and do not copy it, so the data is declared
    // before both events and outlives them. The enter event must be accepted and must mark the
    // panel; the drop then removes the mark.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fixture.view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(fixture.view->isDropTargeted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fixture.view.get(), &drop);
    settle();
    EXPECT_FALSE(fixture.view->isDropTargeted());
    // One install came from the chooser and one from this drop. The same bundle may be installed
    // again, and the banner reads as it did the first time.
    EXPECT_EQ(fixture.simctl.count("install"), 2);
    EXPECT_EQ(fixture.banners(), QStringList{"Done: Installed Demo on iPhone 15"});
}

// In a panel as short as one on a 1,440 × 900 screen at twice the scale (450 points less its
// header), a chosen app's section leaves the list its room: the place kept for a banner gives way
// before the list does, so the note follows the buttons with no empty place between them.
TEST(AppsPanel, AShortPanelGivesTheListThePlaceKeptForABanner)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    // As the tool panel holds it: at the panel's size, whatever its content asks.
    fixture.view->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // With the default constraint, the layout of a window keeps it from becoming smaller than its
    // content's minimum, and the view might then end up taller than the 409 asked for. Lifting the
    // constraint first makes this size hold.
    fixture.view->resize(260, 409);
    settle();
    fixture.click(fixture.view->row("com.example.notes"));
    QListView* list = fixture.view->appList();
    const int rowHeight = list->sizeHintForRow(0);
    // Both helpers answer in the view's own coordinates, so the edges of widgets with different
    // parents can be subtracted from one another.
    const auto bottomOf = [&](QWidget* widget) {
        return widget->mapTo(fixture.view.get(), QPoint(0, widget->height())).y();
    };
    const auto topOf = [&](QWidget* widget) {
        return widget->mapTo(fixture.view.get(), QPoint()).y();
    };
    // The section's spacing between them, and nothing more.
    EXPECT_LE(topOf(fixture.view->runningStateNote()) - bottomOf(fixture.view->uninstallButton()), 8)
        << "an empty place below the buttons";
    // The list has to show at least two whole rows. If the banner's place were kept at this
    // height, its share would be missing from the list.
    EXPECT_GE(list->viewport()->height(), 2 * rowHeight)
        << "the list shows " << double(list->viewport()->height()) / rowHeight << " rows";
}

// In a panel too short for the lines around the list even once the list has given way (800 × 600
// at twice the scale: 300 points less its header), the view scrolls as a whole: the chosen app's
// lines and buttons keep their height, and the line an action makes appear comes into view.
TEST(AppsPanel, APanelTooShortForTheLinesAroundTheListScrollsAsAWhole)
{
    PanelFixture fixture;
    fixture.selection->selectSimulator(phoneUDID);
    fixture.show();
    fixture.view->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    fixture.view->resize(260, 250);
    settle();
    fixture.click(fixture.view->row("com.example.notes"));
    // A layout short of room can press widgets below the height they need. Comparing with the
    // minimum size hint finds the squeezed line, and its class name in the message tells which
    // kind it was.
    for (QWidget* line : std::initializer_list<QWidget*>{
             fixture.view->selectedAppNameLabel(), fixture.view->selectedAppIdentifierLabel(),
             fixture.view->selectedAppDetailLabel(), fixture.view->launchButton(), fixture.view->uninstallButton()})
        EXPECT_GE(line->height(), line->minimumSizeHint().height()) << line->metaObject()->className() << " squeezed";
    // The list gives way to one row and no further: the keyboard may be on that row.
    const QListView* list = fixture.view->appList();
    EXPECT_GE(list->viewport()->height(), list->sizeHintForRow(0)) << "the list shows less than a row";
    // QListView is a scrolling view but not a QScrollArea, so this search cannot return the app
    // list by mistake. What it finds is the area that scrolls the panel's content.
    auto* area = fixture.view->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr) << "nothing scrolls";
    fixture.click(fixture.view->launchButton());
    const QList<StatusBanner*> banners = fixture.view->banners();
    ASSERT_EQ(banners.size(), 1);
    // The position is taken relative to the visible part of the scroll area, so a banner still
    // scrolled out of sight lies outside the viewport's rectangle. The whole banner must be
    // inside, not just its top edge.
    const QRect shown(banners.first()->mapTo(area->viewport(), QPoint()), banners.first()->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown))
        << "the banner at " << shown.y() << " to " << shown.bottom() << " in " << area->viewport()->height();
}
