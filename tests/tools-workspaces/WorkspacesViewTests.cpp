/*
 * Presses the buttons of a WorkspacesView as a person would and checks both what the list, editor
 * and dialogs show and what the model holds. A press changes the model or its store, and the view
 * then makes its rows anew, so tests call settle() and look rows up again instead of keeping
 * pointers to them. makeModel() has to come first, since model and view are null until then.
 * Simulator commands go to a fake, which can hold an answer back so that a test can look at the
 * view while an open is still running.
 */
#include "WorkspacesTestSupport.h"

#include "../support/SelectionTestSupport.h"
#include "ConfirmationTestSupport.h"

#include "palette/CommandPaletteViewModel.h"
#include "tools/workspaces/WorkspaceEditorView.h"
#include "tools/workspaces/WorkspacePinnedActionsView.h"
#include "tools/workspaces/WorkspaceRowView.h"
#include "tools/workspaces/WorkspacesView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

const QString listPhoneUDID = QStringLiteral("11111111-1111-4111-8111-111111111111");

// Holds everything the view refers to. Expanding the Workspaces tool in SetUp puts the environment
// in the state it has when this list is on screen.
class WorkspacesListTest : public ::testing::Test {
protected:
    void SetUp() override { environment.expanded = EdgeTool::workspaces; }

    // The model over a store that already holds these workspaces, the first one active.
    void makeModel(const QList<Workspace>& workspaces = {})
    {
        // The workspaces are written before the model exists, so the view finds them when it is
        // first built. A failed ASSERT_TRUE leaves this function alone, not the test, and needs it
        // to stay void.
        WorkspaceStore store = WorkspaceStore::load(storePath());
        for (const Workspace& workspace : workspaces)
            ASSERT_TRUE(store.create(workspace));
        // front() may not be called on an empty list. Marking the workspace as opened makes it the
        // active one without running an open, so there is no plan yet.
        if (!workspaces.isEmpty()) {
            ASSERT_TRUE(store.markOpened(workspaces.front().id));
        }
        // The store is moved into the model, so from here on it is reached through model->store().
        // The view takes a reference to the model and is therefore made after it; call makeModel()
        // once per test.
        model = std::make_unique<WorkspacesViewModel>(std::move(store));
        view = std::make_unique<WorkspacesView>(*model, environment, palette);
    }

    // Also used by the test that puts a folder at this path, which has to match the one
    // makeModel() loads from.
    QString storePath() const { return WorkspaceStore::filePath(dir.filePath("support")); }

    // Lets replaced widgets go, as the event loop would.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The rows in the order they were added to the list, so rows()[0] is the first workspace
    // shown. Replaced rows waiting for their deletion can still be found, so settle() comes first
    // after a change.
    QList<WorkspaceRowView*> rows() const
    {
        return view->list() ? view->list()->findChildren<WorkspaceRowView*>() : QList<WorkspaceRowView*>{};
    }

    // What follows each row: the names of the rows, with "+pins" after the one a pinned card follows.
    QStringList layout() const
    {
        QStringList order;
        // Rows and pinned cards are siblings, so looking at direct children keeps their order and
        // leaves out widgets nested inside them. Children that are neither, such as the header,
        // add nothing.
        for (const QWidget* child : view->list()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (const auto* row = qobject_cast<const WorkspaceRowView*>(child))
                order << model->store().workspace(row->workspaceID())->name;
            else if (qobject_cast<const WorkspacePinnedActionsView*>(child))
                order << "+pins";
        }
        return order;
    }

    // Returns the first button with this text, which suits the header's buttons. Buttons that rows
    // repeat are reached through their row instead.
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* candidate : view->list()->findChildren<QPushButton*>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }

    // The view is declared last and so destroyed first, while the model, palette and environment
    // it refers to still exist.
    FakeSimulator simctl;
    WorkspaceEnvironment environment{simctl.closure()};
    CommandPaletteViewModel palette{CommandRecentsStore(environment.defaults.get())};
    TempDir dir;
    std::unique_ptr<WorkspacesViewModel> model;
    std::unique_ptr<WorkspacesView> view;
};

