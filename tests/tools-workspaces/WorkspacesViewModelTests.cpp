/*
 * Drives a WorkspacesViewModel without a view, over a store in a temporary folder and an
 * environment whose simulator commands a fake answers. A draft is set on the model and saved into
 * its store; the saved workspace is then edited, opened or deleted by its id, and the tests read
 * back the draft, error, plan or store. Deleting takes two steps, setting the pending id and then
 * confirming it. Opens and pinned runs are coroutines, so their results are read after await.
 */
#include "WorkspacesTestSupport.h"

#include "../support/FakeRunClosure.h"

#include "palette/CommandPaletteViewModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace quorvel::test {
namespace {

const QString modelPhone = QStringLiteral("11111111-1111-4111-8111-111111111111");
// Stays out of the device list, so nothing but the UDID itself can be known of it.
const QString unlisted = QStringLiteral("99999999-9999-4999-8999-999999999999");

// Lists one app with an empty display name on every simulator.
class OneApp : public FakeRunClosure {
protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        // value(1) gives an empty string for a shorter list, so such a command falls through to
        // the plain exit 0 instead of failing on the index.
        if (arguments.value(1) == QLatin1String("listapps"))
            return exitWith(0,
                            "{ \"com.example.Shop\" = { CFBundleIdentifier = \"com.example.Shop\"; "
                            "CFBundleDisplayName = \"\"; ApplicationType = User; }; }\n");
        return exitWith(0);
    }
};

class WorkspacesModelTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the model's path comes from dir
    // and the environment takes simctl's closure, so both sources have to stand above their users.
    TempDir dir;
    OneApp simctl;
    WorkspaceEnvironment environment{simctl.closure()};
    WorkspacesViewModel model{WorkspaceStore::load(WorkspaceStore::filePath(dir.filePath("support")))};

    // Goes the same way as a save in the editor, through the draft, and so replaces any draft the
    // model holds. A new workspace is appended, which is why the last one is returned. EXPECT_TRUE
    // is used because ASSERT_TRUE can't stand in a function that returns a value.
    Workspace save(const QString& name)
    {
        model.setDraft(Workspace::make({.name = name}));
        EXPECT_TRUE(model.saveDraft());
        return model.store().workspaces().last();
    }
};

TEST_F(WorkspacesModelTest, DraftFromCurrentCapturesTheTarget)
{
    // Nothing is selected yet, so the simulator preference stays at its defaults and there is no
    // app reference; the tool passed in is the one thing captured.
    model.startDraftFromCurrent(environment, EdgeTool::workspaces);
    ASSERT_TRUE(model.draft());
    EXPECT_EQ(model.draft()->simulatorPreference, WorkspaceSimulatorPreference{});
    EXPECT_FALSE(model.draft()->appReference);
    EXPECT_EQ(model.draft()->initialToolRawValue, QStringLiteral("workspaces"));
    EXPECT_TRUE(model.draft()->name.isEmpty());

    environment.devices = QList<SimulatorDevice>{deviceOf(modelPhone, "iPhone 15", false)};
    environment.selection().selectSimulator(modelPhone);
    // Awaited so that the app list has arrived before an app is selected from it.
    await(environment.selection().refreshApps(modelPhone));
    environment.selection().selectApp("com.example.Shop");
    model.startDraftFromCurrent(environment, std::nullopt);
    EXPECT_EQ(model.draft()->simulatorPreference,
              (WorkspaceSimulatorPreference{modelPhone, "type.iPhone-15", "runtime.iOS-17-5", "iPhone 15"}));
    // The fake lists this app with an empty display name, so the bundle identifier stands in as
    // its name and appears twice.
    EXPECT_EQ(model.draft()->appReference, (WorkspaceAppReference{"com.example.Shop", "com.example.Shop"}));
    // The new draft replaces the old one whole: the "workspaces" of the first draft does not carry
    // over when no tool is passed.
    EXPECT_FALSE(model.draft()->initialToolRawValue);
    EXPECT_FALSE(model.draft()->appearancePreferenceRawValue);

    environment.selection().selectSimulator(unlisted);
    model.startDraftFromCurrent(environment, std::nullopt);
    EXPECT_EQ(model.draft()->simulatorPreference, (WorkspaceSimulatorPreference{.exactUDID = unlisted}));
}

