/*
 * Drives the workspace editor form through its widgets and checks what reaches the draft held by
 * the view model. The fixture's edit() puts a draft into the model and builds a form over the same
 * value; a test then clicks, types or calls a form method, and reads back the model's draft, its
 * store or the widgets. Names, notes and picked choices are set and then signalled by hand,
 * because setting them from code does not emit the signals of a user's edit. Dashboard rows and
 * candidate buttons are looked up afresh after a change, since the old widgets may be on their way
 * out.
 */
#include "WorkspacesTestSupport.h"

#include "../support/SelectionTestSupport.h"

#include "tools/workspaces/WorkspaceEditorView.h"

#include "palette/CommandCatalog.h"
#include "palette/CommandContext.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

// Serves both as the device's id and as the key of its app list, so the two entries in SetUp
// belong together only while they use this one string.
const QString phoneUDID = QStringLiteral("11111111-1111-4111-8111-111111111111");

class WorkspaceEditorTest : public ::testing::Test {
protected:
    // Discovery is asynchronous. Waiting for it here means that devices() already lists the phone
    // when a test body starts, which the call to front() below relies on.
    void SetUp() override
    {
        // The phone is shut down on purpose: taking it as the current simulator must work without
        // booting it.
        simctl.devices = {{phoneUDID, "iPhone 15", "Shutdown"}};
        simctl.appsByUDID[phoneUDID] = {"com.example.Shop"};
        await(environment.discovery->refresh());
    }

    // The form over the model's draft, as the list builds it.
    std::unique_ptr<WorkspaceEditorView> edit(Workspace draft)
    {
        // The model and the form must start from the same value: the form shows it, while the
        // tests look for the edits in model.draft().
        model.setDraft(draft);
        return std::make_unique<WorkspaceEditorView>(environment, model, draft);
    }

