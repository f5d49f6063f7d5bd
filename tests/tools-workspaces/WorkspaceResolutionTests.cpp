/*
 * Checks how WorkspaceResolution::build picks a simulator for a saved workspace, which warnings it
 * gives and in which order, what blocks it, and how many app listings it makes itself. A table of
 * cases drives one parameterised test: the installed apps and failures of a case go into
 * FakeListings, which answers in place of simctl, and its devices and selection go into a
 * WorkspaceEnvironment. The selection's own app refresh has to run before the count is taken, so
 * that the difference afterwards belongs to the resolution. A separate test covers the raw values
 * of the tiers.
 */
#include "WorkspacesTestSupport.h"

#include "../support/FakeRunClosure.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

namespace quorvel::test {
namespace {

using Tier = WorkspaceSimulatorResolutionTier;
using Warning = WorkspaceWarning;

const QString phone = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString pad = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString spare = QStringLiteral("33333333-3333-4333-8333-333333333333");
using quorvel::test::demo::shop;
const QString safari = QStringLiteral("com.apple.mobilesafari");

// simctl listapps per simulator: user apps, and system apps written "system:<id>"; a simulator in
// `failing` fails its listings.
class FakeListings : public FakeRunClosure {
public:
    // A simulator with no entry here gets a successful listing without apps, so a missing app and
    // a failed listing stay separate cases.
    QMap<QString, QStringList> installed;
    QSet<QString> failing;

