// The plain values of the simulator controls: readings, overrides and their command lines, presets,
// messages, and the stored custom draft.
#include "TestSupport.h"

#include "tools/controls/SimulatorControlsAction.h"
#include "tools/controls/SimulatorControlsPersistence.h"
#include "tools/controls/StatusBarEditorDraft.h"
#include "tools/controls/StatusBarPreset.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Pins the text forms of the simulator controls in both directions: simctl output and stored texts
// read into enums, overrides and actions written as argument lists, errors as messages, and the
// editor draft as JSON. An override normally goes through StatusBarOverride::validated, which
// trims and checks it, before arguments() writes the command line; arguments() and the JSON
// readers do no range checks of their own. The draft tests first cover the JSON alone and then its
// storage through UserDefaults in a temporary directory. Tests share only constants, so each can
// run by itself.
const QString U = demo::phone;

// MARK: readings

struct ReadingCase {
    const char* name;
    QString output;
    // Every output goes through both parsers, so a row also states which of them must find
    // nothing: "light\n" is an appearance and no content size.
    std::optional<SimulatorAppearance> appearance;
    std::optional<SimulatorContentSize> contentSize;
};

class SimctlReadings : public ::testing::TestWithParam<ReadingCase> { };

TEST_P(SimctlReadings, TrimThenMatchAppearanceExactlyAndContentSizeInAnyCase)
{
    // The two parsers trim alike but treat case differently, so they cannot share one comparison:
    // "Dark" gives no appearance, while "LARGE" is still the large size.
    const ReadingCase& c = GetParam();
    EXPECT_EQ(simulatorAppearanceFromSimctlOutput(c.output), c.appearance);
    EXPECT_EQ(simulatorContentSizeFromSimctlOutput(c.output), c.contentSize);
}