TEST_F(WorkspacesListTest, AnEmptyStoreShowsTheHeaderAndTheEmptyState)
{
    makeModel();
    EXPECT_TRUE(rows().isEmpty());
    ASSERT_TRUE(view->list()->findChild<QWidget*>("workspacesEmptyState"));
    QStringList texts;
    // Gathers the text of every label in the list, so an unexpected extra line fails the
    // comparison as much as a missing one.
    for (const QLabel* label : view->list()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts,
              (QStringList{"Workspaces", "No Workspaces Yet",
                           "Save a Simulator, app, and tool setup so you can return to it quickly."}));
    // No store file exists yet: that counts as an empty store, not as one that could not be read.
    EXPECT_FALSE(view->list()->findChild<QWidget*>("loadProblem"));

    // New gives way to the editor, with neither header nor rows; Cancel brings the list back.
    button("New")->click();
    ASSERT_TRUE(view->editor());
    // The view itself is not shown in this test, so isVisible() would be false whatever happened;
    // isVisibleTo() tells whether the list would show along with it.
    EXPECT_FALSE(view->list()->isVisibleTo(view.get()));
    EXPECT_EQ(view->editor()->titleLabel()->text(), "New Workspace");
    view->editor()->cancelButton()->click();
    settle();
    EXPECT_FALSE(view->editor());
    EXPECT_TRUE(view->list()->isVisibleTo(view.get()));

    // From Current, pressed in the list, makes a draft that opens the Workspaces tool.
    button("From Current")->click();
    ASSERT_TRUE(model->draft());
    EXPECT_EQ(model->draft()->initialToolRawValue, "workspaces");
}

TEST_F(WorkspacesListTest, RowsFollowTheStoreAndThePinnedCardStandsUnderTheActiveOneOnly)
{
    const Workspace first = Workspace::make({.name = "First", .quickActionIDs = {{"navigation.console"}}});
    const Workspace second = Workspace::make({.name = "Second"});
    // First is active because makeModel() marks the front one, and its single pin gives the card
    // one button.
    makeModel({first, second});
    EXPECT_EQ(layout(), (QStringList{"First", "+pins", "Second"}));
    auto* card = view->list()->findChild<WorkspacePinnedActionsView*>();
    ASSERT_EQ(card->buttons().size(), 1);
    EXPECT_EQ(card->buttons()[0]->accessibleName(), "Run Open Console");
    EXPECT_EQ(card->findChild<QLabel*>("targetLine")->text(),
              "No Simulator booted \u2014 boot one to use Quorvel's tools");

    // A pin runs through the palette; its outcome shows under the pins.
    card->buttons()[0]->click();
    // The pinned action runs as a coroutine, so the event loop gets a turn to finish it; settle()
    // then drops the card that was replaced.
    processEvents();
    settle();
    EXPECT_EQ(environment.toggles, std::vector<EdgeTool>{EdgeTool::console});
    // Looked up again because the card found earlier may have been replaced when the outcome came
    // in.
    card = view->list()->findChild<WorkspacePinnedActionsView*>();
    ASSERT_TRUE(card && card->statusLabel());
    EXPECT_EQ(card->statusLabel()->text(), "Opened Console.");

    // Duplicating appends a row; deleting the active workspace takes its card with it.
    rows()[1]->duplicateButton()->click();
    settle();
    EXPECT_EQ(layout(), (QStringList{"First", "+pins", "Second", "Second Copy"}));
    model->setPendingDeleteID(first.id);
    model->confirmDelete();
    settle();
    // The copy has moved up: rows are now Second at 0 and Second Copy at 1, so the edit below is
    // of Second.
    EXPECT_EQ(layout(), (QStringList{"Second", "Second Copy"}));

    // Edit shows the saved workspace in the editor.
    rows()[0]->editButton()->click();
    ASSERT_TRUE(view->editor());
    EXPECT_EQ(view->editor()->titleLabel()->text(), "Edit Workspace");
}

