/*
 * Checks how tools map to raw texts, groups and JSON. The raw text is the common thread: the
 * lookup must invert rawValue, and JSON uses the same strings. The catalogue's order is fixed too,
 * both by its ends and by its agreement with the groups.
 */
#include "toolbar/EdgeTool.h"
#include "toolbar/EdgeToolGroup.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

TEST(EdgeTool, RawValueLookupIsExact)
{
    EXPECT_EQ(edgeToolFromRawValue(QStringLiteral("appData")), EdgeTool::appData);
    // Neither case nor surrounding spaces are forgiven, and empty or unknown text gives nullopt.
    for (const char* text : {"appdata", "AppData", "APPDATA", " appData", "appData ", "", "file"})
        EXPECT_EQ(edgeToolFromRawValue(QString::fromLatin1(text)), std::nullopt) << text;
    for (EdgeTool tool : allEdgeTools)
        EXPECT_EQ(edgeToolFromRawValue(rawValue(tool)), tool);
}

TEST(EdgeTool, CatalogueOrderTitlesAndGroups)
{
    ASSERT_EQ(allEdgeTools.size(), 17u);
    EXPECT_EQ(allEdgeTools.front(), EdgeTool::files);
    EXPECT_EQ(allEdgeTools.back(), EdgeTool::workspaces);
    EXPECT_EQ(title(EdgeTool::appData), QStringLiteral("App Data & Reset"));
    EXPECT_EQ(title(EdgeTool::privacy), QStringLiteral("Privacy & Permissions"));
    EXPECT_EQ(symbolName(EdgeTool::quickInput), QStringLiteral("character.cursor.ibeam"));
    EXPECT_EQ(rawValue(EdgeTool::openURL), QStringLiteral("openURL"));

    // Walking the groups in order must reproduce the catalogue exactly, so a new tool needs the
    // same relative place in both lists, and group must point back to the list that holds it.
    std::vector<EdgeTool> concatenated;
    for (EdgeToolGroup g : allEdgeToolGroups) {
        for (EdgeTool tool : tools(g)) {
            concatenated.push_back(tool);
            EXPECT_EQ(group(tool), g);
        }
    }
    EXPECT_EQ(concatenated, std::vector<EdgeTool>(allEdgeTools.begin(), allEdgeTools.end()));
}

TEST(EdgeTool, JsonDecodingRefusesUnknownIds)
{
    EXPECT_EQ(nlohmann::json(EdgeTool::userDefaults), nlohmann::json("userDefaults"));
    EXPECT_EQ(nlohmann::json("push").get<EdgeTool>(), EdgeTool::push);
    // A wrong case and a wrong JSON type both throw; no default tool is substituted.
    EXPECT_THROW(nlohmann::json("Push").get<EdgeTool>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json(3).get<EdgeTool>(), nlohmann::json::exception);
    // A list with one unknown id fails as a whole when decoded directly.
    EXPECT_THROW((nlohmann::json{"files", "nope"}.get<std::vector<EdgeTool>>()), nlohmann::json::exception);
}

} // namespace
} // namespace quorvel
