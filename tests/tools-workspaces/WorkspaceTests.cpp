/*
 * Checks the Workspace value, its JSON coding and the small dashboard helpers, without a store or
 * files. Workspace keeps tools and appearance as raw text, and typed accessors give the part of it
 * this version knows; several tests set the raw side and read the typed side, or the reverse. The
 * decoding tests start from minimalItem() and change it, so a result can be traced to that change.
 */
#include "platform/ReferenceDate.h"
#include "tools/workspaces/Workspace.h"

#include "platform/UUIDText.h"
#include "tools/workspaces/WorkspaceCoding.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <functional>

namespace quorvel::test {
namespace {

using nlohmann::json;

// Contains letters, so that lowering its case in the lowerCaseID test really changes the text.
const QString someID = QStringLiteral("6B1C0E2A-3F4D-4E5F-8A9B-0C1D2E3F4A5B");

// The smallest readable item.
json minimalItem()
{
    // The fractions .25 and .5 are exact in binary and whole in milliseconds, so dates can be
    // compared without a tolerance.
    return json{{"id", someID.toStdString()},
                {"schemaVersion", 1},
                {"name", "Checkout"},
                {"createdAt", 700000000.25},
                {"updatedAt", 700000100.5},
                {"simulatorPreference", json::object()},
                {"quickActionRawValues", json::array()}};
}

// Optional members without a value are left out altogether, not written as null.
TEST(Workspace, NewDraftEncodesWithExactlyTheRequiredMembers)
{
    const Workspace draft = Workspace::make();
    const json item = WorkspaceCoding::encode(draft);
    std::vector<std::string> keys;
    for (const auto& [key, value] : item.items())
        keys.push_back(key);
    // The expected names are in alphabetical order because nlohmann::json sorts the members of an
    // object by default.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"createdAt", "id", "name", "quickActionRawValues", "schemaVersion",
                                        "simulatorPreference", "updatedAt"}));
    EXPECT_EQ(item["schemaVersion"], 1);
    // A draft may have an empty name and still be encoded; coding does not apply the store's rule
    // against blank names.
    EXPECT_EQ(item["name"], "");
    EXPECT_EQ(item["simulatorPreference"], json::object());
    EXPECT_EQ(item["quickActionRawValues"], json::array());
    EXPECT_EQ(item["id"].get<std::string>(), uuidText(draft.id).toStdString());
}

TEST(Workspace, FullItemSurvivesARoundTrip)
{
    // The odd 123 milliseconds test that the fraction survives being stored as seconds in a
    // floating-point number.
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc());
    const Workspace workspace = Workspace::make({
        .name = QStringLiteral("Checkout"),
        .createdAt = created,
        .updatedAt = created.addSecs(60),
        .lastOpenedAt = created.addSecs(120),
        .simulatorPreference = {.exactUDID = QStringLiteral("UDID"),
                                .deviceTypeIdentifier = QStringLiteral("type"),
                                .runtimeIdentifier = QStringLiteral("runtime"),
                                .deviceName = QStringLiteral("iPhone 15")},
        .appReference = WorkspaceAppReference{QStringLiteral("com.example.Shop"), QStringLiteral("Shop")},
        .initialTool = EdgeTool::console,
        .appearancePreference = SimulatorAppearance::dark,
        .locationPresetID = QUuid::createUuid(),
        .scenarioID = QUuid::createUuid(),
        .quickActionIDs = {CommandActionID{QStringLiteral("simulator.screenshot")}},
        .notes = QStringLiteral("Notes"),
        .dashboardTools = {EdgeTool::console, EdgeTool::apps},
    });
    const json item = WorkspaceCoding::encode(workspace);
    EXPECT_EQ(item["createdAt"], ReferenceDate::secondsSince(created));
    EXPECT_EQ(item["appearancePreferenceRawValue"], "dark");
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(item["dashboardToolRawValues"], (json{"console", "apps"}));
    // Goes through dump() and parse() so that the text form of the numbers is tested as well, not
    // just the JSON value in memory.
    EXPECT_EQ(WorkspaceCoding::decode(json::parse(item.dump())), workspace);
}

// Member changes of the minimal item and whether the item still reads.
struct ItemCase {
    const char* name;
    // Receives a fresh minimal item, so no case sees the changes of another.
    std::function<void(json&)> change;
    bool readable;
};

class WorkspaceItemReading : public ::testing::TestWithParam<ItemCase> { };

TEST_P(WorkspaceItemReading, ReadsStrictly)
{
    json item = minimalItem();
    GetParam().change(item);
    EXPECT_EQ(WorkspaceCoding::decode(item).has_value(), GetParam().readable);
}

