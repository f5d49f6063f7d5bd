/*
 * Checks the sentences for a restore plan's warnings and blocking reasons, and the view that lists
 * them. The table tests the two message functions alone, choosing between them by what each case
 * holds. The view test then builds plans by hand and compares the lines' text and order, and after
 * that the symbols and colours found in the child widgets.
 */
#include "WorkspacesTestSupport.h"

#include "tools/workspaces/WorkspacePlanWarningsView.h"

#include "ui-kit/Theme.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

using W = WorkspaceWarning;
using Tier = WorkspaceSimulatorResolutionTier;

struct SentenceCase {
    const char* name;
    // Holds one or the other, so a single table can serve both message functions.
    std::variant<WorkspaceWarning, WorkspaceBlockingReason> input;
    QString sentence;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SentenceCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SentenceCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlanSentences : public ::testing::TestWithParam<SentenceCase> { };

TEST_P(PlanSentences, ReadAsTheUserSeesThem)
{
    const SentenceCase& c = GetParam();
    // get_if() gives null when the case holds the other type, so the std::get() in the else branch
    // cannot throw.
    if (const auto* warning = std::get_if<WorkspaceWarning>(&c.input))
        EXPECT_EQ(warningMessage(*warning), c.sentence);
    else
        EXPECT_EQ(blockingReasonMessage(std::get<WorkspaceBlockingReason>(c.input)), c.sentence);
}

// A device named as the device list names it, though another shares its name.
const SimulatorDevice twin = deviceOf("11111111-1111-4111-8111-111111111111", "iPhone 15", false);

// Some cases fix an edge: 1200 is written without a thousands separator, a conflict's own text is
// passed through unchanged, and an exact match yields an empty sentence because it is no fallback.
// A missing app name is replaced by "The app", but an empty one counts as a name, which leaves the
// sentence starting with a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanSentences,
    ::testing::Values(
        SentenceCase{"ambiguousTwo",
                     WorkspaceBlockingReason{{WorkspaceBlockingReason::AmbiguousSimulator{"iPhone 15", 2}}},
                     "2 Simulators match \u201CiPhone 15\u201D and nothing saved tells them apart. Edit the Workspace "
                     "to choose one."},
        SentenceCase{"ambiguousThousands",
                     WorkspaceBlockingReason{{WorkspaceBlockingReason::AmbiguousSimulator{"Pad", 1200}}},
                     "1200 Simulators match \u201CPad\u201D and nothing saved tells them apart. Edit the Workspace to "
                     "choose one."},
        SentenceCase{"conflict", WorkspaceBlockingReason{{WorkspaceBlockingReason::ConflictingOperation{"Busy now."}}},
                     "Busy now."},
        SentenceCase{"missingSimulator", WorkspaceBlockingReason{{WorkspaceBlockingReason::MissingSimulator{}}},
                     "No matching Simulator found."},
        SentenceCase{"shutdown", W{W::SimulatorShutdown{twin}}, "iPhone 15 must be booted first."},
        SentenceCase{"byType", W{W::SimulatorResolvedByFallback{Tier::deviceTypeAndRuntime}},
                     "Matched by device type, not the exact Simulator."},
        SentenceCase{"byName", W{W::SimulatorResolvedByFallback{Tier::deviceNameAndRuntime}},
                     "Matched by name, not the exact Simulator."},
        SentenceCase{"bySelection", W{W::SimulatorResolvedByFallback{Tier::currentSelection}},
                     "Using your currently selected Simulator."},
        SentenceCase{"exactIsNoFallback", W{W::SimulatorResolvedByFallback{Tier::exactUDID}}, ""},
        SentenceCase{"appNamed", W{W::AppNotInstalled{"com.example.Shop", "Shop"}}, "Shop isn't installed."},
        SentenceCase{"appNameless", W{W::AppNotInstalled{"com.example.Shop", std::nullopt}},
                     "The app isn't installed."},
        SentenceCase{"appNameEmpty", W{W::AppNotInstalled{"com.example.Shop", ""}}, " isn't installed."},
        SentenceCase{"quickAction", W{W::MissingQuickAction{{"app.launch:com.example.Shop"}}},
                     "A saved Quick Action is no longer available."},
        SentenceCase{"preset", W{W::MissingLocationPreset{}}, "The saved location preset no longer exists."},
        SentenceCase{"scenario", W{W::MissingScenario{}}, "The related Scenario no longer exists."}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets only the two fields the tests vary; the rest of the plan keeps its defaults.
WorkspaceRestorePlan planWith(QList<WorkspaceWarning> warnings, std::optional<WorkspaceBlockingReason> reason)
{
    WorkspaceRestorePlan plan;
    plan.resolution.warnings = std::move(warnings);
    plan.resolution.blockingReason = std::move(reason);
    return plan;
}

TEST(PlanWarningsView, TheBlockingReasonInRedComesFirstThenEachWarningInOrange)
{
    // Used twice in the plan below, with another warning in between, so that merging or sorting
    // the warnings would change the expected list.
    const W missing{W::MissingScenario{}};
    const WorkspacePlanWarningsView view(
        planWith({missing, W{W::MissingLocationPreset{}}, missing},
                 WorkspaceBlockingReason{{WorkspaceBlockingReason::MissingSimulator{}}}));
    // Equal warnings stay two lines.
    EXPECT_EQ(view.lines(),
              (QStringList{"No matching Simulator found.", "The related Scenario no longer exists.",
                           "The saved location preset no longer exists.", "The related Scenario no longer exists."}));
    // Each line is one direct child of the view. A deeper search would also return the labels
    // inside the lines and spoil the count of four.
    const QList<QWidget*> lines = view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(lines.size(), 4);
    // The symbol is recognised by its label's object name: a triangle for the blocking reason, a
    // circle for each of the three warnings.
    EXPECT_TRUE(lines[0]->findChild<QLabel*>("symbol:exclamationmark.triangle.fill"));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(lines[i]->findChild<QLabel*>("symbol:exclamationmark.circle"));
    // A line holds a symbol label as well as its text. Taking the last label relies on the text
    // being added after the symbol.
    const QLabel* red = lines[0]->findChildren<QLabel*>().last();
    const QLabel* orange = lines[1]->findChildren<QLabel*>().last();
    // The expected colour is resolved with the view's own palette, so the comparison does not
    // depend on the palette the test happens to run with.
    EXPECT_EQ(red->palette().color(QPalette::WindowText), Theme::color(NamedColor::red, view.palette()));
    EXPECT_EQ(orange->palette().color(QPalette::WindowText), Theme::color(NamedColor::orange, view.palette()));
    EXPECT_TRUE(red->wordWrap());

    // Without a blocking reason the first line is already a warning, with no empty line kept in
    // its place.
    EXPECT_EQ(WorkspacePlanWarningsView(planWith({missing}, std::nullopt)).lines(),
              QStringList{"The related Scenario no longer exists."});
}

} // namespace
} // namespace quorvel::test
