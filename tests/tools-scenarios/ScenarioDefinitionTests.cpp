// Step titles, the irreversible-step test, duplication and the status-bar conversion.
#include "tools/scenarios/ScenarioDefinition.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace quorvel;
using K = ScenarioStepKind;

namespace {

// Checks scenario definitions as plain values, with no simulator or file involved. One table pairs
// each step kind with its title and irreversibility, and a second pairs status bar fields with the
// error they give; a row's name becomes part of the test's name, so it must be unique in its table
// and use letters, digits or underscores. Plain tests cover defaults, duplication and trimming.
// Coordinates passed to at() must be ones SimulatedLocation::make accepts, because its result is
// dereferenced unchecked.
SimulatedLocation at(double latitude, double longitude)
{
    return *SimulatedLocation::make(latitude, longitude);
}

// Takes the list by value, so the loop may move each kind out without touching the caller's list.
// Every step gets a fresh id, so two calls with the same kinds give definitions that differ.
ScenarioDefinition definitionWith(QList<ScenarioStepKind> kinds)
{
    ScenarioDefinition definition = ScenarioDefinition::makeNew();
    for (ScenarioStepKind& kind : kinds)
        definition.steps.append(ScenarioStep{QUuid::createUuid(), std::move(kind)});
    return definition;
}

struct TitleCase {
    const char* name;
    ScenarioStepKind kind;
    const char* title;
    bool irreversible;
};

class StepTitle : public ::testing::TestWithParam<TitleCase> { };

TEST_P(StepTitle, TitleAndIrreversibility)
{
    EXPECT_EQ(GetParam().kind.title(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(GetParam().kind.isIrreversible(), GetParam().irreversible);
    // A definition holding this one step must answer as the step itself does, which ties the
    // per-kind rule to the whole-scenario rule.
    EXPECT_EQ(definitionWith({GetParam().kind}).hasIrreversibleStep(), GetParam().irreversible);
}

// The privacy rows show that irreversibility follows the raw action text and not the title.
// "reset" counts as reversible, while "Reset" is shown unchanged, gives the same kind of title and
// still counts as irreversible, as do "allow" and an empty action. Unrecognised texts go into the
// title as they are, so an empty action leaves a leading space.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StepTitle,
    ::testing::Values(
        TitleCase{"dark", K::SetAppearance{SimulatorAppearance::dark}, "Set Appearance: Dark", false},
        TitleCase{"textSize", K::SetContentSize{SimulatorContentSize::extraLarge}, "Set Text Size: Extra Large", false},
        TitleCase{"statusBar", K::SetStatusBarOverride{}, "Set Status Bar Override", false},
        TitleCase{"clearStatusBar", K::ClearStatusBarOverrides{}, "Clear Status Bar Overrides", false},
        TitleCase{"location", K::SetLocation{at(48.137154, 11.576124)}, "Set Location: 48.137154, 11.576124", false},
        TitleCase{"wholeLocation", K::SetLocation{at(0, -122.5)}, "Set Location: 0, -122.5", false},
        TitleCase{"clearLocation", K::ClearLocation{}, "Clear Location", false},
        TitleCase{"route", K::RunLocationRoute{QUuid::createUuid(), 20}, "Run Location Route", true},
        TitleCase{"grantPhotos", K::PrivacyAction{"grant", "photos"}, "Grant Privacy: Photos", true},
        TitleCase{"revokeAlways", K::PrivacyAction{"revoke", "location-always"}, "Revoke Privacy: Location (Always)", true},
        TitleCase{"resetAll", K::PrivacyAction{"reset", "all"}, "Reset Privacy: All Permissions", false},
        TitleCase{"capitalReset", K::PrivacyAction{"Reset", "photos"}, "Reset Privacy: Photos", true},
        TitleCase{"unknownTexts", K::PrivacyAction{"allow", "camera"}, "allow Privacy: camera", true},
        TitleCase{"titlesAsTexts", K::PrivacyAction{"Revoke", "Location"}, "Revoke Privacy: Location", true},
        TitleCase{"emptyAction", K::PrivacyAction{"", "photos"}, " Privacy: Photos", true},
        TitleCase{"terminate", K::TerminateApp{}, "Terminate App", false},
        TitleCase{"launch", K::LaunchApp{}, "Launch App", false},
        TitleCase{"reset", K::ResetAppData{false}, "Reset App Data", true},
        TitleCase{"resetPermissions", K::ResetAppData{true}, "Reset App Data (also reset permissions)", true},
        TitleCase{"deepLink", K::OpenDeepLink{"shop://cart"}, "Open Deep Link", true},
        TitleCase{"push", K::SendPush{"{}"}, "Send Push Notification", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioDefinition, EmptyAndResetOnlyScenariosAreNotIrreversible)
{
    EXPECT_FALSE(definitionWith({}).hasIrreversibleStep());
    // A privacy reset does not make a scenario irreversible; swapping it for a grant on the next
    // line does.
    EXPECT_FALSE(definitionWith({K::SetAppearance{}, K::PrivacyAction{"reset", "photos"}}).hasIrreversibleStep());
    EXPECT_TRUE(definitionWith({K::SetAppearance{}, K::PrivacyAction{"grant", "photos"}}).hasIrreversibleStep());
}

TEST(ScenarioDefinition, NewDefinitionHasItsDefaults)
{
    const ScenarioDefinition made = ScenarioDefinition::makeNew();
    EXPECT_FALSE(made.id.isNull());
    EXPECT_EQ(made.schemaVersion, 1);
    EXPECT_EQ(made.name, "New Scenario");
    EXPECT_FALSE(made.description);
    EXPECT_TRUE(made.steps.isEmpty());
    // Less-or-equal, since both dates may be the same instant.
    EXPECT_LE(made.createdAt, made.updatedAt);
}

TEST(ScenarioDefinition, DuplicateGetsNewIdsSameKindsAndTheSuffix)
{
    ScenarioDefinition source = definitionWith({K::LaunchApp{}, K::ClearLocation{}, K::SendPush{"{\"aps\":{}}"}});
    source.name = "Checkout";
    source.description = "note";
    // Differs from the 1 a new definition has, so the check on the copy shows that the version is
    // set afresh and not carried over.
    source.schemaVersion = 3;
    // A date far in the past makes the later comparison strict: the copy must take the current
    // time and not its source's.
    source.createdAt = QDateTime::fromSecsSinceEpoch(1000, QTimeZone::utc());
    source.updatedAt = source.createdAt;
    const ScenarioDefinition copy = source.duplicated(" Copy");
    EXPECT_EQ(copy.name, "Checkout Copy");
    // The suffix is appended without looking for an earlier one, so copying a copy repeats it.
    EXPECT_EQ(copy.duplicated(" Copy").name, "Checkout Copy Copy");
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.schemaVersion, 1);
    EXPECT_EQ(copy.description, source.description);
    EXPECT_GT(copy.createdAt, source.createdAt);
    ASSERT_EQ(copy.steps.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        // Steps need new ids as well; equal kinds with different ids show that the content was
        // copied and the identity was not.
        EXPECT_NE(copy.steps[i].id, source.steps[i].id);
        EXPECT_EQ(copy.steps[i].kind, source.steps[i].kind);
    }
    EXPECT_NE(copy, source);
}

struct OverrideCase {
    const char* name;
    StatusBarOverrideFields fields;
    const char* error; // empty when it converts
};

class StatusBarConversion : public ::testing::TestWithParam<OverrideCase> { };

TEST_P(StatusBarConversion, RangesAndEmptiness)
{
    const auto made = GetParam().fields.makeOverride();
    // Tests the first character, so an empty string means the conversion must succeed.
    if (*GetParam().error) {
        // Fatal on purpose: error() may be read below only when there is no value.
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().message(), QString::fromUtf8(GetParam().error));
    } else {
        EXPECT_TRUE(made) << made.error().message().toStdString();
    }
}

// The bounds are inclusive: 3, 4 and 100 convert, while 4, 5 and 101 do not. With Wi-Fi 9 and
// battery 500 both out of range, the Wi-Fi message is the one returned. A time of blanks counts as
// unset, but an operator name set to an empty string counts as a field.
INSTANTIATE_TEST_SUITE_P(
    Fields, StatusBarConversion,
    ::testing::Values(
        OverrideCase{"upperBounds", {.wifiBars = 3, .cellularBars = 4, .batteryLevel = 100}, ""},
        OverrideCase{"wifiFour", {.wifiBars = 4}, "Wi-Fi bars must be between 0 and 3."},
        OverrideCase{"cellularFive", {.cellularBars = 5}, "Cellular bars must be between 0 and 4."},
        OverrideCase{"battery101", {.batteryLevel = 101}, "Battery level must be between 0 and 100."},
        OverrideCase{"batteryNegative", {.batteryLevel = -1}, "Battery level must be between 0 and 100."},
        OverrideCase{"firstRuleWins", {.wifiBars = 9, .batteryLevel = 500}, "Wi-Fi bars must be between 0 and 3."},
        OverrideCase{"blankTimeOnly", {.time = " \n "}, "Set at least one status bar field before applying."},
        OverrideCase{"nothing", {}, "Set at least one status bar field before applying."},
        OverrideCase{"emptyOperator", {.operatorName = ""}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Shares its name with the parameterised suite without a clash, because GoogleTest registers that
// one as Fields/StatusBarConversion.
TEST(StatusBarConversion, TrimsTheTimeAndKeepsTheOperatorName)
{
    const auto made = StatusBarOverrideFields{.time = " 9:41 ", .operatorName = " Carrier "}.makeOverride();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->time, "9:41");
    EXPECT_EQ(made->operatorName, " Carrier ");
}

} // namespace
