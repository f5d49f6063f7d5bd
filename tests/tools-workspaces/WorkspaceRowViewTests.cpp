/*
 * Builds the workspace row and the card of pinned commands as real widgets and checks what a user
 * would see or press: label texts, accessible names, tooltips, colours, enabled buttons and
 * callbacks. Both views take their state in the constructor, so a changed state is tested by
 * building another view. The widgets are inspected without being shown, partly by object name or
 * accessible name. A table of command results then checks the status line, first as computed by
 * pinnedRunStatus and then as the card displays it.
 */
#include "WorkspacesTestSupport.h"

#include "tools/workspaces/WorkspacePinnedActionsView.h"
#include "tools/workspaces/WorkspaceRowView.h"

#include "ui-kit/ElidedLabel.h"
#include "ui-kit/PanelStyle.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

using R = CommandExecutionResult;

// Leaves out empty labels and icons, whose object names start with "symbol:", so that a comparison
// covers readable text. The order is that of findChildren, which follows the child widgets, so
// expected lists depend on how the view builds its labels.
QStringList labelTexts(const QWidget& widget)
{
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && !label->objectName().startsWith("symbol:"))
            texts << label->text();
    }
    return texts;
}

// MARK: the row

TEST(WorkspaceRow, ShowsNameTargetDashboardAndOnlyItsOwnPlanWarnings)
{
    Workspace workspace = Workspace::make({.name = "Checkout",
                                           .simulatorPreference = {.deviceName = "iPhone 15"},
                                           .appReference = WorkspaceAppReference{"com.example.Shop", "Shop"},
                                           .dashboardTools = {EdgeTool::appData, EdgeTool::console}});
    WorkspaceRestorePlan plan;
    plan.workspaceID = workspace.id;
    plan.resolution.warnings = {WorkspaceWarning{WorkspaceWarning::MissingScenario{}}};
    QStringList pressed;
    const WorkspaceRowView row(workspace, true, false, plan,
                               {.onOpen = [&] { pressed << "open"; },
                                .onEdit = [&] { pressed << "edit"; },
                                .onDuplicate = [&] { pressed << "duplicate"; },
                                .onDelete =
                                    [&] {
                                        pressed << "delete";
                                    }});
    // The target line joins the saved device and app names with a middle dot, the dashboard line
    // the titles of its tools, where appData reads App Data & Reset.
    EXPECT_EQ(labelTexts(row),
              (QStringList{"Checkout", "iPhone 15 \u00B7 Shop", "App Data & Reset \u00B7 Console",
                           "The related Scenario no longer exists."}));
    const auto dots = row.findChildren<QWidget*>();
    // The marker adds no text to the list above, so it is found by its accessible name.
    EXPECT_TRUE(std::ranges::any_of(dots, [](const QWidget* w) { return w->accessibleName() == "Active"; }));
    EXPECT_TRUE(row.openButton()->isEnabled());
    EXPECT_FALSE(row.progress());
    // Clicked in a fixed order, so a callback wired to the wrong button changes the recorded
    // sequence.
    for (QPushButton* button : {row.openButton(), row.editButton(), row.duplicateButton(), row.deleteButton()})
        button->click();
    EXPECT_EQ(pressed, (QStringList{"open", "edit", "duplicate", "delete"}));

    // Nothing saved to show, not active, no plan: only the name.
    const Workspace bare = Workspace::make({.name = "Bare"});
    const WorkspaceRowView plain(bare, false, false, std::nullopt, {});
    EXPECT_EQ(labelTexts(plain), QStringList{"Bare"});
    EXPECT_FALSE(std::ranges::any_of(plain.findChildren<QWidget*>(),
                                     [](const QWidget* w) { return w->accessibleName() == "Active"; }));
    // A plan without warnings or a blocking reason shows nothing.
    WorkspaceRestorePlan clean;
    clean.workspaceID = bare.id;
    EXPECT_FALSE(WorkspaceRowView(bare, false, false, clean, {}).findChild<QWidget*>("workspacePlanWarnings"));
}

