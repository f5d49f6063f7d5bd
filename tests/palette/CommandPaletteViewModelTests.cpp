/*
 * Drives the palette's view model without any widget: hand-made entries go in through load(),
 * queries and selection steps change what is visible and selected, and execute() or runSelected()
 * dispatches an entry. An entry's run notes its id in the fixture and, if a gate is set, waits on
 * it, which lets a test look at the model while a command is still going. Recents travel through
 * the environment's defaults, so a second store opened on them can write what the model will show
 * or read what it recorded.
 */
#include "PaletteTestSupport.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;

// Entries whose runs answer what the test says, when the test says.
class CommandPaletteViewModelTest : public ::testing::Test {
protected:
    PaletteEnvironment environment;
    std::unique_ptr<CommandPaletteViewModel> model;
    QStringList runs;
    std::shared_ptr<PendingChild> gate; // completes a run that waits

    void SetUp() override
    {
        environment.bootAndSelect();
        model = std::make_unique<CommandPaletteViewModel>(CommandRecentsStore(environment.defaults.get()));
    }

    CommandEntry entry(const QString& id, const QString& title,
                       CommandExecutionResult result = CommandExecutionResult::completed(),
                       std::optional<QString> bound = std::nullopt,
                       CommandAvailability availability = CommandAvailability::available())
    {
        CommandEntry made{.action = {.id = {id},
                                     .title = title,
                                     .subtitle = std::nullopt,
                                     .category = CommandCategory::simulator,
                                     .symbolName = "link",
                                     .aliases = {},
                                     .isDestructive = false,
                                     .availability = std::move(availability)},
                          .run = {},
                          .boundSimulatorUDID = std::move(bound)};
        // A plain lambda that passes its captures on as arguments. Were it a coroutine itself, the
        // captures would stay in the function object, and a waiting run would read freed memory
        // once that entry was gone.
        made.run = [this, id, result](CommandEnvironmentProviding&) -> QCoro::Task<CommandExecutionResult> {
            return run(this, id, result);
        };
        return made;
    }
    // The id and result are taken by value so that the coroutine keeps its own copies while it
    // waits. The fixture pointer is not owned, so a waiting run must be completed before the test
    // ends.
    static QCoro::Task<CommandExecutionResult> run(CommandPaletteViewModelTest* test, QString id,
                                                   CommandExecutionResult result)
    {
        // Noted before the wait, so runs lists the commands that started, not those that finished.
        test->runs << id;
        // The local copy keeps the gate alive and lets a test reset the fixture's gate while this
        // run waits on it. Without a gate the run finishes at once.
        if (const std::shared_ptr<PendingChild> waiting = test->gate)
            co_await *waiting;
        co_return result;
    }

    void load(QList<CommandEntry> entries, CommandRecordingAvailability recording = CommandRecordingAvailability::idle)
    {
        CommandContext context;
        context.recording = recording;
        model->setLatestContext(context);
        model->setLatestAllEntries(std::move(entries));
        // Comes last because it settles the selection against the entries just set. The query is
        // left as it was.
        model->normalizeSelection();
    }
    QList<CommandEntry> standard()
    {
        return {entry("navigation.files", "Open Files"),
                entry("navigation.apps", "Open Apps"),
                entry("navigation.sandbox", "Open Sandbox"),
                entry("navigation.console", "Open Console"),
                entry("simulator.screenshot", "Take Screenshot"),
                entry("recording.start", "Start Screen Recording"),
                entry("app.launch:com.example.notes", "Launch Notes")};
    }
    QStringList visible() const { return idsOf(model->visibleEntries()); }
    // Looks through all entries, not just the visible ones, so a hidden command can be dispatched
    // too; with duplicate ids the first one runs. It returns only after the run has finished, so a
    // command that waits on a gate has to be started through the model instead.
    CommandExecutionResult execute(const QString& id)
    {
        for (const CommandEntry& e : model->latestAllEntries())
            if (e.action.id.raw == id)
                return await(model->execute(e, environment));
        ADD_FAILURE() << "no entry " << id.toStdString();
        return {};
    }
};

