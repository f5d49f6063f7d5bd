// The Sandbox page offscreen: what a person sees in each state, what each control and key does,
// the dialogs and drops, and the preview window.
#include "AccessibleRowReading.h"
#include "ConfirmationTestSupport.h"
#include "FocusMarkSupport.h"
#include "SandboxModelTestSupport.h"
#include "SelectionMarkSupport.h"

#include "platform/FileManagerReveal.h"
#include "tools/sandbox/SandboxBrowserView.h"
#include "tools/sandbox/SandboxListingView.h"
#include "ui-kit/SandboxMetadataView.h"
#include "ui-kit/SandboxPreviewPanel.h"

#include "ui-kit/EmptyStateView.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/StatusBanner.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WordWrapLabel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Drives the whole Sandbox page offscreen over the same scripted simulator and real folder as the
// model tests. A page is built with recording functions in place of the file panels, the
// clipboard, the reveal and the modal alerts, and showing it opens the session. Clicks, keys,
// drops and accessibility actions then go in at the widgets, and the results are read from the
// model, the listing, the recorded lists and the files on disk. Most folder reads and copies end
// on worker threads, so a test has to settle or wait before it looks. The preview window is shared
// by the process and therefore has to be closed after use.
QAbstractButton* buttonTitled(QWidget* root, const QString& title)
{
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->text() == title)
            return button;
    return nullptr;
}

// Flattens a menu to texts, with separators as "---" and a suffix on disabled entries, so that one
// list comparison covers wording, order, grouping and availability together.
QStringList entries(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("---")
                                        : action->text() + (action->isEnabled() ? "" : " (disabled)"));
    return texts;
}

struct Page : BrowserFixture, ::testing::Test {
    std::unique_ptr<SandboxBrowserView> view;
    QStringList revealed;
    QStringList copied;
    // The three choices are read when a panel would open, not when the page is made, so a test may
    // change them between two actions on the same page.
    QStringList importChoice;
    std::optional<QString> replacementChoice;
    std::optional<QString> exportChoice;
    QStringList alerts; // "text | informative text", in the order they ran
    // The title of the button the alert is answered with. "Cancel" to begin with, so that nothing
    // is overwritten unless a test asks for it.
    QString alertAnswer = "Cancel";
    QList<SandboxInspection> inspections;
    // Read while the page is being built, like realModalAlerts below, so a test has to set it
    // before makePage.
    bool withInspector = true;
    bool realModalAlerts = false; // the view's own modal run instead of alertAnswer

    // The files exist before a page is made. The link's target is relative, so it leads to a.txt
    // beside it in Documents.
    Page()
    {
        writeFile(at("Documents/a.txt"), "alpha");
        writeFile(at("Documents/Inbox/mail.txt"), "mail");
        makeLink("a.txt", at("Documents/link"));
    }

    // Showing the page is what opens the session, and settling waits until the root is listed;
    // with show false the page stays in the state before any session. A second call builds the new
    // page before the old one is destroyed, and both use the fixture's model, so whatever the
    // model holds is carried over until the new session resets it.
    SandboxBrowserView& makePage(bool show = true)
    {
        SandboxBrowserView::Options options;
        options.makeAppPicker = [](QWidget* parent) {
            return new QLabel(QStringLiteral("App picker"), parent);
        };
        // Left unset, the option tells the page that there is no inspector, and the Inspect button
        // is then not made at all.
        if (withInspector)
            options.makeInspector = [this](const SandboxInspection& inspection, QWidget* parent) {
                inspections.append(inspection);
                return new QLabel(QStringLiteral("Inspector"), parent);
            };
        options.reveal = [this](const QString& path) {
            revealed << path;
        };
        options.copyText = [this](const QString& text) {
            copied << text;
        };
        options.chooseImportFiles = [this](QWidget*) {
            return importChoice;
        };
        options.chooseReplacement = [this](QWidget*) {
            return replacementChoice;
        };
        options.chooseExportDestination = [this](QWidget*, const QString& name) {
            // The suggested file name goes into the same list as copied texts, marked by its
            // prefix, so one comparison shows both that the panel was asked and with which name.
            copied << "suggested " + name;
            return exportChoice;
        };
        // The alert is not run here: its texts are noted and the button with the wanted title is
        // returned as if it had been pressed. That keeps a modal loop from blocking the test.
        if (!realModalAlerts)
            options.runModalAlert = [this](QMessageBox& alert) -> QAbstractButton* {
                alerts << alert.text() + " | " + alert.informativeText();
                return buttonTitled(&alert, alertAnswer);
            };
        view = std::make_unique<SandboxBrowserView>(*model, options);
        view->resize(340, 640);
        if (show) {
            view->show();
            settle();
        }
        return *view;
    }

    // The cast gives null when the placeholder is another kind of widget or when there is none,
    // and the callers use that to tell the states apart.
    EmptyStateView* emptyState() const { return qobject_cast<EmptyStateView*>(view->listingPlaceholder()); }
    // Puts what the listing area shows into one text. An empty state gives its kind as a number
    // and its title, and in the cases below 0 is an empty folder, 1 an unavailable target and 2 an
    // error. A status banner gives its message, and otherwise the result is "list" or "nothing".
    QString placeholderText() const
    {
        if (auto* state = emptyState())
            return QStringLiteral("%1: %2").arg(int(state->kind())).arg(state->title());
        if (auto* banner = qobject_cast<StatusBanner*>(view->listingPlaceholder()))
            return "banner: " + banner->message();
        // Visibility is asked relative to the page, so the answer is also right for a page that
        // was never shown.
        return view->listingView()->isVisibleTo(view.get()) ? QStringLiteral("list") : QStringLiteral("nothing");
    }
    QStringList rows() const
    {
        QStringList names;
        for (const SandboxItem& item : view->listingView()->listingModel().items())
            names << item.name;
        return names;
    }
    void select(const QString& name) { model->setSelectedItem(listed(name)); }
    void openDocuments()
    {
        // Documents is the first of the root's fixed folders. Its content is read on a worker, so
        // the rows can be trusted only after settling.
        view->openItem(SandboxItem::rootItems().first());
        settle();
    }

    // Documents listed, its list holding the keyboard as after a Tab into it.
    SandboxListingView* focusedDocumentsList()
    {
        makePage();
        openDocuments();
        SandboxListingView* list = view->listingView();
        // Focus moves to a widget only while its window is active, and offscreen nobody activates
        // it.
        QApplication::setActiveWindow(view.get());
        list->setFocus(Qt::OtherFocusReason);
        return list;
    }
};

// MARK: states of the listing

TEST_F(Page, BeforeAnySessionItAsksForWhatIsMissing)
{
    // The page is not shown, so no session is opened and the placeholder comes from the selection
    // alone.
    makePage(false);
    EXPECT_EQ(placeholderText(), "1: Select an app to browse its sandbox.");
    EXPECT_EQ(emptyState()->shownSymbol(), "shippingbox");
    // Both booted simulators have to go: while one is left, the page still asks for an app and not
    // for a simulator.
    shutDown("A");
    shutDown("B");
    refreshDevices();
    EXPECT_EQ(placeholderText(), "1: No booted simulator");
    EXPECT_FALSE(view->pathBar()->isVisibleTo(view.get()));
}