TEST(WorkspaceRow, WhileOpeningOnlyOpenIsDisabledAndAProgressIndicatorShows)
{
    // The plan is given no workspaceID, yet the row shows its blocking reason below: the view
    // displays the plan it is handed, and choosing the right one is up to its creator.
    WorkspaceRestorePlan blocked;
    blocked.resolution.blockingReason = WorkspaceBlockingReason{{WorkspaceBlockingReason::MissingSimulator{}}};
    const WorkspaceRowView opening(Workspace::make({.name = "A"}), false, true, blocked, {});
    EXPECT_FALSE(opening.openButton()->isEnabled());
    EXPECT_TRUE(opening.editButton()->isEnabled() && opening.duplicateButton()->isEnabled()
                && opening.deleteButton()->isEnabled());
    ASSERT_TRUE(opening.progress());
    // A blocked plan leaves Open enabled: pressing it again opens again.
    const WorkspaceRowView after(Workspace::make({.name = "A"}), false, false, blocked, {});
    EXPECT_TRUE(after.openButton()->isEnabled());
    EXPECT_TRUE(labelTexts(after).contains("No matching Simulator found."));
}

// MARK: the pinned card

CommandEntry rowEntry(const QString& id, const QString& title, bool destructive = false)
{
    // The run finishes at once without using the environment; the card needs the entry for its
    // looks, and a click is recorded through the callback.
    CommandEntry made;
    made.action.id = {id};
    made.action.title = title;
    made.action.symbolName = "camera";
    made.action.isDestructive = destructive;
    made.run = [](CommandEnvironmentProviding&) -> QCoro::Task<R> {
        co_return R::completed();
    };
    return made;
}

TEST(WorkspacePinnedCard, EachPinShowsWhetherAndWhyItCanRun)
{
    // Four combinations: a runnable command, a destructive one, a pin without an entry but with a
    // reason, and one with neither. Having an entry is what enables a pin.
    const QList<WorkspacePinnedAction> pins{
        {{"simulator.screenshot"}, rowEntry("simulator.screenshot", "Take Screenshot"), "Take Screenshot", std::nullopt},
        {{"testing.resetAppData:x"},
         rowEntry("testing.resetAppData:x", "Reset App Data", true),
         "Reset App Data",
         std::nullopt},
        {{"app.launch:x"}, std::nullopt, "Launch x", "Select a booted Simulator."},
        {{"future.thing"}, std::nullopt, "future.thing", std::nullopt},
    };
    QList<CommandActionID> ran;
    const WorkspacePinnedActionsView card(pins, "Target: iPhone 15 \u00B7 iOS 17.5", std::nullopt, false,
                                          [&](const WorkspacePinnedAction& pin) { ran << pin.id; });
    const QList<QPushButton*> buttons = card.buttons();
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(card.findChild<ElidedLabel*>("targetLine")->text(), "Target: iPhone 15 \u00B7 iOS 17.5");
    EXPECT_FALSE(card.statusLabel());

    struct Expected {
        bool enabled;
        QString accessibleName, hint, tooltip, symbol;
        std::optional<QString> reasonLine;
    };
    // Launch x has no entry, so it gets the pin.slash icon, and its reason appears three times:
    // alone as the accessible description, after the title in the tooltip and after Unavailable in
    // the visible line. future.thing has no reason, so the description is empty, the tooltip is
    // the bare title and no reason line exists.
    const QList<Expected> expected{
        {true, "Run Take Screenshot", "", "Take Screenshot", "camera", std::nullopt},
        {true, "Run Reset App Data", "", "Reset App Data", "camera", std::nullopt},
        {false, "Launch x, unavailable", "Select a booted Simulator.", "Launch x \u2014 Select a booted Simulator.",
         "pin.slash", "Unavailable \u2014 Select a booted Simulator."},
        {false, "future.thing, unavailable", "", "future.thing", "pin.slash", std::nullopt},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QPushButton* button = buttons[i];
        EXPECT_EQ(button->isEnabled(), expected[i].enabled);
        EXPECT_EQ(button->accessibleName(), expected[i].accessibleName);
        EXPECT_EQ(button->accessibleDescription(), expected[i].hint);
        EXPECT_EQ(button->toolTip(), expected[i].tooltip);
        EXPECT_TRUE(button->findChild<QLabel*>("symbol:" + expected[i].symbol));
        const QLabel* reason = button->findChild<QLabel*>("pinReason");
        EXPECT_EQ(reason ? std::optional<QString>(reason->text()) : std::nullopt, expected[i].reasonLine);
    }
    // A destructive command's icon is in the red of every destructive control; its title keeps the accent colour.
    const QPalette& palette = card.palette();
    // The icon label carries its colour in a property, which is compared here in place of rendered
    // pixels.
    const auto symbolColor = [](QPushButton* button) {
        return button->findChild<QLabel*>("symbol:camera")->property("symbolColor").value<QColor>();
    };
    EXPECT_EQ(symbolColor(buttons[1]), PanelStyle::destructiveInk(palette));
    EXPECT_EQ(symbolColor(buttons[0]), Theme::color(HierarchicalStyle::secondary, palette));
    // Drawn in its own colour, not the button's text colour.
    const QLabel* accentTitle = buttons[1]->findChild<QLabel*>("pinTitle");
    // The label may paint with a role other than WindowText, so its own foregroundRole is asked
    // for.
    EXPECT_EQ(accentTitle->palette().color(accentTitle->foregroundRole()),
              palette.color(QPalette::Active, QPalette::Link));
    EXPECT_EQ(buttons[3]->findChild<QLabel*>("pinTitle")->palette().color(QPalette::WindowText),
              Theme::color(HierarchicalStyle::secondary, palette));

    buttons[0]->click();
    EXPECT_EQ(ran, QList<CommandActionID>{{"simulator.screenshot"}});

    // While any palette command runs every pin is disabled.
    const WorkspacePinnedActionsView running(pins, "", std::nullopt, true, {});
    // The first two pins have entries and would be enabled without the running flag.
    EXPECT_TRUE(std::ranges::none_of(running.buttons(), &QPushButton::isEnabled));
}

