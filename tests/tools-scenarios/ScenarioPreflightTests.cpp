// The preflight as one table: definition, UDID, listing, appinfo status and saved routes in, the
// exact issue list or the plan out.
#include "tools/scenarios/ScenarioPreflight.h"

#include "platform/UserDefaults.h"

#include "../support/FakeRunClosure.h"
#include "ScenariosTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <limits>

using namespace quorvel;
using namespace quorvel::test;
using K = ScenarioStepKind;
using I = ScenarioPreflightIssue::Kind;

namespace {

using quorvel::test::demo::phone;
// Fixed step ids let a table row name the step an issue belongs to: the first step of a row is
// `stepA`, the second `stepB`, and so on.
const QUuid stepA = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000A"));
const QUuid stepB = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000B"));
const QUuid stepC = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000C"));
const QUuid stepD = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000D"));
// Three routes for three results: one that resolves, one that is stored but invalid, and one whose
// file and entry exist but which lies beyond the ten recents. `SetUp` puts them in place.
const QUuid savedRoute = QUuid::fromString(QStringLiteral("11111111-0000-0000-0000-000000000001"));
const QUuid badRoute = QUuid::fromString(QStringLiteral("11111111-0000-0000-0000-000000000002"));
const QUuid droppedRoute = QUuid::fromString(QStringLiteral("11111111-0000-0000-0000-000000000003"));

// A device list with a single available device whose UDID is exactly `phone`. Only the state
// varies, so a row can present the same simulator as booted, booting or shut down.
QByteArray listing(const char* state)
{
    return QByteArray("{\"devices\":{\"com.apple.CoreSimulator.SimRuntime.iOS-17-5\":[{\"udid\":\"") + phone.toUtf8()
        + "\",\"name\":\"iPhone 15 Pro\",\"state\":\"" + state + "\",\"isAvailable\":true}]}}";
}

// Answers by the second argument. `value(1)` gives an empty string for a shorter list instead of
// asserting, and whatever is neither `list` nor `appinfo` exits with 64, so an unexpected command
// shows up as a failure and not as a quiet success.
class Simctl : public FakeRunClosure {
public:
    ProcessRunner::Result listingAnswer = exitWith(0, listing("Booted"));
    int appinfoStatus = 0;

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        if (arguments.value(1) == u"list")
            return listingAnswer;
        if (arguments.value(1) == u"appinfo")
            return exitWith(appinfoStatus);
        return exitWith(64);
    }
};

// `removable` left out means the app info does not say, which is a different input from `false`: a
// user app without the value can be reset, one with `false` is refused.
SimulatorApp app(SimulatorAppKind kind = SimulatorAppKind::user, std::optional<bool> removable = std::nullopt,
                 QString bundle = QStringLiteral("com.example.Shop"))
{
    return appNamed(bundle, "Shop", kind, removable);
}

// The defaults describe a run that can go ahead, so a row names only what departs from it.
// Designated initializers must follow the order of declaration, so moving a member here breaks
// rows that name it.
struct Case {
    const char* name;
    QList<ScenarioStepKind> kinds; // the steps get ids A, B, C…
    std::optional<SimulatorApp> app = std::nullopt;
    QList<ScenarioPreflightIssue> issues = {}; // empty: a plan
    // No UDID and the word "booted" are both reported as no simulator selected. A lower-case copy
    // of `phone` counts as a selection but matches no device, so the comparison is case-sensitive.
    std::optional<QString> udid = phone;
    // Version 1 is the one accepted; the rows also try 0 and 2.
    std::int64_t schemaVersion = 1;
    ProcessRunner::Result listingAnswer = exitWith(0, listing("Booted"));
    // With an app chosen, status 3 is reported as not installed, even when no step needs the app.
    // Status 149 does not stop the plan: a failed lookup is not taken as proof that the app is
    // missing.
    int appinfoStatus = 0;
    bool listed = true; // whether the listing ran
};

// Leaves `number` at its default, which is why the schema version row writes out the whole issue
// itself.
ScenarioPreflightIssue issue(I kind, std::optional<QUuid> step = std::nullopt, QString text = {}, QString second = {})
{
    return {.kind = kind, .stepID = step, .text = std::move(text), .secondText = std::move(second)};
}