TEST_F(Page, FailuresLookUnavailableOrLikeAnErrorAndOfferRefresh)
{
    makePage();
    // Failures that the choice of target explains look unavailable, as kind 1, while the others
    // look like errors, as kind 2. The last one has no wording of its own here and gets the
    // general message.
    const struct {
        SandboxError error;
        QString shown;
    } cases[] = {
        {SandboxError::NoSimulatorSelected{}, "1: Select a simulator first."},
        {SandboxError::SimulatorNotBooted{}, "1: The selected simulator is no longer booted."},
        {SandboxError::NoAppSelected{}, "1: Select an app to browse its sandbox."},
        {SandboxError::AppNotInstalled{"X"}, "1: X isn't installed on this simulator."},
        {SandboxError::StaleSession{}, "2: The simulator, app, or container changed \u2014 refresh and try again."},
        {SandboxError::ItemNotFound{"Documents"}, "2: That item is no longer there."},
        {SandboxError::ContainerUnavailable{"X"}, "2: Couldn't resolve a data container for X."},
        {SandboxError::UnsupportedItem{""}, "2: Something went wrong."},
    };
    for (const auto& c : cases) {
        // The page follows the model within this call, so the new placeholder can be compared
        // without settling.
        model->resetSession(c.error);
        EXPECT_EQ(placeholderText(), c.shown);
        ASSERT_TRUE(emptyState()->actionButton());
        EXPECT_EQ(emptyState()->actionButton()->text(), "Refresh");
        EXPECT_FALSE(view->pathBar()->isVisibleTo(view.get()));
    }
    // The button has to lead out of a failure by itself: the last reset left no session, and the
    // click brings back the three root folders.
    emptyState()->actionButton()->click();
    settle();
    EXPECT_EQ(placeholderText(), "list");
    EXPECT_EQ(rows(), QStringList({"Documents", "Library", "tmp"}));
}

TEST_F(Page, ShowsLoadingThenAnEmptyFolder)
{
    makePage();
    // Holding the container answer back keeps the page in its loading state long enough to be
    // looked at.
    simulator.deferred = {"get_app_container"};
    auto opening = model->openSession();
    EXPECT_EQ(placeholderText(), "banner: Loading Sandbox…");
    // The banner keeps a least height, so the listing area does not shrink to a single line while
    // loading.
    EXPECT_GE(view->listingPlaceholder()->minimumHeight(), 80);
    simulator.completeNext("get_app_container");
    await(std::move(opening));
    view->openItem(SandboxItem::rootItems()[2]); // tmp
    settle();
    EXPECT_EQ(placeholderText(), "0: This folder is empty.");
    EXPECT_EQ(emptyState()->shownSymbol(), "folder");
    // An empty folder is a valid result and not a failure, so no Refresh button is offered.
    EXPECT_FALSE(emptyState()->actionButton());
}

// MARK: path bar and toolbar

