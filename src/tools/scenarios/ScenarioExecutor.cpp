/*
 * Runs the steps of a prepared plan one after another against a simulator and records how each one
 * ended. run() keeps one result per step and hands each step to performStep(), which picks the
 * service for its resolved case and turns the answer into an outcome; routes and the boot check
 * have coroutines of their own. The services share one simctl runner, and one stop token passes
 * from run() down to their calls. A failed or cancelled step ends the run, and the steps behind it
 * are marked as not run.
 */
#include "tools/scenarios/ScenarioExecutor.h"

#include "simulator/SimctlClient.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "tools/location/AwaitLocationCommand.h"

#include <cmath>

namespace quorvel {

namespace {

using Outcome = ScenarioStepOutcome;

// An error without text still gets a readable message, so a failed outcome is not shown blank.
Outcome failedWith(const QString& message)
{
    return Outcome::failed(ScenarioStepError{message.isEmpty() ? QStringLiteral("The step failed.") : message});
}

// Cancellation is told apart from failure here, so that a stopped run is not reported as an error.
Outcome outcomeOf(const SimulatorAppError& error)
{
    if (error.is<SimulatorAppError::Cancelled>())
        return Outcome::cancelled();
    return failedWith(error.message());
}

Outcome outcomeOf(const SimulatorPrivacyError& error)
{
    if (error.is<SimulatorPrivacyError::OperationCancelled>())
        return Outcome::cancelled();
    return failedWith(error.message());
}

Outcome outcomeOf(const LocationFailure& failure)
{
    // This test has to come first: std::get throws when the variant holds something other than a
    // LocationSimulationError.
    if (isCancellation(failure))
        return Outcome::cancelled();
    return failedWith(std::get<LocationSimulationError>(failure).message());
}

// Catches error types without an overload above and reports them as failures. A type whose
// cancellation should show as cancelled needs an overload of its own.
template <typename Error>
Outcome outcomeOf(const Error& error)
{
    return failedWith(error.message());
}

QString pastTense(SimulatorPrivacyAction action)
{
    switch (action) {
    case SimulatorPrivacyAction::grant:
        return QStringLiteral("Granted");
    case SimulatorPrivacyAction::revoke:
        return QStringLiteral("Revoked");
    case SimulatorPrivacyAction::reset:
        // Leaves the switch for the shared return below, so the function has a value to return on
        // each path.
        break;
    }
    return QStringLiteral("Reset");
}

// Works in milliseconds, so 1500 ms becomes 1.5. The result is negative when end lies before
// start.
double secondsBetween(const QDateTime& start, const QDateTime& end)
{
    return double(start.msecsTo(end)) / 1000.0;
}

} // namespace

// Each service gets its own copy of the runner. m_run keeps one more for the device list that
// isSimulatorBooted() reads.
ScenarioExecutor::ScenarioExecutor(SimctlRunner run, AppDataFileOperations files)
    : m_controls(run),
      m_location(run),
      m_routes(run),
      m_privacy(run),
      m_apps(run),
      m_appData(SimulatorAppService(run), SimulatorPrivacyService(run), std::move(files)),
      m_deepLink(run),
      m_push(run),
      m_run(run)
{ }

QString ScenarioExecutor::routeSpeedText(double speed)
{
    // Whole speeds lose their decimals: 5.0 gives "5 m/s", while 2.5 gives "2.5 m/s". The limit of
    // 1e15 keeps the conversion to a 64-bit integer in range, and infinity and NaN go to the
    // formatted text below.
    if (std::isfinite(speed) && speed == std::trunc(speed) && std::abs(speed) < 1e15)
        return QString::number(std::int64_t(speed)) + QStringLiteral(" m/s");
    return QString::asprintf("%.1f m/s", speed);
}

// The plan is taken by value because the coroutine refers to it across suspensions and hands it
// back inside the result. An empty plan gives an empty list of results.
QCoro::Task<ScenarioResult> ScenarioExecutor::run(ScenarioExecutionPlan plan, Progress onProgress,
                                                  std::stop_token stop) const
{
    // The executor is a value its caller may drop while a step runs; the run works on a copy.
    const ScenarioExecutor self = *this;
    QList<ScenarioStepResult> results;
    // Filled in plan order before anything runs, so one index serves both the steps and their
    // results.
    for (const ScenarioPlanStep& step : plan.steps)
        results.append(ScenarioStepResult{step.id, step.kind.title(), std::nullopt, std::nullopt, Outcome::pending()});
    auto report = [&](qsizetype index) {
        if (onProgress)
            onProgress(index, results[index]);
    };

    for (qsizetype index = 0; index < plan.steps.size(); ++index) {
        // Checked before each step. A step cancelled here never began, so its result has neither a
        // start time nor a duration.
        if (stop.stop_requested()) {
            results[index].outcome = Outcome::cancelled();
            report(index);
            break;
        }
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // The running state is reported with a start time but no duration yet; the same entry is
        // replaced when the step ends.
        results[index] = ScenarioStepResult{results[index].id, results[index].title, start, std::nullopt,
                                            Outcome::running()};
        report(index);
        auto performing = self.performStep(plan, plan.steps[index], stop);
        Outcome outcome = co_await performing;
        const QDateTime end = QDateTime::currentDateTimeUtc();
        results[index] = ScenarioStepResult{results[index].id, results[index].title, start, secondsBetween(start, end),
                                            outcome};
        report(index);
        // Only failed and cancelled end the loop. A partial outcome, which a data reset can give,
        // lets the next step run.
        if (outcome.kind == Outcome::Kind::failed || outcome.kind == Outcome::Kind::cancelled)
            break;
    }
    // If the second of four steps fails, the third and fourth are still pending and become not
    // run. This change is not passed to onProgress; the caller finds it in the returned result.
    for (ScenarioStepResult& result : results)
        if (result.outcome.kind == Outcome::Kind::pending)
            result.outcome = Outcome::notRun();
    co_return ScenarioResult{std::move(plan), std::move(results)};
}

// Performs one step and returns its final outcome. The tests below follow the order of the
// resolved cases, and each branch returns, so exactly one applies.
QCoro::Task<ScenarioStepOutcome> ScenarioExecutor::performStep(const ScenarioExecutionPlan& plan,
                                                               const ScenarioPlanStep& step,
                                                               std::stop_token stop) const
{
    using R = ScenarioResolvedStep;
    // The plan and step arrive by reference, so what is needed later is copied before the first
    // co_await. The pointers named c below point into this local copy of the resolved step.
    const QString udid = plan.simulatorUDID;
    const ScenarioResolvedStep resolved = step.resolved;
    const std::optional<SimulatorApp> app = plan.app;
    const ScenarioExecutor self = *this;

    // The branches for these four cases dereference app without another check and rely on this
    // one. A data reset is not listed because it works from the plan stored in its own step.
    const bool needsApp =
        resolved.is<R::PrivacyAction>() || resolved.is<R::TerminateApp>() || resolved.is<R::LaunchApp>() || resolved.is<R::SendPush>();
    if (needsApp && !app)
        co_return failedWith(QStringLiteral("No app selected."));

    // Shared by the four appearance, text size and status bar steps; the summary is used only if
    // the command succeeds. The lambda is itself a coroutine that captures by reference, so it
    // must stay a named local that outlives the task awaited from it.
    auto controls = [&](SimulatorControlsAction action, QString summary) -> QCoro::Task<Outcome> {
        auto performing = self.m_controls.perform(std::move(action), udid, stop);
        const auto result = co_await performing;
        if (!result)
            co_return outcomeOf(result.error());
        co_return Outcome::succeeded(std::move(summary));
    };

    if (const auto* c = resolved.as<R::SetAppearance>()) {
        auto running = controls(SimulatorControlsAction::SetAppearance{c->appearance},
                                QStringLiteral("Appearance set to ") + title(c->appearance) + u'.');
        co_return co_await running;
    }
    if (const auto* c = resolved.as<R::SetContentSize>()) {
        auto running = controls(SimulatorControlsAction::SetContentSize{c->size},
                                QStringLiteral("Text size set to ") + title(c->size) + u'.');
        co_return co_await running;
    }
    if (const auto* c = resolved.as<R::SetStatusBarOverride>()) {
        auto running = controls(SimulatorControlsAction::ApplyStatusBarOverride{c->override},
                                QStringLiteral("Status bar override applied."));
        co_return co_await running;
    }
    if (resolved.is<R::ClearStatusBarOverrides>()) {
        auto running =
            controls(SimulatorControlsAction::ClearStatusBarOverrides{}, QStringLiteral("Status bar overrides cleared."));
        co_return co_await running;
    }
    if (const auto* c = resolved.as<R::SetLocation>()) {
        const SimulatedLocation location = c->location;
        // The location service is awaited through an adapter whose error is a LocationFailure, so
        // outcomeOf() can tell a cancelled command from a failed one.
        auto performing = awaitLocationCommand(self.m_location.perform(LocationAction::set(location), udid, stop));
        const auto result = co_await performing;
        if (!result)
            co_return outcomeOf(result.error());
        co_return Outcome::succeeded(QStringLiteral("Location set to ") + plainDecimalString(location.latitude()) + u','
                                     + plainDecimalString(location.longitude()) + u'.');
    }
    if (resolved.is<R::ClearLocation>()) {
        auto performing = awaitLocationCommand(self.m_location.perform(LocationAction::clear(), udid, stop));
        const auto result = co_await performing;
        if (!result)
            co_return outcomeOf(result.error());
        co_return Outcome::succeeded(QStringLiteral("Location cleared."));
    }
    if (const auto* c = resolved.as<R::RunLocationRoute>()) {
        auto running = self.runRoute(udid, *c, stop);
        co_return co_await running;
    }
    if (const auto* c = resolved.as<R::PrivacyAction>()) {
        const R::PrivacyAction privacy = *c;
        auto performing = self.m_privacy.perform(privacy.action, privacy.service, app->bundleIdentifier, udid, stop);
        const auto result = co_await performing;
        if (!result)
            co_return outcomeOf(result.error());
        co_return Outcome::succeeded(pastTense(privacy.action) + u' ' + title(privacy.service) + u'.');
    }
    if (resolved.is<R::TerminateApp>()) {
        auto terminating = self.m_apps.terminate(app->bundleIdentifier, udid, stop);
        const auto result = co_await terminating;
        if (!result) {
            // An app that is not running is already in the state this step wants, so it counts as
            // success and the scenario goes on.
            if (result.error().is<SimulatorAppError::NothingToTerminate>())
                co_return Outcome::succeeded(QStringLiteral("Wasn't running."));
            co_return outcomeOf(result.error());
        }
        co_return Outcome::succeeded(QStringLiteral("Terminated."));
    }
    if (resolved.is<R::LaunchApp>()) {
        auto launching = self.m_apps.launch(app->bundleIdentifier, udid, stop);
        const auto result = co_await launching;
        if (!result)
            co_return outcomeOf(result.error());
        co_return Outcome::succeeded(QStringLiteral("Launched."));
    }
    if (const auto* c = resolved.as<R::ResetAppData>()) {
        auto resetting = self.m_appData.run(c->plan, {}, stop);
        // The staged copy is discarded unless it is also the source for a retried install, which
        // must still exist for the retry. The discard function may be unset, hence the test before
        // the call.
        const AppDataResetResult result = co_await resetting;
        // The reset leaves its staged copy to whoever ran it.
        if (result.stagedCopy && result.stagedCopy != result.retryInstallSource && self.m_appData.files().discardStagedBundle)
            self.m_appData.files().discardStagedBundle(*result.stagedCopy);
        // What matters is whether the reset had changed anything. A failure before any change is a
        // plain failure and stops the run; one after a change becomes partial, because the app is
        // no longer as it was.
        switch (result.disposition()) {
        case AppDataResetDisposition::succeeded:
            co_return Outcome::succeeded(result.summary());
        case AppDataResetDisposition::failedBeforeChange:
            co_return failedWith(result.summary());
        case AppDataResetDisposition::cancelledBeforeChange:
            co_return Outcome::cancelled();
        case AppDataResetDisposition::failedAfterChange:
            break;
        }
        co_return Outcome::partial(result.summary());
    }
    if (const auto* c = resolved.as<R::OpenDeepLink>()) {
        const ValidatedDeepLink link = c->link;
        // The boot state is read just before opening, since the plan is not refreshed during a
        // run. Failing to get the device list fails the step, while a simulator that is not booted
        // is passed on as false for open() to deal with.
        auto checking = self.isSimulatorBooted(udid, stop);
        const std::expected<bool, QString> booted = co_await checking;
        if (!booted)
            co_return failedWith(booted.error());
        auto opening = self.m_deepLink.open(link, udid, *booted, stop);
        const auto result = co_await opening;
        if (!result)
            co_return outcomeOf(result.error());
        co_return Outcome::succeeded(QStringLiteral("Sent to the simulator."));
    }
    // There is no test because SendPush is the only case left. A new resolved case needs its
    // branch above this line, or the lookup finds no push and a null pointer is dereferenced.
    const QString payload = resolved.as<R::SendPush>()->payload;
    auto sending = self.m_push.send(payload, udid, app->bundleIdentifier, stop);
    const auto result = co_await sending;
    if (!result)
        co_return outcomeOf(result.error());
    co_return Outcome::succeeded(QStringLiteral("Sent."));
}

// Starts a route and returns once it is under way, not when it has been travelled. The UDID, the
// route and the speed are checked in that order before any command is sent, and the first problem
// is the one reported.
QCoro::Task<ScenarioStepOutcome> ScenarioExecutor::runRoute(QString udid, ScenarioResolvedStep::RunLocationRoute step,
                                                            std::stop_token stop) const
{
    const ScenarioExecutor self = *this;
    const auto validUDID = LocationRouteService::validatedUDID(udid);
    // Wrapped as a LocationFailure so that these early errors take the same path through
    // outcomeOf() as those from the command itself.
    if (!validUDID)
        co_return outcomeOf(LocationFailure(validUDID.error()));
    if (auto valid = validateRouteForStart(step.route); !valid)
        co_return outcomeOf(LocationFailure(valid.error()));
    const double speed = step.speedMetersPerSecond;
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // rejected too. Both limits themselves are allowed.
    if (!(speed >= minimumSpeed && speed <= maximumSpeed))
        co_return outcomeOf(LocationFailure(LocationSimulationError(LocationSimulationError::Code::speedOutOfRange)));
    // Copied now because the route is moved into startRoute() on the next line and the name is
    // needed for the summary.
    const QString name = step.route.name;
    auto starting = awaitLocationCommand(self.m_routes.startRoute(*validUDID, std::move(step.route), speed, stop));
    const auto started = co_await starting;
    if (!started)
        co_return outcomeOf(started.error());
    // The point count and speed come from the service's answer, not from the stored step, so the
    // summary tells what was actually started.
    co_return Outcome::succeeded(QStringLiteral("Started \u201C") + name + QStringLiteral("\u201D (")
                                 + QString::number(started->pointCount) + QStringLiteral(" points, ")
                                 + routeSpeedText(started->speedMetersPerSecond)
                                 + QStringLiteral("). Continues running in the simulator."));
}

// Gives an error text only when the device list cannot be read. A UDID that is not in the list
// gives false, the same as a device in any state other than booted.
QCoro::Task<std::expected<bool, QString>> ScenarioExecutor::isSimulatorBooted(QString udid, std::stop_token stop) const
{
    const SimctlClient simctl{m_run};
    auto listing = simctl.listDevices(std::move(stop));
    const auto devices = co_await listing;
    if (!devices)
        co_return std::unexpected(deviceListProblemText(devices.error()));
    for (const SimulatorDevice& device : *devices)
        if (device.udid == udid)
            co_return device.state == SimulatorState::booted;
    co_return false;
}

} // namespace quorvel