// Expected for the payload "{}", which is valid JSON but has no aps object.
const char* const noAps = "Payload must be a JSON object containing an aps object.";

// Members are built from top to bottom and destroyed in reverse. `routes` keeps its files below
// `dir` and is given a pointer to `defaults`, so it has to stay declared after both.
class Preflight : public ::testing::TestWithParam<Case> {
protected:
    TempDir dir;
    UserDefaults defaults{dir.filePath("defaults.plist")};
    LocationRouteLibrary routes{LocationPersistence(&defaults, LocationRouteLibrary::key), dir.filePath("Routes")};

    // Fills the library up to its limit of ten recents, gives two of the routes known ids, then
    // writes an eleventh entry straight to storage.
    void SetUp() override
    {
        auto route = [](const QString& name, QList<std::pair<double, double>> points) { return routeOf(name, points); };
        // Eight fillers, so that with Walk and Crossing the library holds exactly ten. The start
        // moves by 0.01 each time, from longitude 2 to 2.07, so no two fillers are the same route.
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(routes.record(route(QString::number(i), {{2, 2 + i * 0.01}, {2.1, 2.1}}), 5));
        auto good = routes.record(route("Walk", {{48.1, 11.5}, {48.2, 11.6}}), 5);
        ASSERT_TRUE(good);
        // Recording accepts a route from longitude 179 to -179. It is the preflight that has to
        // refuse it.
        auto crossing = routes.record(route("Crossing", {{0, 179}, {0, -179}}), 5);
        ASSERT_TRUE(crossing);
        // Known ids, and an eleventh entry that the ten recents leave out.
        QList<LocationRouteRecent> recents = routes.storage().loadList<LocationRouteRecent>();
        ASSERT_EQ(recents.size(), 10);
        for (LocationRouteRecent& recent : recents) {
            // Fillers map to their own id and so keep it; only Walk and Crossing change.
            const QUuid to = recent.id == good->id ? savedRoute : recent.id == crossing->id ? badRoute : recent.id;
            // The file is moved before `recent.id` is overwritten, because its path is derived
            // from the old id. For a filler both paths are the same, and since `QFile::rename`
            // does not replace an existing file, it stays where it is.
            QFile::rename(routes.routeFilePath(recent.id), routes.routeFilePath(to));
            recent.id = to;
        }
        LocationRouteRecent dropped = recents[1];
        // Entries come newest first: Crossing at 0 and Walk at 1, as Walk was recorded just before
        // it.
        ASSERT_EQ(dropped.id, savedRoute);
        dropped.id = droppedRoute;
        // The eleventh route gets a real, valid file, so a "not found" for it can only come from
        // its place in the list and not from missing data.
        QFile::copy(routes.routeFilePath(savedRoute), routes.routeFilePath(droppedRoute));
        recents.append(dropped);
        ASSERT_TRUE(routes.storage().saveList(recents));
        // Storage now holds eleven entries while `recents()` still returns ten, which is what
        // hides the last one.
        ASSERT_EQ(routes.recents().size(), 10);
    }
};

