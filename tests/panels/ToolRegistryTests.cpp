/*
 * Checks when a ToolRegistry builds its tools' models, in which order it runs their steps, and how
 * it looks up models and commands by type. A small model appends its construction and each step to
 * a log owned by the test, so order and laziness show as a plain list of strings. Tests register
 * tools, call buildAtLaunch() where launch building matters, then trigger steps and compare the
 * log. Models keep a reference to that log, so it is declared before the registry and destroyed
 * after it.
 */
#include "panels/ToolRegistry.h"

#include "TestSupport.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <map>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using Log = std::vector<std::string>;

struct Model {
    // The parameter has been moved from by the time the body runs, so the log line reads the
    // member through `this->name`.
    Model(Log& log, std::string name) : log(log), name(std::move(name)) { log.push_back("built " + this->name); }
    Log& log;
    std::string name;
};

// Leaves askBeforeQuit unset; the test about asking fills it in on its own copy.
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
    // The name is captured by copy because the model may be built long after this function has
    // returned; the log is captured by reference and must outlive the models.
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
    // The console was replaced before anything was built, so "built console" never appears; files
    // and push wait until they are needed.
    registry.buildAtLaunch();
    EXPECT_EQ(log, (Log{"built stand-in", "built recording"}));

    // Built when first needed, once; a tool never built is not told it left or that we quit.
    delete registry.makeView(EdgeTool::files, nullptr);
    // Making the view already built the model, so this lookup returns that one and the log gains a
    // single "built files".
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
    // builtModel() looks without building, so null shows that none of the steps above built push.
    EXPECT_EQ(registry.builtModel<Model>(EdgeTool::push), nullptr);
}

// A quit a person asks for asks the tools whose models are built, in registration order, until one
// says no; an answer may come late, and each question is handed the way back for the keyboard.
TEST(ToolRegistryTest, askBeforeQuitAsksBuiltModelsInOrderUntilOneSaysNo)
{
    const struct {
        const char* name;
        std::map<std::string, bool> answers;
        bool quits;
        Log asked;
    } cases[] = {
        {"every tool lets it go on", {{"console", true}, {"recording", true}}, true, {"ask console", "ask recording"}},
        {"the first says no", {{"console", false}, {"recording", true}}, false, {"ask console"}},
        {"the last says no", {{"console", true}, {"recording", false}}, false, {"ask console", "ask recording"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        ToolRegistry registry;
        for (const auto& [tool, name] : {std::pair{EdgeTool::console, "console"}, std::pair{EdgeTool::files, "files"},
                                         std::pair{EdgeTool::recording, "recording"}}) {
            ToolRegistry::Steps<Model> steps = loggingSteps();
            // The coroutine reads `c` through its closure after the wait, so the closure, handed
            // over with the steps, must still exist when the answer comes.
            steps.askBeforeQuit = [&c](Model& m, ToolRegistry::OpenedWindow opened) -> QCoro::Task<bool> {
                m.log.push_back("ask " + m.name);
                opened(nullptr);
                // Answered from the event loop, as a person's answer comes.
                auto later = QCoro::sleepFor(std::chrono::milliseconds(0));
                co_await later;
                // at() throws for a name without an answer, so the files tool, absent from every
                // case, could not be asked unnoticed.
                co_return c.answers.at(m.name);
            };
            registry.add<Model>(
                tool, [&log, name] { return std::make_unique<Model>(log, name); }, {}, std::move(steps),
                tool == EdgeTool::files ? ToolRegistry::Build::whenFirstNeeded : ToolRegistry::Build::atLaunch);
        }
        registry.buildAtLaunch();
        // Drops the "built" lines, leaving only the questions to compare.
        log.clear();
        int handed = 0;
        EXPECT_EQ(test::await(registry.askBeforeQuit([&handed](QWidget*) { ++handed; })), c.quits);
        EXPECT_EQ(log, c.asked) << "files, never built, is not asked";
        // Each question calls `opened` once before it waits: two tools asked give 2, a refusal by
        // the first gives 1.
        EXPECT_EQ(handed, int(c.asked.size()));
    }
}

TEST(ToolRegistryTest, aModelIsReachedOnlyAsItsOwnType)
{
    Log log;
    ToolRegistry registry;
    addTool(registry, log, EdgeTool::files, "files");
    EXPECT_EQ(registry.model<int>(EdgeTool::files), nullptr);
    EXPECT_TRUE(log.empty()); // asking as another type builds nothing
    // No tool is registered as apps here, so both the model and the view come back null.
    EXPECT_EQ(registry.model<Model>(EdgeTool::apps), nullptr);
    EXPECT_EQ(registry.makeView(EdgeTool::apps, nullptr), nullptr);
    // The failed request as int leaves the tool usable: asked for as its own type, it is still
    // built.
    EXPECT_NE(registry.model<Model>(EdgeTool::files), nullptr);
}

// The palette's list is by its own order key, not by the order the tools registered in.
TEST(ToolRegistryTest, commandSourcesComeByOrderKeyThenRegistrationOrderAndOnlyOfTheirTypes)
{
    using Source = std::function<QList<std::string>(const int&)>;
    ToolRegistry registry;
    // Wraps the lambda in the exact std::function type, since that type is what commandSources()
    // selects by.
    const auto source = [](std::string name) {
        return Source([name](const int& context) { return QList<std::string>{name + std::to_string(context)}; });
    };
    registry.addCommands(EdgeTool::quickInput, 100, source("quick input "));
    registry.addCommands(EdgeTool::apps, 40, source("launch "));
    registry.addCommands(EdgeTool::apps, 100, source("files "));
    // Key 0 would put this source first, but it returns a list of int and so must be left out of
    // the list for Source.
    registry.addCommands(EdgeTool::push, 0,
                         std::function<QList<int>(const int&)>([](const int&) { return QList<int>{1}; }));

    std::vector<std::pair<int, std::string>> listed;
    for (const auto& [order, commands] : registry.commandSources<Source>())
        for (const std::string& command : commands(7))
            listed.emplace_back(order, command);
    // Key 40 goes first although it was registered second; the two sources with key 100 keep their
    // registration order, quick input before files.
    EXPECT_EQ(listed,
              (std::vector<std::pair<int, std::string>>{{40, "launch 7"}, {100, "quick input 7"}, {100, "files 7"}}));
    EXPECT_EQ((registry.commandSources<std::function<QList<std::string>(const std::string&)>>().size()), 0u);
}

} // namespace
} // namespace quorvel