    // The texts come in index order, so a test can check the first entry and, with mid(), the last
    // ones by position.
    static QStringList items(const QComboBox* combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    // Takes the part of each row's object name after the first colon, so a name ending in
    // ":console" gives "console". Only direct children count, or the widgets inside a row would be
    // listed as well. The order is that of the parent's child list, so it matches the dashboard
    // only while rows are created in dashboard order.
    static QStringList rowNames(const WorkspaceEditorView& form)
    {
        QStringList names;
        for (const QWidget* row : form.dashboardRows()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            names << row->objectName().section(':', 1);
        return names;
    }

    // Finds a button by its accessible name, such as "Move Files up", in whichever row it sits.
    // The result is null when no button has exactly that name.
    static QToolButton* rowButton(const WorkspaceEditorView& form, const QString& label)
    {
        for (QToolButton* button : form.dashboardRows()->findChildren<QToolButton*>()) {
            if (button->accessibleName() == label)
                return button;
        }
        return nullptr;
    }

    static QStringList menuItems(const WorkspaceEditorView& form)
    {
        QStringList texts;
        // A single ampersand in an action's text marks its shortcut letter, so a literal one is
        // written twice. Undoing that turns "App Data && Reset" into the title a user reads.
        for (const QAction* action : form.addToolMenuButton()->menu()->actions())
            texts << QString(action->text()).replace("&&", "&");
        return texts;
    }

    static void chooseTool(const WorkspaceEditorView& form, EdgeTool tool)
    {
        for (QAction* action : form.addToolMenuButton()->menu()->actions()) {
            // Stops at the first match: triggering the action changes the dashboard, and the
            // remaining action pointers may not outlive a rebuilt menu.
            if (QString(action->text()).replace("&&", "&") == title(tool))
                return action->trigger();
        }
        // Records the failure without ending the test, so the checks after the call still run and
        // report too.
        ADD_FAILURE() << "no menu item for " << title(tool).toStdString();
    }

    // The order of these members matters. The environment is built from the simulator's closure
    // and the model from a path in the temporary directory, so each source has to be constructed
    // before its user, and is destroyed after it.
    FakeSimulator simctl;
    WorkspaceEnvironment environment{simctl.closure()};
    TempDir dir;
    // The fixture is built anew for each test, so its store file lies in a fresh directory and one
    // test's saved workspaces do not show up in another.
    WorkspacesViewModel model{WorkspaceStore::load(WorkspaceStore::filePath(dir.filePath("support")))};
};

TEST_F(WorkspaceEditorTest, ANewDraftShowsItsEmptyFieldsAndSavesOnlyWithAName)
{
    const auto form = edit(Workspace::make());
    EXPECT_EQ(form->titleLabel()->text(), "New Workspace");
    EXPECT_EQ(form->simulatorLabel()->text(), "No Simulator preference");
    EXPECT_EQ(form->appLabel()->text(), "No app reference");
    EXPECT_EQ(form->initialToolPicker()->currentText(), "None");
    // The form is not shown in this test, so isVisible() would be false for everything in it.
    // isVisibleTo() asks whether the widget would appear if the form did.
    EXPECT_FALSE(form->initialToolNote()->isVisibleTo(form.get()));
    EXPECT_TRUE(form->emptyDashboardNote()->isVisibleTo(form.get()));
    EXPECT_EQ(form->appearancePicker()->currentText(), "No preference");
    EXPECT_EQ(form->locationPicker()->currentText(), "No preference");
    EXPECT_EQ(form->scenarioPicker()->currentText(), "None");
    EXPECT_EQ(form->pinCounter()->text(), "0/16");
    // Every tool may be the initial one, Settings and Workspaces included.
    const QStringList tools = items(form->initialToolPicker());
    // "None" plus seventeen tools. Index 0 is "None", so mid(16) below leaves the last two
    // entries, at 16 and 17.
    EXPECT_EQ(tools.size(), 18);
    EXPECT_EQ(tools.first(), "None");
    EXPECT_EQ(tools.mid(16), (QStringList{"Settings", "Workspaces"}));

    EXPECT_FALSE(form->saveButton()->isEnabled());
    // A name of nothing but white space counts as no name. setText() does not emit textEdited,
    // which stands for the user's typing, so the test emits it itself.
    form->nameField()->setText("  \n");
    emit form->nameField()->textEdited("  \n");
    EXPECT_FALSE(form->saveButton()->isEnabled());
    form->nameField()->setText(" Checkout ");
    emit form->nameField()->textEdited(" Checkout ");
    // The draft keeps the spaces as typed, so the field is not rewritten under the user. They are
    // trimmed on saving, as the stored name below shows.
    EXPECT_EQ(model.draft()->name, " Checkout ");
    ASSERT_TRUE(form->saveButton()->isEnabled());
    form->saveButton()->click();
    // A successful save also ends the edit: the draft is gone and the workspace is in the store.
    EXPECT_FALSE(model.draft());
    ASSERT_EQ(model.store().workspaces().size(), 1);
    EXPECT_EQ(model.store().workspaces().front().name, "Checkout");
}

TEST_F(WorkspaceEditorTest, UseCurrentTakesTheSelectedSimulatorAndApp)
{
    const auto form = edit(Workspace::make({.name = "A"}));
    // Nothing selected: nothing changes.
    form->useCurrentSimulator();
    form->useCurrentApp();
    EXPECT_EQ(model.draft()->simulatorPreference, WorkspaceSimulatorPreference{});
    EXPECT_FALSE(model.draft()->appReference);

    // A shut-down simulator still counts; a device without a device type leaves it absent, and an
    // app without a display name is named by its bundle identifier.
    environment.selection().selectSimulator(phoneUDID);
    await(environment.selection().refreshApps(phoneUDID));
    environment.selection().selectApp("com.example.Shop");
    form->useCurrentSimulator();
    // The runtime identifier is read from the discovered device, so the expectation follows
    // whatever the fake simulator reports.
    const SimulatorDevice phone = environment.discovery->devices().front();
    EXPECT_EQ(model.draft()->simulatorPreference,
              (WorkspaceSimulatorPreference{phoneUDID, std::nullopt, phone.runtimeIdentifier, "iPhone 15"}));
    EXPECT_FALSE(model.draft()->appReference) << "the app is taken only by its own button";
    form->useCurrentApp();
    EXPECT_EQ(model.draft()->appReference, (WorkspaceAppReference{"com.example.Shop", "com.example.Shop"}));
    EXPECT_EQ(form->simulatorLabel()->text(), "iPhone 15");
    EXPECT_EQ(form->appLabel()->text(), "com.example.Shop");

    // A selected UDID that no discovered device has changes nothing.
    model.setDraft(Workspace::make({.name = "B"}));
    environment.devices = QList<SimulatorDevice>{};
    form->useCurrentSimulator();
    EXPECT_EQ(model.draft()->simulatorPreference, WorkspaceSimulatorPreference{});
}

TEST_F(WorkspaceEditorTest, DashboardToolsAreAddedMovedAndRemoved)
{
    const auto form = edit(Workspace::make({.name = "A", .dashboardTools = {EdgeTool::console, EdgeTool::apps}}));
    EXPECT_EQ(rowNames(*form), (QStringList{"console", "apps"}));
    EXPECT_TRUE(form->initialToolNote()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->emptyDashboardNote()->isVisibleTo(form.get()));
    // Neither Settings nor Workspaces, nor a tool already there, can be added.
    const QStringList addable = menuItems(*form);
    // Of the fifteen tools a dashboard can hold, Console and Apps are already there, which leaves
    // thirteen.
    EXPECT_EQ(addable.size(), 13);
    EXPECT_TRUE(addable.contains("App Data & Reset"));
    for (const char* left : {"Settings", "Workspaces", "Console", "Apps"})
        EXPECT_FALSE(addable.contains(left)) << left;

    chooseTool(*form, EdgeTool::files);
    EXPECT_EQ(model.draft()->dashboardTools(), (QList<EdgeTool>{EdgeTool::console, EdgeTool::apps, EdgeTool::files}));
    EXPECT_EQ(rowNames(*form), (QStringList{"console", "apps", "files"}));
    // The first row cannot go up and the last cannot go down; Console is first and Files last at
    // this point.
    EXPECT_FALSE(rowButton(*form, "Move Console up")->isEnabled());
    EXPECT_TRUE(rowButton(*form, "Move Console down")->isEnabled());
    EXPECT_FALSE(rowButton(*form, "Move Files down")->isEnabled());

    // Each click swaps a tool with its neighbour: console, apps, files becomes console, files,
    // apps, and moving Console down then gives files, console, apps.
    rowButton(*form, "Move Files up")->click();
    EXPECT_EQ(model.draft()->dashboardTools(), (QList<EdgeTool>{EdgeTool::console, EdgeTool::files, EdgeTool::apps}));
    rowButton(*form, "Move Console down")->click();
    EXPECT_EQ(model.draft()->dashboardTools(), (QList<EdgeTool>{EdgeTool::files, EdgeTool::console, EdgeTool::apps}));
    // These calls go past the buttons, so the methods themselves have to ignore a move beyond the
    // end and a tool that is not on the dashboard.
    form->moveDashboardToolUp(EdgeTool::files); // first already
    form->moveDashboardToolDown(EdgeTool::privacy); // not there
    EXPECT_EQ(model.draft()->dashboardTools(), (QList<EdgeTool>{EdgeTool::files, EdgeTool::console, EdgeTool::apps}));

    for (const char* label : {"Remove Files", "Remove Console"}) {
        rowButton(*form, label)->click();
        // Widgets released with deleteLater() stay findable until their delete event is handled,
        // and no event loop runs here. Without this flush rowButton() could return a button of an
        // outdated row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // One tool: both arrows off.
    EXPECT_FALSE(rowButton(*form, "Move Apps up")->isEnabled());
    EXPECT_FALSE(rowButton(*form, "Move Apps down")->isEnabled());
    rowButton(*form, "Remove Apps")->click();
    // Removing the last tool clears the optional list altogether and does not leave an empty one
    // stored.
    EXPECT_FALSE(model.draft()->dashboardToolRawValues);
    EXPECT_TRUE(form->emptyDashboardNote()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->initialToolNote()->isVisibleTo(form.get()));

    // With every other tool on the dashboard there is nothing left to add.
    for (EdgeTool tool : addableDashboardTools({}))
        form->addDashboardTool(tool);
    // Settings and Workspaces are left out of the seventeen tools, so a full dashboard has
    // fifteen.
    EXPECT_EQ(model.draft()->dashboardTools().size(), 15);
    EXPECT_FALSE(form->addToolMenuButton()->isEnabled());
}

// The note under Initial Tool takes room only while it shows, and comes with the first dashboard
// tool without moving "Add Tool", just used, from under the pointer: the panel's scroll area scrolls
// by its height.
TEST_F(WorkspaceEditorTest, InitialToolNoteTakesNoRoomHiddenAndAddToolStaysUnderThePointer)
{
    // As the panel holds it: in a column of the scrolled content, above a stretch; scrolled to the top
    // (the editor as it opens) and half way down.
    for (const bool atTop : {true, false}) {
        SCOPED_TRACE(atTop ? "scrolled to the top" : "scrolled half way");
        QScrollArea area;
        area.setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // Ownership passes to Qt: the layout makes the form a child of content, which the scroll
        // area owns. Keeping the unique_ptr would delete the form twice.
        auto* form = edit(Workspace::make({.name = "A"})).release();
        column->addWidget(form);
        column->addStretch(1);
        area.setWidget(content);
        // Half the form's preferred height makes sure there is something to scroll; the note's
        // height could not be made up for otherwise.
        area.resize(360, form->sizeHint().height() / 2);
        area.show();
        // Positions and the scroll range are dependable only once the window is up and laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        QScrollBar* bar = area.verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(atTop ? 0 : bar->maximum() / 2);
        // Measures from the picker's bottom edge to the top of "Add Tool" in the form's own
        // coordinates, so scrolling does not change the result and only the layout between them
        // does.
        const auto gapUnderPicker = [&] {
            return form->addToolMenuButton()->mapTo(form, QPoint()).y()
                - form->initialToolPicker()->mapTo(form, QPoint(0, form->initialToolPicker()->height())).y();
        };
        // Measured against the scroll area instead, so this does change with scrolling and tells
        // whether the button moved under the pointer.
        const auto onScreen = [&] { return form->addToolMenuButton()->mapTo(&area, QPoint()); };

        ASSERT_FALSE(form->initialToolNote()->isVisibleTo(form));
        const int hiddenGap = gapUnderPicker();
        const QPoint before = onScreen();
        chooseTool(*form, EdgeTool::files);
        ASSERT_TRUE(form->initialToolNote()->isVisible());
        // The gap must grow by at least the note's height; spacing around the note may add more. A
        // smaller growth means that room was already reserved while it was hidden.
        EXPECT_GE(gapUnderPicker(), hiddenGap + form->initialToolNote()->height()) << "the hidden note kept its room";
        // Checked before any posted event is handled, so a jump that is put right only later would
        // be caught.
        EXPECT_EQ(onScreen(), before);
        // Still there once everything the change posted has been handled.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(onScreen(), before);
        rowButton(*form, "Remove Files")->click();
        ASSERT_FALSE(form->initialToolNote()->isVisibleTo(form));
        // Hiding the note only posts a layout request. Activating the layout applies it now, so
        // the gap is measured on the new geometry.
        form->layout()->activate();
        EXPECT_EQ(gapUnderPicker(), hiddenGap);
    }
}

TEST_F(WorkspaceEditorTest, CandidatesAreTheFirstFortyOrEveryMatchOfASearch)
{
    QList<CommandEntry> catalog;
    // Forty-five entries, five more than the limit of an empty search, so a capped list and a full
    // one differ in size.
    for (int i = 0; i < 45; ++i) {
        CommandEntry entry;
        entry.action.id = {QStringLiteral("test.command%1").arg(i)};
        entry.action.title = QStringLiteral("Command %1").arg(i);
        catalog << entry;
    }
    const auto ids = [](const QList<CommandEntry>& entries) {
        QStringList raw;
        for (const CommandEntry& entry : entries)
            raw << entry.id().raw;
        return raw;
    };
    EXPECT_EQ(WorkspaceEditorView::actionCandidates(catalog, "").size(), 40);
    // White space alone counts as an empty search: the first forty come back in catalogue order,
    // unranked.
    EXPECT_EQ(ids(WorkspaceEditorView::actionCandidates(catalog, " \t")), ids(catalog.mid(0, 40)));
    EXPECT_EQ(WorkspaceEditorView::actionCandidates(catalog.mid(0, 12), "").size(), 12);
    // Every match, beyond forty, best tier first.
    EXPECT_EQ(WorkspaceEditorView::actionCandidates(catalog, "command").size(), 45);
    // Spaces around the query are ignored. "Command 4" equals the title and ranks first, "Command
    // 44" still matches because it contains the query, and "Command 3" does not.
    const QStringList ranked = ids(WorkspaceEditorView::actionCandidates(catalog, " Command 4 "));
    EXPECT_EQ(ranked.first(), "test.command4");
    EXPECT_TRUE(ranked.contains("test.command44"));
    EXPECT_FALSE(ranked.contains("test.command3"));

    // The form lists the palette's catalogue and follows its search field.
    const auto form = edit(Workspace::make({.name = "A"}));
    // The expected size is worked out from the real catalogue, which may hold fewer than forty
    // commands.
    EXPECT_EQ(form->candidateButtons().size(),
              std::min<qsizetype>(40, CommandCatalog::entries(CommandContext::make(environment, std::nullopt)).size()));
    // No textEdited is emitted here: the candidates have to follow any change of the field's text.
    form->searchField()->setText("Open Console");
    ASSERT_FALSE(form->candidateButtons().isEmpty());
    EXPECT_EQ(form->candidateButtons().first()->accessibleName(), "Open Console");
}

TEST_F(WorkspaceEditorTest, AtSixteenPinsOnlyPinnedCommandsCanBeToggled)
{
    // Fifteen ids the catalogue does not list still count.
    QList<CommandActionID> pinned;
    // Fifteen leaves exactly one free place, so a single click reaches the limit.
    for (int i = 0; i < 15; ++i)
        pinned << CommandActionID{QStringLiteral("gone.command%1").arg(i)};
    const auto form = edit(Workspace::make({.name = "A", .quickActionIDs = pinned}));
    form->searchField()->setText("Open");
    const QList<QPushButton*> rows = form->candidateButtons();
    // Guards the indexing below and keeps the checks over all rows from passing on an empty list.
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(form->pinCounter()->text(), "15/16");
    EXPECT_TRUE(std::ranges::all_of(rows, &QPushButton::isEnabled));

    // The id is copied before the click, because the click may replace the rows and leave rows[0]
    // pointing to a deleted button.
    const QString first = rows[0]->objectName().section(':', 1);
    rows[0]->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(model.draft()->quickActionRawValues.last(), first);
    EXPECT_EQ(form->pinCounter()->text(), "16/16");
    // The search text is unchanged, so the clicked command is again the first candidate.
    QList<QPushButton*> full = form->candidateButtons();
    EXPECT_TRUE(full[0]->property("pinned").toBool());
    EXPECT_TRUE(full[0]->isEnabled()) << "a pinned command can still be unpinned";
    EXPECT_TRUE(std::ranges::none_of(full.mid(1), &QPushButton::isEnabled));
    // Calls the method directly, past the disabled button, to show that the limit is kept there as
    // well and not just in the widgets.
    form->togglePinnedAction({full[1]->objectName().section(u':', 1)}, false);
    EXPECT_EQ(model.draft()->quickActionRawValues.size(), 16) << "nothing is appended past sixteen";

    // Unpinning takes the count from sixteen to fifteen, which frees a place and enables the other
    // candidates again.
    full[0]->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(model.draft()->quickActionRawValues.contains(first));
    EXPECT_TRUE(std::ranges::all_of(form->candidateButtons(), &QPushButton::isEnabled));
}

TEST_F(WorkspaceEditorTest, ASavedWorkspaceShowsItsValuesAndKeepsIdsNoChoiceMatches)
{
    const QUuid home = environment.addPreset("Home", "52.5", "13.4");
    // The name is looked up in the library, so the picker is compared with what the environment
    // really holds.
    const QString scenarioName = environment.scenarios().library().scenarios().front().name;
    Workspace saved = Workspace::make({.name = "Saved",
                                       .initialTool = EdgeTool::console,
                                       .appearancePreference = SimulatorAppearance::dark,
                                       .locationPresetID = home,
                                       .scenarioID = environment.scenarioID,
                                       .notes = "  "});
    model.setDraft(saved);
    ASSERT_TRUE(model.saveDraft());
    // Takes the stored copy, so the form opens on a workspace the store knows and titles itself as
    // an edit, not as a new one.
    saved = model.store().workspaces().front();
    auto form = edit(saved);
    EXPECT_EQ(form->titleLabel()->text(), "Edit Workspace");
    EXPECT_EQ(form->nameField()->text(), "Saved");
    EXPECT_EQ(form->initialToolPicker()->currentText(), "Console");
    EXPECT_EQ(form->appearancePicker()->currentText(), "Dark");
    EXPECT_EQ(items(form->locationPicker()), (QStringList{"No preference", "Home"}));
    EXPECT_EQ(form->locationPicker()->currentText(), "Home");
    EXPECT_EQ(form->scenarioPicker()->currentText(), scenarioName);
    // Unlike the name, notes made only of spaces are kept as they are through a save.
    EXPECT_EQ(form->notesField()->text(), "  ");

    // Picking writes the draft; emptying the notes removes them.
    form->appearancePicker()->setCurrentIndex(1);
    emit form->appearancePicker()->activated(1);
    EXPECT_EQ(model.draft()->appearancePreferenceRawValue, "light");
    form->appearancePicker()->setCurrentIndex(0);
    emit form->appearancePicker()->activated(0);
    EXPECT_FALSE(model.draft()->appearancePreferenceRawValue);
    form->notesField()->clear();
    emit form->notesField()->textEdited("");
    EXPECT_FALSE(model.draft()->notes);

    // Ids this build or the other tools no longer know show as no choice, and stay stored.
    Workspace stale = saved;
    stale.initialToolRawValue = "hologram";
    stale.locationPresetID = QUuid::createUuid();
    stale.scenarioID = QUuid::createUuid();
    // Assigning the new form destroys the old one, after the model has been given the stale draft.
    form = edit(stale);
    // An unknown tool falls back to the "None" entry, whereas an unknown preset or scenario leaves
    // its picker with no current entry, index -1.
    EXPECT_EQ(form->initialToolPicker()->currentText(), "None");
    EXPECT_EQ(form->locationPicker()->currentIndex(), -1);
    EXPECT_EQ(form->scenarioPicker()->currentIndex(), -1);
    form->nameField()->setText("Renamed");
    emit form->nameField()->textEdited("Renamed");
    // Editing the name must not write the pickers' values back, or the stored ids would be lost
    // although the user never touched them.
    EXPECT_EQ(model.draft()->initialToolRawValue, "hologram");
    EXPECT_EQ(model.draft()->locationPresetID, stale.locationPresetID);
    EXPECT_EQ(model.draft()->scenarioID, stale.scenarioID);

    // Cancel drops the draft and writes nothing.
    form->cancelButton()->click();
    EXPECT_FALSE(model.draft());
    // The rename lived only in the draft, so the store still has the old name.
    EXPECT_EQ(model.store().workspaces().front().name, "Saved");
    // Without a draft the form changes nothing.
    form->addDashboardTool(EdgeTool::files);
    form->togglePinnedAction({"simulator.screenshot"}, false);
    EXPECT_FALSE(model.draft());
}

// Escape ends the edit wherever the keyboard is in the form, but a list opened in it closes first
// and the draft stays.
TEST_F(WorkspaceEditorTest, EscapeOnAnOpenListClosesTheListNotTheEdit)
{
    const auto form = edit(Workspace::make());
    form->show();
    // A window becomes active only when the platform says so, which can take a while, hence the
    // polling. Key focus is dependable only after that.
    const auto active = [&] {
        form->activateWindow();
        return eventually([&] { return form->isActiveWindow(); }, "the form to take the keyboard");
    };
    ASSERT_TRUE(active());
    for (QComboBox* picker : {form->initialToolPicker(), form->appearancePicker(), form->scenarioPicker()}) {
        SCOPED_TRACE(picker->accessibleName().toStdString());
        picker->setFocus();
        picker->showPopup();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        // The key goes to the popup's own window, where the platform would deliver it while a list
        // is open, and not to the form.
        QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(eventually([&] { return !QApplication::activePopupWidget(); }, "the list to close"));
        EXPECT_TRUE(model.draft()) << "the edit ended";
        EXPECT_EQ(form->focusWidget(), picker);
        // Closing the popup may leave the form inactive, so it is activated again before the next
        // picker or the final Escape.
        ASSERT_TRUE(active());
    }
    // With no list open, Escape is Cancel.
    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(model.draft());
}

} // namespace
} // namespace quorvel::test
