// The model: preparation, the two gates, cancellation, finishing a run and the draft operations.
#include "ScenariosTestSupport.h"

#include "simulator/SimulatorSelectionStore.h"
#include "tools/scenarios/ScenariosViewModel.h"

#include "../support/FakeRunClosure.h"
#include "../support/RunEventsUntil.h"

using namespace quorvel;
using namespace quorvel::test;
using K = ScenarioStepKind;
using R = ScenarioResolvedStep;
using O = ScenarioStepOutcome;

#ifdef QUORVEL_STANDIN_XCRUN

namespace {

const QString tablet = demo::pad;

// Every child waits until the test answers it.
class HeldSimctl : public FakeRunClosure {
protected:
    // No scripted answer means the call is put in pending, where the test finds it and completes
    // it by hand.
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList&) override { return std::nullopt; }
};

class ModelStandin : public ScenarioStandin {
protected:
    std::unique_ptr<SimulatorDiscoveryService> discovery;
    std::unique_ptr<SimulatorAppDiscoveryService> appDiscovery;
    std::unique_ptr<TargetSelection> selection;
    SimulatorMutationGate runGate;
    SimulatorMutationGate sharedGate;
    HeldSimctl held;
    std::unique_ptr<ScenariosViewModel> model;

    void SetUp() override
    {
        ScenarioStandin::SetUp();
        discovery = std::make_unique<SimulatorDiscoveryService>(SimctlClient{makeSimctlRunner()});
        appDiscovery = std::make_unique<SimulatorAppDiscoveryService>(makeSimctlRunner());
        selection = std::make_unique<TargetSelection>(*discovery, *appDiscovery, SimulatorSelectionStore{defaults.get()});
        await(discovery->refresh());
        selection->selectSimulator(standinPhone);
        await(selection->refreshApps(standinPhone));
        selection->selectApp(QStringLiteral("com.example.Shop"));
        ASSERT_TRUE(selection->selectedApp());
    }

    void TearDown() override { model.reset(); }

    // The executor's children either run on the stand-in or wait for the test.
    ScenariosViewModel& makeModel(bool holdChildren = false)
    {
        ScenarioExecutor executor = holdChildren ? ScenarioExecutor(held.closure(), AppDataFileOperations::inRoot(dir.filePath("staging")))
                                                 : this->executor();
        model = std::make_unique<ScenariosViewModel>(*selection, ScenarioLibrary(dir.filePath("support/Scenarios/scenarios.json")),
                                                     preflight(), std::move(executor), runGate, sharedGate);
        return *model;
    }

    // Builds a plan directly and so skips preflight, which lets a test hand the model any mix of
    // resolved steps. The kind is LaunchApp for every step whatever it resolves to, so nothing
    // about a step should be read from its kind in these plans.
    static ScenarioExecutionPlan planOf(QList<ScenarioResolvedStep> steps, const QString& udid = standinPhone)
    {
        ScenarioExecutionPlan plan{.id = QUuid::createUuid(), .scenarioID = QUuid::createUuid(), .scenarioName = "S",
                                   .simulatorUDID = udid, .simulatorName = "iPhone", .app = shop()};
        for (const ScenarioResolvedStep& resolved : steps)
            plan.steps.append(ScenarioPlanStep{QUuid::createUuid(), K::LaunchApp{}, resolved});
        return plan;
    }

    static R reset() { return R::ResetAppData{resetPlanFor(shop())}; }

    // Waits for any result at all, so it returns at once when an earlier run has left one. Use it
    // where lastResult is empty beforehand or is cleared by the new run.
    bool finished() { return runEventsUntil([&] { return model->lastResult().has_value(); }); }

    static ScenarioDefinition definitionOf(QList<ScenarioStepKind> kinds)
    {
        ScenarioDefinition definition = ScenarioDefinition::makeNew();
        definition.name = "Checkout";
        for (const ScenarioStepKind& kind : kinds)
            definition.steps.append(ScenarioStep{QUuid::createUuid(), kind});
        return definition;
    }
};

