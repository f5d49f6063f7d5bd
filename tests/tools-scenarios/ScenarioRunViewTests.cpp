// The run view's "step N of M" and Cancel, the step rows and the result summary.
#include "ScenariosTestSupport.h"

#include "tools/scenarios/ScenarioResultSummaryView.h"
#include "tools/scenarios/ScenarioRunView.h"
#include "tools/scenarios/ScenarioStepRowView.h"

#include <QLabel>
#include <QPushButton>

using namespace quorvel;
using namespace quorvel::test;
using O = ScenarioStepOutcome;

namespace {

// Start time and duration stay empty, since these tests look only at titles and outcomes.
ScenarioStepResult stepWith(O outcome, const QString& title = QStringLiteral("Launch App"))
{
    return ScenarioStepResult{QUuid::createUuid(), title, std::nullopt, std::nullopt, std::move(outcome)};
}

// The plan has no steps of its own. The views must therefore count and list the step results they
// are given: the header can say "1 of 3" although `plan.steps` is empty.
ScenarioExecutionPlan planNamed(const QString& name)
{
    return ScenarioExecutionPlan{.id = QUuid::createUuid(), .scenarioName = name, .simulatorUDID = standinPhone};
}

// The step outcomes in order, whether the run can be cancelled at this moment, and the full header
// expected for them.
struct RunCase {
    const char* name;
    QList<O> outcomes;
    bool canCancel;
    QString header;
};

// `ScenarioPanelFixture` is already a test fixture, so the parameter comes in through
// `WithParamInterface`; deriving from `TestWithParam` as well would bring in a second
// `testing::Test` base.
class RunHeaderTest : public ScenarioPanelFixture, public testing::WithParamInterface<RunCase> { };

TEST_P(RunHeaderTest, ShowsTheCurrentStepAndCancelWhileOffered)
{
    ScenarioRunActivity activity{.plan = planNamed("Checkout"), .stepResults = {}, .canCancel = GetParam().canCancel};
    for (const O& outcome : GetParam().outcomes)
        activity.stepResults.append(stepWith(outcome));
    ScenarioRunView view(makeModel(), activity);
    EXPECT_EQ(view.headerLabel()->text(), GetParam().header);
    // The button follows `canCancel` alone. It keeps its place and its text when cancelling is not
    // offered and is only disabled.
    EXPECT_EQ(view.cancelButton()->isEnabled(), GetParam().canCancel);
    EXPECT_EQ(view.cancelButton()->text(), "Cancel");
    EXPECT_EQ(view.rows().size(), GetParam().outcomes.size());
}

const QString prefix = QStringLiteral("Running \u201CCheckout\u201D \u2014 step ");

// With no step running, the number is the count of finished steps plus one, held to the total:
// succeeded, failed, pending gives 2 + 1 = 3, and three finished steps give 3 of 3, not 4. A
// failed, partial or cancelled step counts as finished. An empty run shows 0 of 0.
INSTANTIATE_TEST_SUITE_P(
    States, RunHeaderTest,
    testing::Values(RunCase{"noSteps", {}, true, prefix + "0 of 0"},
                    RunCase{"allPending", {O::pending(), O::pending(), O::pending()}, true, prefix + "1 of 3"},
                    RunCase{"firstRunning", {O::running(), O::pending(), O::pending()}, true, prefix + "1 of 3"},
                    RunCase{
                        "secondRunning", {O::succeeded("Done."), O::running(), O::pending()}, true, prefix + "2 of 3"},
                    RunCase{"twoFinishedThirdPending",
                            {O::succeeded("Done."), O::failed({"No."}), O::pending()},
                            true,
                            prefix + "3 of 3"},
                    RunCase{"allFinishedNeverPastTheEnd",
                            {O::succeeded(""), O::partial("Half."), O::cancelled()},
                            true,
                            prefix + "3 of 3"},
                    // The first running step decides, whatever the count of finished ones says.
                    RunCase{"runningAfterAGap", {O::pending(), O::notRun(), O::running()}, true, prefix + "3 of 3"},
                    RunCase{"resetRunning", {O::succeeded(""), O::running()}, false, prefix + "2 of 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScenarioPanelFixture, CancelCallsTheModelEachTimeItIsPressed)
{
    // Called for its effect on the fixture; the rest of the test goes through `model`.
    makeModel();
    // A run that waits in its first step, so it can be cancelled.
    simulator.deferred.insert("ui");
    model->run(ScenarioExecutionPlan{
        .id = QUuid::createUuid(),
        .scenarioName = "Dark",
        .simulatorUDID = standinPhone,
        .simulatorName = "iPhone 15 Pro",
        .steps = {ScenarioPlanStep{QUuid::createUuid(), ScenarioStepKind::SetAppearance{SimulatorAppearance::dark},
                                   ScenarioResolvedStep::SetAppearance{SimulatorAppearance::dark}}}});
    // Stops the test here if the run did not start, as the next line dereferences the optional.
    ASSERT_TRUE(model->activeRun());
    ScenarioRunView view(*model, *model->activeRun());
    view.cancelButton()->click();
    // Pressing Cancel does not disable the button, so it can be pressed again while the run winds
    // down.
    EXPECT_TRUE(view.cancelButton()->isEnabled());
    // The result arrives through the event loop and not within `click()`, so the test has to keep
    // events running until it is there.
    ASSERT_TRUE(runEventsUntil([&] { return model->lastResult().has_value(); }));
    // Leaves open which outcome the cancelled run ends with and rules out only success.
    EXPECT_NE(model->lastResult()->overallOutcome(), ScenarioOverallOutcome::succeeded);
}

TEST(ScenarioStepRowTest, EachOutcomeHasItsSymbolColourAndDetail)
{
    using Tint = ScenarioOutcomeLook::Tint;
    // An empty detail and no detail are different: `partial("")` still gets a detail line, with
    // empty text, while pending and running have none. Not run and cancelled carry no message, so
    // their detail is a fixed text.
    const std::vector<std::pair<O, ScenarioOutcomeLook>> cases{
        {O::succeeded("Set to dark."), {"checkmark", Tint::green, "Set to dark."}},
        {O::partial(""), {"exclamationmark.triangle", Tint::yellow, ""}},
        {O::failed({"simctl failed."}), {"xmark", Tint::red, "simctl failed."}},
        {O::pending(), {"circle", Tint::secondary, std::nullopt}},
        {O::running(), {"circle.dotted", Tint::accent, std::nullopt}},
        {O::notRun(), {"circle", Tint::secondary, "Not run"}},
        {O::cancelled(), {"slash.circle", Tint::secondary, "Cancelled"}},
    };
    for (const auto& [outcome, look] : cases) {
        EXPECT_EQ(ScenarioStepRowView::look(outcome), look) << look.symbol.toStdString();
        ScenarioStepRowView row(stepWith(outcome, "A very long step title that a narrow row has to cut"));
        // The label exists exactly when the look has a detail; otherwise the accessor returns
        // null, hence the check before it is used.
        EXPECT_EQ(row.detailLabel() != nullptr, look.detail.has_value());
        if (row.detailLabel()) {
            EXPECT_EQ(row.detailLabel()->text(), *look.detail);
            EXPECT_TRUE(row.detailLabel()->wordWrap()) << "the detail line has no line limit";
        }
        // `text()` must still return the whole title, however little of it a narrow row can show.
        EXPECT_EQ(row.titleLabel()->text(), "A very long step title that a narrow row has to cut");
    }
}

TEST(ScenarioResultSummaryTest, ShowsTheOverallOutcomeSummaryAndDismiss)
{
    struct Case {
        QList<O> outcomes;
        QString symbol;
        QString header;
    };
    // The symbol follows the overall outcome and the header the counts. One success and one
    // failure make a partial run with an exclamation mark, while a failure in the first step gives
    // the cross.
    const std::vector<Case> cases{
        {{O::succeeded("A."), O::succeeded("B.")}, "checkmark.circle.fill", "\u201CCheckout\u201D: 2 succeeded."},
        {{O::succeeded("A."), O::failed({"B."})},
         "exclamationmark.circle.fill",
         "\u201CCheckout\u201D: 1 succeeded, 1 failed."},
        {{O::failed({"A."}), O::notRun()}, "xmark.circle.fill", "\u201CCheckout\u201D: 1 failed, 1 not run."},
        {{O::cancelled(), O::cancelled()}, "slash.circle.fill", "\u201CCheckout\u201D: 2 cancelled."},
    };
    for (const Case& c : cases) {
        ScenarioResult result{planNamed("Checkout"), {}};
        for (const O& outcome : c.outcomes)
            result.stepResults.append(stepWith(outcome));
        // Declared before the view because the callback holds a reference to it, and set back to
        // zero for each case.
        int dismissed = 0;
        ScenarioResultSummaryView view(result, [&] { ++dismissed; });
        EXPECT_EQ(view.symbolName(), c.symbol);
        EXPECT_EQ(view.headerLabel()->text(), c.header);
        EXPECT_EQ(view.rows().size(), c.outcomes.size());
        view.dismissButton()->click();
        // `click()` runs the callback before it returns, so the count can be read at once. Exactly
        // one call is expected per press.
        EXPECT_EQ(dismissed, 1);
    }
}

} // namespace