TEST_F(CommandPaletteViewModelTest, EmptyQueryShowsRecentsThenTheSuggestionsThatExist)
{
    load(standard());
    EXPECT_EQ(visible(),
              (QStringList{"simulator.screenshot", "recording.start", "navigation.apps", "navigation.sandbox",
                           "navigation.console"}));
    EXPECT_EQ(model->selectedID(), CommandActionID{"simulator.screenshot"});

    // A recent that is also a suggestion is listed once; one naming a command that is gone is
    // skipped but stays stored.
    const CommandRecentsStore recents(environment.defaults.get());
    // Recorded from oldest to newest, and shown the other way round: Launch Notes comes first,
    // then Open Apps, then the suggestions not listed yet.
    recents.record("app.launch:com.example.gone");
    recents.record("navigation.apps");
    recents.record("app.launch:com.example.notes");
    model->setQuery("   ");
    EXPECT_EQ(visible(),
              (QStringList{"app.launch:com.example.notes", "navigation.apps", "simulator.screenshot", "recording.start",
                           "navigation.sandbox", "navigation.console"}));
    EXPECT_EQ(recents.load().size(), 3);
    EXPECT_FALSE(model->showsNoMatches());
}

TEST_F(CommandPaletteViewModelTest, ARecordingOffersStopAsTheSecondSuggestion)
{
    QList<CommandEntry> entries = standard();
    // Index 5 is recording.start in standard(), so the stop command takes the place of the start
    // command.
    entries[5] = entry("recording.stop", "Stop Screen Recording");
    load(entries, CommandRecordingAvailability::active);
    EXPECT_EQ(visible().mid(0, 2), (QStringList{"simulator.screenshot", "recording.stop"}));
}

TEST_F(CommandPaletteViewModelTest, TypingNarrowsAndTheSelectionFollows)
{
    load(standard());
    model->setQuery("open");
    EXPECT_EQ(visible(),
              (QStringList{"navigation.files", "navigation.apps", "navigation.sandbox", "navigation.console"}));
    EXPECT_EQ(model->selectedID(), CommandActionID{"navigation.files"});
    model->select(CommandActionID{"navigation.sandbox"});
    model->setQuery("open s");
    EXPECT_EQ(model->selectedID(), CommandActionID{"navigation.sandbox"}); // still visible: stays
    model->setQuery("open ap");
    EXPECT_EQ(model->selectedID(), CommandActionID{"navigation.apps"}); // hidden: the first result
    model->setQuery("zzzz");
    EXPECT_EQ(model->selectedID(), std::nullopt);
    EXPECT_TRUE(model->showsNoMatches());
    // The index is 0 even with nothing selected, so it cannot tell an empty list from a selected
    // first row; selectedID can.
    EXPECT_EQ(model->selectedIndex(), 0);
}

TEST_F(CommandPaletteViewModelTest, SelectionWrapsAtBothEndsForAnyStep)
{
    load(standard());
    model->setQuery("open");
    model->moveSelection(-1);
    EXPECT_EQ(model->selectedID(), CommandActionID{"navigation.console"});
    model->moveSelection(1);
    EXPECT_EQ(model->selectedID(), CommandActionID{"navigation.files"});
    // From index 0 the step gives -9. The remainder by 4 is -1 in C++, and adding 4 gives 3, so a
    // single addition without the remainder would not be enough.
    model->moveSelection(-9); // four visible: index 3
    EXPECT_EQ(model->selectedIndex(), 3);

    load({entry("a", "Alpha"), entry("b", "Beta")});
    model->setQuery("a");
    model->select(CommandActionID{"a"});
    // Both titles contain an "a", so two rows are visible: 0 + 3 is 3, and 3 modulo 2 is 1, the
    // second row.
    model->moveSelection(3);
    EXPECT_EQ(model->selectedID(), CommandActionID{"b"});
    model->setQuery("zzz");
    // With no visible rows there is no count to wrap by, so the step has to leave the selection
    // empty.
    model->moveSelection(1);
    EXPECT_EQ(model->selectedID(), std::nullopt);
}

// boundOff fails all three checks at first: a command is running, it is unavailable, and it is
// bound to udidB while udidA is selected. The reason it gets at each stage therefore shows which
// check comes first.
TEST_F(CommandPaletteViewModelTest, DispatchRefusesRunningThenUnavailableThenStaleSimulator)
{
    load({entry("busy", "Busy"),
          entry("boundOff", "Bound Off", CommandExecutionResult::completed(), udidB,
                CommandAvailability::unavailable("Off first.")),
          entry("bound", "Bound", CommandExecutionResult::completed(), udidB)});

    gate = std::make_shared<PendingChild>();
    const std::shared_ptr<PendingChild> waiting = gate;
    // The task starts at once and runs up to the gate, so the model is already executing when this
    // call returns.
    auto busy = model->execute(model->latestAllEntries()[0], environment);
    gate.reset();
    EXPECT_TRUE(model->isExecuting());
    EXPECT_EQ(execute("boundOff"),
              CommandExecutionResult::unavailable(CommandPaletteViewModel::alreadyRunningReason()));
    waiting->complete(exitWith(0));
    EXPECT_EQ(await(std::move(busy)), CommandExecutionResult::completed());

    EXPECT_EQ(execute("boundOff"), CommandExecutionResult::unavailable("Off first."));
    EXPECT_EQ(execute("bound"), CommandExecutionResult::unavailable(CommandPaletteViewModel::simulatorChangedReason()));
    EXPECT_EQ(runs, QStringList{"busy"});
}