struct StatusCase {
    const char* name;
    R result;
    WorkspacePinnedRunStatus status;
};

// GoogleTest finds this overload through the namespace of StatusCase and prints the name in place
// of the object's raw bytes.
void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinnedRunStatus : public ::testing::TestWithParam<StatusCase> { };

TEST_P(PinnedRunStatus, WordsTheOutcomeUnderThePins)
{
    const StatusCase& c = GetParam();
    EXPECT_EQ(pinnedRunStatus("Take Screenshot", c.result), c.status);

    // No pins are passed: the status line comes from the last run and shows on an otherwise empty
    // card too.
    const WorkspacePinnedActionsView card(
        {}, "", WorkspacePinnedActionRun{{"simulator.screenshot"}, "Take Screenshot", c.result}, false, {});
    ASSERT_TRUE(card.statusLabel());
    EXPECT_EQ(card.statusLabel()->text(), c.status.message);
    // The status names a colour, which the card resolves against its own palette, so the expected
    // value is resolved the same way.
    EXPECT_EQ(card.statusLabel()->palette().color(QPalette::WindowText), Theme::color(c.status.color, card.palette()));
}

const QString done = "checkmark.circle";
const QString notice = "exclamationmark.circle";

// A failure puts the command title in front, as in "Take Screenshot failed: simctl failed", and
// keeps that prefix when the reason is empty. An unavailable result shows its reason unchanged,
// and opened or confirmation results name the tool by its title. Orange goes with confirmation and
// unavailability, red with failure, secondary with success.
INSTANTIATE_TEST_SUITE_P(
    Results, PinnedRunStatus,
    ::testing::Values(
        StatusCase{"openedTool", R::openedTool(EdgeTool::location), {"Opened Location.", done, NamedColor::secondary}},
        StatusCase{"requiresConfirmation",
                   R::requiresConfirmation(EdgeTool::appData),
                   {"Confirm in App Data & Reset.", notice, NamedColor::orange}},
        StatusCase{"unavailable",
                   R::unavailable("A command is already running."),
                   {"A command is already running.", notice, NamedColor::orange}},
        StatusCase{"failed",
                   R::failed("simctl failed"),
                   {"Take Screenshot failed: simctl failed", "exclamationmark.triangle.fill", NamedColor::red}},
        StatusCase{"failedWithoutReason",
                   R::failed(""),
                   {"Take Screenshot failed: ", "exclamationmark.triangle.fill", NamedColor::red}},
        StatusCase{"completed", R::completed(), {"Take Screenshot \u2014 done.", done, NamedColor::secondary}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvel::test