TEST_F(Page, PathBarAndToolbarFollowTheFolder)
{
    makePage();
    ASSERT_TRUE(view->pathBar()->isVisibleTo(view.get()));
    EXPECT_EQ(view->bundleLabel()->text(), "X");
    // The root has no level above it and takes no imported files, so both buttons are off until a
    // folder is entered.
    EXPECT_FALSE(view->backButton()->isEnabled());
    EXPECT_FALSE(view->importButton()->isEnabled());
    EXPECT_EQ(view->backButton()->accessibleName(), "Back");
    EXPECT_EQ(view->importButton()->toolTip(), "Import from Computer…");

    openDocuments();
    view->openItem(*listed("Inbox"));
    settle();
    ASSERT_EQ(view->levelButtons().size(), 2);
    EXPECT_EQ(view->levelButtons()[0]->text(), "Documents");
    EXPECT_EQ(view->levelButtons()[1]->text(), "Inbox");
    // The current level is set apart by its weight; either a bold font or at least DemiBold will
    // do, while the level before it must stay lighter.
    EXPECT_TRUE(view->levelButtons()[1]->font().bold() || view->levelButtons()[1]->font().weight() >= QFont::DemiBold);
    EXPECT_LT(view->levelButtons()[0]->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(view->backButton()->isEnabled());
    EXPECT_TRUE(view->importButton()->isEnabled());
    // Levels built while the page is on screen are drawn, not squeezed to nothing.
    processEvents();
    // A visible region is empty when a widget has no size or is fully clipped, which isVisibleTo
    // would not reveal.
    EXPECT_FALSE(view->bundleLabel()->visibleRegion().isEmpty());
    EXPECT_FALSE(view->levelButtons()[1]->visibleRegion().isEmpty());

    view->levelButtons()[0]->click();
    settle();
    EXPECT_EQ(model->pathStack(), QStringList({"Documents"}));
    EXPECT_EQ(rows(), QStringList({"Inbox", "a.txt", "link"}));
    // Going up to the root needs no reading, so the path can be checked straight after the click.
    view->backButton()->click();
    EXPECT_TRUE(model->pathStack().isEmpty());
}

TEST_F(Page, HiddenFilesToggleAndRefresh)
{
    writeFile(at("Documents/.secret"), "x");
    makePage();
    view->hiddenFilesToggle()->click(); // at the root: only the flag
    EXPECT_TRUE(model->showHiddenFiles());
    openDocuments();
    // Folders come first and the files follow by name, with the dot file in its place among them
    // instead of in a group of its own.
    EXPECT_EQ(rows(), QStringList({"Inbox", ".secret", "a.txt", "link"}));
    view->hiddenFilesToggle()->click();
    settle();
    EXPECT_EQ(rows(), QStringList({"Inbox", "a.txt", "link"}));
    // The file is written without the model's knowledge, so it is the Refresh click that has to
    // bring it into the listing.
    writeFile(at("Documents/b.txt"), "b");
    view->refreshButton()->click();
    settle();
    EXPECT_EQ(rows(), QStringList({"Inbox", "a.txt", "b.txt", "link"}));
}

TEST_F(Page, TheSelectionDecidesQuickLookInspectAndTheDetails)
{
    makePage();
    openDocuments();
    // Gives the two buttons as one text, Quick Look first. A button that was not made counts as
    // hidden too, so the helper can be used whether or not there is a selection.
    const auto state = [&] {
        const auto shown = [&](QWidget* button) {
            if (!button || !button->isVisibleTo(view.get()))
                return QStringLiteral("hidden");
            return button->isEnabled() ? QStringLiteral("on") : QStringLiteral("off");
        };
        return shown(view->quickLookButton()) + "/" + shown(view->inspectButton());
    };
    EXPECT_EQ(state(), "hidden/hidden");
    EXPECT_FALSE(view->metadataView());
    // A folder can be neither previewed nor inspected, a link can be previewed but not inspected,
    // and a file allows both. The buttons stay visible throughout and only disappear together with
    // the selection.
    select("Inbox");
    EXPECT_EQ(state(), "off/off");
    select("link");
    EXPECT_EQ(state(), "on/off");
    select("a.txt");
    EXPECT_EQ(state(), "on/on");
    ASSERT_TRUE(view->metadataView());
    EXPECT_EQ(view->metadataView()->item().relativePath, "Documents/a.txt");
    processEvents();
    // Every value starts at one column, right of its label.
    const QList<QLabel*> labels = view->metadataView()->findChildren<QLabel*>("label");
    const QList<QLabel*> values = view->metadataView()->findChildren<QLabel*>("value");
    // Kind, Size, Modified and Path: a regular file fills all four lines, which is why a.txt is
    // the one selected here.
    ASSERT_EQ(labels.size(), 4);
    ASSERT_EQ(values.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // The fixed label width is what aligns the values; a width taken from each text would
        // start every value somewhere else.
        EXPECT_EQ(labels[i]->width(), 52);
        EXPECT_EQ(values[i]->x(), values[0]->x());
        EXPECT_GE(values[i]->x(), labels[i]->x() + 52);
    }
    model->setSelectedItem(std::nullopt);
    EXPECT_EQ(state(), "hidden/hidden");
    EXPECT_FALSE(view->metadataView());
}

TEST_F(Page, TheKeyboardMovesAVisibleCurrentRowAndTheDetailsFollowWhatItSelects)
{
    // Keys pressed in the focused listing of Documents (Inbox, a.txt, link).
    struct Case {
        const char* name;
        QList<Qt::Key> keys;
        QString current;
        QString selected; // empty for none
    };
    // The current row and the selection are separate at first: focusing the list marks Inbox
    // without selecting it. From then on a key that moves the row also selects it, so Down, Down,
    // Up passes a.txt and link and ends on a.txt with both in step.
    const Case cases[] = {
        {"Focusing the list makes the first row current, unselected", {}, "Inbox", ""},
        {"Space selects the current row", {Qt::Key_Space}, "Inbox", "Inbox"},
        {"Down moves the current row and selects it", {Qt::Key_Down}, "a.txt", "a.txt"},
        {"Return on a link selects it and enters nothing", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "link", "link"},
        {"The selection moves on with the current row", {Qt::Key_Space, Qt::Key_Down}, "a.txt", "a.txt"},
        {"Up comes back", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "a.txt", "a.txt"},
        {"End goes to the last row", {Qt::Key_End}, "link", "link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new page. Its session starts at the root with nothing selected, so the
        // keys of one case cannot influence the next.
        SandboxListingView* list = focusedDocumentsList();
        ASSERT_EQ(rows(), QStringList({"Inbox", "a.txt", "link"}));
        for (const Qt::Key key : c.keys)
            QTest::keyClick(list, key);
        processEvents();
        EXPECT_EQ(list->currentIndex().data().toString(), c.current);
        const auto& selected = model->selectedItem();
        EXPECT_EQ(selected ? selected->name : QString(), c.selected);
        // With nothing selected there must be no details view at all, and the comparison of its
        // item below would have nothing to read.
        if (c.selected.isEmpty()) {
            EXPECT_FALSE(view->metadataView());
            continue;
        }
        ASSERT_TRUE(view->metadataView());
        EXPECT_EQ(view->metadataView()->item().relativePath, "Documents/" + c.selected);
    }
}

TEST_F(Page, TheCurrentRowIsMarkedWhileTheListHasTheFocus)
{
    makePage();
    openDocuments();
    Theme::usePanelPalette(view.get());
    SandboxListingView* list = view->listingView();
    const QModelIndex first = list->model()->index(0, 0);
    list->setCurrentIndex(first);
    // Three to one is the contrast WCAG asks of a focus indicator. It is measured twice because
    // the selected row has another background, on which the mark could vanish.
    EXPECT_GE(focusMarkContrast(*list, first), 3.0) << "a plain row";
    select(rows().first());
    EXPECT_GE(focusMarkContrast(*list, first), 3.0) << "the selected row";
    // A ratio of 1.0 means no difference at all, so the mark must not spill over to a neighbouring
    // row.
    EXPECT_EQ(focusMarkContrast(*list, list->model()->index(1, 0)), 1.0) << "a row that is not current";
}

TEST_F(Page, TheSelectedRowStandsOutFromTheList)
{
    makePage();
    openDocuments();
    Theme::usePanelPalette(view.get());
    SandboxListingView* list = view->listingView();
    const QRect first = list->visualRect(list->model()->index(0, 0));
    // The picture is taken before the selection, because the contrast is measured between the same
    // row unselected and selected.
    const QImage plain = list->viewport()->grab().toImage();
    select(rows().first());
    settle();
    EXPECT_GE(selectionContrast(plain, list->viewport()->grab().toImage(), first), 3.0);
}

// A screen reader reads each row as one list item, named by the item and described by its kind, size
// and date, with the selected row and the keyboard's row marked; a row's Select does what a click
// does, its Press what a double click does.
TEST_F(Page, AssistiveTechnologyReadsEachRowWithItsSelection)
{
    SandboxListingView* list = focusedDocumentsList();
    ASSERT_EQ(rows(), QStringList({"Inbox", "a.txt", "link"}));
    select("Inbox");
    // The keyboard's row is moved away from the selected one, so the reading has to report
    // "selected" and "focused" on two different rows and cannot pass by mixing them up.
    list->setCurrentIndex(list->model()->index(1, 0));
    // Builds the expected description from the row's own detail text, because size and date depend
    // on the file and the locale. A row without details, such as the link, is described by its
    // kind alone.
    const auto described = [&](const QString& kind, int row) {
        const QString details =
            SandboxItemRow{.item = list->listingModel().items()[row], .isSelected = false, .resolvedURL = {}}
                .detailText();
        return details.isEmpty() ? kind : kind + ", " + details;
    };
    // Makes sure that a.txt really has details; if they were empty, the comparison below would
    // pass without testing them.
    ASSERT_NE(described("File", 1), "File");
    const QStringList actions{QAccessibleActionInterface::pressAction(), SandboxListingView::selectAction()};
    const auto item = QAccessible::ListItem;
    EXPECT_EQ(readAccessibleRows(list),
              (QList<AccessibleRowReading>{{item, "Inbox", described("Folder", 0), {"selectable", "selected"}, actions},
                                           {item, "a.txt", described("File", 1), {"selectable", "focused"}, actions},
                                           {item, "link", "Link", {"selectable"}, actions}}));

    ASSERT_TRUE(doAccessibleAction(list, "link", SandboxListingView::selectAction()));
    processEvents();
    ASSERT_TRUE(model->selectedItem());
    EXPECT_EQ(model->selectedItem()->name, "link");
    // The keyboard goes on from the row chosen, as after a click.
    EXPECT_EQ(readAccessibleRow(accessibleRowNamed(list, "link")).states,
              (QStringList{"selectable", "selected", "focused"}));
    EXPECT_EQ(readAccessibleRow(accessibleRowNamed(list, "Inbox")).states, QStringList{"selectable"});

    // Press on a folder enters it.
    ASSERT_TRUE(doAccessibleAction(list, "Inbox", QAccessibleActionInterface::pressAction()));
    // Entering the folder is awaited instead of checked at once, since the action need not have
    // taken effect when the call returns.
    WAIT_UNTIL(model->pathStack() == QStringList({"Documents", "Documents/Inbox"}));
}

TEST_F(Page, WithoutTheInspectorThereIsNoInspectAction)
{
    withInspector = false;
    makePage();
    openDocuments();
    select("a.txt");
    // Null and not merely hidden: without an inspector the button does not exist, so code that
    // uses it has to check first.
    EXPECT_EQ(view->inspectButton(), nullptr);
    std::unique_ptr<QMenu> menu(view->makeContextMenu(*listed("a.txt"), nullptr));
    EXPECT_FALSE(entries(menu.get()).join(',').contains("Inspect"));
}

TEST_F(Page, InspectHandsTheInspectorTheFileAndLiveChecks)
{
    makePage();
    openDocuments();
    select("a.txt");
    view->inspectButton()->click();
    ASSERT_EQ(inspections.size(), 1);
    // A reference into the list, valid as long as no further inspection is appended during this
    // test.
    const SandboxInspection& inspection = inspections.first();
    EXPECT_EQ(inspection.simulatorUDID, "A");
    EXPECT_EQ(inspection.bundleIdentifier, "X");
    EXPECT_EQ(inspection.relativePath, "Documents/a.txt");
    EXPECT_EQ(inspection.fileName, "a.txt");
    ASSERT_TRUE(view->inspectorSheet());
    // Never smaller than the inspector's own size, and opened wider so that a table's columns show.
    EXPECT_EQ(view->inspectorSheet()->minimumSize(), QSize(480, 420));
    // The minimum equals the inspector's own least size, so the width is compared separately to
    // prove that the sheet opens larger than that.
    EXPECT_GT(view->inspectorSheet()->width(), 480);
    EXPECT_TRUE(inspection.isSimulatorBooted());
    EXPECT_TRUE(inspection.isAppInstalled());
    shutDown("A");
    refreshDevices();
    // The checks are functions and not stored answers: the sheet may stay open while the simulator
    // is shut down, and it has to learn of that.
    EXPECT_FALSE(inspection.isSimulatorBooted()) << "asked anew at each call";
    inspection.onClose();
    // The sheet is checked only after the event loop has run, because closing it from inside its
    // own callback need not remove it at once.
    processEvents();
    EXPECT_FALSE(view->inspectorSheet());
}

// MARK: rows and details

TEST_F(Page, RowsShowKindSizeAndDateAndOnlyFilesAndFoldersDragOut)
{
    makePage();
    openDocuments();
    const SandboxListingModel& rowsModel = view->listingView()->listingModel();
    // Finds the row by comparing whole items, so the name must be in the current listing; listed
    // gives an optional that is read here without a check.
    const auto rowOf = [&](const QString& name) {
        return rowsModel.row(int(rowsModel.items().indexOf(*listed(name))));
    };
    const SandboxItemRow file = rowOf("a.txt");
    EXPECT_EQ(file.symbolName(), "doc");
    EXPECT_FALSE(file.showsChevron());
    // "alpha" is five bytes. Size and date are joined by a middle dot, and a folder, which has no
    // size to show, must not contain one.
    EXPECT_EQ(file.detailText(), "5 bytes \u00B7 " + SandboxItemRow::formattedDate(*listed("a.txt")->modificationDate));
    EXPECT_EQ(file.dragURL(), QUrl::fromLocalFile(at("Documents/a.txt")));

    const SandboxItemRow folder = rowOf("Inbox");
    EXPECT_EQ(folder.symbolName(), "folder");
    EXPECT_TRUE(folder.usesAccentColour());
    EXPECT_TRUE(folder.showsChevron());
    EXPECT_FALSE(folder.detailText().contains(QStringLiteral("\u00B7"))) << "a folder carries only its date";
    EXPECT_TRUE(folder.isDraggable());

    const SandboxItemRow link = rowOf("link");
    EXPECT_EQ(link.symbolName(), "link");
    EXPECT_TRUE(link.showsLinkMarker());
    EXPECT_EQ(link.detailText(), "");
    EXPECT_FALSE(link.isDraggable());
    // The model's flags have to agree with the row, since the view decides by the flags whether a
    // drag can begin.
    EXPECT_FALSE(rowsModel.flags(rowsModel.index(int(rowsModel.items().indexOf(*listed("link")))))
                 & Qt::ItemIsDragEnabled);
    // A link's row is as tall as the others, so a long listing is laid out from one row's size;
    // the date shows in local time.
    const auto rectOf = [&](const QString& name) {
        return view->listingView()->visualRect(rowsModel.index(int(rowsModel.items().indexOf(*listed(name)))));
    };
    // Guards the comparison after it: two rows that were never laid out would both be 0 high and
    // count as equal.
    ASSERT_GT(rectOf("a.txt").height(), 0);
    EXPECT_EQ(rectOf("link").height(), rectOf("a.txt").height());
    EXPECT_EQ(SandboxItemRow::formattedDate(*listed("a.txt")->modificationDate),
              QLocale::system().toString(QFileInfo(at("Documents/a.txt")).lastModified(), QLocale::ShortFormat));

    const SandboxItemRow vanished{.item = {.name = "x", .kind = SandboxItemKind::other}};
    EXPECT_EQ(vanished.symbolName(), "doc");
    EXPECT_FALSE(vanished.showsChevron());
    // Being a file is not enough for a drag; without a resolved path there is no URL to hand over.
    EXPECT_FALSE(
        (SandboxItemRow{.item = *listed("a.txt"), .isSelected = false, .resolvedURL = std::nullopt}).isDraggable());

    // A drag offers a copy of the file and nothing else.
    EXPECT_EQ(rowsModel.supportedDragActions(), Qt::CopyAction);
    // mimeData returns an object that belongs to the caller, and the pointer frees it at the end
    // of the test.
    std::unique_ptr<QMimeData> data(
        rowsModel.mimeData({rowsModel.index(int(rowsModel.items().indexOf(*listed("a.txt"))))}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), QList<QUrl>({QUrl::fromLocalFile(at("Documents/a.txt"))}));

    select("a.txt");
    EXPECT_TRUE(rowOf("a.txt").isSelected);
    EXPECT_FALSE(rowOf("Inbox").isSelected);
    // The selected row is tinted with the link colour at 18 per cent, and the tolerance takes up
    // the rounding of the stored alpha value.
    EXPECT_NEAR(rowOf("a.txt").background(view->palette()).alphaF(), 0.18, 0.01);
    // rgb() leaves the alpha out, so this compares the colour alone; the transparency was checked
    // just before.
    EXPECT_EQ(rowOf("a.txt").background(view->palette()).rgb(), view->palette().color(QPalette::Link).rgb());
    EXPECT_EQ(rowOf("Inbox").background(view->palette()).alpha(), 0);
}

TEST_F(Page, DetailsListKindSizeModifiedAndPathInOrder)
{
    makePage();
    openDocuments();
    const auto linesOf = [&](const QString& name) {
        QStringList labels;
        // The date differs from run to run, so its value is masked, while its label still takes
        // part in the order.
        for (const auto& [label, value] : SandboxMetadataView(*listed(name)).lines())
            labels << label + "=" + (label == "Modified" ? QStringLiteral("…") : value);
        return labels;
    };
    EXPECT_EQ(linesOf("a.txt"), QStringList({"Kind=File", "Size=5 bytes", "Modified=…", "Path=Documents/a.txt"}));
    // Lines without a value are left out and not shown blank: a folder has no Size, and a link has
    // neither Size nor Modified.
    EXPECT_EQ(linesOf("Inbox"), QStringList({"Kind=Folder", "Modified=…", "Path=Documents/Inbox"}));
    EXPECT_EQ(linesOf("link"), QStringList({"Kind=Symbolic Link", "Path=Documents/link"}));
    EXPECT_EQ(SandboxMetadataView(SandboxItem{.name = "gone", .relativePath = "Documents/gone"}).kindText(), "Item");
    EXPECT_EQ(SandboxMetadataView(*listed("link")).symbolName(), "link");

    // A path too long for two lines keeps its start and its end.
    MiddleTruncatedLabel path(QStringLiteral("Library/Application Support/") + QString(200, 'x') + "/end.sqlite");
    const QString shown = path.shownText(150);
    const QStringList lines = shown.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Library/"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\u2026")));
    EXPECT_TRUE(lines[1].endsWith("/end.sqlite"));
    // With enough width the text must come back unchanged, without an ellipsis or a line break.
    EXPECT_EQ(path.shownText(10000), path.fullText());
}