// The whole trimmed text has to match. "light mode" is therefore no appearance although it begins
// with one, and "extra large" is not taken for "extra-large".
INSTANTIATE_TEST_SUITE_P(
    Outputs, SimctlReadings,
    ::testing::Values(ReadingCase{"darkPadded", QStringLiteral(" dark\n"), SimulatorAppearance::dark, std::nullopt},
                      ReadingCase{"lightNewline", QStringLiteral("light\n"), SimulatorAppearance::light, std::nullopt},
                      ReadingCase{"capitalDark", QStringLiteral("Dark"), std::nullopt, std::nullopt},
                      ReadingCase{"lightAndAWord", QStringLiteral("light mode"), std::nullopt, std::nullopt},
                      ReadingCase{"empty", QString(), std::nullopt, std::nullopt},
                      ReadingCase{"largeNewline", QStringLiteral("large\n"), std::nullopt, SimulatorContentSize::large},
                      ReadingCase{"capitalisedAccessibility", QStringLiteral("Accessibility-Large"), std::nullopt,
                                  SimulatorContentSize::accessibilityLarge},
                      ReadingCase{"upperCase", QStringLiteral("LARGE"), std::nullopt, SimulatorContentSize::large},
                      ReadingCase{"spaceForHyphen", QStringLiteral("extra large"), std::nullopt, std::nullopt},
                      ReadingCase{"tabbedLongest", QStringLiteral("\taccessibility-extra-extra-extra-large \n"),
                                  std::nullopt, SimulatorContentSize::accessibilityExtraExtraExtraLarge}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatorControlValues, StoredTextsAndTitlesInCaseOrder)
{
    // Scenarios and workspaces store these texts; their order is the pickers' order.
    QStringList sizes;
    QStringList titles;
    for (const SimulatorContentSize size : allSimulatorContentSizes) {
        sizes << rawValue(size);
        titles << title(size);
        // Going through the stored text and back must give the same case, which also catches two
        // cases that share one text.
        EXPECT_EQ(simulatorContentSizeFromRawValue(rawValue(size)), size);
    }
    // Compares order as well as spelling. A changed text would make sizes that were already stored
    // unreadable, so new cases may be added but existing texts have to stay.
    EXPECT_EQ(sizes,
              QStringList({"extra-small", "small", "medium", "large", "extra-large", "extra-extra-large",
                           "extra-extra-extra-large", "accessibility-medium", "accessibility-large",
                           "accessibility-extra-large", "accessibility-extra-extra-large",
                           "accessibility-extra-extra-extra-large"}));
    EXPECT_EQ(titles.first(), "Extra Small");
    // Index 6 is the seventh case, extra-extra-extra-large, the last one before the accessibility
    // sizes.
    EXPECT_EQ(titles.at(6), "Extra Extra Extra Large");
    EXPECT_EQ(titles.last(), "Accessibility Extra Extra Extra Large");
    // Unlike the reader for simctl output, this one accepts no other case: "LARGE" from simctl is
    // read, "Large" from storage is not.
    EXPECT_EQ(simulatorContentSizeFromRawValue("Large"), std::nullopt) << "stored texts are exact";

    QStringList networks;
    for (const auto value : allStatusBarDataNetworks)
        networks << rawValue(value);
    // These texts also go onto the command line as they are, as in "--dataNetwork|lte+" in the
    // override table, so the plus signs and hyphens count.
    EXPECT_EQ(networks,
              QStringList({"hide", "wifi", "3g", "4g", "lte", "lte-a", "lte+", "5g", "5g+", "5g-uwb", "5g-uc"}));
    QStringList cellular;
    // Text and title are joined into one string so that a title attached to the wrong case shows
    // up as well.
    for (const auto value : allStatusBarCellularModes)
        cellular << rawValue(value) + "=" + title(value);
    EXPECT_EQ(cellular,
              QStringList({"notSupported=Not Supported", "searching=Searching", "failed=Failed", "active=Active"}));
    EXPECT_EQ(statusBarWifiModeFromRawValue("Active"), std::nullopt);
    EXPECT_EQ(statusBarBatteryStateFromRawValue("discharging"), StatusBarBatteryState::discharging);
    EXPECT_EQ(simulatorAppearanceFromRawValue("dark"), SimulatorAppearance::dark);
    EXPECT_EQ(simulatorAppearanceFromRawValue("Dark"), std::nullopt);
}

// MARK: validation and command lines

struct OverrideCase {
    const char* name;
    // The fields as a user might enter them, before trimming and range checks.
    StatusBarOverride fields;
    QString expected; // the error message, or the arguments after the UDID joined by "|"
};

// One table serves accepted and refused overrides; whether validated() succeeds decides what a
// row's expected text is compared with.
class ValidatedOverride : public ::testing::TestWithParam<OverrideCase> { };

TEST_P(ValidatedOverride, ChecksInOrderThenBuildsTheCommandLine)
{
    const OverrideCase& c = GetParam();
    const auto result = StatusBarOverride::validated(c.fields);
    if (!result) {
        // If a row that should build a command line is refused by mistake, it also lands here and
        // fails, because its expected text is no error message.
        EXPECT_EQ(result.error().message(), c.expected);
        return;
    }
    const QStringList arguments = result->arguments(U);
    ASSERT_GE(arguments.size(), 4);
    // The fixed start of the command is checked once here, so the rows list only what follows the
    // UDID.
    EXPECT_EQ(arguments.mid(0, 4), QStringList({"simctl", "status_bar", U, "override"}));
    // Joining with a bar keeps the argument boundaries visible: "--operatorName|" is the flag
    // followed by a separate empty argument, not the flag alone.
    EXPECT_EQ(arguments.mid(4).join('|'), c.expected);
}

// Only the first bad field is reported: Wi-Fi bars of 9 hide a battery level of 500, and cellular
// bars of -2 hide a level of -1. Zero is a set value, so a lone battery level of 0 is accepted.
// Time and operator differ: a time of three spaces trims to nothing and counts as unset, which
// leaves the override empty, while an empty operator name is set and a padded one keeps its
// spaces. A time that looks like a flag still travels as the argument after --time.
INSTANTIATE_TEST_SUITE_P(
    Fields, ValidatedOverride,
    ::testing::Values(
        OverrideCase{"batteryOnly", {.batteryLevel = 10}, "--batteryLevel|10"},
        OverrideCase{"wifiBarsFour", {.wifiBars = 4}, "Wi-Fi bars must be between 0 and 3."},
        OverrideCase{"wifiBarsNegative", {.wifiBars = -1}, "Wi-Fi bars must be between 0 and 3."},
        OverrideCase{"wifiBarsEdges", {.wifiBars = 0, .cellularBars = 4}, "--wifiBars|0|--cellularBars|4"},
        OverrideCase{"wifiBarsThreeWithoutMode", {.wifiBars = 3}, "--wifiBars|3"},
        OverrideCase{"cellularBarsFive", {.cellularBars = 5}, "Cellular bars must be between 0 and 4."},
        OverrideCase{"batteryAbove", {.batteryLevel = 101}, "Battery level must be between 0 and 100."},
        OverrideCase{"batteryEdges", {.batteryLevel = 0}, "--batteryLevel|0"},
        OverrideCase{
            "wifiReportedBeforeBattery", {.wifiBars = 9, .batteryLevel = 500}, "Wi-Fi bars must be between 0 and 3."},
        OverrideCase{"cellularBeforeBattery",
                     {.cellularBars = -2, .batteryLevel = -1},
                     "Cellular bars must be between 0 and 4."},
        OverrideCase{
            "timeOfSpacesOnly", {.time = QStringLiteral("   ")}, "Set at least one status bar field before applying."},
        OverrideCase{"nothing", {}, "Set at least one status bar field before applying."},
        OverrideCase{"timeTrimmed", {.time = QStringLiteral(" 9:41 \n")}, "--time|9:41"},
        OverrideCase{"operatorEmptyIsSet", {.operatorName = QString()}, "--operatorName|"},
        OverrideCase{
            "operatorKeptUntrimmed", {.operatorName = QStringLiteral(" Carrier ")}, "--operatorName| Carrier "},
        OverrideCase{"valueLikeAFlag", {.time = QStringLiteral("--batteryLevel")}, "--time|--batteryLevel"},
        OverrideCase{"allInFieldOrder",
                     {.time = "12:00",
                      .dataNetwork = StatusBarDataNetwork::ltePlus,
                      .wifiMode = StatusBarWifiMode::searching,
                      .wifiBars = 1,
                      .cellularMode = StatusBarCellularMode::notSupported,
                      .cellularBars = 2,
                      .operatorName = "Op",
                      .batteryState = StatusBarBatteryState::charging,
                      .batteryLevel = 55},
                     "--time|12:00|--dataNetwork|lte+|--wifiMode|searching|--wifiBars|1|--cellularMode|notSupported|"
                     "--cellularBars|2|--operatorName|Op|--batteryState|charging|--batteryLevel|55"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusBarOverride, BuilderDoesNotRefuseAnEmptyOverride)
{
    // The refusal of an empty override lives in validated() alone, so a caller that skips it gets
    // a command with no fields.
    EXPECT_EQ(StatusBarOverride{}.arguments(U), QStringList({"simctl", "status_bar", U, "override"}));
}

TEST(StatusBarOverride, JsonHasAKeyPerSetFieldAndReadsNullAsUnset)
{
    const StatusBarOverride override{.time = "9:41", .wifiBars = 2, .batteryState = StatusBarBatteryState::charged};
    const nlohmann::json json = override.toJson();
    // Unset fields leave no key at all, not even a null one, although reading accepts null for
    // them.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"time":"9:41","wifiBars":2,"batteryState":"charged"})"));
    EXPECT_EQ(StatusBarOverride::fromJson(json), override);
    // Nine Wi-Fi bars are above the limit of 3 and are still read, so a decoded override has to
    // pass validated() before it is applied.
    EXPECT_EQ(StatusBarOverride::fromJson(nlohmann::json::parse(R"({"time":null,"wifiBars":9})")),
              StatusBarOverride{.wifiBars = 9})
        << "decoding does not validate";
    // One unknown text or wrongly typed value makes the whole override unreadable; the field is
    // not just skipped. That also holds for a number written as text, as on the next line.
    EXPECT_EQ(StatusBarOverride::fromJson(nlohmann::json::parse(R"({"dataNetwork":"6g"})")), std::nullopt);
    EXPECT_EQ(StatusBarOverride::fromJson(nlohmann::json::parse(R"({"wifiBars":"3"})")), std::nullopt);
    EXPECT_EQ(StatusBarOverride::fromJson(nlohmann::json::parse(R"([1])")), std::nullopt);
}

TEST(StatusBarPreset, TheThreePresetsAndTheirCommandLines)
{
    QStringList ids;
    for (const StatusBarPreset& preset : StatusBarPreset::all())
        ids << preset.id;
    EXPECT_EQ(ids, QStringList({"cleanScreenshot", "lowBattery", "noSignal"}));
    // Compares the whole command, so both the values and the order of the flags are fixed. The
    // bars are at the top of their ranges, 3 for Wi-Fi and 4 for cellular.
    EXPECT_EQ(StatusBarPreset::cleanScreenshot().override.arguments(U),
              QStringList({"simctl",
                           "status_bar",
                           U,
                           "override",
                           "--time",
                           "9:41",
                           "--dataNetwork",
                           "wifi",
                           "--wifiMode",
                           "active",
                           "--wifiBars",
                           "3",
                           "--cellularMode",
                           "active",
                           "--cellularBars",
                           "4",
                           "--batteryState",
                           "charged",
                           "--batteryLevel",
                           "100"}));
    EXPECT_EQ(StatusBarPreset::lowBattery().override,
              (StatusBarOverride{.batteryState = StatusBarBatteryState::discharging, .batteryLevel = 10}));
    // No signal is sent as explicit zeros and failed modes. Leaving the bars unset would drop
    // their flags from the command. mid(4) skips the fixed start that ends in "override".
    EXPECT_EQ(StatusBarPreset::noSignal().override.arguments(U).mid(4),
              QStringList({"--dataNetwork", "hide", "--wifiMode", "failed", "--wifiBars", "0", "--cellularMode",
                           "failed", "--cellularBars", "0"}));
    EXPECT_EQ(StatusBarPreset::lowBattery().subtitle, "10% battery, discharging");
    // Validation has to give back each preset unchanged. A preset with a value out of range or
    // with padding around its time would fail here instead of when a user applies it.
    for (const StatusBarPreset& preset : StatusBarPreset::all())
        EXPECT_EQ(StatusBarOverride::validated(preset.override), preset.override) << preset.id.toStdString();
}

// MARK: actions and messages

TEST(SimulatorControlsAction, ArgumentListOfEveryAction)
{
    using A = SimulatorControlsAction;
    // A query is the matching set command without its last word: "ui|U|appearance" reads and
    // "ui|U|appearance|dark" sets. In the override row the outer braces make the action and the
    // inner ones the override inside it.
    const std::pair<A, QString> cases[] = {
        {A::SetAppearance{SimulatorAppearance::dark}, "ui|U|appearance|dark"},
        {A::SetIncreaseContrast{true}, "ui|U|increase_contrast|enabled"},
        {A::SetIncreaseContrast{false}, "ui|U|increase_contrast|disabled"},
        {A::SetContentSize{SimulatorContentSize::extraExtraLarge}, "ui|U|content_size|extra-extra-large"},
        {A::StepContentSize{SimulatorContentSizeStep::decrement}, "ui|U|content_size|decrement"},
        {A::ApplyStatusBarOverride{{.batteryLevel = 10}}, "status_bar|U|override|--batteryLevel|10"},
        {A::QueryAppearance{}, "ui|U|appearance"},
        {A::QueryIncreaseContrast{}, "ui|U|increase_contrast"},
        {A::QueryContentSize{}, "ui|U|content_size"},
        {A::ClearStatusBarOverrides{}, "status_bar|U|clear"},
        {A::QueryStatusBarOverrides{}, "status_bar|U|list"},
    };
    for (const auto& [action, expected] : cases) {
        // Passes the one-letter text itself, not the constant of that name, so that the expected
        // strings can spell out the whole command.
        const QStringList arguments = action.arguments(QStringLiteral("U"));
        EXPECT_EQ(arguments.first(), "simctl");
        EXPECT_EQ(arguments.mid(1).join('|'), expected);
    }
    // Two actions of the same kind are equal only if their values are too; comparing the kind
    // alone would pass the table above and fail here.
    EXPECT_NE(A(A::ApplyStatusBarOverride{{.batteryLevel = 10}}), A(A::ApplyStatusBarOverride{{.batteryLevel = 11}}));
    EXPECT_NE(A(A::SetIncreaseContrast{true}), A(A::SetIncreaseContrast{false}));
}

TEST(SimulatorControlsError, Messages)
{
    using E = SimulatorControlsError;
    // The exit code is optional. Without one the "(exit N)" part is left out, while -1 is a code
    // like any other and is shown. An invalid value's message is its own text unchanged, which is
    // how the validation messages above come through as they are.
    const std::pair<E, QString> cases[] = {
        {E::SimctlFailed{2, "boom"}, "Simulator command failed (exit 2): boom"},
        {E::SimctlFailed{-1, "why"}, "Simulator command failed (exit -1): why"},
        {E::SimctlFailed{std::nullopt, "The command was cancelled."},
         "Simulator command failed: The command was cancelled."},
        {E::InvalidStatusBarValue{"Wi-Fi bars must be between 0 and 3."}, "Wi-Fi bars must be between 0 and 3."},
        {E::NoSimulatorSelected{}, "Choose a booted simulator."},
        {E::SimulatorNotBooted{}, "The selected simulator is no longer booted. Choose a simulator explicitly."},
        {E::PersistenceFailed{}, "Could not save the status bar draft."},
        {E::EmptyStatusBarOverride{}, "Set at least one status bar field before applying."},
    };
    for (const auto& [error, message] : cases)
        EXPECT_EQ(error.message(), message);
    EXPECT_EQ(E(E::SimctlFailed{std::nullopt, "a"}), E(E::SimctlFailed{std::nullopt, "a"}));
    // No exit code and exit code 0 are different errors, so an absent code must not be stored as
    // 0.
    EXPECT_NE(E(E::SimctlFailed{std::nullopt, "a"}), E(E::SimctlFailed{0, "a"}));
}

// MARK: the draft

TEST(StatusBarEditorDraft, DefaultDraftWritesExactlyTheFiveKeys)
{
    // Reads the bytes with the JSON library instead of fromJson, so that a mistake made alike in
    // writing and reading cannot cancel itself out.
    const auto json = nlohmann::json::parse(StatusBarEditorDraft{}.toJson().toStdString());
    std::set<std::string> keys;
    for (const auto& item : json.items())
        keys.insert(item.key());
    // The network, the modes, the battery state and the empty flag are left out while unset or
    // false. The five that remain are those that a stored draft must have to be read back.
    EXPECT_EQ(keys, (std::set<std::string>{"time", "wifiBars", "cellularBars", "operatorName", "batteryLevel"}));
    EXPECT_EQ(json["batteryLevel"], 100);
    EXPECT_EQ(json["time"], "");
}

TEST(StatusBarEditorDraft, RoundTripsEveryFieldAndTheEmptyBatteryField)
{
    // A draft keeps what the editor holds, valid or not: the leading space in the time and the
    // nine Wi-Fi bars have to survive the round trip, since checking is left to the override.
    const StatusBarEditorDraft full{.time = " 9:41",
                                    .dataNetwork = StatusBarDataNetwork::fiveGUWB,
                                    .wifiMode = StatusBarWifiMode::failed,
                                    .wifiBars = 9,
                                    .cellularMode = StatusBarCellularMode::notSupported,
                                    .cellularBars = 2,
                                    .operatorName = "Carrier \u00e9",
                                    .batteryState = StatusBarBatteryState::charged,
                                    .batteryLevel = 42};
    EXPECT_EQ(StatusBarEditorDraft::fromJson(full.toJson()), full);
    // The flag is stored beside the number because a level of 0 is a valid entry of its own and
    // cannot also stand for a cleared field.
    const StatusBarEditorDraft empty{.batteryLevel = 0, .batteryLevelIsEmpty = true};
    // Looks for the exact bytes, so the JSON has to be written compactly, with no space after the
    // colon.
    EXPECT_TRUE(empty.toJson().contains("\"batteryLevelIsEmpty\":true"));
    EXPECT_EQ(StatusBarEditorDraft::fromJson(empty.toJson()), empty);
}

struct DraftJsonCase {
    const char* name;
    const char* json;
    // Says only whether the document can be read; the values that come out are covered by the
    // round trip above.
    bool readable;
};

class StoredDraftJson : public ::testing::TestWithParam<DraftJsonCase> { };

TEST_P(StoredDraftJson, NeedsTheFiveKeysAndKnownTexts)
{
    const DraftJsonCase& c = GetParam();
    EXPECT_EQ(StatusBarEditorDraft::fromJson(QByteArray(c.json)).has_value(), c.readable);
}

// The five basic keys must be present and not null, whereas the optional ones may be null or
// missing. Types are strict: "0" as text and a level of 1.5 are refused, not converted. An unknown
// network or a textual empty flag refuses the whole draft, even when the five keys are in order.
INSTANTIATE_TEST_SUITE_P(
    Documents, StoredDraftJson,
    ::testing::Values(
        DraftJsonCase{"minimal", R"({"time":"","wifiBars":0,"cellularBars":0,"operatorName":"","batteryLevel":1})",
                      true},
        DraftJsonCase{"anyKeyOrderAndNulls",
                      R"({"batteryLevel":1,"dataNetwork":null,"wifiMode":null,"operatorName":"x","cellularBars":0,)"
                      R"("wifiBars":0,"time":"t","cellularMode":null,"batteryState":null,"batteryLevelIsEmpty":null})",
                      true},
        DraftJsonCase{"noTime", R"({"wifiBars":0,"cellularBars":0,"operatorName":"","batteryLevel":1})", false},
        DraftJsonCase{"nullTime", R"({"time":null,"wifiBars":0,"cellularBars":0,"operatorName":"","batteryLevel":1})",
                      false},
        DraftJsonCase{
            "unknownNetwork",
            R"({"time":"","wifiBars":0,"cellularBars":0,"operatorName":"","batteryLevel":1,"dataNetwork":"6g"})",
            false},
        DraftJsonCase{"barsAsText", R"({"time":"","wifiBars":"0","cellularBars":0,"operatorName":"","batteryLevel":1})",
                      false},
        DraftJsonCase{"fractionalLevel",
                      R"({"time":"","wifiBars":0,"cellularBars":0,"operatorName":"","batteryLevel":1.5})", false},
        DraftJsonCase{
            "emptyFlagAsText",
            R"({"time":"","wifiBars":0,"cellularBars":0,"operatorName":"","batteryLevel":1,"batteryLevelIsEmpty":"yes"})",
            false},
        DraftJsonCase{"notJson", "{time:", false}, DraftJsonCase{"array", "[]", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatorControlsPersistence, KeepsTheDraftAsJsonDataAndLeavesAnUnreadableOneInPlace)
{
    TempDir dir;
    // The file lies in the temporary directory, so the test neither reads nor changes the settings
    // of whoever runs it.
    UserDefaults defaults(dir.filePath("Quorvel.plist"));
    // The key is left to its default here. The store only points to the defaults object, which
    // therefore has to outlive it.
    const SimulatorControlsPersistence store{.defaults = &defaults};
    // Drafts are saved under this exact text; with another key, those already stored would no
    // longer be found.
    EXPECT_EQ(store.key, "Quorvel.SimulatorControls.statusBarDraft");
    EXPECT_EQ(store.loadDraft(), StatusBarEditorDraft{}) << "nothing stored";

    // Valid JSON that lacks four of the five required keys, so it is the draft reader that refuses
    // it and not the JSON parser.
    const QByteArray unreadable = R"({"wifiBars":0})";
    ASSERT_TRUE(defaults.setData(store.key, unreadable));
    EXPECT_EQ(store.loadDraft(), StatusBarEditorDraft{});
    // Loading falls back to a default draft in memory only and must not write that back over the
    // stored bytes.
    EXPECT_EQ(defaults.data(store.key).value(), unreadable) << "left untouched until the next save";
    // The same key now holds a string where data is expected; this too must end in the default
    // draft.
    ASSERT_TRUE(defaults.setString(store.key, "not data"));
    EXPECT_EQ(store.loadDraft(), StatusBarEditorDraft{});

    const StatusBarEditorDraft draft{.time = "10:00", .batteryLevel = 42};
    // Saving goes ahead over the string left by the step before, so an unreadable value does not
    // block later drafts.
    ASSERT_TRUE(store.saveDraft(draft));
    EXPECT_EQ(store.loadDraft(), draft);
    // A second object on the same path has not seen the save, so finding the draft through it
    // shows that it reached the file and not just the first object's memory.
    UserDefaults reread(dir.filePath("Quorvel.plist"));
    const auto stored = reread.data(store.key);
    // The result is wrapped twice, and both layers have to hold something before the double
    // dereference below is valid.
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ(StatusBarEditorDraft::fromJson(**stored), draft);
}

} // namespace
