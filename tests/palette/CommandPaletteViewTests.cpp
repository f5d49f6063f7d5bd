/*
 * Drives the palette's widget with real key presses and clicks and reads back what it shows, runs
 * and tells assistive technology. The fixture joins an environment, a view model and a view;
 * entries set on the model become rows, keys go to the search field, and a finished command may
 * call the dismissal callback, which is counted. As in a presentation, tests change the model and
 * expect the view to follow. Some effects arrive only through the event loop, so events are
 * processed before those are checked.
 */
#include "AccessibleRowReading.h"
#include "PaletteTestSupport.h"
#include "SelectionMarkSupport.h"

#include "palette/CommandPaletteView.h"
#include "ui-kit/ElidedLabel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;

class CommandPaletteViewTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the view goes before the model it shows, and the
    // model before the environment.
    PaletteEnvironment environment;
    std::unique_ptr<CommandPaletteViewModel> model;
    std::unique_ptr<CommandPaletteView> view;
    // Counts the calls of the callback given to the view; 0 means that the palette stayed open.
    int dismissals = 0;
    QStringList runs;
    std::shared_ptr<PendingChild> gate;

    void SetUp() override
    {
        environment.bootAndSelect();
        model = std::make_unique<CommandPaletteViewModel>(CommandRecentsStore(environment.defaults.get()));
        view = std::make_unique<CommandPaletteView>(environment, *model, [this] { ++dismissals; });
        // A fixed size gives the rows a known room, so that scrolling, shortening and the pictures
        // taken of the view depend on real geometry.
        view->resize(640, 440);
        view->show();
    }

    CommandEntry entry(const QString& id, const QString& title,
                       CommandExecutionResult result = CommandExecutionResult::completed(),
                       CommandAvailability availability = CommandAvailability::available(), bool destructive = false,
                       std::optional<QString> subtitle = std::nullopt)
    {
        CommandEntry made{.action = {.id = {id},
                                     .title = title,
                                     .subtitle = std::move(subtitle),
                                     .category = CommandCategory::testing,
                                     .symbolName = "link",
                                     .aliases = {},
                                     .isDestructive = destructive,
                                     .availability = std::move(availability)},
                          .run = {},
                          .boundSimulatorUDID = std::nullopt};
        // The captures are handed to a static coroutine as arguments, which it copies into its own
        // frame, so a waiting run does not depend on the entry that started it.
        made.run = [this, id, result](CommandEnvironmentProviding&) {
            return run(this, id, result);
        };
        return made;
    }
    static QCoro::Task<CommandExecutionResult> run(CommandPaletteViewTest* test, QString id,
                                                   CommandExecutionResult result)
    {
        test->runs << id;
        if (const std::shared_ptr<PendingChild> waiting = test->gate)
            co_await *waiting;
        co_return result;
    }
    // Starts over as a new presentation does. The old query and selection are cleared first, since
    // a selection that is still visible would be kept; the last call then selects the first row.
    // With the query empty, only recents and suggestions get a row, so tests with other ids have
    // to type something.
    void load(QList<CommandEntry> entries)
    {
        model->setQuery("");
        model->select(std::nullopt);
        model->setLatestContext(CommandContext{});
        model->setLatestAllEntries(std::move(entries));
        model->normalizeSelection();
    }
    QStringList visibleTexts() const
    {
        QStringList texts;
        // Labels with a text of one character are left out as well as empty ones, so titles looked
        // for here need at least two. An elided label is a QLabel too and gives its whole text,
        // however little of it is shown.
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view.get()) && !label->text().isEmpty() && label->text().size() > 1)
                texts << label->text();
        return texts;
    }
    // Rows are found by their object name; without such a row the result is null, so callers check
    // it before they use it.
    QWidget* row(const QString& id) const { return view->findChild<QWidget*>("commandRow:" + id); }
    // The texts a row shows, its symbol left out.
    QStringList rowTexts(const QString& id) const
    {
        QStringList texts;
        if (QWidget* shown = row(id))
            for (QLabel* label : shown->findChildren<QLabel*>())
                if (label->isVisibleTo(shown) && !label->objectName().startsWith("symbol:"))
                    texts << label->text();
        return texts;
    }
    // Types behind what the field already holds and does not replace it: "   " followed by "zz"
    // searches for "   zz".
    void type(const QString& text)
    {
        view->searchField()->setFocus();
        QTest::keyClicks(view->searchField(), text);
    }
    // Keys are sent to the search field, not to a row, so the field has to pass arrows and Return
    // on to the list.
    void key(int code) { QTest::keyClick(view->searchField(), Qt::Key(code)); }
};

