// The run confirmation of a plan and the summary and overall outcome of a result.
#include "tools/scenarios/ScenarioExecutionPlan.h"
#include "tools/scenarios/ScenarioResult.h"

#include "ScenariosTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;
using K = ScenarioStepKind;
using R = ScenarioResolvedStep;

namespace {

// The name stays optional so a test can pass a blank name and a missing one separately; the bundle
// identifier is fixed.
SimulatorApp shopApp(std::optional<QString> displayName = QStringLiteral("Shop"))
{
    return appNamed("com.example.Shop", std::move(displayName));
}

// Pairs each step as the scenario defines it with the form it was resolved to, and keeps the
// list's order, which the numbered lines in the confirmation depend on. Without an `app` the plan
// has no target app. Each call draws new ids, so two plans from equal arguments still differ.
ScenarioExecutionPlan planOf(QList<std::pair<ScenarioStepKind, ScenarioResolvedStep>> steps,
                             std::optional<SimulatorApp> app = std::nullopt)
{
    ScenarioExecutionPlan plan{.id = QUuid::createUuid(),
                               .scenarioID = QUuid::createUuid(),
                               .scenarioName = "Checkout",
                               .simulatorUDID = demo::phone,
                               .simulatorName = "iPhone 15 Pro",
                               .app = std::move(app)};
    for (auto& [kind, resolved] : steps)
        plan.steps.append(ScenarioPlanStep{QUuid::createUuid(), kind, resolved});
    return plan;
}

TEST(ScenarioConfirmation, AppearanceAndTextSizeOnlyNeedNoConfirmation)
{
    const auto plan = planOf({{K::SetAppearance{SimulatorAppearance::dark}, R::SetAppearance{SimulatorAppearance::dark}},
                              {K::SetContentSize{SimulatorContentSize::large}, R::SetContentSize{SimulatorContentSize::large}}});
    EXPECT_FALSE(plan.requiresConfirmation());
    const auto confirmation = ScenarioConfirmation::make(plan);
    EXPECT_EQ(confirmation.title, "Run \u201CCheckout\u201D?");
    EXPECT_EQ(confirmation.confirmButtonTitle, "Run Scenario");
    EXPECT_TRUE(confirmation.destructiveNotes.isEmpty());
    // The whole text is compared, which pins the order of its sections: target, steps, closing
    // warning. With no app in the plan the target is the simulator name alone, and with no notes
    // the irreversible section and its heading are left out entirely.
    EXPECT_EQ(confirmation.destructiveSummary(),
              "iPhone 15 Pro\n\nSteps:\n1. Set Appearance: Dark\n2. Set Text Size: Large\n\n"
              "This is not a transaction: steps run in order, and a failure stops the ones after it. "
              "Nothing already applied is rolled back.");
    // A second call on the same plan has to compare equal, so nothing generated per call may take
    // part in the comparison.
    EXPECT_EQ(ScenarioConfirmation::make(plan), confirmation);
}

TEST(ScenarioConfirmation, EachKindGetsItsWarning)
{
    const AppDataResetPlan reset = resetPlanFor(shopApp());
    // The order matters because each note repeats its step's number. Set Appearance comes first
    // and earns no note, so the notes start at 2: the number is the position in the plan, not in
    // the list of notes.
    const auto plan = planOf({{K::SetAppearance{}, R::SetAppearance{SimulatorAppearance::light}},
                              {K::SendPush{"{}"}, R::SendPush{"{}"}},
                              {K::PrivacyAction{"reset", "photos"}, R::PrivacyAction{SimulatorPrivacyAction::reset, SimulatorPrivacyServiceType::photos}},
                              {K::PrivacyAction{"grant", "photos"}, R::PrivacyAction{SimulatorPrivacyAction::grant, SimulatorPrivacyServiceType::photos}},
                              {K::RunLocationRoute{}, R::RunLocationRoute{}},
                              {K::ResetAppData{true}, R::ResetAppData{reset}},
                              {K::ClearLocation{}, R::ClearLocation{}}},
                             shopApp());
    EXPECT_TRUE(plan.requiresConfirmation());
    const auto confirmation = ScenarioConfirmation::make(plan);
    EXPECT_EQ(confirmation.target, "Shop (com.example.Shop) on iPhone 15 Pro");
    // Index 5 holds the line labelled 6, as labels count from one. The part in parentheses comes
    // from the `true` in `ResetAppData{true}`.
    EXPECT_EQ(confirmation.stepLines[5], "6. Reset App Data (also reset permissions)");
    // Two endings are shared between kinds. The privacy steps split by action: a grant gets the
    // same ending as a push, while a reset gets the one used for Clear Location.
    const QString unsent = " \u2014 Quorvel can only confirm the command was accepted, not what the app did with it. Cannot be un-sent.";
    const QString state = " \u2014 changes simulator state; resettable to a known default, not restored automatically.";
    EXPECT_EQ(confirmation.destructiveNotes,
              QStringList({"2. Send Push Notification" + unsent, "3. Reset Privacy: Photos" + state,
                           "4. Grant Privacy: Photos" + unsent,
                           "5. Run Location Route \u2014 no supported way to undo or verify completion.",
                           "6. Reset App Data for Shop \u2014 irreversible once the app is removed. No rollback.",
                           "7. Clear Location" + state}));
    EXPECT_TRUE(confirmation.destructiveSummary().contains("\n\nIrreversible or unverifiable:\n2. Send Push"));
}

TEST(ScenarioConfirmation, TargetWithoutDisplayNameShowsTheBundleIdentifierTwice)
{
    // A blank name and a missing one both fall back to the bundle identifier, and the parentheses
    // then repeat it.
    EXPECT_EQ(planOf({}, shopApp("")).targetLine(), "com.example.Shop (com.example.Shop) on iPhone 15 Pro");
    EXPECT_EQ(planOf({}, shopApp(std::nullopt)).targetLine(), "com.example.Shop (com.example.Shop) on iPhone 15 Pro");
}

// One row: the kinds of the step results in run order, and what they must add up to. `name`
// becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct SummaryCase {
    const char* name;
    std::vector<ScenarioStepOutcome::Kind> outcomes;
    const char* summary;
    ScenarioOverallOutcome overall;
};

