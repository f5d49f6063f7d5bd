/*
 * Pins down the value types behind palette commands: which fields count when two actions or two
 * results are compared, and what an id and a category look like as JSON. Each test builds its own
 * values, so none depends on another or on a running application.
 */
#include "tools/CommandAction.h"
#include "tools/CommandExecutionResult.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(CommandActionTest, EqualityIgnoresSymbolAliasesAndDestructiveMark)
{
    CommandAction a{.id = {"app.launch:com.example"},
                    .title = "Launch Example",
                    .subtitle = "iPhone",
                    .category = CommandCategory::app,
                    .symbolName = "play.fill",
                    .aliases = {"com.example"},
                    .isDestructive = false,
                    .availability = CommandAvailability::unavailable("A")};
    CommandAction b = a;
    b.symbolName = "stop.fill";
    b.aliases = {};
    b.isDestructive = true;
    EXPECT_EQ(a, b);
    // The earlier changes to b stay in place, so it is availability alone that makes the two
    // differ here.
    b.availability = CommandAvailability::unavailable("B");
    EXPECT_NE(a, b);
}

TEST(CommandActionTest, IdEncodesAsAnObjectWithRawOnly)
{
    const CommandActionID id{"workspace.open:0A1B"};
    const nlohmann::json json = id;
    // The whole text is compared, so a second member in the object would fail this even if
    // decoding still worked.
    EXPECT_EQ(json.dump(), R"({"raw":"workspace.open:0A1B"})");
    EXPECT_EQ(json.get<CommandActionID>(), id);
    EXPECT_EQ(id.description(), "workspace.open:0A1B");
}

TEST(CommandActionTest, CategoryEncodesAsItsRawValueAndDecodesExactly)
{
    EXPECT_EQ(nlohmann::json(CommandCategory::app).dump(), R"("App")");
    EXPECT_EQ(nlohmann::json("Development").get<CommandCategory>(), CommandCategory::development);
    // Decoding is case-sensitive: the raw value is "App", so "app" matches no category and throws
    // instead of falling back to one.
    EXPECT_THROW(nlohmann::json("app").get<CommandCategory>(), std::invalid_argument);
}

TEST(CommandActionTest, ResultsCompareByCaseAndPayload)
{
    EXPECT_EQ(CommandExecutionResult::unavailable("A"), CommandExecutionResult::unavailable("A"));
    // Both hold the text "A", so only the case tells them apart.
    EXPECT_NE(CommandExecutionResult::unavailable("A"), CommandExecutionResult::failed("A"));
    EXPECT_EQ(CommandExecutionResult::completed(), CommandExecutionResult::completed());
    EXPECT_NE(CommandExecutionResult::openedTool(EdgeTool::apps), CommandExecutionResult::openedTool(EdgeTool::files));
}

} // namespace
} // namespace quorvel