// MARK: clicks, keys and the context menu

TEST_F(Page, DoubleClickEntersFoldersButNeverLinks)
{
    // The link leads to a real folder in the same container, so only the check of the item's own
    // kind can keep the page from entering it.
    makeLink("Inbox", at("Documents/folderLink"));
    makePage();
    openDocuments();
    view->openItem(*listed("folderLink"));
    settle();
    EXPECT_EQ(model->pathStack(), QStringList({"Documents"}));
    EXPECT_EQ(selected(), "Documents/folderLink");
    view->openItem(*listed("Inbox"));
    settle();
    EXPECT_EQ(model->pathStack(), QStringList({"Documents", "Documents/Inbox"}));
    // Opening an item that is not a folder may bring up the shared preview window, which would
    // otherwise stay open for the next test.
    closeQuickLookPanelIfVisible();
}

TEST_F(Page, ReturnEntersAFolderAndBackspaceOrAltUpGoesBackUp)
{
    // Keys pressed in the focused listing of Documents (Inbox, a.txt, link), at the first row.
    struct Case {
        const char* name;
        QList<QKeyCombination> keys;
        QStringList path;
        QString selected; // as a relative path, "-" for none
    };
    // The keys start at Inbox, the first row. In the last case Return enters Inbox and Backspace
    // leaves it again, so the path ends at Documents and nothing is selected, although Inbox was
    // the row used.
    const Case cases[] = {
        {"Return enters the folder", {Qt::Key_Return}, {"Documents", "Documents/Inbox"}, "-"},
        {"Enter too", {Qt::Key_Enter}, {"Documents", "Documents/Inbox"}, "-"},
        {"Return on a file only selects it", {Qt::Key_Down, Qt::Key_Return}, {"Documents"}, "Documents/a.txt"},
        {"Backspace goes up to the root", {Qt::Key_Backspace}, {}, "-"},
        {"Alt+Up too", {Qt::ALT | Qt::Key_Up}, {}, "-"},
        {"In and out again", {Qt::Key_Return, Qt::Key_Backspace}, {"Documents"}, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        focusedDocumentsList();
        for (const QKeyCombination key : c.keys) {
            // Sent where the keyboard is: a folder entered may have moved it.
            QWidget* focused = QApplication::focusWidget();
            // Fails clearly when the keyboard was lost or left the page, instead of sending the
            // key to a null widget or to another window.
            ASSERT_TRUE(focused && view->isAncestorOf(focused));
            QTest::keyClick(focused, key.key(), key.keyboardModifiers());
            settle();
        }
        EXPECT_EQ(model->pathStack(), c.path);
        EXPECT_EQ(selected(), c.selected);
    }
}

// In a folder with nothing in it the keyboard stays in the listing, on the line that says so, where
// Backspace and Alt+Up still go up; above, the list has it again. In the panel, whose keyboard
// waits in it for a control that went away, rather than moving on to the next one.
TEST_F(Page, AnEmptyFolderKeepsTheKeyboardWhereBackspaceAndAltUpGoUp)
{
    FocusReturn::useForApplication();
    // Empty is the only folder in Inbox and folders are listed before files, so it is the first
    // row there, ahead of mail.txt.
    ASSERT_TRUE(QDir().mkpath(at("Documents/Inbox/Empty")));
    for (const QKeyCombination up : {QKeyCombination(Qt::Key_Backspace), Qt::ALT | Qt::Key_Up}) {
        SCOPED_TRACE(QKeySequence(up).toString().toStdString());
        // The page is not shown by itself, because it first has to be placed in the panel; showing
        // the panel then shows the page and opens its session.
        makePage(false);
        QWidget panel;
        FocusReturn::keepKeyboardIn(&panel);
        (new QVBoxLayout(&panel))->addWidget(view.get());
        // The layout makes the local panel the parent of the page, and a QWidget deletes its
        // children. The guard is declared after the panel and so runs before the panel is
        // destroyed, taking the page out again; without it the page would be deleted by the panel
        // and once more by the fixture's pointer.
        const auto letGo = qScopeGuard([&] { view->setParent(nullptr); });
        panel.show();
        settle();
        openDocuments();
        QApplication::setActiveWindow(&panel);
        view->listingView()->setFocus(Qt::OtherFocusReason);
        // Into Inbox, then into Empty, each the first row.
        for (int level = 0; level < 2; ++level) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            settle();
        }
        ASSERT_EQ(model->pathStack().last(), "Documents/Inbox/Empty");
        ASSERT_EQ(placeholderText(), "0: This folder is empty.");
        // The keyboard may move only after the listing has been replaced, so events are run until
        // it arrives. The name of the widget that has it is printed if it does not.
        EXPECT_TRUE(runEventsUntil([&] { return QApplication::focusWidget() == emptyState(); }))
            << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        // The line takes the focus, so a screen reader needs a name to read out there.
        EXPECT_EQ(emptyState()->accessibleName(), "This folder is empty.");

        QTest::keyClick(QApplication::focusWidget(), up.key(), up.keyboardModifiers());
        settle();
        EXPECT_EQ(model->pathStack().last(), "Documents/Inbox");
        EXPECT_TRUE(runEventsUntil([&] { return QApplication::focusWidget() == view->listingView(); }))
            << "the list did not have the keyboard again";
    }
}