TEST_F(ModelStandin, AppearanceOnlyScenarioRunsWithoutConfirmation)
{
    makeModel();
    // The result is empty when the model refuses to prepare, so it is checked before it is
    // awaited.
    auto preparing = model->runScenario(definitionOf({K::SetAppearance{SimulatorAppearance::dark}}));
    ASSERT_TRUE(preparing);
    EXPECT_TRUE(model->isPreparing());
    await(std::move(*preparing));
    EXPECT_FALSE(model->isPreparing());
    EXPECT_FALSE(model->pendingPlan());
    ASSERT_TRUE(finished());
    EXPECT_EQ(model->lastResult()->summary(), "1 succeeded.");
    EXPECT_FALSE(model->isRunning());
    // A finished run has to give its entry back, or the next run on this phone would be refused.
    EXPECT_TRUE(runGate.holders().isEmpty());
    EXPECT_EQ(serviceJSON("interface.json")["appearance"], "dark");
}

TEST_F(ModelStandin, OtherPlansWaitForConfirmationAndIssuesAreKept)
{
    makeModel();
    // A push needs confirmation, so preparation ends with a pending plan and nothing running until
    // confirmPendingRun is called.
    await(std::move(*model->runScenario(definitionOf({K::SendPush{R"({"aps":{}})"}}))));
    ASSERT_TRUE(model->pendingPlan());
    EXPECT_FALSE(model->isRunning());
    model->confirmPendingRun();
    // Confirming takes the plan away at once, before the run has finished, so the same plan cannot
    // be confirmed a second time.
    EXPECT_FALSE(model->pendingPlan());
    ASSERT_TRUE(finished());
    EXPECT_EQ(model->lastResult()->stepResults[0].outcome, O::succeeded("Sent."));

    await(std::move(*model->runScenario(definitionOf({}))));
    ASSERT_EQ(model->preflightIssues().size(), 1);
    EXPECT_EQ(model->preflightIssues()[0].message(), "This scenario has no steps.");
    // The next preparation clears them.
    selection->selectSimulator(standinShutDownPhone);
    await(std::move(*model->runScenario(definitionOf({K::ClearLocation{}}))));
    // Still one issue, not two: the one about missing steps is gone and only the one about the
    // phone that is not booted remains.
    ASSERT_EQ(model->preflightIssues().size(), 1);
    EXPECT_EQ(model->preflightIssues()[0].kind, ScenarioPreflightIssue::Kind::simulatorNotBooted);
}

// Why a scenario cannot run goes with the scenario: another one deleted keeps it; the scenario
// deleted, even while it is being checked, leaves nothing about it.
TEST_F(ModelStandin, IssuesGoWithTheirScenario)
{
    makeModel();
    // Saves through the draft, as the editor does, and returns the definition with the id it was
    // stored under, so the test can run or delete it later.
    const auto store = [&](const QString& name, QList<ScenarioStepKind> kinds) {
        ScenarioDefinition definition = definitionOf(std::move(kinds));
        definition.name = name;
        model->setDraft(definition);
        EXPECT_TRUE(model->saveDraft());
        return definition;
    };
    // Deletion takes two calls: the id is marked first and then confirmed.
    const auto remove = [&](const QUuid& id) {
        model->setPendingDeleteID(id);
        model->confirmDelete();
        EXPECT_FALSE(model->library().scenario(id));
    };
    const ScenarioDefinition empty = store("Empty", {});
    const ScenarioDefinition other = store("Other", {K::ClearLocation{}});
    await(std::move(*model->runScenario(empty)));
    ASSERT_EQ(model->preflightIssues().size(), 1);
    EXPECT_EQ(model->preflightIssues()[0].kind, ScenarioPreflightIssue::Kind::noSteps);
    // The issue belongs to the empty scenario, so deleting the other one must leave it in place.
    remove(other.id);
    EXPECT_EQ(model->preflightIssues().size(), 1);
    remove(empty.id);
    EXPECT_TRUE(model->preflightIssues().isEmpty());

    // Found unbootable only once the device list, a child's answer, is in.
    selection->selectSimulator(standinShutDownPhone);
    const ScenarioDefinition later = store("Later", {K::ClearLocation{}});
    auto preparing = model->runScenario(later);
    ASSERT_TRUE(preparing);
    // The preparation is still waiting for its child here. When it ends, its scenario no longer
    // exists, so its finding has to be dropped instead of shown.
    remove(later.id);
    await(std::move(*preparing));
    EXPECT_FALSE(model->isPreparing());
    EXPECT_TRUE(model->preflightIssues().isEmpty());
}