TEST_F(CommandPaletteViewModelTest, AStaleBindingIsRefusedAndAnUnboundEntryRunsWhateverTheSelection)
{
    load({entry("bound", "Bound", CommandExecutionResult::completed(), udidA),
          entry("navigation.apps", "Open Apps", CommandExecutionResult::openedTool(EdgeTool::apps))});
    EXPECT_EQ(execute("bound"), CommandExecutionResult::completed());
    environment.SelectionFixture::selection->selectSimulator(udidB);
    EXPECT_EQ(execute("bound"), CommandExecutionResult::unavailable(CommandPaletteViewModel::simulatorChangedReason()));
    environment.SelectionFixture::selection->selectSimulator(std::nullopt);
    // No selection counts as a changed simulator too, not as a match for any binding.
    EXPECT_EQ(execute("bound"), CommandExecutionResult::unavailable(CommandPaletteViewModel::simulatorChangedReason()));
    EXPECT_EQ(execute("navigation.apps"), CommandExecutionResult::openedTool(EdgeTool::apps));
    EXPECT_EQ(runs, (QStringList{"bound", "navigation.apps"}));
}

TEST_F(CommandPaletteViewModelTest, RecordsEveryResultButUnavailable)
{
    load({entry("failing", "Failing", CommandExecutionResult::failed("Broke.")),
          entry("refusing", "Refusing", CommandExecutionResult::unavailable("Gone.")),
          entry("simulator.screenshot", "Take Screenshot")});
    EXPECT_EQ(execute("failing"), CommandExecutionResult::failed("Broke."));
    EXPECT_EQ(execute("refusing"), CommandExecutionResult::unavailable("Gone."));
    EXPECT_FALSE(model->isExecuting());
    // As a presentation does: clear the selection, then normalise.
    model->select(std::nullopt);
    // load() had selected the screenshot, the only row then. It is still visible, so without the
    // cleared selection it would stay selected instead of the new first row.
    model->setQuery("");
    EXPECT_EQ(visible(), (QStringList{"failing", "simulator.screenshot"}));
    EXPECT_EQ(model->selectedID(), CommandActionID{"failing"});
}

TEST_F(CommandPaletteViewModelTest, ASecondDispatchWhileOneAwaitsIsRefusedAndNotRecorded)
{
    load({entry("slow", "Slow"), entry("other", "Other")});
    gate = std::make_shared<PendingChild>();
    const std::shared_ptr<PendingChild> waiting = gate;
    auto slow = model->execute(model->latestAllEntries()[0], environment);
    gate.reset();
    EXPECT_EQ(execute("other"), CommandExecutionResult::unavailable(CommandPaletteViewModel::alreadyRunningReason()));
    waiting->complete(exitWith(0));
    EXPECT_EQ(await(std::move(slow)), CommandExecutionResult::completed());
    EXPECT_FALSE(model->isExecuting());
    QStringList recorded;
    for (const auto& recent : CommandRecentsStore(environment.defaults.get()).load())
        recorded << recent.actionID;
    EXPECT_EQ(recorded, QStringList{"slow"});
}

TEST_F(CommandPaletteViewModelTest, RunSelectedRunsOnlyAVisibleSelection)
{
    load({entry("a", "Alpha"), entry("b", "Beta")});
    model->select(std::nullopt);
    EXPECT_EQ(await(model->runSelected(environment)), std::nullopt);
    model->setQuery("alpha");
    // select() takes an id that the query hides, so runSelected() has to check for itself that the
    // selection is visible before it runs anything.
    model->select(CommandActionID{"b"});
    EXPECT_EQ(await(model->runSelected(environment)), std::nullopt);
    model->select(CommandActionID{"a"});
    EXPECT_EQ(await(model->runSelected(environment)), CommandExecutionResult::completed());
    EXPECT_EQ(runs, QStringList{"a"});
}

TEST_F(CommandPaletteViewModelTest, DuplicateIdsDoNotFail)
{
    // Code that looks entries up by id must put up with two entries sharing one: both stay as rows
    // of their own.
    load({entry("same", "Alpha"), entry("same", "Alphabet")});
    model->setQuery("alpha");
    EXPECT_EQ(visible(), (QStringList{"same", "same"}));
}

} // namespace
} // namespace quorvel