TEST_F(Page, SpaceIsQuickLookOnlyInTheList)
{
    // A file selected and a button of the page with the keyboard: Space presses the button.
    SandboxListingView* list = focusedDocumentsList();
    // With a file selected there is something to preview, so a Space that was wrongly taken as
    // Quick Look would show.
    select("a.txt");
    QAbstractButton* hidden = view->hiddenFilesToggle();
    hidden->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(hidden->hasFocus());
    QTest::keyClick(hidden, Qt::Key_Space);
    EXPECT_TRUE(hidden->isChecked());
    // Whether the window exists is asked first, so that the check does not itself reach for a
    // window that nobody has opened.
    EXPECT_FALSE(SandboxPreviewPanel::sharedPreviewPanelExists() && SandboxPreviewPanel::sharedPreviewPanel().isVisible());
    settle();

    // In the list, Space previews the selected file.
    list = view->listingView();
    list->setFocus(Qt::TabFocusReason);
    // Switching the hidden files reloaded the folder, so the file is selected anew from the
    // current listing before Space is tried.
    select("a.txt");
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(SandboxPreviewPanel::sharedPreviewPanelExists() && SandboxPreviewPanel::sharedPreviewPanel().isVisible());
    closeQuickLookPanelIfVisible();
}

TEST_F(Page, TheContextMenuOffersWhatSuitsTheItem)
{
    makePage();
    const auto menuOf = [&](const SandboxItem& item) {
        std::unique_ptr<QMenu> menu(view->makeContextMenu(item, nullptr));
        return entries(menu.get());
    };
    // Library is a top-level folder. Revealing it and copying its paths work, while previewing,
    // exporting, replacing and deleting are off.
    EXPECT_EQ(menuOf(SandboxItem::rootItems()[1]),
              QStringList({"Quick Look (disabled)", "Inspect Data… (disabled)", "Reveal in File Manager",
                           "Copy Relative Path", "Copy Full Path", "---", "Export… (disabled)", "Rename…",
                           "Replace… (disabled)", "---", "Delete (disabled)"}));
    openDocuments();
    EXPECT_EQ(menuOf(*listed("Inbox")).last(), "Delete");
    // A link can be previewed, exported and deleted as an entry of its own, but its data is not
    // inspected and it cannot be replaced, as both are kept for regular files.
    EXPECT_EQ(menuOf(*listed("link")),
              QStringList({"Quick Look", "Inspect Data… (disabled)", "Reveal in File Manager", "Copy Relative Path",
                           "Copy Full Path", "---", "Export…", "Rename…", "Replace… (disabled)", "---", "Delete"}));
    EXPECT_EQ(menuOf(*listed("a.txt")),
              QStringList({"Quick Look", "Inspect Data…", "Reveal in File Manager", "Copy Relative Path", "Copy Full Path",
                           "---", "Export…", "Rename…", "Replace…", "---", "Delete"}));
}