class ResultSummary : public ::testing::TestWithParam<SummaryCase> { };

TEST_P(ResultSummary, SentenceAndOverallOutcome)
{
    // The plan has no steps while the results vary, so a sentence such as "3 succeeded." can come
    // only from `stepResults`.
    ScenarioResult result{.plan = planOf({}), .stepResults = {}};
    // Title and message are the same for each result; only the kind differs between rows.
    for (auto kind : GetParam().outcomes)
        result.stepResults.append(ScenarioStepResult{QUuid::createUuid(), "t", std::nullopt, std::nullopt, {kind, "x"}});
    EXPECT_EQ(result.summary(), QString::fromUtf8(GetParam().summary));
    EXPECT_EQ(result.overallOutcome(), GetParam().overall);
}

using Kind = ScenarioStepOutcome::Kind;
// Kinds with a count of zero are left out of the sentence, and "not run" comes last. Overall, a
// failure or cancellation after a success is partial: succeeded, failed, notRun, notRun gives "1
// succeeded, 1 failed, 2 not run." With no success before it, the same failure makes the run
// failed, and a cancellation makes it cancelled. An empty list and one of only notRun both count
// as succeeded.
INSTANTIATE_TEST_SUITE_P(
    Table, ResultSummary,
    ::testing::Values(SummaryCase{"empty", {}, "No steps ran.", ScenarioOverallOutcome::succeeded},
                      SummaryCase{"allSucceeded", {Kind::succeeded, Kind::succeeded, Kind::succeeded}, "3 succeeded.", ScenarioOverallOutcome::succeeded},
                      SummaryCase{"failedAfterProgress", {Kind::succeeded, Kind::failed, Kind::notRun, Kind::notRun}, "1 succeeded, 1 failed, 2 not run.", ScenarioOverallOutcome::partial},
                      SummaryCase{"failedFirst", {Kind::failed, Kind::notRun, Kind::notRun}, "1 failed, 2 not run.", ScenarioOverallOutcome::failed},
                      SummaryCase{"cancelledFirst", {Kind::cancelled, Kind::notRun, Kind::notRun}, "1 cancelled, 2 not run.", ScenarioOverallOutcome::cancelled},
                      SummaryCase{"cancelledAfterProgress", {Kind::succeeded, Kind::cancelled, Kind::notRun}, "1 succeeded, 1 cancelled, 1 not run.", ScenarioOverallOutcome::partial},
                      SummaryCase{"partialAlone", {Kind::partial}, "1 partially completed.", ScenarioOverallOutcome::partial},
                      SummaryCase{"allKinds", {Kind::succeeded, Kind::succeeded, Kind::partial, Kind::cancelled, Kind::notRun}, "2 succeeded, 1 partially completed, 1 cancelled, 1 not run.", ScenarioOverallOutcome::partial},
                      SummaryCase{"onlyNotRun", {Kind::notRun, Kind::notRun}, "2 not run.", ScenarioOverallOutcome::succeeded},
                      SummaryCase{"twelve", std::vector<Kind>(12, Kind::succeeded), "12 succeeded.", ScenarioOverallOutcome::succeeded}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioStepResult, EqualityComparesEveryField)
{
    const ScenarioStepResult a{QUuid::createUuid(), "t", QDateTime::currentDateTimeUtc(), 1.0, ScenarioStepOutcome::succeeded("Done.")};
    ScenarioStepResult b = a;
    EXPECT_EQ(a, b);
    // The copy shares the id, title, time and outcome, so the duration alone has to make the two
    // unequal.
    b.duration = 2.0;
    EXPECT_NE(a, b);
    // Both outcomes are of the same kind, so their messages must take part in the comparison.
    EXPECT_NE(ScenarioStepOutcome::failed({"one"}), ScenarioStepOutcome::failed({"two"}));
}

} // namespace