TEST_F(WorkspacesListTest, DeletingAsksFirstAndActsOnTheWorkspaceItWasAskedFor)
{
    const Workspace first = Workspace::make({.name = "First"});
    const Workspace second = Workspace::make({.name = "Second"});
    makeModel({first, second});

    // The click returns with the dialog open, which lets the test look at it and press its
    // buttons.
    rows()[0]->deleteButton()->click();
    EXPECT_EQ(model->pendingDeleteID(), first.id);
    EXPECT_EQ(model->store().workspaces().size(), 2) << "the row deletes nothing itself";
    QMessageBox* dialog = view->deleteDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->text(), "Delete this Workspace?");
    EXPECT_EQ(dialog->informativeText(),
              "This only removes the saved Workspace configuration \u2014 the Simulator, "
              "app, and any referenced Scenario or preset are untouched.");
    QStringList titles;
    for (const QAbstractButton* choice : dialog->buttons())
        titles << choice->text();
    // The count and the two titles are checked apart from their order, which QMessageBox arranges
    // to suit the platform.
    EXPECT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles.contains("Delete") && titles.contains("Cancel"));

    // Cancel keeps it.
    for (QAbstractButton* choice : dialog->buttons()) {
        if (choice->text() == "Cancel")
            choice->click();
    }
    settle();
    EXPECT_FALSE(model->pendingDeleteID());
    EXPECT_EQ(model->store().workspaces().size(), 2);
    EXPECT_EQ(model->store().activeWorkspaceID(), first.id);

    // Asked for the first; the request changing meanwhile does not redirect the dialog.
    rows()[0]->deleteButton()->click();
    dialog = view->deleteDialog();
    ASSERT_TRUE(dialog);
    // The model now names Second while the open dialog was raised for First. Pressing Delete has
    // to remove First and still leave nothing pending.
    model->setPendingDeleteID(second.id);
    for (QAbstractButton* choice : dialog->buttons()) {
        if (choice->text() == "Delete")
            choice->click();
    }
    settle();
    EXPECT_FALSE(model->pendingDeleteID());
    ASSERT_EQ(model->store().workspaces().size(), 1);
    EXPECT_EQ(model->store().workspaces().front().name, "Second");

    // Closed any other way, nothing is pending any more.
    rows()[0]->deleteButton()->click();
    ASSERT_TRUE(view->deleteDialog());
    // reject() is what Escape does to a dialog: no button is pressed, yet the pending id has to be
    // cleared.
    view->deleteDialog()->reject();
    settle();
    EXPECT_FALSE(model->pendingDeleteID());
    EXPECT_EQ(model->store().workspaces().size(), 1);
}

TEST_F(WorkspacesListTest, ReturnPressesCancelUntilTabReachesTheDestructiveButton)
{
    const Workspace only = Workspace::make({.name = "Only"});
    makeModel({only});
    // The shared check is given how to open the dialog and how to tell that the destructive button
    // acted. The row is looked up at each opening, because rows may have been made anew since the
    // last one.
    expectReturnPressesTheFocusedButton({
        {.name = "Delete this Workspace?",
         .destructive = "Delete",
         .open =
             [&](const auto& whileShown) {
                 rows()[0]->deleteButton()->click();
                 if (QMessageBox* dialog = view->deleteDialog())
                     whileShown(*dialog);
             },
         .acted =
             [&] {
                 // The store starts with one workspace, so any other count means that Delete took
                 // effect.
                 return model->store().workspaces().size() != 1;
             }},
    });
    EXPECT_FALSE(model->pendingDeleteID());
}

TEST_F(WorkspacesListTest, AStoreThatCannotBeReadSaysSoAndAFailedSaveIsReported)
{
    // A folder in the file's place: it cannot be read, so nothing may replace it.
    ASSERT_TRUE(QDir().mkpath(storePath()));
    // No workspaces are passed, since creating them needs a store that can be written and this one
    // can't be.
    makeModel();
    const QWidget* problem = view->list()->findChild<QWidget*>("loadProblem");
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->accessibleName(),
              "Couldn't read " + QDir::toNativeSeparators(storePath())
                  + ", so Workspaces can't be saved until it can be read.");

    button("New")->click();
    WorkspaceEditorView* editor = view->editor();
    ASSERT_TRUE(editor);
    editor->nameField()->setText("Checkout");
    // setText() emits textChanged but not textEdited, which Qt keeps for typing, so the signal is
    // sent by hand for the editor to take the name as typed.
    emit editor->nameField()->textEdited("Checkout");
    editor->saveButton()->click();
    QMessageBox* alert = view->saveAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Couldn't Save Workspace");
    EXPECT_EQ(alert->informativeText(), "Couldn't write the Workspace store to disk.");
    // The editor keeps the draft and everything typed.
    EXPECT_EQ(view->editor(), editor);
    EXPECT_EQ(model->draft()->name, "Checkout");

    // Dismissing the alert clears the error and nothing else: the same editor object stays, with
    // its draft, so the save can be tried again.
    alert->button(QMessageBox::Ok)->click();
    settle();
    EXPECT_FALSE(model->operationError());
    EXPECT_FALSE(view->saveAlert());
    EXPECT_EQ(view->editor(), editor);
    EXPECT_TRUE(model->draft());
}