TEST_F(Page, CopiesAndRevealsThePathsOfAnItem)
{
    makePage();
    view->copyRelativePath(SandboxItem::rootItems().first());
    view->copyFullPath(SandboxItem::rootItems().first());
    view->revealInFinder(SandboxItem::rootItems()[1]);
    // Nothing exists at this path, so it does not resolve and neither action may do anything: both
    // lists below hold just what the earlier calls added.
    view->copyFullPath(SandboxItem{.name = "gone", .relativePath = "Documents/gone"});
    view->revealInFinder(SandboxItem{.name = "gone", .relativePath = "Documents/gone"});
    EXPECT_EQ(copied, QStringList({"Documents", at("Documents")}));
    EXPECT_EQ(revealed, QStringList({at("Library")}));
}

TEST_F(Page, ARevealThatShowsNothingIsSaidInTheAlert)
{
    makePage();
    view->revealInFinder(SandboxItem::rootItems()[1]);
    ASSERT_EQ(revealed, QStringList({at("Library")}));
    // Another panel's reveal is not this page's to tell.
    emit RevealProblems::shared().failed(QStringLiteral("/elsewhere/Other"), RevealProblems::message("/elsewhere/Other"));
    settle();
    EXPECT_FALSE(view->revealAlert());
    emit RevealProblems::shared().failed(at("Library"), RevealProblems::message(at("Library")));
    settle();
    QMessageBox* alert = view->revealAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    // A long temporary folder makes a path that is shortened in the middle; the tool tip holds it whole.
    const QString message = RevealProblems::message(at("Library"));
    const QFontMetrics metrics = alert->fontMetrics();
    // The width is 60 average characters of the alert's own font, so the expected text is worked
    // out in the same way and does not depend on the font of the machine.
    EXPECT_EQ(alert->text(), WordWrapLabel::shortenedToWidth(message, metrics, metrics.averageCharWidth() * 60));
    EXPECT_TRUE(alert->text().startsWith("No file manager could show it; it is in "));
    // This is the object name that QMessageBox gives its main text label; there is no public
    // accessor for it.
    const auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(label);
    // The tool tip is there only when the text was shortened, as it would otherwise repeat what
    // can already be read.
    EXPECT_EQ(label->toolTip(), alert->text() == message ? QString() : message);
    buttonTitled(view->revealAlert(), "OK")->click();
    settle();
    EXPECT_FALSE(view->revealAlert());
}

TEST_F(Page, TheDeleteKeyAsksFirstAndNeverForATopLevelFolder)
{
    makePage();
    select("Library");
    // At the root the key must do nothing, not even ask: the container's top-level folders are not
    // to be deleted.
    view->requestDeleteOfSelection();
    EXPECT_FALSE(view->deleteConfirmation());

    openDocuments();
    select("a.txt");
    view->requestDeleteOfSelection();
    ASSERT_TRUE(view->deleteConfirmation());
    EXPECT_EQ(view->deleteConfirmation()->text(), "Delete \"a.txt\"?");
    buttonTitled(view->deleteConfirmation(), "Cancel")->click();
    processEvents();
    EXPECT_FALSE(view->deleteConfirmation());
    // Cancelling also has to forget the item; if it were kept, a later confirmation could act on
    // the wrong file.
    EXPECT_FALSE(view->deletingItem());
    EXPECT_TRUE(QFile::exists(at("Documents/a.txt")));

    view->beginDelete(*listed("Inbox"));
    ASSERT_TRUE(view->deleteConfirmation());
    // The question for a folder names its content as well, because the deletion is recursive:
    // mail.txt goes together with Inbox.
    EXPECT_EQ(view->deleteConfirmation()->text(), "Delete \"Inbox\" and everything inside it?");
    buttonTitled(view->deleteConfirmation(), "Delete")->click();
    settle();
    EXPECT_FALSE(QFile::exists(at("Documents/Inbox")));
    EXPECT_EQ(rows(), QStringList({"a.txt", "link"}));
}

TEST_F(Page, ReturnPressesCancelUntilTabReachesTheDestructiveButton)
{
    // Set before makePage, which decides while building the options whether the view runs its own
    // modal alerts.
    realModalAlerts = true;
    makePage();
    openDocuments();
    // The content differs from "alpha", so the check for a replacement can tell by reading the
    // file whether it took place.
    writeFile(folder.filePath("mac/two.txt"), "22");
    replacementChoice = folder.filePath("mac/two.txt");
    expectReturnPressesTheFocusedButton({
        {.name = "Delete \"a.txt\"?",
         .destructive = "Delete",
         .open =
             [&](const auto& whileShown) {
                 view->beginDelete(*listed("a.txt"));
                 // The box is opened without blocking, so it can be handed over directly. If none
                 // appeared, whileShown is not called.
                 if (QMessageBox* box = view->deleteConfirmation())
                     whileShown(*box);
             },
         .acted =
             [&] {
                 return !QFile::exists(at("Documents/a.txt"));
             }},
        {.name = "Replace \"a.txt\"?",
         .destructive = "Replace",
         .open =
             [&](const auto& whileShown) {
                 // The confirmation runs modally: it is answered from inside its own loop.
                 QTimer::singleShot(0, view.get(), [&] {
                     for (QMessageBox* box : view->findChildren<QMessageBox*>()) {
                         // An earlier, closed box may still be a child of the view, so only the
                         // one on screen is used.
                         if (!box->isVisible())
                             continue;
                         whileShown(*box);
                         // A box that is still open would keep chooseReplacement in its modal loop
                         // and the test would never end, so it is dismissed.
                         if (box->isVisible())
                             box->reject();
                     }
                 });
                 view->chooseReplacement(*listed("a.txt"));
             },
         .acted =
             [&] {
                 return readFile(at("Documents/a.txt")) != "alpha";
             }},
    });
}

