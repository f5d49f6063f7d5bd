// The privacy services and actions, and the messages of privacy failures.
#include "simulator/SimulatorPrivacyError.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

using S = SimulatorPrivacyServiceType;
using A = SimulatorPrivacyAction;
using E = SimulatorPrivacyError;

TEST(PrivacyActionTest, rawValuesTitlesAndConstruction)
{
    QStringList raw, titles;
    // Collecting in loop order makes the comparisons below fix the order of the actions as well as
    // their texts.
    for (A action : allSimulatorPrivacyActions) {
        raw << rawValue(action);
        titles << title(action);
        // Each raw value must lead back to the action it came from.
        EXPECT_EQ(simulatorPrivacyActionFromRawValue(rawValue(action)), action);
    }
    EXPECT_EQ(raw, QStringList({"grant", "revoke", "reset"}));
    EXPECT_EQ(titles, QStringList({"Grant", "Revoke", "Reset"}));
    // Parsing is exact: a title, upper case, empty text and a trailing space are all refused
    // instead of being normalised.
    for (const char* text : {"Grant", "RESET", "", "grant "})
        EXPECT_EQ(simulatorPrivacyActionFromRawValue(text), std::nullopt) << text;
}

TEST(PrivacyServiceTypeTest, rawValuesTitlesAndExplanationsInOrder)
{
    // The columns are raw value, title and explanation. Rows must stand in the order of
    // allSimulatorPrivacyServiceTypes, since the lists are compared as a whole and a moved service
    // fails just like a changed text.
    const QList<QStringList> expected{
        {"location", "Location", "When the app is in use"},
        {"location-always", "Location (Always)", "At all times"},
        {"photos", "Photos", "Full library access"},
        {"photos-add", "Photos (Add Only)", "Adding photos only"},
        {"contacts", "Contacts", "Full contact details"},
        {"contacts-limited", "Contacts (Basic Info)", "Basic contact info"},
        {"calendar", "Calendar", "Calendar access"},
        {"reminders", "Reminders", "Reminders access"},
        {"media-library", "Media Library", "Media library access"},
        {"microphone", "Microphone", "Audio input"},
        {"motion", "Motion & Fitness", "Motion and fitness data"},
        {"siri", "Siri", "Use of the app with Siri"},
        {"all", "All Permissions", "Every service, for this app"},
    };
    QList<QStringList> actual;
    for (S service : allSimulatorPrivacyServiceTypes) {
        actual << QStringList{rawValue(service), title(service), explanation(service)};
        // The name passed to simctl has to equal the raw value, so changing a raw value changes
        // the command argument too.
        EXPECT_EQ(simctlName(service), rawValue(service));
        EXPECT_EQ(simulatorPrivacyServiceTypeFromRawValue(rawValue(service)), service);
    }
    EXPECT_EQ(actual, expected);
    // The near misses differ in case or use an underscore or camel case where the raw value has a
    // hyphen.
    for (const char* text : {"Location", "location_always", "locationAlways", "ALL", ""})
        EXPECT_EQ(simulatorPrivacyServiceTypeFromRawValue(text), std::nullopt) << text;
}

TEST(PrivacyServiceTypeTest, individualServicesAreTheTwelveWithoutAll)
{
    const QList<S>& services = individualPrivacyServices();
    // Stops here on a wrong size, because first() and last() need a non-empty list.
    ASSERT_EQ(services.size(), 12);
    EXPECT_EQ(services.first(), S::location);
    EXPECT_EQ(services.last(), S::siri);
    EXPECT_FALSE(services.contains(S::all));
    // Comparing addresses shows that both calls return a reference to the same list, so holding on
    // to the reference, as this test does, is fine.
    EXPECT_EQ(&individualPrivacyServices(), &services) << "built once";
}

TEST(SimulatorPrivacyErrorTest, everyCaseHasItsMessage)
{
    // Rows are written by hand, so a new error case needs its own row. The unsupported-action
    // messages are put together from the two titles: grant with all gives "Grant" and "All
    // Permissions". A negative exit status is printed with its sign.
    const std::vector<std::pair<E, QString>> rows{
        {E::AppNotInstalled{"com.example.Notes"}, "com.example.Notes is not installed on this simulator."},
        {E::UnsupportedService{"notifications"},
         QStringLiteral("Xcode's simctl doesn't list a \u201Cnotifications\u201D privacy service.")},
        {E::UnsupportedAction{A::grant, S::all},
         "Grant isn't supported for All Permissions. Use Reset to clear it instead."},
        {E::UnsupportedAction{A::revoke, S::photos},
         "Revoke isn't supported for Photos. Use Reset to clear it instead."},
        {E::ProcessLaunchFailure{"Executable not found at /usr/bin/xcrun."},
         "Couldn't run simctl: Executable not found at /usr/bin/xcrun."},
        {E::ProcessFailure{-2, "boom"}, "simctl privacy failed (exit -2): boom"},
        {E::SimulatorNotSelected{}, "Choose a booted simulator."},
        {E::SimulatorNotBooted{}, "The selected simulator is not booted."},
        {E::AppNotSelected{}, "Choose an installed app."},
        {E::InvalidBundleIdentifier{}, "That bundle identifier isn't valid."},
        {E::PrivacyStateNotInspectable{}, "Current authorization state isn't exposed by supported Simulator tooling."},
        {E::OperationCancelled{}, "Cancelled. The change may or may not have been applied."},
    };
    for (const auto& [error, message] : rows)
        EXPECT_EQ(error.message(), message);
    // Errors of the same case still differ when a single payload field does, here the status and
    // then the action.
    EXPECT_NE(E(E::ProcessFailure{3, "x"}), E(E::ProcessFailure{4, "x"}));
    EXPECT_NE(E(E::UnsupportedAction{A::grant, S::all}), E(E::UnsupportedAction{A::revoke, S::all}));
}

} // namespace
} // namespace quorvel::test
