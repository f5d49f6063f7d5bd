/*
 * Turns a stored scenario into an execution plan, or into the list of reasons why it can't run.
 * The check first settles the definition and the simulator, where a single problem ends it, and
 * then collects every problem of the app and the steps so that they can be shown together. Route
 * files are read in the background beforehand and passed to the resolving methods, which turn each
 * stored step into validated values. A plan is returned only if no issue was found, so it holds
 * every step of the definition in order.
 */
#include "tools/scenarios/ScenarioPreflight.h"

#include "platform/BackgroundWork.h"
#include "platform/UUIDText.h"

#include "simulator/SimctlClient.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "tools/push-privacy/PushSenderService.h"
#include "tools/scenarios/ScenarioCoding.h"

#include <cmath>

namespace quorvel {

namespace {

using Issue = ScenarioPreflightIssue;
using Kind = ScenarioPreflightIssue::Kind;

// What the two texts mean depends on the kind, as message() puts them into its sentence;
// secondText is used for unsupportedPrivacyAction alone.
Issue stepIssue(Kind kind, const QUuid& stepID, QString text = {}, QString secondText = {})
{
    return Issue{.kind = kind, .stepID = stepID, .text = std::move(text), .secondText = std::move(secondText)};
}

// Keeps a sentence such as "Deep link: " from ending without a reason when the validator gives an
// empty message.
QString orFallback(const QString& message, const char* fallback)
{
    return message.isEmpty() ? QString::fromLatin1(fallback) : message;
}

// The same source, relaunch and permission values go into the fields and into stepsFor, so the
// plan's flags and its step list agree. Change them together.
AppDataResetPlan resetPlan(const SimulatorDevice& device, const SimulatorApp& app, bool resetPermissions)
{
    const AppDataInstallSource source = AppDataInstallSource::installedBuild();
    return AppDataResetPlan{
        .id = QUuid::createUuid(),
        .kind = AppDataResetKind::resetAppData,
        .simulatorUDID = device.udid,
        .simulatorName = device.name,
        .runtimeIdentifier = device.runtimeIdentifier,
        .app = app,
        .source = source,
        .relaunch = false,
        .resetPermissions = resetPermissions,
        .steps = AppDataResetPlan::stepsFor(AppDataResetKind::resetAppData, source, false, resetPermissions),
    };
}

} // namespace

// Builds the sentence from the issue's own fields, so an issue has to be created with those its
// kind uses: number for the schema version, text for most of the others. appRequired leaves the
// switch for the last return.
QString ScenarioPreflightIssue::message() const
{
    switch (kind) {
    case Kind::unsupportedSchemaVersion:
        return QStringLiteral("This scenario was saved by a newer version of Quorvel (schema %1).").arg(number);
    case Kind::appNotInstalled:
        return text + QStringLiteral(" is not installed on this simulator.");
    case Kind::systemAppNotSupported:
        return QStringLiteral("Reset App Data isn't supported for a system app.");
    case Kind::invalidStatusBarOverride:
        return QStringLiteral("Status bar override: ") + text;
    case Kind::invalidLocation:
        return QStringLiteral("That location isn't valid.");
    case Kind::routeNotFound:
        return QStringLiteral("That saved route no longer exists.");
    case Kind::routeInvalid:
        return QStringLiteral("That route can't run: ") + text;
    case Kind::invalidRouteSpeed:
        return QStringLiteral("That route's speed is out of range.");
    case Kind::unsupportedPrivacyService:
        return text + QStringLiteral(" isn't a privacy service this Xcode's simctl supports.");
    case Kind::unsupportedPrivacyAction:
        return text + QStringLiteral(" isn't supported for ") + secondText + u'.';
    case Kind::invalidDeepLinkURL:
        return QStringLiteral("Deep link: ") + text;
    case Kind::invalidPushPayload:
        return QStringLiteral("Push payload: ") + text;
    case Kind::installSourceUnavailable:
        return QStringLiteral("Couldn't find the app's installed build to use for Reset App Data.");
    case Kind::noSteps:
        return QStringLiteral("This scenario has no steps.");
    case Kind::simulatorNotSelected:
        return QStringLiteral("Choose a simulator.");
    case Kind::simulatorNotFound:
        return QStringLiteral("The selected simulator no longer exists.");
    case Kind::simulatorNotBooted:
        return QStringLiteral("The selected simulator is not booted.");
    case Kind::deviceListUnreadable:
        return text;
    case Kind::appRequired:
        break;
    }
    return QStringLiteral("This scenario needs an app \u2014 choose one.");
}

// The arguments are taken by value because the coroutine outlives the call's temporaries while it
// is suspended. It also uses members after each wait, so this object must stay alive until the
// task ends.
QCoro::Task<ScenarioPreflightOutcome> ScenarioPreflight::check(ScenarioDefinition definition,
                                                               std::optional<QString> simulatorUDID,
                                                               std::optional<SimulatorApp> app) const
{
    using Issues = QList<Issue>;
    // From here to the boot check each problem is returned alone, since the checks after it would
    // have nothing sound to work on. Those that need no simctl call come first.
    if (definition.steps.isEmpty())
        co_return Issues{Issue{.kind = Kind::noSteps}};
    if (definition.schemaVersion != 1)
        co_return Issues{Issue{.kind = Kind::unsupportedSchemaVersion, .number = definition.schemaVersion}};
    // A missing UDID and a text that isn't a UUID are reported alike, before any process is
    // started.
    if (!simulatorUDID || !parseUUIDText(*simulatorUDID))
        co_return Issues{Issue{.kind = Kind::simulatorNotSelected}};

    // A fresh listing: the discovery service's list may be older than this run.
    const SimctlClient simctl{m_run};
    auto listing = simctl.listDevices();
    const auto devices = co_await listing;
    if (!devices)
        co_return Issues{Issue{.kind = Kind::deviceListUnreadable, .text = deviceListProblemText(devices.error())}};
    const auto device = std::find_if(devices->begin(), devices->end(),
                                     [&](const SimulatorDevice& candidate) { return candidate.udid == *simulatorUDID; });
    if (device == devices->end())
        co_return Issues{Issue{.kind = Kind::simulatorNotFound}};
    if (device->state != SimulatorState::booted)
        co_return Issues{Issue{.kind = Kind::simulatorNotBooted}};
    const SimulatorDevice target = *device;

    // From this point problems are collected instead of returned, so one check can report a
    // missing app and several bad steps together.
    Issues issues;
    const bool needsApp = std::any_of(definition.steps.begin(), definition.steps.end(),
                                      [](const ScenarioStep& step) { return step.kind.needsApp(); });
    if (needsApp && !app)
        issues.append(Issue{.kind = Kind::appRequired});
    if (app) {
        // A failing check is no issue: the steps that need the app will say so.
        auto checking = m_apps.isInstalled(app->bundleIdentifier, *simulatorUDID);
        const auto installed = co_await checking;
        // Two conditions: the query itself has to succeed, and its answer has to be no. An error
        // leaves the list unchanged.
        if (installed && !*installed)
            issues.append(Issue{.kind = Kind::appNotInstalled, .text = app->bundleIdentifier});
    }

    // The route files the steps name are read and decoded off the main thread; the list of
    // recent routes lives in the settings and is read here.
    QList<std::pair<QString, LocationRouteRecent>> routeFiles;
    const QList<LocationRouteRecent> recents = m_routeLibrary.recents();
    // Only routes that are still among the recent ones are queued; a step naming another id gets
    // its issue later in resolveRoute. Two steps with the same route queue the file twice, but the
    // results are keyed by id and end up as one entry.
    for (const ScenarioStep& step : definition.steps) {
        const auto* route = step.kind.as<ScenarioStepKind::RunLocationRoute>();
        for (const LocationRouteRecent& recent : recents) {
            if (route && recent.id == route->routeID)
                routeFiles.append({m_routeLibrary.routeFilePath(recent.id), recent});
        }
    }
    ReadRoutes routes;
    if (!routeFiles.isEmpty()) {
        // The worker has its own copy of the list and uses no member of this object, so it shares
        // no state with the main thread.
        auto reading = runDiscardableInBackground<ReadRoutes>([routeFiles] {
            ReadRoutes read;
            // A failed read is stored as well, so resolveRoute finds the entry and doesn't try the
            // file again on the main thread.
            for (const auto& [file, recent] : routeFiles)
                read.insert(recent.id, LocationRouteLibrary::readRoute(file, recent));
            return read;
        });
        routes = co_await reading;
    }

    QList<ScenarioPlanStep> steps;
    // Goes on after an issue so that later steps are checked too. The steps collected so far are
    // then of no use, because any issue prevents the plan.
    for (const ScenarioStep& step : definition.steps) {
        auto resolution = resolve(step, target, app, routes);
        if (auto* issue = std::get_if<Issue>(&resolution))
            issues.append(std::move(*issue));
        else
            steps.append(std::get<ScenarioPlanStep>(std::move(resolution)));
    }
    if (!issues.isEmpty())
        co_return issues;

    // The plan carries the resolved values, so later edits to the scenario don't change it. The
    // schema version is fixed at 1, as any other has returned above, and the app is left out when
    // no step needs it.
    co_return ScenarioExecutionPlan{
        .id = QUuid::createUuid(),
        .scenarioID = definition.id,
        .scenarioName = definition.name,
        .scenarioSchemaVersion = 1,
        .simulatorUDID = *simulatorUDID,
        .simulatorName = target.name,
        .runtimeIdentifier = target.runtimeIdentifier,
        .app = needsApp ? app : std::nullopt,
        .steps = std::move(steps),
    };
}

// Checks in order that the route is known and has a file, that it could be read, that it is fit to
// start and that the speed is in range. The first failure decides the issue.
std::variant<ScenarioResolvedStep, ScenarioPreflightIssue>
ScenarioPreflight::resolveRoute(const QUuid& stepID, const ScenarioStepKind::RunLocationRoute& step,
                                const ReadRoutes& routes) const
{
    // Read again and not taken from check(), which was suspended in between, so a route removed in
    // the meantime is reported as not found.
    const QList<LocationRouteRecent> recents = m_routeLibrary.recents();
    const auto recent = std::find_if(recents.begin(), recents.end(),
                                     [&](const LocationRouteRecent& entry) { return entry.id == step.routeID; });
    if (recent == recents.end() || !m_routeLibrary.hasRouteFile(*recent))
        return stepIssue(Kind::routeNotFound, stepID);
    // The library reads the file and gives the route a new id; any problem of the file is a route
    // that no longer exists.
    const auto read = routes.constFind(recent->id);
    // Without an entry from the background read, as when resolve is called without routes, the
    // file is loaded here on the calling thread.
    auto route = read != routes.cend() ? *read : m_routeLibrary.loadRoute(*recent);
    if (!route)
        return stepIssue(Kind::routeNotFound, stepID);
    if (auto valid = validateRouteForStart(*route); !valid)
        return stepIssue(Kind::routeInvalid, stepID, orFallback(valid.error().message(), "invalid route"));
    const double speed = step.speedMetersPerSecond;
    // NaN needs its own test because it compares false with both limits and would pass as valid.
    // The limits themselves are allowed.
    if (std::isnan(speed) || speed < minimumSpeed || speed > maximumSpeed)
        return stepIssue(Kind::invalidRouteSpeed, stepID);
    return ScenarioResolvedStep::RunLocationRoute{std::move(*route), speed};
}

// For a single step without a prior background read; a route step then reads its file during this
// call.
std::variant<ScenarioPlanStep, ScenarioPreflightIssue>
ScenarioPreflight::resolve(const ScenarioStep& step, const SimulatorDevice& device,
                           const std::optional<SimulatorApp>& app) const
{
    return resolve(step, device, app, {});
}

// Validates one step by itself and changes nothing. It relies on check() for the state of the
// simulator and for whether the app is installed.
std::variant<ScenarioPlanStep, ScenarioPreflightIssue>
ScenarioPreflight::resolve(const ScenarioStep& step, const SimulatorDevice& device,
                           const std::optional<SimulatorApp>& app, const ReadRoutes& routes) const
{
    using K = ScenarioStepKind;
    using R = ScenarioResolvedStep;
    const QUuid& id = step.id;
    // Called on the spot, so that each branch can simply return either a resolved value or an
    // issue; both are then handled once at the end.
    auto resolved = [&]() -> std::variant<R, Issue> {
        if (const auto* c = step.kind.as<K::SetAppearance>())
            return R::SetAppearance{c->appearance};
        if (const auto* c = step.kind.as<K::SetContentSize>())
            return R::SetContentSize{c->size};
        if (const auto* c = step.kind.as<K::SetStatusBarOverride>()) {
            auto made = c->fields.makeOverride();
            if (!made)
                return stepIssue(Kind::invalidStatusBarOverride, id, orFallback(made.error().message(), "invalid values"));
            return R::SetStatusBarOverride{*made};
        }
        if (step.kind.is<K::ClearStatusBarOverrides>())
            return R::ClearStatusBarOverrides{};
        if (const auto* c = step.kind.as<K::SetLocation>()) {
            // Made only to test the coordinates; the plan gets the stored location itself.
            auto location = SimulatedLocation::make(c->location.latitude(), c->location.longitude());
            if (!location)
                return stepIssue(Kind::invalidLocation, id);
            return R::SetLocation{c->location};
        }
        if (step.kind.is<K::ClearLocation>())
            return R::ClearLocation{};
        if (const auto* c = step.kind.as<K::RunLocationRoute>())
            return resolveRoute(id, *c, routes);
        // Service and action are stored as text and looked up here, so a name unknown to this
        // build becomes an issue of this step. The message then shows the stored text, as there is
        // no title for it.
        if (const auto* c = step.kind.as<K::PrivacyAction>()) {
            const auto service = simulatorPrivacyServiceTypeFromRawValue(c->serviceName);
            if (!service)
                return stepIssue(Kind::unsupportedPrivacyService, id, c->serviceName);
            const auto action = simulatorPrivacyActionFromRawValue(c->actionName);
            if (!action)
                return stepIssue(Kind::unsupportedPrivacyAction, id, c->actionName, c->serviceName);
            // Both names are known here, but the pair isn't allowed: the service "all" can only be
            // reset. The message uses the readable titles.
            if (*service == SimulatorPrivacyServiceType::all && *action != SimulatorPrivacyAction::reset)
                return stepIssue(Kind::unsupportedPrivacyAction, id, title(*action), title(*service));
            return R::PrivacyAction{*action, *service};
        }
        // Terminate and launch carry no data and don't look at the app; check() reports a missing
        // one through needsApp().
        if (step.kind.is<K::TerminateApp>())
            return R::TerminateApp{};
        if (step.kind.is<K::LaunchApp>())
            return R::LaunchApp{};
        if (const auto* c = step.kind.as<K::ResetAppData>()) {
            // The reset plan below is built from the app, so it has to be present. This issue
            // names no step, like the one check() adds for the whole scenario.
            if (!app)
                return Issue{.kind = Kind::appRequired};
            // Both conditions have to hold for a reset: the app is of the user kind, and it isn't
            // marked as not removable.
            if (app->kind != SimulatorAppKind::user || app->isRemovable == false)
                return stepIssue(Kind::systemAppNotSupported, id, app->bundleIdentifier);
            if (!SimulatorAppService::validateBundleIdentifier(app->bundleIdentifier))
                return stepIssue(Kind::installSourceUnavailable, id);
            return R::ResetAppData{resetPlan(device, *app, c->resetPermissions)};
        }
        if (const auto* c = step.kind.as<K::OpenDeepLink>()) {
            auto link = DeepLinkLauncherService::validate(c->urlString);
            if (!link)
                return stepIssue(Kind::invalidDeepLinkURL, id, orFallback(link.error().message(), "invalid URL"));
            return R::OpenDeepLink{*link};
        }
        // All other kinds have returned by now, so the pointer is used without a test. A new step
        // kind needs its branch above this line, or it would dereference null here.
        const auto& push = *step.kind.as<K::SendPush>();
        if (auto valid = PushSenderService::validatePayload(push.payload); !valid)
            return stepIssue(Kind::invalidPushPayload, id, orFallback(valid.error().message(), "invalid payload"));
        return R::SendPush{push.payload};
    }();
    if (auto* issue = std::get_if<Issue>(&resolved))
        return std::move(*issue);
    // Keeps the original kind next to the resolved values, under the id of the definition's step,
    // so results can be matched to it.
    return ScenarioPlanStep{.id = id, .kind = step.kind, .resolved = std::get<R>(std::move(resolved))};
}

} // namespace quorvel
