#include "panels/ToolRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using Log = std::vector<std::string>;

struct Model {
    Model(Log& log, std::string name) : log(log), name(std::move(name)) { log.push_back("built " + this->name); }
    Log& log;
    std::string name;
};

ToolRegistry::Steps<Model> loggingSteps()
{
    return {.hidden = [](Model& m) { m.log.push_back("hidden " + m.name); },
            .prepareQuit = [](Model& m) { m.log.push_back("prepare " + m.name); },
            .quit = [](Model& m) { m.log.push_back("quit " + m.name); },
            .finishQuit =
                [](Model& m) {
                    m.log.push_back("finish " + m.name);
                }};
}

void addTool(ToolRegistry& registry, Log& log, EdgeTool tool, std::string name,
             ToolRegistry::Build build = ToolRegistry::Build::whenFirstNeeded)
{
    registry.add<Model>(
        tool, [&log, name] { return std::make_unique<Model>(log, name); },
        [](Model&, QWidget* parent) { return new QWidget(parent); }, loggingSteps(), build);
}

TEST(ToolRegistryTest, stepsRunOnlyOnBuiltModelsInRegistrationOrderAndAStandInKeepsItsPlace)
{
    Log log;
    ToolRegistry registry;
    addTool(registry, log, EdgeTool::console, "console", ToolRegistry::Build::atLaunch);
    addTool(registry, log, EdgeTool::files, "files");
    addTool(registry, log, EdgeTool::recording, "recording", ToolRegistry::Build::atLaunch);
    addTool(registry, log, EdgeTool::push, "push");
    // A stand-in replaces the console where it stood.
    addTool(registry, log, EdgeTool::console, "stand-in", ToolRegistry::Build::atLaunch);
    registry.buildAtLaunch();
    EXPECT_EQ(log, (Log{"built stand-in", "built recording"}));

    // Built when first needed, once; a tool never built is not told it left or that we quit.
    delete registry.makeView(EdgeTool::files, nullptr);
    EXPECT_EQ(registry.model<Model>(EdgeTool::files)->name, "files");
    EXPECT_EQ(log, (Log{"built stand-in", "built recording", "built files"}));
    log.clear();
    registry.toolHidden(EdgeTool::push);
    registry.toolHidden(EdgeTool::files);
    registry.prepareQuit();
    registry.quit();
    registry.finishQuit();
    EXPECT_EQ(log,
              (Log{"hidden files", "prepare stand-in", "prepare files", "prepare recording", "quit stand-in",
                   "quit files", "quit recording", "finish stand-in", "finish files", "finish recording"}));
    EXPECT_EQ(registry.builtModel<Model>(EdgeTool::push), nullptr);
}

TEST(ToolRegistryTest, aModelIsReachedOnlyAsItsOwnType)
{
    Log log;
    ToolRegistry registry;
    addTool(registry, log, EdgeTool::files, "files");
    EXPECT_EQ(registry.model<int>(EdgeTool::files), nullptr);
    EXPECT_TRUE(log.empty()); // asking as another type builds nothing
    EXPECT_EQ(registry.model<Model>(EdgeTool::apps), nullptr);
    EXPECT_EQ(registry.makeView(EdgeTool::apps, nullptr), nullptr);
    EXPECT_NE(registry.model<Model>(EdgeTool::files), nullptr);
}

// The palette's list is by its own order key, not by the order the tools registered in.
TEST(ToolRegistryTest, commandSourcesComeByOrderKeyThenRegistrationOrderAndOnlyOfTheirTypes)
{
    using Source = std::function<QList<std::string>(const int&)>;
    ToolRegistry registry;
    const auto source = [](std::string name) {
        return Source([name](const int& context) { return QList<std::string>{name + std::to_string(context)}; });
    };
    registry.addCommands(EdgeTool::quickInput, 100, source("quick input "));
    registry.addCommands(EdgeTool::apps, 40, source("launch "));
    registry.addCommands(EdgeTool::apps, 100, source("files "));
    registry.addCommands(EdgeTool::push, 0,
                         std::function<QList<int>(const int&)>([](const int&) { return QList<int>{1}; }));

    std::vector<std::pair<int, std::string>> listed;
    for (const auto& [order, commands] : registry.commandSources<Source>())
        for (const std::string& command : commands(7))
            listed.emplace_back(order, command);
    EXPECT_EQ(listed,
              (std::vector<std::pair<int, std::string>>{{40, "launch 7"}, {100, "quick input 7"}, {100, "files 7"}}));
    EXPECT_EQ((registry.commandSources<std::function<QList<std::string>(const std::string&)>>().size()), 0u);
}

} // namespace
} // namespace quorvel
