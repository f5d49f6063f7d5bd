// The executor against the simulator stand-in: every step kind's text and effect, failures,
// cancellation between steps and the reports made.
#include "ScenariosTestSupport.h"

using namespace quorvel;
using namespace quorvel::test;
using K = ScenarioStepKind;
using R = ScenarioResolvedStep;
using O = ScenarioStepOutcome;

// Runs scenario plans through the executor and checks the outcome of each step, the progress
// reports and the files the simulated services leave behind. Speed formatting is tested in every
// build: whole speeds have no decimals and others have one, so 3.14159 becomes 3.1. The remaining
// tests need QUORVEL_STANDIN_XCRUN. Their plans come either from preflight, which turns a stored
// definition into resolved steps, or from planOf, which builds resolved steps directly; runPlan
// then executes them and records the reports.
TEST(RouteSpeedText, WholeAndFractionalSpeeds)
{
    EXPECT_EQ(ScenarioExecutor::routeSpeedText(20), "20 m/s");
    EXPECT_EQ(ScenarioExecutor::routeSpeedText(12.5), "12.5 m/s");
    EXPECT_EQ(ScenarioExecutor::routeSpeedText(3.14159), "3.1 m/s");
}

#ifdef QUORVEL_STANDIN_XCRUN

namespace {

class ExecutorStandin : public ScenarioStandin {
protected:
    // Each report as a step index and the result at that moment, in order of arrival. It grows
    // over all runs in one test, so a test that counts reports after a second run has to clear it
    // first.
    std::vector<std::pair<qsizetype, ScenarioStepResult>> reports;

    // Without a stop source the run gets a token nobody stops. The extra callback is called from
    // inside the report, after it is recorded, so a test can act at an exact point of the run,
    // such as asking for a stop when a step finishes.
    ScenarioResult runPlan(const ScenarioExecutionPlan& plan, std::stop_source* stop = nullptr,
                           std::function<void(qsizetype, const ScenarioStepResult&)> also = {})
    {
        std::stop_source none;
        return await(executor().run(
            plan,
            [&](qsizetype index, const ScenarioStepResult& result) {
                reports.emplace_back(index, result);
                // Calling an empty std::function throws std::bad_function_call.
                if (also)
                    also(index, result);
            },
            (stop ? *stop : none).get_token()));
    }

    // Skips preflight, so a test can give the executor steps, a missing app or a shut down
    // simulator of its choosing. Every plan step carries LaunchApp as its kind whatever it
    // resolves to, so tests using this look at outcomes and texts, not titles.
    static ScenarioExecutionPlan planOf(QList<ScenarioResolvedStep> steps, std::optional<SimulatorApp> app = shop(),
                                        const QString& udid = standinPhone)
    {
        ScenarioExecutionPlan plan{.id = QUuid::createUuid(), .scenarioName = "S", .simulatorUDID = udid,
                                   .simulatorName = "iPhone 15 Pro", .app = std::move(app)};
        for (const ScenarioResolvedStep& resolved : steps)
            plan.steps.append(ScenarioPlanStep{QUuid::createUuid(), K::LaunchApp{}, resolved});
        return plan;
    }