TEST_F(Page, RenameAsksForTheNameAndShowsARefusalInTheErrorAlert)
{
    makePage();
    openDocuments();
    view->beginRename(*listed("a.txt"));
    ASSERT_TRUE(view->renameAlert());
    auto* message = view->renameAlert()->findChild<QLabel*>("message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Rename \"a.txt\".");
    auto* field = view->renameAlert()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "a.txt");
    EXPECT_EQ(field->placeholderText(), "Name");
    field->setText("b.txt");
    buttonTitled(view->renameAlert(), "Cancel")->click();
    processEvents();
    // The item is dropped on Cancel while the typed text stays, so starting a rename must fill the
    // field again from the item's name, as the next step relies on.
    EXPECT_FALSE(view->renamingItem());
    EXPECT_EQ(view->renameText(), "b.txt") << "the text stays until the next rename";
    EXPECT_TRUE(QFile::exists(at("Documents/a.txt")));

    view->beginRename(*listed("a.txt"));
    ASSERT_TRUE(view->renameAlert());
    buttonTitled(view->renameAlert(), "Rename")->click(); // the name unchanged: the model decides
    settle();
    ASSERT_TRUE(view->errorAlert());
    EXPECT_EQ(view->errorAlert()->text(), "Error");
    // The dialog does not compare the names itself. The unchanged name goes to the model, which
    // finds a.txt already there, and its refusal returns as the operation error shown in the
    // alert.
    EXPECT_EQ(view->errorAlert()->informativeText(), "a.txt already exists.");
    buttonTitled(view->errorAlert(), "OK")->click();
    processEvents();
    // Dismissing the alert has to clear the error in the model too, or the page would still have
    // an error to show.
    EXPECT_FALSE(model->operationError());
    EXPECT_FALSE(view->errorAlert());

    view->beginRename(*listed("a.txt"));
    ASSERT_TRUE(view->renameAlert());
    ASSERT_NE(view->renameAlert()->findChild<QLineEdit*>(), nullptr);
    view->renameAlert()->findChild<QLineEdit*>()->setText("renamed.txt");
    buttonTitled(view->renameAlert(), "Rename")->click();
    settle();
    EXPECT_EQ(rows(), QStringList({"Inbox", "link", "renamed.txt"}));
}

// MARK: panels and drops

TEST_F(Page, ImportReplaceAndExportGoThroughThePanels)
{
    makePage();
    openDocuments();
    writeFile(folder.filePath("mac/one.txt"), "1");
    writeFile(folder.filePath("mac/two.txt"), "22");
    importChoice = {folder.filePath("mac/one.txt"), folder.filePath("mac/two.txt")};
    view->importButton()->click();
    // The copies run on a worker thread; the folder is listed again once they are done.
    WAIT_UNTIL(rows().contains("two.txt"));
    settle();
    EXPECT_EQ(rows(), QStringList({"Inbox", "a.txt", "link", "one.txt", "two.txt"}));

    replacementChoice = folder.filePath("mac/two.txt");
    alertAnswer = "Cancel";
    view->chooseReplacement(*listed("a.txt"));
    EXPECT_EQ(alerts.last(),
              "Replace \"a.txt\"? | The existing file will be overwritten with \"two.txt\". This can't be undone.");
    settle();
    // The alert was noted but answered with Cancel, so the file still has its first content and
    // the same action can be tried again.
    EXPECT_EQ(readFile(at("Documents/a.txt")), "alpha");
    alertAnswer = "Replace";
    view->chooseReplacement(*listed("a.txt"));
    // Replaced, then the folder listed again: the listing shows the new size.
    WAIT_UNTIL(listed("a.txt") && listed("a.txt")->size == 2);
    settle();
    EXPECT_EQ(readFile(at("Documents/a.txt")), "22");

    writeFile(folder.filePath("taken.txt"), "mine");
    // The destination exists already. An export must not overwrite it, so it ends in an alert that
    // names the file.
    exportChoice = folder.filePath("taken.txt");
    alerts.clear();
    view->chooseExportDestination(*listed("a.txt"));
    WAIT_UNTIL(!alerts.isEmpty());
    EXPECT_EQ(copied, QStringList({"suggested a.txt"}));
    EXPECT_EQ(alerts, QStringList({"Export Failed | taken.txt already exists."}));
    // A failed export is told through its own alert and leaves the model's operation error empty;
    // otherwise the page would report it twice.
    EXPECT_FALSE(model->operationError());
    exportChoice = folder.filePath("out.txt");
    view->chooseExportDestination(*listed("a.txt"));
    WAIT_UNTIL(QFile::exists(folder.filePath("out.txt")));
    // The copy is made on a worker thread; the export has ended once its answer is back.
    ASSERT_TRUE(finishBackgroundWork());
    EXPECT_EQ(readFile(folder.filePath("out.txt")), "22");
    // Still the single alert from the failed attempt: a successful export says nothing.
    EXPECT_EQ(alerts.size(), 1);
}

TEST_F(Page, FilesDroppedInAFolderAreImportedInTheirOrderButNotAtTheRoot)
{
    makePage();
    writeFile(folder.filePath("mac/one.txt"), "1");
    writeFile(folder.filePath("mac/two.txt"), "2");
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(folder.filePath("mac/two.txt")), QUrl::fromLocalFile(folder.filePath("mac/one.txt"))});
    QWidget* target = view->listingView()->viewport();
    // Sends the enter and the drop by hand and sums up what happened. The outline is read between
    // the two, since the drop is expected to remove it.
    const auto drop = [&] {
        // Both copy and move are offered, so the target has to choose. Accepting a move could lead
        // the source to remove the dropped files.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        const bool entered = enter.isAccepted();
        const bool outlined = view->listingView()->showsDropOutline();
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return QStringLiteral("%1 %2 %3 %4")
            .arg(entered ? "entered" : "refused", outlined ? "outlined" : "plain",
                 dropped.isAccepted() ? "dropped" : "not dropped",
                 dropped.dropAction() == Qt::CopyAction ? "copy" : "-");
    };
    // Only the first three parts are compared, because the action of a refused drop has no
    // meaning.
    EXPECT_TRUE(drop().startsWith("refused plain not dropped"));
    EXPECT_EQ(entriesOf(at("Documents")), QStringList({"Inbox", "a.txt", "link"}));

    openDocuments();
    EXPECT_EQ(drop(), "entered outlined dropped copy");
    // The outline belongs to a drag in progress and must not stay on the list after the drop.
    EXPECT_FALSE(view->listingView()->showsDropOutline());
    WAIT_UNTIL(rows().contains("one.txt") && rows().contains("two.txt"));
    EXPECT_EQ(rows(), QStringList({"Inbox", "a.txt", "link", "one.txt", "two.txt"}));
}

// MARK: session restarts