// A missing, null or wrongly typed required member rejects the whole item. Optional members may be
// null, but one that is present and malformed, such as an app without a bundle identifier, also
// rejects it. Raw values unknown to this version are accepted, since they are just text. A date
// may be an integer, but 1e300 seconds lies beyond what can be turned into a date.
INSTANTIATE_TEST_SUITE_P(
    Members, WorkspaceItemReading,
    ::testing::Values(
        ItemCase{"minimal", [](json&) {}, true},
        ItemCase{"withoutQuickActions", [](json& item) { item.erase("quickActionRawValues"); }, false},
        ItemCase{"withoutName", [](json& item) { item.erase("name"); }, false},
        ItemCase{"nullName", [](json& item) { item["name"] = nullptr; }, false},
        ItemCase{"createdAtAsISOText", [](json& item) { item["createdAt"] = "2023-03-07T12:00:00Z"; }, false},
        ItemCase{"integerDate", [](json& item) { item["createdAt"] = 700000000; }, true},
        ItemCase{"fractionalSchemaVersion", [](json& item) { item["schemaVersion"] = 1.5; }, false},
        ItemCase{"idNotAUUID", [](json& item) { item["id"] = "not-a-uuid"; }, false},
        ItemCase{"lowerCaseID", [](json& item) { item["id"] = someID.toLower().toStdString(); }, true},
        ItemCase{"numberAmongQuickActions",
                 [](json& item) {
                     // One element of the wrong type rejects the item; it is not skipped.
                     item["quickActionRawValues"] = json{"a", 2};
                 },
                 false},
        ItemCase{"preferenceNotAnObject", [](json& item) { item["simulatorPreference"] = json::array(); }, false},
        ItemCase{"nullOptionals",
                 [](json& item) {
                     item["notes"] = nullptr;
                     item["lastOpenedAt"] = nullptr;
                     item["appReference"] = nullptr;
                 },
                 true},
        ItemCase{"appWithoutBundleIdentifier",
                 [](json& item) {
                     item["appReference"] = json{{"displayName", "Shop"}};
                 },
                 false},
        ItemCase{"scenarioIDNotAUUID", [](json& item) { item["scenarioID"] = "nope"; }, false},
        ItemCase{"unknownRawValues",
                 [](json& item) {
                     item["initialToolRawValue"] = "future";
                     item["appearancePreferenceRawValue"] = "sepia";
                     // Braces around a single string make an array of one element here, not a bare
                     // string.
                     item["dashboardToolRawValues"] = json{"future"};
                 },
                 true},
        ItemCase{"dateBeyondAnyCalendar", [](json& item) { item["updatedAt"] = 1e300; }, false}),
    [](const ::testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

TEST(Workspace, AbsentOptionalsReadAbsentAndExtraMembersAreNotKept)
{
    json item = minimalItem();
    item["comesFromANewerVersion"] = true;
    const std::optional<Workspace> workspace = WorkspaceCoding::decode(item);
    ASSERT_TRUE(workspace);
    EXPECT_FALSE(workspace->dashboardToolRawValues);
    EXPECT_FALSE(workspace->notes);
    EXPECT_FALSE(workspace->lastOpenedAt);
    // Decoding a readable item drops members it does not know. The store keeps them only for items
    // it could not read, which it writes back as they were.
    EXPECT_FALSE(WorkspaceCoding::encode(*workspace).contains("comesFromANewerVersion"));
    EXPECT_EQ(ReferenceDate::secondsSince(workspace->createdAt), 700000000.25);
}

TEST(Workspace, DashboardToolsNormaliseAndKeepUnknownIdsAfterTheKnownOnes)
{
    Workspace workspace = Workspace::make();
    // "settings" is not a dashboard tool and the second "console" is a repeat, so two tools
    // remain, in the order of their first appearance.
    workspace.dashboardToolRawValues = QStringList{"console", "settings", "console", "apps"};
    EXPECT_EQ(workspace.dashboardTools(), (QList<EdgeTool>{EdgeTool::console, EdgeTool::apps}));

    workspace.dashboardToolRawValues = QStringList{"future", "apps"};
    // The setter replaces the known tools and puts the unknown ids after them: "apps" is part of
    // the new list and not repeated, while "future" moves to the end.
    workspace.setDashboardTools({EdgeTool::location, EdgeTool::apps});
    EXPECT_EQ(workspace.dashboardToolRawValues, (QStringList{"location", "apps", "future"}));
    workspace.setDashboardTools({});
    EXPECT_EQ(workspace.dashboardToolRawValues, QStringList{"future"});

    workspace.dashboardToolRawValues = QStringList{"apps"};
    // With no unknown id left to keep, the member becomes absent instead of an empty list.
    workspace.setDashboardTools({});
    EXPECT_FALSE(workspace.dashboardToolRawValues);

    // The constructor takes typed tools only, and leaves an empty list out.
    EXPECT_FALSE(
        Workspace::make({.dashboardTools = {EdgeTool::settings, EdgeTool::workspaces}}).dashboardToolRawValues);
}

TEST(Workspace, QuickActionsAreCutToSixteen)
{
    QList<CommandActionID> ids;
    // Twenty ids, four over the limit.
    for (int i = 0; i < 20; ++i)
        ids << CommandActionID{QStringLiteral("id.%1").arg(i)};
    Workspace workspace = Workspace::make({.quickActionIDs = ids});
    EXPECT_EQ(workspace.quickActionIDs(), ids.first(16));
    // The setter cuts as well: 18 ids are passed, id.2 to id.19, and id.2 to id.17 remain.
    workspace.setQuickActionIDs(ids.mid(2));
    EXPECT_EQ(workspace.quickActionIDs(), ids.mid(2, 16));
}

TEST(Workspace, TypedAccessorsMatchRawValuesExactly)
{
    Workspace workspace = Workspace::make();
    // A valid first tool, although the dashboard list leaves it out.
    workspace.initialToolRawValue = QStringLiteral("settings");
    EXPECT_EQ(workspace.initialTool(), EdgeTool::settings);
    // Matching is case-sensitive, so "Settings" names no tool and reads as absent.
    workspace.initialToolRawValue = QStringLiteral("Settings");
    EXPECT_EQ(workspace.initialTool(), std::nullopt);
    workspace.appearancePreferenceRawValue = QStringLiteral("Dark");
    EXPECT_EQ(workspace.appearancePreference(), std::nullopt);
    workspace.setAppearancePreference(SimulatorAppearance::light);
    EXPECT_EQ(workspace.appearancePreferenceRawValue, QStringLiteral("light"));
    workspace.setInitialTool(std::nullopt);
    EXPECT_FALSE(workspace.initialToolRawValue);
}

TEST(Workspace, TargetSummaryJoinsTheParts)
{
    Workspace workspace = Workspace::make();
    EXPECT_EQ(workspace.targetSummary(), QString());
    workspace.simulatorPreference.deviceName = QStringLiteral("iPhone 15");
    // Without a display name the bundle identifier stands in for it; once a display name is set
    // below, that is shown instead.
    workspace.appReference = WorkspaceAppReference{QStringLiteral("com.example.Shop"), std::nullopt};
    EXPECT_EQ(workspace.targetSummary(), QStringLiteral("iPhone 15 \u00B7 com.example.Shop"));
    // Present but empty still counts as a part.
    workspace.simulatorPreference.deviceName = QString();
    workspace.appReference->displayName = QStringLiteral("Shop");
    EXPECT_EQ(workspace.targetSummary(), QStringLiteral(" \u00B7 Shop"));
}

TEST(Workspace, DashboardHelpers)
{
    const QList<EdgeTool> five{EdgeTool::files, EdgeTool::apps, EdgeTool::push, EdgeTool::console, EdgeTool::location};
    // Five tools in rows of two give rows of 2, 2 and 1.
    const auto rows = chunked(five, 2);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2], QList<EdgeTool>{EdgeTool::location});
    // A row size of 0 is treated as 1, hence five rows.
    EXPECT_EQ(chunked(five, 0).size(), 5);
    EXPECT_TRUE(chunked({}, 2).isEmpty());

    const QList<EdgeTool> addable = addableDashboardTools({});
    ASSERT_EQ(addable.size(), 15);
    EXPECT_EQ(addable.front(), EdgeTool::files);
    EXPECT_EQ(addable.back(), EdgeTool::console);
    EXPECT_FALSE(addableDashboardTools({EdgeTool::apps}).contains(EdgeTool::apps));

    // Removes both occurrences of the tool, not just the first.
    EXPECT_EQ(removingDashboardTool(EdgeTool::apps, {EdgeTool::apps, EdgeTool::push, EdgeTool::apps}),
              QList<EdgeTool>{EdgeTool::push});
    EXPECT_TRUE(dashboardCardScrolls(EdgeTool::recording));
    EXPECT_FALSE(dashboardCardScrolls(EdgeTool::console));
}

} // namespace
} // namespace quorvel::test