TEST_F(WorkspacesModelTest, SavingTrimsTheNameOrKeepsTheDraftWithTheError)
{
    QSignalSpy storeChanges(&model, &WorkspacesViewModel::storeChanged);
    model.startNewDraft();
    // A copy, kept so that its id is known after the save and the model's draft can be compared
    // with what was typed.
    Workspace draft = *model.draft();
    draft.name = QStringLiteral("   ");
    model.setDraft(draft);
    EXPECT_FALSE(model.saveDraft());
    EXPECT_EQ(model.operationError(), WorkspaceStoreError::emptyName);
    // Compared whole, blanks included: a refused save leaves the name as typed and does not trim
    // it in the draft.
    EXPECT_EQ(model.draft(), draft);
    EXPECT_EQ(storeChanges.count(), 0);

    draft.name = QStringLiteral("  Checkout \n");
    model.setDraft(draft);
    EXPECT_TRUE(model.saveDraft());
    EXPECT_FALSE(model.draft());
    // The emptyName error of the refused attempt is gone once a save succeeds.
    EXPECT_FALSE(model.operationError());
    EXPECT_EQ(model.store().workspace(draft.id)->name, QStringLiteral("Checkout"));
    EXPECT_EQ(storeChanges.count(), 1);

    // Editing a workspace deleted meanwhile creates it again, at the end, with its id.
    const Workspace other = save("Other");
    // The draft holds the workspace's values itself, so it outlives the deletion below. The store
    // goes from Checkout, Other to Other alone, and saving then gives Other, Checkout.
    model.startEditing(draft.id);
    ASSERT_TRUE(model.draft());
    model.setPendingDeleteID(draft.id);
    model.confirmDelete();
    EXPECT_TRUE(model.saveDraft());
    EXPECT_EQ(model.store().workspaces().last().id, draft.id);
    EXPECT_EQ(model.store().workspaces().first().id, other.id);

    // The save above left no draft, and an id the store doesn't hold starts none.
    model.startEditing(QUuid::createUuid());
    EXPECT_FALSE(model.draft());
}

TEST_F(WorkspacesModelTest, WriteFailureIsTheOperationError)
{
    // Written after the fixture has loaded its store, so loading succeeds and it is the save that
    // meets a plain file where a folder is needed.
    writeFile(dir.filePath("support/Workspaces"), "in the folder's place");
    model.startNewDraft();
    Workspace draft = *model.draft();
    draft.name = QStringLiteral("Checkout");
    model.setDraft(draft);
    EXPECT_FALSE(model.saveDraft());
    EXPECT_EQ(model.operationError(), WorkspaceStoreError::writeFailed);
    EXPECT_EQ(model.draft(), draft);
    EXPECT_FALSE(model.duplicate(draft.id));
}

TEST_F(WorkspacesModelTest, DeletingClearsOnlyItsOwnPlan)
{
    const Workspace first = save("First");
    const Workspace second = save("Second");
    // With no devices and no simulator preference the open still finishes with true and leaves a
    // plan, which belongs to First.
    environment.devices = QList<SimulatorDevice>{};
    EXPECT_TRUE(await(model.openWorkspace(first.id, environment)));
    ASSERT_TRUE(model.currentPlan());

    model.confirmDelete(); // nothing pending
    EXPECT_EQ(model.store().workspaces().size(), 2);

    model.setPendingDeleteID(second.id);
    model.confirmDelete();
    EXPECT_FALSE(model.pendingDeleteID());
    EXPECT_TRUE(model.currentPlan());
    model.setPendingDeleteID(first.id);
    model.confirmDelete();
    EXPECT_FALSE(model.currentPlan());
    // The result of the last open outlives the plan; deleting the workspace clears the plan alone.
    EXPECT_TRUE(model.lastRestoreResult());
    EXPECT_TRUE(model.store().workspaces().isEmpty());

    // A workspace that is gone opens as nothing, and changes nothing.
    EXPECT_FALSE(await(model.openWorkspace(first.id, environment)));
    EXPECT_FALSE(model.currentPlan());
}

TEST_F(WorkspacesModelTest, PinnedRunsGoThroughThePaletteAndRecordTheirOutcome)
{
    // The recents are kept in the environment's defaults, from which the palette's store loads
    // them again at the end.
    CommandPaletteViewModel palette{CommandRecentsStore(environment.defaults.get())};
    CommandEntry screenshot;
    screenshot.action.id = {"simulator.screenshot"};
    screenshot.action.title = "Take Screenshot";
    // The lambda captures nothing, so the coroutine does not depend on the closure object staying
    // alive while it runs.
    screenshot.run = [](CommandEnvironmentProviding&) -> QCoro::Task<CommandExecutionResult> {
        co_return CommandExecutionResult::completed();
    };
    const WorkspacePinnedAction runnable{screenshot.action.id, screenshot, "Take Screenshot", std::nullopt};
    EXPECT_EQ(await(model.runPinnedAction(runnable, palette, environment)), CommandExecutionResult::completed());
    EXPECT_EQ(model.lastPinnedActionRun(),
              (WorkspacePinnedActionRun{screenshot.action.id, "Take Screenshot", CommandExecutionResult::completed()}));

    // Without an entry nothing is dispatched: the palette records nothing of it.
    const WorkspacePinnedAction missing{{"future.thing"}, std::nullopt, "future.thing", std::nullopt};
    const CommandExecutionResult refused = CommandExecutionResult::unavailable("Not available right now.");
    EXPECT_EQ(await(model.runPinnedAction(missing, palette, environment)), refused);
    // The refused run is recorded as well, with the id and title taken from the pinned action,
    // since there is no entry to supply them.
    EXPECT_EQ(model.lastPinnedActionRun(), (WorkspacePinnedActionRun{{"future.thing"}, "future.thing", refused}));
    const QList<CommandRecentEntry> recents = palette.recentsStore().load();
    ASSERT_EQ(recents.size(), 1);
    EXPECT_EQ(recents.front().actionID, screenshot.action.id.raw);
}

} // namespace
} // namespace quorvel::test