    // The base class records the calls in `calls`; the subcommand is argument 1, and value() gives
    // an empty string for shorter calls, so they are not counted.
    int listings() const
    {
        return int(
            std::ranges::count_if(calls, [](const Call& call) { return call.arguments.value(1) == "listapps"; }));
    }

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        if (arguments.value(1) != QLatin1String("listapps"))
            return exitWith(0);
        const QString udid = arguments.value(2);
        if (failing.contains(udid))
            return exitWith(149, {}, "Unable to lookup in current state: Shutdown");
        QByteArray listing = "{\n";
        for (QString app : installed.value(udid)) {
            // "system:com.apple.mobilesafari" loses its 7-character prefix and is listed as
            // com.apple.mobilesafari with ApplicationType System; a plain id is listed as User.
            const bool system = app.startsWith("system:");
            if (system)
                app.remove(0, 7);
            listing += "    \"" + app.toUtf8() + "\" = { CFBundleIdentifier = \"" + app.toUtf8()
                + "\"; ApplicationType = " + (system ? "System" : "User") + "; };\n";
        }
        return exitWith(0, listing + "}\n");
    }
};

WorkspaceBlockingReason ambiguous(const QString& name, int count)
{
    return {WorkspaceBlockingReason::AmbiguousSimulator{name, count}};
}
WorkspaceBlockingReason missing()
{
    return {WorkspaceBlockingReason::MissingSimulator{}};
}
Warning fallback(Tier tier)
{
    return {Warning::SimulatorResolvedByFallback{tier}};
}
Warning notInstalled(const QString& bundle = shop)
{
    return {Warning::AppNotInstalled{bundle, std::nullopt}};
}

// An expected field left out stands for absence: no simulator, no tier, no blocking reason, no
// warnings and no listing made by the resolution. A row therefore spells out just what differs.
// resolved and blocking may both be set, as a conflict blocks a simulator that was found.
struct ResolutionCase {
    const char* name{};
    WorkspaceSimulatorPreference preference{};
    QList<SimulatorDevice> devices{};
    std::optional<QString> selected{};
    QMap<QString, QStringList> installed{};
    QSet<QString> failing{}; // listings that fail, the shared one of the selection included
    std::optional<QString> app{}; // the saved app
    // Expected:
    std::optional<QString> resolved{};
    std::optional<Tier> tier{};
    std::optional<WorkspaceBlockingReason> blocking{};
    bool appFound = false;
    QList<Warning> warnings{};
    int freshListings = 0; // listings the resolution made itself
    bool extras = false; // the workspace also names a deleted preset and scenario
    std::optional<QString> conflict{};
};

// The table relies on the defaults of deviceOf matching the saved type and runtime below;
// padBooted overrides both, so it can match by neither.
const SimulatorDevice phoneBooted = deviceOf(phone, "iPhone 15");
const SimulatorDevice padBooted = deviceOf(pad, "iPad Air", true, "type.iPad-Air", "runtime.iOS-18-0");

std::vector<ResolutionCase> cases()
{
    const WorkspaceSimulatorPreference saved{.exactUDID = phone,
                                             .deviceTypeIdentifier = QStringLiteral("type.iPhone-15"),
                                             .runtimeIdentifier = QStringLiteral("runtime.iOS-17-5"),
                                             .deviceName = QStringLiteral("iPhone 15")};
    // No listed device has this UDID, which pushes the search past the exact tier while type,
    // runtime and name still count.
    WorkspaceSimulatorPreference gone = saved;
    gone.exactUDID = QStringLiteral("99999999-9999-4999-8999-999999999999");
    // Without a saved runtime the type-and-runtime tier is passed over, even for a device of the
    // saved type. Of two devices named iPhone 15, both on iOS-18-0, the saved type then decides
    // within the name tier: spare is type.iPhone-15 and pad is type.iPhone-16, so spare is taken.
    WorkspaceSimulatorPreference typeOnly = gone;
    typeOnly.runtimeIdentifier.reset();
    const SimulatorDevice shutPhone = deviceOf(phone, "iPhone 15", false);
    const SimulatorDevice otherPhone = deviceOf(spare, "Other iPhone");
    const SimulatorDevice thirdPhone = deviceOf(pad, "Third iPhone");
    // Its name and default runtime match but it has no type, so it is found one tier later, by
    // name and runtime.
    const SimulatorDevice namedNoType = deviceOf(spare, "iPhone 15", true, std::nullopt);
    const SimulatorDevice sameNameOtherType = deviceOf(pad, "iPhone 15", true, "type.iPhone-16", "runtime.iOS-18-0");
    const SimulatorDevice sameNameSavedType = deviceOf(spare, "iPhone 15", true, "type.iPhone-15", "runtime.iOS-18-0");

    // The tiers are tried in order and the first with a match decides. In
    // ambiguousTierEndsTheSearch otherPhone and thirdPhone both have the saved type and runtime
    // and neither is named iPhone 15, so the result is blocked with a count of 2, although the
    // booted selection would have served the last tier. With phoneBooted in place of thirdPhone
    // the name leaves one candidate. In conflictKeepsTheOtherWarnings the simulator is found by
    // fallback, yet the fallback warning is left out.
    return {
        {.name = "exactUDIDOfASelectedBootedSimulator",
         .preference = saved,
         .devices = {phoneBooted, padBooted},
         .selected = phone,
         .installed = {{phone, {shop}}},
         .app = shop,
         .resolved = phone,
         .tier = Tier::exactUDID,
         .appFound = true},
        {.name = "exactUDIDShutDown",
         .preference = saved,
         .devices = {shutPhone, padBooted},
         .selected = pad,
         .app = shop,
         .resolved = phone,
         .tier = Tier::exactUDID,
         .warnings = {Warning{Warning::SimulatorShutdown{shutPhone}}, notInstalled()}},
        {.name = "otherBootedSimulatorIsListedAfresh",
         .preference = saved,
         .devices = {phoneBooted, padBooted},
         .selected = pad,
         .installed = {{phone, {"system:" + safari}}},
         .app = safari,
         .resolved = phone,
         .tier = Tier::exactUDID,
         .appFound = true,
         .freshListings = 1},
        {.name = "systemAppOnTheSelectedSimulatorIsFound",
         .preference = saved,
         .devices = {phoneBooted},
         .selected = phone,
         .installed = {{phone, {shop, "system:" + safari}}},
         .app = safari,
         .resolved = phone,
         .tier = Tier::exactUDID,
         .appFound = true},
        {.name = "failedSharedListingIsRepeated",
         .preference = saved,
         .devices = {phoneBooted},
         .selected = phone,
         .installed = {{phone, {shop}}},
         .failing = {phone},
         .app = shop,
         .resolved = phone,
         .tier = Tier::exactUDID,
         .warnings = {notInstalled()},
         .freshListings = 1},
        {.name = "typeAndRuntimeNarrowedByName",
         .preference = gone,
         .devices = {otherPhone, phoneBooted},
         .selected = std::nullopt,
         .resolved = phone,
         .tier = Tier::deviceTypeAndRuntime,
         .warnings = {fallback(Tier::deviceTypeAndRuntime)},
         .freshListings = 1},
        {.name = "threeOfTheTypeNoneNamed",
         .preference = gone,
         .devices = {otherPhone, thirdPhone, deviceOf("44444444-4444-4444-8444-444444444444", "Fourth")},
         .selected = spare,
         .app = shop,
         .blocking = ambiguous("Other iPhone", 3),
         .warnings = {notInstalled()}},
        {.name = "ambiguousTierEndsTheSearch",
         .preference = gone,
         .devices = {otherPhone, thirdPhone},
         .selected = spare,
         .blocking = ambiguous("Other iPhone", 2)},
        {.name = "noRuntimeMatchesByNameOnAnyRuntime",
         .preference = typeOnly,
         .devices = {sameNameOtherType, sameNameSavedType},
         .resolved = spare,
         .tier = Tier::deviceNameAndRuntime,
         .warnings = {fallback(Tier::deviceNameAndRuntime)},
         .freshListings = 1},
        {.name = "deviceWithoutTypeNeverMatchesTheTypeTier",
         .preference = gone,
         .devices = {namedNoType},
         .resolved = spare,
         .tier = Tier::deviceNameAndRuntime,
         .warnings = {fallback(Tier::deviceNameAndRuntime)},
         .freshListings = 1},
        {.name = "emptyPreferenceTakesTheBootedSelection",
         .preference = {},
         .devices = {padBooted, phoneBooted},
         .selected = phone,
         .installed = {{phone, {shop}}},
         .resolved = phone,
         .tier = Tier::currentSelection,
         .warnings = {fallback(Tier::currentSelection)}},
        {.name = "emptyPreferenceWithAShutDownSelection",
         .preference = {},
         .devices = {shutPhone},
         .selected = phone,
         .blocking = missing()},
        {.name = "emptyDeviceList",
         .preference = saved,
         .devices = {},
         .selected = phone,
         .app = shop,
         .blocking = missing(),
         .warnings = {notInstalled()}},
        {.name = "conflictKeepsTheOtherWarnings",
         .preference = gone,
         .devices = {phoneBooted},
         .selected = pad,
         .installed = {{phone, {shop}}},
         .app = shop,
         .resolved = phone,
         .tier = Tier::deviceTypeAndRuntime,
         .blocking = WorkspaceBlockingReason{WorkspaceBlockingReason::ConflictingOperation{"Busy."}},
         .appFound = true,
         .warnings = {Warning{Warning::MissingLocationPreset{}}, Warning{Warning::MissingScenario{}}},
         .freshListings = 1,
         .extras = true,
         .conflict = QStringLiteral("Busy.")},
        {.name = "deletedPresetAndScenarioComeLast",
         .preference = gone,
         .devices = {phoneBooted},
         .app = shop,
         .resolved = phone,
         .tier = Tier::deviceTypeAndRuntime,
         .warnings = {fallback(Tier::deviceTypeAndRuntime), notInstalled(), Warning{Warning::MissingLocationPreset{}},
                      Warning{Warning::MissingScenario{}}},
         .freshListings = 1,
         .extras = true},
    };
}

class WorkspaceResolutionTable : public ::testing::TestWithParam<ResolutionCase> { };

TEST_P(WorkspaceResolutionTable, ResolvesAndWarnsInOrder)
{
    const ResolutionCase& c = GetParam();
    // Declared before the environment so that it outlives it: the closure handed over records into
    // this object.
    FakeListings listings;
    listings.installed = c.installed;
    listings.failing = c.failing;
    WorkspaceEnvironment environment(listings.closure());
    environment.devices = c.devices;
    // This refresh makes the listing shared through the selection. The resolution can reuse it for
    // the selected simulator when it succeeded, but lists another booted one afresh.
    if (c.selected) {
        environment.selection().selectSimulator(*c.selected);
        await(environment.selection().refreshApps(*c.selected));
    }
    // Taken after the shared refresh. In failedSharedListingIsRepeated that failed attempt is
    // already in `before`, and the retry by the resolution gives the expected difference of 1.
    const int before = listings.listings();

    Workspace workspace = Workspace::make({.name = "W", .simulatorPreference = c.preference});
    if (c.app)
        workspace.appReference = WorkspaceAppReference{*c.app, std::nullopt};
    // Random ids match no preset or scenario of the environment, which is how a deleted one looks
    // to the resolution.
    if (c.extras) {
        workspace.locationPresetID = QUuid::createUuid();
        workspace.scenarioID = QUuid::createUuid();
    }
    const WorkspaceResolution::Built built = await(WorkspaceResolution::build(workspace, environment, c.conflict));
    const WorkspaceResolution& resolution = built.resolution;

    EXPECT_EQ(resolution.simulator ? std::optional(resolution.simulator->device.udid) : std::nullopt, c.resolved);
    EXPECT_EQ(resolution.simulator ? std::optional(resolution.simulator->tier) : std::nullopt, c.tier);
    EXPECT_EQ(resolution.blockingReason, c.blocking);
    EXPECT_EQ(resolution.app.has_value(), c.appFound);
    EXPECT_EQ(resolution.warnings, c.warnings);
    EXPECT_EQ(listings.listings() - before, c.freshListings);
    // A conflict has a resolved simulator and a blocking reason at once; such a case must not
    // continue.
    EXPECT_EQ(built.mayContinue, !c.blocking && c.resolved.has_value());
}

// GoogleTest builds the test names from these, so a case name must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WorkspaceResolutionTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ResolutionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(WorkspaceResolution, TierRawValuesAreTheCaseNames)
{
    for (Tier tier : {Tier::exactUDID, Tier::deviceTypeAndRuntime, Tier::deviceNameAndRuntime, Tier::currentSelection})
        EXPECT_EQ(workspaceSimulatorResolutionTierFromRawValue(rawValue(tier)), tier);
    // The round trip above would also pass with another consistent spelling, so one literal is
    // fixed here; the next check shows that reading is case-sensitive.
    EXPECT_EQ(rawValue(Tier::deviceNameAndRuntime), QStringLiteral("deviceNameAndRuntime"));
    EXPECT_EQ(workspaceSimulatorResolutionTierFromRawValue("ExactUDID"), std::nullopt);
}

} // namespace
} // namespace quorvel::test