TEST_P(Preflight, IssuesOrPlan)
{
    const Case& c = GetParam();
    Simctl simctl;
    simctl.listingAnswer = c.listingAnswer;
    simctl.appinfoStatus = c.appinfoStatus;
    // The preflight and the app service share one fake, so `simctl.calls` records the commands of
    // both.
    const ScenarioPreflight preflight(simctl.closure(), SimulatorAppService(simctl.closure()), routes);
    ScenarioDefinition definition = ScenarioDefinition::makeNew();
    definition.schemaVersion = c.schemaVersion;
    // Four known ids and a spare: a row may have at most five steps, since the loop below indexes
    // this list by step.
    const QList<QUuid> ids{stepA, stepB, stepC, stepD, QUuid::createUuid()};
    for (qsizetype i = 0; i < c.kinds.size(); ++i)
        definition.steps.append(ScenarioStep{ids[i], c.kinds[i]});

    const ScenarioPreflightOutcome outcome = await(preflight.check(definition, c.udid, c.app));
    // Rows without steps, with an unsupported version or without a usable UDID must be turned down
    // before simctl is called at all.
    EXPECT_EQ(!simctl.calls.empty(), c.listed);
    if (!c.issues.isEmpty()) {
        ASSERT_TRUE(std::holds_alternative<QList<ScenarioPreflightIssue>>(outcome));
        const auto& issues = std::get<QList<ScenarioPreflightIssue>>(outcome);
        QStringList messages;
        for (const auto& found : issues)
            messages.append(found.message());
        // The lists are compared whole, so the order of the issues and any extra one count too.
        // The joined messages only make a failure readable.
        EXPECT_EQ(issues, c.issues) << messages.join(" | ").toStdString();
        return;
    }
    // The text after `<<` is evaluated only when the assertion fails. That matters here, because
    // `std::get` for the issue list would throw on an outcome that holds a plan.
    ASSERT_TRUE(std::holds_alternative<ScenarioExecutionPlan>(outcome))
        << std::get<QList<ScenarioPreflightIssue>>(outcome).first().message().toStdString();
    const auto& plan = std::get<ScenarioExecutionPlan>(outcome);
    EXPECT_EQ(plan.scenarioID, definition.id);
    EXPECT_EQ(plan.simulatorName, "iPhone 15 Pro");
    EXPECT_EQ(plan.runtimeIdentifier, "com.apple.CoreSimulator.SimRuntime.iOS-17-5");
    ASSERT_EQ(plan.steps.size(), definition.steps.size());
    const bool needsApp = std::any_of(c.kinds.begin(), c.kinds.end(), [](const auto& kind) { return kind.needsApp(); });
    // The plan carries the app only if a step needs it. The row `installedAppNotNeeded` passes one
    // in with just a deep link to open, and its plan must come back without it.
    EXPECT_EQ(plan.app.has_value(), needsApp);
    for (qsizetype i = 0; i < plan.steps.size(); ++i) {
        EXPECT_EQ(plan.steps[i].id, definition.steps[i].id);
        // Compares positions in the two variants, so the alternatives of the kind and of its
        // resolved form must be declared in the same order.
        EXPECT_EQ(plan.steps[i].resolved.value.index(), plan.steps[i].kind.value.index());
    }
}

const double nan = std::numeric_limits<double>::quiet_NaN();