    // Each line is the outcome kind's numeric value, a space and the text. In the expectations 2
    // is succeeded, 4 failed, 5 not run and 6 cancelled, so reordering that enum breaks them. A
    // step without text leaves the trailing space, as in "5 ".
    static QStringList texts(const ScenarioResult& result)
    {
        QStringList lines;
        for (const ScenarioStepResult& step : result.stepResults)
            lines.append(QString::number(int(step.outcome.kind)) + u' ' + step.outcome.text);
        return lines;
    }
};

TEST_F(ExecutorStandin, AStoredScenarioOfEveryKindRunsAndLeavesTheSimulatorAsAsked)
{
    ScenarioDefinition definition = ScenarioDefinition::makeNew();
    // The order decides what can be checked at the end. The override follows the clearing, the
    // route is the last location step, launch comes before terminate so there is an app to stop,
    // and the grant follows the reset, so its effect is still there when the files are read.
    const QList<ScenarioStepKind> kinds{
        K::SetAppearance{SimulatorAppearance::dark},
        K::SetContentSize{SimulatorContentSize::extraLarge},
        K::ClearStatusBarOverrides{},
        K::SetStatusBarOverride{{.time = " 9:41 ", .batteryLevel = 50}},
        K::SetLocation{*SimulatedLocation::make(48.137154, 11.576124)},
        K::ClearLocation{},
        K::RunLocationRoute{walkRoute, 20},
        K::LaunchApp{},
        K::TerminateApp{},
        K::ResetAppData{false},
        K::PrivacyAction{"grant", "photos"},
        K::OpenDeepLink{" shop://cart "},
        K::SendPush{R"({"aps":{"alert":"Hi"}})"},
    };
    for (const ScenarioStepKind& kind : kinds)
        definition.steps.append(ScenarioStep{QUuid::createUuid(), kind});

    const auto outcome = await(preflight().check(definition, standinPhone, shop()));
    // The outcome holds either a plan or a list of issues. The assertion makes the std::get below
    // valid, and the first issue is read just when it fails.
    ASSERT_TRUE(std::holds_alternative<ScenarioExecutionPlan>(outcome))
        << std::get<QList<ScenarioPreflightIssue>>(outcome).first().message().toStdString();
    const ScenarioResult result = runPlan(std::get<ScenarioExecutionPlan>(outcome));

    ASSERT_EQ(result.stepResults.size(), 13);
    QStringList summaries;
    for (const ScenarioStepResult& step : result.stepResults) {
        EXPECT_EQ(step.outcome.kind, O::Kind::succeeded) << step.title.toStdString() << ": " << step.outcome.text.toStdString();
        EXPECT_TRUE(step.startedAt && step.duration);
        summaries.append(step.outcome.text);
    }
    EXPECT_EQ(summaries.mid(0, 9),
              QStringList({"Appearance set to Dark.", "Text size set to Extra Large.", "Status bar overrides cleared.",
                           "Status bar override applied.", "Location set to 48.137154,11.576124.", "Location cleared.",
                           "Started \u201CWalk\u201D (2 points, 20 m/s). Continues running in the simulator.", "Launched.",
                           "Terminated."}));
    // The reset's text is checked merely for being present, so the exact comparisons cover the
    // nine texts before it and the three after it.
    EXPECT_FALSE(summaries[9].isEmpty());
    EXPECT_EQ(summaries.mid(10), QStringList({"Granted Photos.", "Sent to the simulator.", "Sent."}));
    EXPECT_EQ(result.stepResults[6].title, "Run Location Route");
    EXPECT_EQ(result.summary(), "13 succeeded.");
    // Two reports for each of the 13 steps, one when it starts running and one when it finishes.
    EXPECT_EQ(reports.size(), 26u);

    EXPECT_EQ(serviceJSON("interface.json")["appearance"], "dark");
    EXPECT_EQ(serviceJSON("interface.json")["contentSize"], "extra-large");
    // The step was given " 9:41 " with blanks around it, so the time was trimmed before it reached
    // the simulator.
    EXPECT_EQ(serviceJSON("status_bar.json")["time"], "9:41");
    EXPECT_EQ(serviceJSON("status_bar.json")["batteryLevel"], "50");
    EXPECT_EQ(serviceJSON("location.json")["mode"], "route");
    EXPECT_EQ(serviceJSON("privacy.json")["com.example.Shop"]["photos"], "granted");
    EXPECT_TRUE(readFile(servicesFile("urls.ndjson")).contains("shop://cart"));
    EXPECT_TRUE(readFile(servicesFile("pushes.ndjson")).contains("Hi"));
    // The reset staged its copy of the build and left nothing behind.
    EXPECT_TRUE(QDir(dir.filePath("staging")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(ExecutorStandin, AFailingStepStopsTheRunWithItsMessage)
{
    // The plan has no app, which the push needs and the appearance does not. Clearing the location
    // needs none either, yet it stays not run, because a failure ends the run for everything after
    // it.
    const ScenarioResult result = runPlan(planOf({R::SetAppearance{SimulatorAppearance::light}, R::SendPush{R"({"aps":{}})"},
                                                  R::ClearLocation{}, R::LaunchApp{}},
                                                 std::nullopt));
    EXPECT_EQ(texts(result), QStringList({"2 Appearance set to Light.", "4 No app selected.", "5 ", "5 "}));
    EXPECT_FALSE(result.stepResults[2].startedAt);
    EXPECT_EQ(reports.size(), 4u); // running and finished, for each started step
    EXPECT_EQ(result.summary(), "1 succeeded, 1 failed, 2 not run.");
    EXPECT_FALSE(QFile::exists(servicesFile("pushes.ndjson")));
}

TEST_F(ExecutorStandin, ServiceFailuresCarryTheServicesMessages)
{
    const LocationRoute walk = routeOf("Walk", {{1, 1}, {1.1, 1.1}});
    // Just above the upper limit of 1000, and refused before anything is started, as the absent
    // location file confirms.
    EXPECT_EQ(texts(runPlan(planOf({R::RunLocationRoute{walk, 1000.5}}))),
              QStringList({"4 Speed must be between 0.1 and 1000 meters per second."}));
    EXPECT_FALSE(QFile::exists(servicesFile("location.json")));
    EXPECT_EQ(texts(runPlan(planOf({R::RunLocationRoute{walk, 12.5}}))),
              QStringList({"2 Started \u201CWalk\u201D (2 points, 12.5 m/s). Continues running in the simulator."}));

    const ValidatedDeepLink link = *DeepLinkLauncherService::validate("shop://cart");
    // The link is valid, so the failure comes from the state of the chosen simulator and not from
    // the URL.
    EXPECT_EQ(texts(runPlan(planOf({R::OpenDeepLink{link}}, shop(), standinShutDownPhone))),
              QStringList({"4 The selected simulator is no longer booted."}));
    {
        // A device list that cannot be read says so, not that the simulator is not booted.
        ScopedVariable fault{"SIMCTL_STANDIN_FAULT_LIST", "exit:1"};
        EXPECT_EQ(texts(runPlan(planOf({R::OpenDeepLink{link}}))),
                  QStringList({"4 simctl's device list could not be read: Process exited with status 1"}));
    }
    // Not running is no failure.
    EXPECT_EQ(texts(runPlan(planOf({R::TerminateApp{}, R::LaunchApp{}}))), QStringList({"2 Wasn't running.", "2 Launched."}));
}

TEST_F(ExecutorStandin, AResetThatFailsAfterRemovingIsPartialAndTheRunGoesOn)
{
    ScenarioDefinition definition = ScenarioDefinition::makeNew();
    definition.steps = {ScenarioStep{QUuid::createUuid(), K::ResetAppData{false}},
                        ScenarioStep{QUuid::createUuid(), K::SetAppearance{SimulatorAppearance::dark}}};
    const auto outcome = await(preflight().check(definition, standinPhone, shop()));
    ASSERT_TRUE(std::holds_alternative<ScenarioExecutionPlan>(outcome));
    // Set after preflight, so the plan is made under normal conditions and the install fails
    // during the run, when the app has already been removed.
    ScopedVariable fault{"SIMCTL_STANDIN_FAULT_INSTALL", "exit:1:Install failed"};
    const ScenarioResult result = runPlan(std::get<ScenarioExecutionPlan>(outcome));
    ASSERT_EQ(result.stepResults.size(), 2);
    EXPECT_EQ(result.stepResults[0].outcome.kind, O::Kind::partial);
    EXPECT_FALSE(result.stepResults[0].outcome.text.isEmpty());
    // Unlike a failed step, a partial one does not end the run. The overall outcome still stays
    // partial although the last step succeeded.
    EXPECT_EQ(result.stepResults[1].outcome, O::succeeded("Appearance set to Dark."));
    EXPECT_EQ(result.overallOutcome(), ScenarioOverallOutcome::partial);
}

TEST_F(ExecutorStandin, CancellationIsSeenBetweenSteps)
{
    std::stop_source stop;
    const ScenarioResult result =
        runPlan(planOf({R::SetAppearance{SimulatorAppearance::dark}, R::ClearLocation{}, R::LaunchApp{}}), &stop,
                [&](qsizetype index, const ScenarioStepResult& step) {
                    // The kind is checked because step 0 reports twice, and its first report comes
                    // while it is still running. The stop is requested from its finishing report,
                    // so step 1 is the first to see it.
                    if (index == 0 && step.outcome.kind == O::Kind::succeeded)
                        stop.request_stop();
                });
    EXPECT_EQ(texts(result), QStringList({"2 Appearance set to Dark.", "6 ", "5 "}));
    EXPECT_FALSE(result.stepResults[1].startedAt);
    // Two reports for the finished step and one for the cancelled step, which never started; the
    // step after it is not reported.
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_EQ(result.summary(), "1 succeeded, 1 cancelled, 1 not run.");
    EXPECT_FALSE(QFile::exists(servicesFile("location.json")));

    reports.clear();
    std::stop_source early;
    early.request_stop();
    // With the stop requested before the run, the first step is cancelled and the second not run,
    // which makes a single report.
    const ScenarioResult before = runPlan(planOf({R::ClearLocation{}, R::LaunchApp{}}), &early);
    EXPECT_EQ(texts(before), QStringList({"6 ", "5 "}));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(before.overallOutcome(), ScenarioOverallOutcome::cancelled);
}

TEST_F(ExecutorStandin, AnEmptyPlanReportsNothing)
{
    const ScenarioResult result = runPlan(planOf({}));
    EXPECT_TRUE(result.stepResults.isEmpty());
    EXPECT_TRUE(reports.empty());
}

} // namespace

#endif