TEST_F(CommandPaletteViewTest, EmptyStatesSayWhetherTheSearchFoundNothing)
{
    load({});
    EXPECT_TRUE(visibleTexts().contains("Type to search commands"));
    load({entry("a", "Alpha")});
    type("   ");
    EXPECT_TRUE(visibleTexts().contains("Type to search commands")); // white space counts as empty
    type("zz");
    EXPECT_TRUE(visibleTexts().contains("No commands found"));
    EXPECT_TRUE(visibleTexts().contains("Try a different search term."));
    EXPECT_EQ(view->searchField()->placeholderText(), "Type a command…");
    EXPECT_EQ(view->searchField()->accessibleName(), "Command search");
}

TEST_F(CommandPaletteViewTest, RowsShowTheReasonOfAnUnavailableCommandAndNameDestructiveOnes)
{
    load({});
    model->setLatestAllEntries(
        {entry("a", "Alpha", CommandExecutionResult::completed(), CommandAvailability::unavailable("Not now."), false,
               "iPhone 15"),
         entry("b", "Beta", CommandExecutionResult::completed(), CommandAvailability::available(), true, "iPhone 15")});
    // Both titles contain an "a", so one letter makes both rows visible. The typing also settles
    // the selection, which setting the entries directly left undone.
    type("a");
    ASSERT_TRUE(row("a") && row("b"));
    // The spoken name keeps the subtitle next to the reason, although the row shows the reason in
    // the subtitle's place.
    EXPECT_EQ(row("a")->accessibleName(), "Alpha, Testing, iPhone 15, Unavailable: Not now.");
    EXPECT_EQ(row("b")->accessibleName(), "Beta, Testing, iPhone 15, Destructive");
    const QStringList texts = visibleTexts();
    EXPECT_TRUE(texts.contains("Not now."));
    EXPECT_EQ(texts.count("iPhone 15"), 1); // the unavailable row shows its reason instead
}

// The ids stay the same through all steps, so a view that only compared ids would keep the old
// texts. Each step starts from the rows the step before left, so their order matters: the last one
// proves that both the reason and the second line go away again. The two ids are suggestions,
// which an empty query shows.
TEST_F(CommandPaletteViewTest, RowsOfTheSameCommandsTakeTheLatestTitleSecondLineAndAvailability)
{
    struct Step {
        const char* name;
        QString title;
        CommandAvailability availability;
        std::optional<QString> subtitle;
        QStringList texts;
        QString accessibleName;
    };
    const Step steps[] = {
        {"plain", "Alpha", CommandAvailability::available(), std::nullopt, {"Alpha", "Testing"}, "Alpha, Testing"},
        {"subtitled",
         "Alpha",
         CommandAvailability::available(),
         "iPhone 15",
         {"Alpha", "iPhone 15", "Testing"},
         "Alpha, Testing, iPhone 15"},
        {"retitled",
         "Alpha Two",
         CommandAvailability::available(),
         "iPad Air",
         {"Alpha Two", "iPad Air", "Testing"},
         "Alpha Two, Testing, iPad Air"},
        {"unavailable",
         "Alpha Two",
         CommandAvailability::unavailable("Not now."),
         "iPad Air",
         {"Alpha Two", "Not now.", "Testing"},
         "Alpha Two, Testing, iPad Air, Unavailable: Not now."},
        {"availableAgain",
         "Alpha",
         CommandAvailability::available(),
         std::nullopt,
         {"Alpha", "Testing"},
         "Alpha, Testing"},
    };
    for (const Step& step : steps) {
        // What a new presentation does: the same ids, a fresh context and catalogue.
        model->setLatestContext(CommandContext{});
        model->setLatestAllEntries({entry("simulator.screenshot", step.title, CommandExecutionResult::completed(),
                                          step.availability, false, step.subtitle),
                                    entry("navigation.apps", "Open Apps")});
        model->normalizeSelection();
        EXPECT_EQ(rowTexts("simulator.screenshot"), step.texts) << step.name;
        ASSERT_TRUE(row("simulator.screenshot")) << step.name;
        EXPECT_EQ(row("simulator.screenshot")->accessibleName(), step.accessibleName) << step.name;
        // The neighbour never changes, so a text that lands in the wrong row is noticed here.
        EXPECT_EQ(rowTexts("navigation.apps"), (QStringList{"Open Apps", "Testing"})) << step.name;
    }
}