// Some rows pin an order of checks: an empty scenario with version 2 reports only the missing
// steps, and an invalid route at speed 5000 only the route. Problems in different steps are
// collected, not cut off at the first: `threeBadSteps` gives the app issue, then those of A, C and
// D, and none for B, which is fine. A reset without an app yields `appRequired` twice, once for
// the scenario and once for the step. Route speeds of 0.1 and 1000 are both allowed; 0.09,
// 1000.0001 and NaN are not.
INSTANTIATE_TEST_SUITE_P(
    Table, Preflight,
    ::testing::Values(
        Case{.name = "noStepsBeforeVersion", .kinds = {}, .issues = {issue(I::noSteps)}, .schemaVersion = 2, .listed = false},
        Case{.name = "versionZero", .kinds = {K::LaunchApp{}}, .issues = {{.kind = I::unsupportedSchemaVersion, .number = 0}},
             .schemaVersion = 0, .listed = false},
        Case{.name = "noUDID", .kinds = {K::ClearLocation{}}, .issues = {issue(I::simulatorNotSelected)}, .udid = std::nullopt, .listed = false},
        Case{.name = "bootedIsNoUDID", .kinds = {K::ClearLocation{}}, .issues = {issue(I::simulatorNotSelected)}, .udid = "booted", .listed = false},
        // A device list that cannot be read says why, not that the simulator is gone.
        Case{.name = "listingExit1", .kinds = {K::ClearLocation{}}, .issues = {issue(I::deviceListUnreadable, std::nullopt, "simctl's device list could not be read: Process exited with status 1")}, .listingAnswer = exitWith(1)},
        Case{.name = "listingNotJSON", .kinds = {K::ClearLocation{}}, .issues = {issue(I::deviceListUnreadable, std::nullopt, "simctl's device list could not be read: The data isn't valid JSON.")}, .listingAnswer = exitWith(0, "[")},
        Case{.name = "listingTimedOut", .kinds = {K::ClearLocation{}}, .issues = {issue(I::deviceListUnreadable, std::nullopt, "simctl is not answering: no answer within 15 s.")}, .listingAnswer = std::unexpected(ProcessRunnerError(ProcessRunnerError::TimedOut{15}))},
        Case{.name = "udidOtherCase", .kinds = {K::ClearLocation{}}, .issues = {issue(I::simulatorNotFound)}, .udid = phone.toLower()},
        Case{.name = "shutdown", .kinds = {K::SendPush{""}}, .issues = {issue(I::simulatorNotBooted)}, .listingAnswer = exitWith(0, listing("Shutdown"))},
        Case{.name = "booting", .kinds = {K::ClearLocation{}}, .issues = {issue(I::simulatorNotBooted)}, .listingAnswer = exitWith(0, listing("Booting"))},
        Case{.name = "noAppNeeded", .kinds = {K::SetLocation{*SimulatedLocation::make(1, 2)}, K::OpenDeepLink{"shop://cart"}}},
        Case{.name = "installedAppNotNeeded", .kinds = {K::OpenDeepLink{"shop://cart"}}, .app = app()},
        Case{.name = "appNotInstalledUnneeded", .kinds = {K::OpenDeepLink{"shop://cart"}}, .app = app(),
             .issues = {issue(I::appNotInstalled, std::nullopt, "com.example.Shop")}, .appinfoStatus = 3},
        Case{.name = "appinfoFailureIgnored", .kinds = {K::LaunchApp{}}, .app = app(), .appinfoStatus = 149},
        Case{.name = "terminateNoApp", .kinds = {K::TerminateApp{}}, .issues = {issue(I::appRequired)}},
        Case{.name = "resetNoAppTwice", .kinds = {K::ResetAppData{false}}, .issues = {issue(I::appRequired), issue(I::appRequired)}},
        Case{.name = "threeBadSteps",
             .kinds = {K::SendPush{"{}"}, K::SetAppearance{}, K::OpenDeepLink{"  "}, K::PrivacyAction{"grant", "camera"}},
             .issues = {issue(I::appRequired), issue(I::invalidPushPayload, stepA, noAps),
                        issue(I::invalidDeepLinkURL, stepC, "Enter a URL first."),
                        issue(I::unsupportedPrivacyService, stepD, "camera")}},
        Case{.name = "routeBounds", .kinds = {K::RunLocationRoute{savedRoute, 0.1}, K::RunLocationRoute{savedRoute, 1000.0}}},
        Case{.name = "routeSpeeds",
             .kinds = {K::RunLocationRoute{savedRoute, 0.09}, K::RunLocationRoute{savedRoute, 1000.0001}, K::RunLocationRoute{savedRoute, nan}},
             .issues = {issue(I::invalidRouteSpeed, stepA), issue(I::invalidRouteSpeed, stepB), issue(I::invalidRouteSpeed, stepC)}},
        Case{.name = "routeInvalidBeforeSpeed", .kinds = {K::RunLocationRoute{badRoute, 5000}},
             .issues = {issue(I::routeInvalid, stepA, LocationSimulationError(LocationSimulationError::Code::routeCrossesAntimeridian).message())}},
        Case{.name = "routeEleventh", .kinds = {K::RunLocationRoute{droppedRoute, 5}}, .issues = {issue(I::routeNotFound, stepA)}},
        Case{.name = "routeUnknown", .kinds = {K::RunLocationRoute{QUuid::createUuid(), 5}}, .issues = {issue(I::routeNotFound, stepA)}},
        Case{.name = "privacyCapitalGrant", .kinds = {K::PrivacyAction{"Grant", "photos"}}, .app = app(),
             .issues = {issue(I::unsupportedPrivacyAction, stepA, "Grant", "photos")}},
        Case{.name = "privacyGrantAll", .kinds = {K::PrivacyAction{"grant", "all"}}, .app = app(),
             .issues = {issue(I::unsupportedPrivacyAction, stepA, "Grant", "All Permissions")}},
        Case{.name = "privacyResetAll", .kinds = {K::PrivacyAction{"reset", "all"}}, .app = app()},
        Case{.name = "resetSystemApp", .kinds = {K::ResetAppData{false}}, .app = app(SimulatorAppKind::system),
             .issues = {issue(I::systemAppNotSupported, stepA, "com.example.Shop")}},
        Case{.name = "resetNotRemovable", .kinds = {K::ResetAppData{false}}, .app = app(SimulatorAppKind::user, false),
             .issues = {issue(I::systemAppNotSupported, stepA, "com.example.Shop")}},
        Case{.name = "resetBadBundle", .kinds = {K::ResetAppData{false}}, .app = app(SimulatorAppKind::user, true, "-bad id"),
             .issues = {issue(I::installSourceUnavailable, stepA)}},
        Case{.name = "resetRemovableAbsent", .kinds = {K::ResetAppData{true}}, .app = app()},
        Case{.name = "statusBar", .kinds = {K::SetStatusBarOverride{{.wifiBars = 4}}},
             .issues = {issue(I::invalidStatusBarOverride, stepA, "Wi-Fi bars must be between 0 and 3.")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreflightIssue, Messages)
{
    EXPECT_EQ((ScenarioPreflightIssue{.kind = I::unsupportedSchemaVersion, .number = 0}).message(),
              "This scenario was saved by a newer version of Quorvel (schema 0).");
    EXPECT_EQ(issue(I::appRequired).message(), "This scenario needs an app \u2014 choose one.");
    // The kind supplies the "Deep link: " prefix; the rest is the issue's own text.
    EXPECT_EQ(issue(I::invalidDeepLinkURL, stepA, "Enter a URL first.").message(), "Deep link: Enter a URL first.");
    // The action goes in `text` and the service in `secondText`; swapping them would turn the
    // sentence around.
    EXPECT_EQ(issue(I::unsupportedPrivacyAction, stepA, "Grant", "All Permissions").message(),
              "Grant isn't supported for All Permissions.");
    EXPECT_EQ(issue(I::unsupportedPrivacyService, stepA, "camera").message(),
              "camera isn't a privacy service this Xcode's simctl supports.");
}

TEST(PreflightPlan, ResetPlanStepsFollowThePermissionChoice)
{
    TempDir dir;
    UserDefaults defaults{dir.filePath("defaults.plist")};
    Simctl simctl;
    const ScenarioPreflight preflight(simctl.closure(), SimulatorAppService(simctl.closure()),
                                      LocationRouteLibrary(LocationPersistence(&defaults, LocationRouteLibrary::key), dir.filePath("R")));
    // `resolve` takes the device directly, so this one is filled in by hand and needs no listing.
    SimulatorDevice device;
    device.udid = phone;
    device.name = "iPhone 15 Pro";
    device.state = SimulatorState::booted;
    device.runtimeIdentifier = "runtime";
    // The permission choice adds one step at the very end: seven steps finish with
    // `verifyInstalled`, eight with `resetPermissions`.
    for (bool permissions : {false, true}) {
        const auto resolved = preflight.resolve(ScenarioStep{stepA, K::ResetAppData{permissions}}, device, app());
        ASSERT_TRUE(std::holds_alternative<ScenarioPlanStep>(resolved));
        // `plan` refers into `resolved`, so it is valid only within this pass of the loop.
        const auto& plan = std::get<ScenarioPlanStep>(resolved).resolved.as<ScenarioResolvedStep::ResetAppData>()->plan;
        EXPECT_EQ(plan.steps.size(), permissions ? 8 : 7);
        EXPECT_EQ(plan.steps.last(), permissions ? AppDataResetStep::resetPermissions : AppDataResetStep::verifyInstalled);
        EXPECT_FALSE(plan.relaunch);
        EXPECT_TRUE(plan.source.isInstalledBuild());
        EXPECT_EQ(plan.simulatorName, "iPhone 15 Pro");
        EXPECT_EQ(plan.runtimeIdentifier, "runtime");
    }
}

} // namespace