// A second request while one is being prepared returns nothing and leaves the first one's id in
// place. The message set beforehand is gone by then, since starting to prepare clears an old
// refusal.
TEST_F(ModelStandin, OnePreparationAtATime)
{
    makeModel();
    model->setRunRefusedMessage(QStringLiteral("earlier"));
    auto first = model->runScenario(definitionOf({K::ClearLocation{}}));
    ASSERT_TRUE(first);
    const auto preparing = model->preparingScenarioID();
    EXPECT_FALSE(model->runScenario(definitionOf({K::LaunchApp{}})));
    EXPECT_EQ(model->preparingScenarioID(), preparing);
    EXPECT_FALSE(model->runRefusedMessage());
    await(std::move(*first));
}

// Checks each refusal in turn with the same two questions: which message is shown, and whether the
// holders are exactly those from before. The held executor keeps the first run alive while the
// others are tried.
TEST_F(ModelStandin, GatesRefuseAndReleaseOnlyTheirOwnEntries)
{
    makeModel(true);
    // Without a reset step the shared gate is neither checked nor taken.
    sharedGate.acquire(standinPhone, QStringLiteral("apps"));
    // The entry "apps" stands for another tool. This run starts in spite of it because its only
    // step changes the appearance, and afterwards each gate names a different holder for the same
    // phone.
    model->run(planOf({R::SetAppearance{SimulatorAppearance::dark}}));
    ASSERT_TRUE(model->isRunning());
    EXPECT_EQ(runGate.holders().value(standinPhone), "scenario-run");
    EXPECT_EQ(sharedGate.holders().value(standinPhone), "apps");

    // A second run on the same simulator: its own refusal, and the running one untouched.
    const auto activity = model->activeRun();
    model->run(planOf({R::ClearLocation{}}));
    EXPECT_EQ(model->runRefusedMessage(), ScenariosViewModel::sameSimulatorRefusal);
    EXPECT_EQ(model->activeRun(), activity);
    // Another simulator while one run is tracked: refused too, gates unchanged.
    model->run(planOf({R::ClearLocation{}}, tablet));
    EXPECT_EQ(model->runRefusedMessage(), ScenariosViewModel::otherRunRefusal);
    // The refusal must not leave an entry for the tablet behind, as no run would ever release it.
    EXPECT_FALSE(runGate.isHeld(tablet));

    // The run is waiting for a child the test never answers, so only cancelling can end it.
    model->cancelRun();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(runGate.holders().isEmpty());
    EXPECT_EQ(sharedGate.holders().value(standinPhone), "apps");

    // A reset step while another tool holds the shared gate: nothing of this run stays held.
    model->run(planOf({R::SetAppearance{SimulatorAppearance::dark}, reset()}));
    EXPECT_EQ(model->runRefusedMessage(), ScenariosViewModel::sharedGateRefusal);
    // The run gate was free, yet it must be empty after the refusal: a run that needs both gates
    // and gets only one may keep neither. Otherwise the phone would stay blocked with nothing
    // running.
    EXPECT_TRUE(runGate.holders().isEmpty());
    EXPECT_EQ(sharedGate.holders().value(standinPhone), "apps");
    EXPECT_FALSE(model->isRunning());
}