TEST_F(WorkspacesListTest, TheKeyboardStaysOnItsControlWhenTheListIsMadeAnew)
{
    const Workspace first = Workspace::make({.name = "First"});
    const Workspace second = Workspace::make({.name = "Second"});
    makeModel({first, second});
    // A widget gets the keyboard focus only in an active window, so this test shows the view and
    // waits for activation.
    view->show();
    view->activateWindow();
    ASSERT_TRUE(eventually([&] { return view->isActiveWindow(); }, "the list's window to be active"));
    // Climbs from the focused widget to the row around it and gives null if there is none. It
    // accepts any control in the row, because Open is disabled while it runs and can't hold the
    // focus itself.
    const auto focusedRow = [&]() -> const WorkspaceRowView* {
        for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
            if (const auto* row = qobject_cast<const WorkspaceRowView*>(widget))
                return row;
        return nullptr;
    };

    // Any change makes the rows anew (here the device list): the keyboard stays on Second's Duplicate.
    rows()[1]->duplicateButton()->setFocus(Qt::TabFocusReason);
    simctl.devices = {{listPhoneUDID, "iPhone 15", "Booted"}};
    await(environment.discovery->refresh());
    settle();
    // The row is looked up inside the condition: the new Duplicate button is a different object
    // from the one that was given the focus.
    EXPECT_TRUE(eventually([&] { return QApplication::focusWidget() == rows()[1]->duplicateButton(); },
                           "the keyboard on Second's Duplicate"));

    // Opened by the keyboard: while its Open waits, the keyboard stays in its row, and afterwards too.
    rows()[1]->openButton()->setFocus(Qt::TabFocusReason);
    view->open(second.id);
    settle();
    EXPECT_TRUE(eventually([&] { return focusedRow() && focusedRow()->workspaceID() == second.id; },
                           "the keyboard in Second's row while it opens"));
    ASSERT_TRUE(eventually([&] { return !model->isRestoring(); }, "the open to finish"));
    settle();
    EXPECT_TRUE(eventually([&] { return QApplication::focusWidget() == rows()[1]->openButton(); },
                           "the keyboard back on Second's Open after it opened"));
}

TEST_F(WorkspacesListTest, AnOpenShowsItsPlanInItsRowAndASecondOpenIsRefusedAtOnce)
{
    simctl.devices = {{listPhoneUDID, "iPhone 15", "Booted"}};
    await(environment.discovery->refresh());
    // The app list of a simulator other than the selected one is listed afresh: held here.
    simctl.deferred = {"listapps"};
    const Workspace first = Workspace::make({.name = "First",
                                             .simulatorPreference = {.exactUDID = listPhoneUDID, .deviceName = "iPhone 15"},
                                             .appReference = WorkspaceAppReference{"com.example.Shop", "Shop"}});
    const Workspace second = Workspace::make({.name = "Second"});
    // Second comes first here, so it is row 0 and active, while First is row 1.
    makeModel({second, first});

    view->open(first.id);
    // The open runs up to the held app list before returning, so its progress shows without a turn
    // of the event loop.
    EXPECT_EQ(view->openingID(), first.id);
    ASSERT_EQ(rows().size(), 2);
    EXPECT_TRUE(rows()[1]->progress());
    EXPECT_FALSE(rows()[1]->openButton()->isEnabled());
    // Other rows stay enabled during an open, so a second one can be asked for and has to be
    // refused by the model.
    EXPECT_TRUE(rows()[0]->openButton()->isEnabled());

    // Another open while one runs: refused, and neither row shows as opening.
    rows()[0]->openButton()->click();
    processEvents();
    settle();
    // The refusal clears the id the view shows as opening, although the first open is still
    // waiting for its app list.
    EXPECT_FALSE(view->openingID());
    EXPECT_TRUE(std::ranges::none_of(rows(), [](const WorkspaceRowView* row) { return row->progress(); }));

    // The first goes on; its plan shows in its row once made.
    ASSERT_TRUE(simctl.completeNext("listapps"));
    ASSERT_TRUE(eventually(
        [&] {
            // Listings asked for later are held too, so each poll answers whatever is waiting
            // until the restore ends.
            while (simctl.completeNext("listapps")) { }
            return !model->isRestoring();
        },
        "the open to finish"));
    settle();
    ASSERT_TRUE(model->currentPlan());
    EXPECT_EQ(model->currentPlan()->workspaceID, first.id);
    QStringList warnings;
    for (const QLabel* label : rows()[1]->findChildren<QLabel*>()) {
        // Keeps the text of the warnings: symbol labels are skipped by object name, and the rest
        // count if the widget two levels up is the warnings box.
        if (!label->objectName().startsWith("symbol:")
            && label->parentWidget()->parentWidget()->objectName() == "workspacePlanWarnings")
            warnings << label->text();
    }
    EXPECT_EQ(warnings, QStringList{"Shop isn't installed."});
    // Second was active at the start, so a finished open moves the active mark to First even
    // though its plan carries a warning.
    EXPECT_EQ(model->store().activeWorkspaceID(), first.id);
}

} // namespace
} // namespace quorvel::test