TEST_F(CommandPaletteViewTest, TheSelectedRowIsScrolledIntoView)
{
    QList<CommandEntry> entries;
    for (int i = 0; i < 40; ++i)
        entries << entry(QStringLiteral("command.%1").arg(i), QStringLiteral("Command %1").arg(i));
    load({});
    model->setLatestAllEntries(entries);
    type("command");
    const auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // Out of 40 rows the selection goes from 0 to 39, 38, 39 and back to 0, so both jumps across
    // the ends are covered.
    for (int step : {-1, -1, 1, 1}) { // wraps to the end and back to the start
        key(step < 0 ? Qt::Key_Up : Qt::Key_Down);
        QWidget* selected = row(model->selectedID()->raw);
        ASSERT_TRUE(selected);
        // The row's place is worked out in the viewport's coordinates, which change as the list
        // scrolls. The whole rectangle has to fit, so a row that is half in view fails.
        const QRect shown(selected->mapTo(scroll->viewport(), QPoint()), selected->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << model->selectedID()->raw.toStdString();
        const QMargins margins = scroll->widget()->layout()->contentsMargins();
        // Each row fills the viewport but for the layout's margins, so its width does not depend
        // on its text.
        EXPECT_EQ(selected->width(), scroll->viewport()->width() - margins.left() - margins.right());
    }
}

// Commands name the selected app and device, whose names can be far longer than the palette is
// wide: each row keeps the palette's width and its category column, and shortens its texts with
// the whole of them in their tool tips.
TEST_F(CommandPaletteViewTest, LongNamesAreShortenedInsideTheRowNotCutAtItsEdge)
{
    const QString app = QStringLiteral(
        "Contoso Enterprise Field Service Scheduling and Dispatch Companion Pro for the Regional Crew Team EU");
    const QString device = QStringLiteral(
        "Quality Assurance Regression iPhone 15 Pro Max with Extremely Long Device Name for Testing Lab Bench");
    load({});
    model->setLatestAllEntries({entry("launch", "Launch " + app, CommandExecutionResult::completed(),
                                      CommandAvailability::available(), false, "On " + device),
                                entry("short", "Open Console")});
    type("o");
    const auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // Lets the layout settle before any position or width is read.
    QApplication::processEvents();
    for (const char* id : {"launch", "short"}) {
        QWidget* shown = row(id);
        ASSERT_TRUE(shown) << id;
        // A maximum of 0 means that there is nothing to scroll to sideways, so no row has made the
        // content wider than the viewport.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << id;
        EXPECT_LE(shown->mapTo(scroll->viewport(), QPoint(shown->width(), 0)).x(), scroll->viewport()->width()) << id;
        bool category = false;
        for (QLabel* label : shown->findChildren<QLabel*>()) {
            const QRect inRow(label->mapTo(shown, QPoint()), label->size());
            EXPECT_TRUE(shown->rect().contains(inRow)) << id << ": " << label->text().toStdString();
            // The category is not allowed to shrink: its label needs at least the width it asks
            // for, so the title and the second line have to give way.
            if (label->text() == rawValue(CommandCategory::testing))
                category = label->isVisibleTo(shown) && label->width() >= label->sizeHint().width();
            // Only a shortened label needs the tool tip, so a label that shows its whole text is
            // not checked.
            if (auto* elided = qobject_cast<ElidedLabel*>(label); elided && elided->shownText() != elided->text()) {
                EXPECT_EQ(elided->toolTip(), elided->text()) << id;
            }
        }
        EXPECT_TRUE(category) << id << ": the category is not shown whole";
    }
    // The tool tip check above passes without testing anything if no text was shortened. This
    // makes sure that the long title really was.
    const ElidedLabel* title = nullptr;
    for (const ElidedLabel* label : row("launch")->findChildren<ElidedLabel*>())
        if (label->text().startsWith("Launch "))
            title = label;
    ASSERT_TRUE(title);
    EXPECT_NE(title->shownText(), title->text()) << "the long title was not shortened";
}

TEST_F(CommandPaletteViewTest, TheSelectedRowStandsOutFromThePalette)
{
    Theme::usePanelPalette(view.get());
    load({entry("a", "Command Alpha"), entry("b", "Command Beta")});
    type("command");
    // Typing has already selected the first row. Selecting the other one gives a picture of row
    // "a" without its mark, to compare with the same area once it is selected.
    model->select(CommandActionID{"b"});
    QCoreApplication::processEvents();
    ASSERT_NE(row("a"), nullptr);
    const QRect shown(row("a")->mapTo(view.get(), QPoint()), row("a")->size());
    const QImage plain = view->grab().toImage();
    model->select(CommandActionID{"a"});
    QCoreApplication::processEvents();
    EXPECT_GE(selectionContrast(plain, view->grab().toImage(), shown), 3.0);
}

TEST_F(CommandPaletteViewTest, ArrowsMoveTheSelectionAroundAndReturnRunsIt)
{
    load({entry("simulator.screenshot", "Take Screenshot"), entry("navigation.apps", "Open Apps")});
    // Up from the first of two rows wraps to the last one.
    key(Qt::Key_Up);
    EXPECT_EQ(model->selectedID(), CommandActionID{"navigation.apps"});
    key(Qt::Key_Down);
    EXPECT_EQ(model->selectedID(), CommandActionID{"simulator.screenshot"});
    EXPECT_EQ(view->searchField()->text(), "");
    key(Qt::Key_Return);
    // The run and the dismissal are looked at only after pending events have been handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, QStringList{"simulator.screenshot"});
    EXPECT_EQ(dismissals, 1);

    // No rows: the arrows are still taken and nothing is selected.
    type("zz");
    key(Qt::Key_Down);
    EXPECT_EQ(model->selectedID(), std::nullopt);
    // Without a selection Return runs nothing, so the count stays at the one run from before.
    key(Qt::Key_Return);
    EXPECT_EQ(runs.size(), 1);
}

// A failed command's reason is told where the command was chosen: the palette stays open with the
// reason in place of the rows, until the query changes.
TEST_F(CommandPaletteViewTest, AnUnavailableResultKeepsThePaletteOpenAFailureShowsItsReasonInPlaceOfTheRows)
{
    const QString reason = "2 Simulators match \u201CAlpha\u201D. Open the Workspace to choose one.";
    load({entry("off", "Off", CommandExecutionResult::completed(), CommandAvailability::unavailable("Not now.")),
          entry("broken", "Open Workspace \u2014 Alpha", CommandExecutionResult::failed(reason))});
    // The command is refused before it starts, so there is neither a run nor a dismissal.
    type("off");
    key(Qt::Key_Return);
    EXPECT_EQ(dismissals, 0);
    EXPECT_TRUE(runs.isEmpty());
    model->setQuery("alpha");
    key(Qt::Key_Return);
    EXPECT_EQ(runs, QStringList{"broken"});
    EXPECT_EQ(dismissals, 0);
    // The whole list is compared, so nothing else may be visible: the reason comes first, then the
    // title of the command that failed.
    EXPECT_EQ(visibleTexts(), (QStringList{reason, "Open Workspace \u2014 Alpha"}));
    // The row still exists while the reason is shown; it is only hidden.
    EXPECT_FALSE(row("broken")->isVisibleTo(view.get()));

    // Typing brings the rows back; a command that completes closes the palette.
    type(" ");
    QCoreApplication::processEvents(); // a row made while the palette showed the reason is shown
    EXPECT_FALSE(visibleTexts().contains(reason));
    EXPECT_TRUE(row("broken")->isVisibleTo(view.get()));
    // Loading empties the query, and the one entry is a suggestion, so it is visible and selected
    // and Return runs it.
    load({entry("navigation.apps", "Open Apps")});
    key(Qt::Key_Return);
    EXPECT_EQ(dismissals, 1);
}

TEST_F(CommandPaletteViewTest, AClickSelectsItsRowButRunsNothingWhileACommandRuns)
{
    load({entry("simulator.screenshot", "Take Screenshot"), entry("navigation.apps", "Open Apps")});
    gate = std::make_shared<PendingChild>();
    const std::shared_ptr<PendingChild> waiting = gate;
    key(Qt::Key_Return);
    // The waiting run holds its own copy of the gate. Clearing the fixture's lets the second click
    // further down run to its end at once.
    gate.reset();
    EXPECT_TRUE(model->isExecuting());
    QTest::mouseClick(row("navigation.apps"), Qt::LeftButton);
    // A click does two things, and only the run is refused: the selection moves even while the
    // model is busy.
    EXPECT_EQ(model->selectedID(), CommandActionID{"navigation.apps"});
    EXPECT_EQ(runs, QStringList{"simulator.screenshot"});
    waiting->complete(exitWith(0));
    // Completing the gate resumes the run on the spot, so the dismissal is counted without
    // processing events.
    EXPECT_EQ(dismissals, 1);

    QTest::mouseClick(row("navigation.apps"), Qt::LeftButton);
    EXPECT_EQ(runs, (QStringList{"simulator.screenshot", "navigation.apps"}));
}

// A screen reader reads the commands as a list of single items named by their labels (the labels
// inside are not read apart), the highlighted one selected; pressing a row runs it as a click does.
TEST_F(CommandPaletteViewTest, AssistiveTechnologyReadsEachRowAsOneItemAndPressesIt)
{
    load({entry("simulator.screenshot", "Take Screenshot", CommandExecutionResult::completed(),
                CommandAvailability::available(), false, "iPhone 15"),
          entry("navigation.apps", "Open Apps")});
    // Checked first because the next line follows the row's accessible object without a check of
    // its own.
    ASSERT_TRUE(row("navigation.apps"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(row("navigation.apps"))->parent();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    const QStringList press{QAccessibleActionInterface::pressAction()};
    const auto item = QAccessible::ListItem;
    EXPECT_EQ(readAccessibleRows(list->object()),
              (QList<AccessibleRowReading>{
                  {item, "Take Screenshot, Testing, iPhone 15", "", {"selectable", "selected"}, press},
                  {item, "Open Apps, Testing", "", {"selectable"}, press}}));

    key(Qt::Key_Down);
    // The rows are read again after the key press, as a reading is a list of values and does not
    // follow the view. A missing row would give an empty reading here and fail the comparison.
    EXPECT_EQ(readAccessibleRows(list->object()).value(1).states, (QStringList{"selectable", "selected"}));
    EXPECT_EQ(readAccessibleRows(list->object()).value(0).states, QStringList{"selectable"});

    // The second row is selected at this point, so the press has to run the row it names, not the
    // selected one.
    ASSERT_TRUE(doAccessibleAction(list->object(), "Take Screenshot, Testing, iPhone 15", press[0]));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, QStringList{"simulator.screenshot"});
    EXPECT_EQ(dismissals, 1);
}

} // namespace
} // namespace quorvel