TEST_F(Page, AnotherAppRestartsTheSessionAtItsRoot)
{
    // W needs a container of its own on A before it is chosen, so that the new session has a path
    // to open.
    makeContainer("A", "W");
    makePage();
    openDocuments();
    ASSERT_EQ(model->pathStack(), QStringList({"Documents"}));
    // No openSession is called here: the page itself has to notice the other app, and the path of
    // the old one must not be carried over.
    selection->selectApp("W");
    settle();
    ASSERT_TRUE(model->session());
    EXPECT_EQ(model->session()->bundleIdentifier, "W");
    EXPECT_TRUE(model->pathStack().isEmpty());
    EXPECT_EQ(view->bundleLabel()->text(), "W");

    // A change of the booted devices only settles the selection.
    const int lookups = simulator.count("get_app_container");
    boot("C");
    refreshDevices();
    processEvents();
    EXPECT_EQ(simulator.count("get_app_container"), lookups);
}

// MARK: Quick Look

struct QuickLook : Page {
    SandboxPreviewPanel& panel() { return SandboxPreviewPanel::sharedPreviewPanel(); }
    bool panelVisible() const
    {
        return SandboxPreviewPanel::sharedPreviewPanelExists() && SandboxPreviewPanel::sharedPreviewPanel().isVisible();
    }
    // The preview is read on a worker thread; the panel shows the item once it is back.
    void waitForContent(const QString& relativePath)
    {
        // A failed assertion returns from this helper alone, so the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        WAIT_UNTIL(panel().shownItem() && panel().shownItem()->relativePath == relativePath);
    }
    // The window belongs to the process and outlives the test. This destructor runs before the
    // fixture's members are destroyed, so the window is closed while the page and the model still
    // exist.
    ~QuickLook() override { closeQuickLookPanelIfVisible(); }
};

TEST_F(QuickLook, ClosingBeforeAnyPreviewMakesNoWindow)
{
    // Once made, the window is kept until the process ends, so the statement can be tested only
    // while no earlier test has opened a preview.
    if (SandboxPreviewPanel::sharedPreviewPanelExists())
        GTEST_SKIP() << "an earlier test in this process made the window";
    closeQuickLookPanelIfVisible();
    EXPECT_FALSE(SandboxPreviewPanel::sharedPreviewPanelExists());
}

TEST_F(QuickLook, TheControllerArrivesOnceAfterTheHostIsMade)
{
    int ready = 0;
    SandboxQuickLookHost host(std::nullopt, [&](SandboxQuickLookController*) { ++ready; });
    // The controller is announced from the event loop and not from the constructor, so a caller
    // may finish its own setup first. It is announced once, and a later change of URL does not
    // repeat it.
    EXPECT_EQ(ready, 0);
    processEvents();
    EXPECT_EQ(ready, 1);
    host.setPreviewURL(std::nullopt);
    processEvents();
    EXPECT_EQ(ready, 1);
    // Without a URL there is no item at index 0, and a negative index must give nothing instead of
    // reading outside the range.
    EXPECT_FALSE(host.controller()->previewItem(0));
    EXPECT_FALSE(host.controller()->previewItem(-1));
}

TEST_F(QuickLook, OpensOnTheSelectedFileAndFollowsTheSelection)
{
    writeFile(at("Documents/b.txt"), "bravo");
    makePage();
    openDocuments();
    // The controller arrives through the event loop, so the events have to run before the page has
    // one to open a preview with.
    processEvents();
    ASSERT_TRUE(view->quickLookController());

    select("a.txt");
    view->quickLookButton()->click();
    ASSERT_TRUE(panelVisible());
    ASSERT_NO_FATAL_FAILURE(waitForContent("Documents/a.txt"));
    EXPECT_EQ(panel().content(), SandboxPreviewPanel::Content::text);
    EXPECT_EQ(panel().textView()->toPlainText(), "alpha");

    select("b.txt"); // reloads without closing
    ASSERT_NO_FATAL_FAILURE(waitForContent("Documents/b.txt"));
    EXPECT_TRUE(panelVisible());
    EXPECT_EQ(panel().textView()->toPlainText(), "bravo");
    // Selecting the same file again must not reload the preview, which would start reading it
    // anew; the count shows this where the window's content could not.
    const int reloads = panel().reloadCount();
    model->setSelectedItem(listed("b.txt")); // the same file again
    EXPECT_EQ(panel().reloadCount(), reloads);

    select("Inbox"); // a folder closes it
    EXPECT_FALSE(panelVisible());
    view->quickLookButton()->click(); // disabled for a folder, and nothing to show anyway
    EXPECT_FALSE(panelVisible());

    select("a.txt");
    view->quickLookButton()->click();
    EXPECT_TRUE(panelVisible());
    // The button is a toggle: the first click opened the window and the second closes it.
    view->quickLookButton()->click();
    EXPECT_FALSE(panelVisible());
}

TEST_F(QuickLook, AnArrowSelectsTheFileAndSpacePreviewsIt)
{
    makePage();
    openDocuments();
    processEvents();
    ASSERT_TRUE(view->quickLookController());
    SandboxListingView* list = view->listingView();
    QApplication::setActiveWindow(view.get());
    list->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_TRUE(model->selectedItem());
    EXPECT_EQ(model->selectedItem()->name, "a.txt");
    // Moving to a file only selects it; the window opens on request and is not a side effect of
    // walking through the list.
    EXPECT_FALSE(panelVisible());
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(panelVisible());
    ASSERT_NO_FATAL_FAILURE(waitForContent("Documents/a.txt"));
}

TEST_F(QuickLook, ALinkShowsOnlyItsDetailsAndPicturesAndPDFsShowThemselves)
{
    // The target lies outside the container. The preview must describe the link itself and not
    // read through it, or the content of a file elsewhere would be shown.
    writeFile(folder.filePath("outside/secret.txt"), "secret");
    makeLink(folder.filePath("outside/secret.txt"), at("Documents/outside"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(at("Documents/picture.png")));
    {
        // The inner scope matters: the painter is destroyed first and the writer after it, which
        // completes the file. Without it the PDF would still be unfinished when the page previews
        // it.
        QPdfWriter writer(at("Documents/paper.pdf"));
        QPainter painter(&writer);
        painter.drawText(100, 100, "A page");
    }
    makePage();
    openDocuments();
    processEvents();

    view->quickLook(*listed("outside"));
    ASSERT_NO_FATAL_FAILURE(waitForContent("Documents/outside"));
    EXPECT_EQ(panel().content(), SandboxPreviewPanel::Content::details);
    ASSERT_TRUE(panel().detailsView());
    EXPECT_EQ(panel().detailsView()->kindText(), "Symbolic Link");
    closeQuickLookPanelIfVisible();

    view->quickLook(*listed("picture.png"));
    ASSERT_NO_FATAL_FAILURE(waitForContent("Documents/picture.png"));
    EXPECT_EQ(panel().content(), SandboxPreviewPanel::Content::image);
    closeQuickLookPanelIfVisible();

    view->quickLook(*listed("paper.pdf"));
    ASSERT_NO_FATAL_FAILURE(waitForContent("Documents/paper.pdf"));
    EXPECT_EQ(panel().content(), SandboxPreviewPanel::Content::pdf);
    ASSERT_NE(panel().pdfDocument(), nullptr);
    // The item is shown before the document has been parsed, so the page count can be read only
    // once the status is Ready.
    WAIT_UNTIL(panel().pdfDocument()->status() == QPdfDocument::Status::Ready);
    EXPECT_EQ(panel().pdfDocument()->pageCount(), 1);
}

} // namespace