TEST_F(ModelStandin, CancelGoesAwayOnceAResetRunsAndTheRunFinishesInOrder)
{
    makeModel(true);
    EXPECT_FALSE(model->canCancel());
    model->cancelRun(); // nothing to cancel
    // The resets come second and third, so the run starts on a step that can still be cancelled
    // while the resets are already known.
    const ScenarioExecutionPlan plan = planOf({R::SetAppearance{SimulatorAppearance::dark}, reset(), reset()});
    model->run(plan);
    // The shared gate is taken when the run starts, not when the first reset is reached, so no
    // other tool can get in between.
    EXPECT_EQ(sharedGate.holders().value(standinPhone), "scenario-reset");
    EXPECT_TRUE(model->canCancel());
    ASSERT_EQ(model->activeRun()->stepResults[0].outcome.kind, O::Kind::running);

    // The first step's device listing fails: the step fails and the run ends there.
    QStringList order;
    // Records what a listener sees at the moment activeRun is cleared. The order matters: both
    // gates are already empty, so a listener may start a new run, and the result is published only
    // afterwards. That gives "gates 0, result 0" first and "result 1" second.
    QObject::connect(model.get(), &ScenariosViewModel::activeRunChanged, [&] {
        if (!model->activeRun())
            order.append(QStringLiteral("activeRun cleared, gates %1, result %2")
                             .arg(runGate.holders().size() + sharedGate.holders().size())
                             .arg(model->lastResult().has_value()));
    });
    QObject::connect(model.get(), &ScenariosViewModel::lastResultChanged, [&] {
        order.append(QStringLiteral("result %1").arg(model->lastResult().has_value()));
    });
    // Steps run one after another, so only the first step's child is waiting, although the plan
    // has three steps.
    ASSERT_EQ(held.pending.size(), 1u);
    held.pending[0]->complete(exitWith(1));
    ASSERT_TRUE(finished());
    EXPECT_EQ(order, QStringList({"activeRun cleared, gates 0, result 0", "result 1"}));
    // Three steps in all: the first failed, and a failure stops the run, which leaves the two
    // resets not run.
    EXPECT_EQ(model->lastResult()->summary(), "1 failed, 2 not run.");
    EXPECT_FALSE(model->canCancel());
}

TEST_F(ModelStandin, ResetStepRunningTurnsCancelOff)
{
    makeModel(true);
    // The reset finds no installed build to stage (the plan's app names none) and fails at once.
    const ScenarioExecutionPlan plan = planOf({reset(), R::ClearLocation{}});
    QStringList seen;
    // Each entry is the first step's outcome kind as a number followed by canCancel as 0 or 1, so
    // "1 0" reads as running and no longer cancellable. The listener is connected before run so
    // that the pending state is caught too.
    QObject::connect(model.get(), &ScenariosViewModel::activeRunChanged, [&] {
        if (const auto& run = model->activeRun())
            seen.append(QStringLiteral("%1 %2").arg(int(run->stepResults[0].outcome.kind)).arg(run->canCancel));
    });
    model->run(plan);
    ASSERT_TRUE(finished());
    // Pending with Cancel, running without it, then failed, still without it.
    EXPECT_EQ(seen, QStringList({"0 1", "1 0", "4 0"}));
    EXPECT_TRUE(sharedGate.holders().isEmpty());
    // No child was started at all: the reset failed before it needed one, and the step after it
    // was not run.
    EXPECT_TRUE(held.pending.empty());
}

TEST_F(ModelStandin, DraftsAreSavedTrimmedAndDeletionClearsItsResult)
{
    makeModel();
    model->newDraft();
    ASSERT_TRUE(model->draft());
    EXPECT_EQ(model->draft()->name, "New Scenario");
    ScenarioDefinition draft = *model->draft();
    // A name of nothing but white space counts as empty. Saving is refused and the draft stays
    // open, so the user's work is not lost.
    draft.name = " \n ";
    model->setDraft(draft);
    EXPECT_FALSE(model->saveDraft());
    EXPECT_TRUE(model->draft());

    draft.name = "  Checkout \n";
    draft.steps = {ScenarioStep{QUuid::createUuid(), K::SetAppearance{SimulatorAppearance::dark}},
                   ScenarioStep{QUuid::createUuid(), K::ClearLocation{}}};
    model->setDraft(draft);
    // Changes the draft only, as nothing has been saved yet: two steps go in and one is left to be
    // stored.
    model->removeStep(draft.steps[1].id);
    EXPECT_EQ(model->draft()->steps.size(), 1);
    EXPECT_TRUE(model->saveDraft());
    EXPECT_FALSE(model->draft());
    ASSERT_EQ(model->library().scenarios().size(), 1);
    // A copy, not a reference, because the edits below change the library and the old id and time
    // are compared afterwards.
    const ScenarioDefinition stored = model->library().scenarios()[0];
    EXPECT_EQ(stored.name, "Checkout");

    // The draft opened here keeps the stored id, so saving replaces the item; the library still
    // holds one scenario afterwards, not two.
    model->editScenario(stored.id);
    ASSERT_TRUE(model->draft());
    ScenarioDefinition edited = *model->draft();
    edited.name = "Renamed";
    model->setDraft(edited);
    EXPECT_TRUE(model->saveDraft());
    ASSERT_EQ(model->library().scenarios().size(), 1);
    EXPECT_EQ(model->library().scenarios()[0].name, "Renamed");
    // Equal times are accepted, since both saves may fall within the same tick of the clock.
    EXPECT_GE(model->library().scenarios()[0].updatedAt, stored.updatedAt);

    // The copy goes straight into the library behind the original, without opening a draft.
    model->duplicateScenario(stored.id);
    ASSERT_EQ(model->library().scenarios().size(), 2);
    EXPECT_EQ(model->library().scenarios()[1].name, "Renamed Copy");
    EXPECT_FALSE(model->draft());

    // Running the stored one, then deleting the copy keeps the result; deleting it clears it.
    await(std::move(*model->runScenario(model->library().scenarios()[0])));
    ASSERT_TRUE(finished());
    // The copy is second in the list. It has an id of its own, so the result of the original is
    // not touched.
    model->setPendingDeleteID(model->library().scenarios()[1].id);
    model->confirmDelete();
    EXPECT_TRUE(model->lastResult());
    model->setPendingDeleteID(stored.id);
    model->confirmDelete();
    EXPECT_FALSE(model->lastResult());
    EXPECT_FALSE(model->pendingDeleteID());
    EXPECT_TRUE(model->library().scenarios().isEmpty());
}

TEST_F(ModelStandin, NewDraftReplacesAnOpenOneAndPreservedItemsDoNotOpen)
{
    // Written before makeModel, which reads it. The item has a newer schema version, so the
    // library keeps it as an entry without offering it as a scenario that can be edited.
    writeFile(dir.filePath("support/Scenarios/scenarios.json"),
              R"({"items":[{"id":"AAAAAAAA-0000-0000-0000-000000000001","schemaVersion":2}]})");
    makeModel();
    model->editScenario(QUuid::fromString(QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001")));
    EXPECT_FALSE(model->draft());
    model->newDraft();
    const QUuid first = model->draft()->id;
    model->newDraft();
    EXPECT_NE(model->draft()->id, first);
    // Neither draft was saved, so the library still holds just the preserved item.
    EXPECT_EQ(model->library().entries().size(), 1);
}

} // namespace

#endif

// What the command palette reads and calls: the readable scenarios in stored order, whether each
// resets app data, and a run of the one stored under an id.
TEST_F(ScenarioPanelFixture, ThePaletteListsReadableScenariosAndRunsOneByID)
{
    const ScenarioDefinition reset = definitionOf("Fresh start", {K::LaunchApp{}, K::ResetAppData{false}});
    const ScenarioDefinition link = definitionOf("Cart", {K::OpenDeepLink{"shop://cart"}});
    store({reset, link});
    // The ordered variant keeps the keys in the order they were written, so adding an item leaves
    // the rest of the file as the library wrote it.
    nlohmann::ordered_json file = nlohmann::ordered_json::parse(readFile(libraryPath()).toStdString());
    file["items"].push_back({{"id", "6F1D3A56-1111-4C2B-9E61-0000000000C2"}, {"schemaVersion", 2}});
    writeFile(libraryPath(), QByteArray::fromStdString(file.dump()));
    // The model is used through the interface the palette sees, so the calls below reach nothing
    // else of it.
    ScenarioCommandsLink& commands = makeModel();

    // Three items are in the file but two are listed, as the newer one is left out. The flag is
    // true only for the scenario with a ResetAppData step.
    EXPECT_EQ(commands.commandScenarios(), (QList<ScenarioCommandSummary>{{reset.id, "Fresh start", true},
                                                                        {link.id, "Cart", false}}));
    commands.runScenario(QUuid::createUuid()); // nothing stored under it
    EXPECT_FALSE(model->isPreparing());
    // Holding back the device list keeps the preparation open long enough to see whose it is.
    simulator.deferred.insert("list");
    commands.runScenario(link.id);
    EXPECT_EQ(model->preparingScenarioID(), link.id);
    ASSERT_TRUE(simulator.completeNext("list"));
    ASSERT_TRUE(runEventsUntil([&] { return !model->isPreparing(); }));
    // A deep link needs confirmation, so the palette's run stops at a pending plan just as one
    // started from the panel does.
    ASSERT_TRUE(model->pendingPlan());
    EXPECT_EQ(model->pendingPlan()->scenarioID, link.id);
}
