/*
 * Checks how the coordinator decides which window to attach to, and for what reason, from the
 * window list, the frontmost application and the target it attached to last. Evaluation wraps a
 * coordinator, supplies its callbacks and counts or records their use. The two tables make one
 * decision per case, with the previous target planted beforehand. The tests after them run several
 * evaluations on one coordinator, where the result of each becomes the starting point of the next,
 * and check that the costly questions are asked only when the answer matters.
 */
#include "AttachmentTestSupport.h"

#include "attachment/AttachmentCoordinator.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvel {
namespace {

using namespace test;
using Attach = AttachmentAttachReason;
using Hide = AttachmentHideReason;
const auto simulatorKind = AttachmentTargetKind::simulatorDisplay;
const auto hubKind = AttachmentTargetKind::deviceHub;

const AttachmentTarget embedded{hubKind, xcodePID, 0, "Xcode", Rect(40, 40, 800, 600)};
// Differs from embedded by 20 points in x, so a case can tell a freshly found frame from the
// remembered one.
const AttachmentTarget embeddedMoved{hubKind, xcodePID, 0, "Xcode", Rect(60, 40, 800, 600)};

// One evaluation: the window list, who is in front, what was attached before, which windows are
// covered, and the embedded Device Hub that the hedge would find.
struct DecisionCase {
    const char* name;
    std::vector<WindowSnapshot> windows;
    std::optional<FrontmostApp> frontmost;
    // Planted as the coordinator's last valid target, which spares the case an earlier evaluation.
    std::optional<AttachmentTarget> previous;
    // Window numbers that the visibility callback reports as covered; a window not named here
    // counts as visible.
    std::set<std::uint32_t> covered;
    bool retainForOpenTool = false;
    // What the search for an embedded hub returns; empty means that Xcode shows none.
    std::optional<AttachmentTarget> hedge;
    AttachmentState expected;
};

// Records the calls the decision makes to its collaborators.
struct Evaluation {
    // Lives as long as the Evaluation, so its last valid target carries over from one evaluate
    // call to the next.
    AttachmentCoordinator coordinator;
    // Window numbers in the order they were asked about. Like the counters below, it is not reset
    // between evaluations, so the tests compare running totals.
    std::vector<std::uint32_t> visibilityAsked;
    int hedgeCalls = 0;
    int retainAsked = 0;
    std::optional<AttachmentTarget> hedge;
    std::set<std::uint32_t> covered;
    bool accessibilityAuthorized = true;

    // The callbacks are built anew for each call but read hedge and covered through this, so a
    // test may change those members between evaluations. Only retain is copied, since it belongs
    // to the single call.
    AttachmentState evaluate(const std::vector<WindowSnapshot>& windows, std::optional<FrontmostApp> frontmost,
                             bool retain = false)
    {
        // Designated initialisers must follow the order in which the members are declared, so a
        // new input has to be added at its declared position.
        return coordinator.evaluate({
            .snapshots = windows,
            .frontmost = std::move(frontmost),
            .ownPID = ownPID,
            .ownBundleID = quorvelApp.bundleID,
            .accessibilityAuthorized = accessibilityAuthorized,
            .embeddedHubHedge =
                [this] {
                    ++hedgeCalls;
                    return hedge;
                },
            .cocoaFrame = flip,
            .retainTargetForOpenTool =
                [this, retain] {
                    ++retainAsked;
                    return retain;
                },
            .isMeaningfullyVisible =
                [this](const ClassifiedWindow& window) {
                    // Recorded before the answer is given, so covered windows show up in the list
                    // as well.
                    visibilityAsked.push_back(window.snapshot.windowID);
                    return !covered.contains(window.snapshot.windowID);
                },
        });
    }
};

class AttachmentDecisionTest : public testing::TestWithParam<DecisionCase> { };

TEST_P(AttachmentDecisionTest, DecidesTargetAndReason)
{
    const DecisionCase& c = GetParam();
    // Built afresh for each case, so neither a remembered target nor a count leaks from one case
    // into another.
    Evaluation evaluation;
    evaluation.coordinator.lastValidTarget = c.previous;
    evaluation.covered = c.covered;
    evaluation.hedge = c.hedge;
    // A single decision; the check after it also makes sure that a hidden result leaves no target
    // behind.
    const AttachmentState state = evaluation.evaluate(c.windows, c.frontmost, c.retainForOpenTool);
    EXPECT_EQ(state, c.expected);
    // The coordinator remembers exactly the target of an attached decision.
    if (const AttachmentTarget* target = state.target())
        EXPECT_EQ(evaluation.coordinator.lastValidTarget, *target);
    else
        EXPECT_EQ(evaluation.coordinator.lastValidTarget, std::nullopt);
}

// Windows 11 and 12 are listed front first where both appear, and that order is what makes 11 the
// front window.
const WindowSnapshot front = simulatorWindow(11, Rect(100, 50, 400, 800));
const WindowSnapshot back = simulatorWindow(12, Rect(300, 60, 400, 800));
// Has the same frame as front and differs in its number and in being off screen, so its size
// cannot be the reason for a rejection.
const WindowSnapshot minimised = simulatorWindow(13, Rect(100, 50, 400, 800), false);
const WindowSnapshot hubA = hubWindow(21);
const WindowSnapshot hubB = hubWindow(22, Rect(700, 90, 500, 600));
// The previous target as it was published, at an older frame.
AttachmentTarget previousOf(const WindowSnapshot& window, AttachmentTargetKind kind)
{
    AttachmentTarget target = targetOf(window, kind);
    // Shifted so that a decision publishing the remembered frame instead of the window's current
    // one would not equal the expected state.
    target.frame = target.frame.offsetBy(-30, 20);
    return target;
}

// An on-screen window of the frontmost application wins at once, covered or not: window 11 is
// attached although it is in the covered set. If that application has only off-screen windows the
// reason is targetMinimizedOrHidden, and if it has none it is unrelatedAppFrontmost. The embedded
// hub is considered only when the bundle identifier names Xcode; its process number alone is not
// enough. An open tool keeps the previous window, 12 here although 11 is listed first, but only
// while that window is still listed and not covered.
INSTANTIATE_TEST_SUITE_P(
    OtherApplicationFrontmost, AttachmentDecisionTest,
    testing::Values(DecisionCase{"FrontWindowWinsEvenWhenCovered",
                                 {front, back},
                                 simulatorApp,
                                 {},
                                 {11},
                                 false,
                                 {},
                                 AttachmentState::attached(targetOf(front, simulatorKind), Attach::activeTarget)},
                    DecisionCase{"OnlyWindowMinimised",
                                 {minimised},
                                 simulatorApp,
                                 {},
                                 {},
                                 false,
                                 {},
                                 AttachmentState::hidden(Hide::targetMinimizedOrHidden)},
                    DecisionCase{"FrontmostWithoutWindows",
                                 {},
                                 simulatorApp,
                                 {},
                                 {},
                                 false,
                                 {},
                                 AttachmentState::hidden(Hide::unrelatedAppFrontmost)},
                    DecisionCase{"MatchedByBundleIdentifierAlone",
                                 {front},
                                 FrontmostApp{std::nullopt, simulatorBundleID},
                                 {},
                                 {},
                                 false,
                                 {},
                                 AttachmentState::attached(targetOf(front, simulatorKind), Attach::activeTarget)},
                    DecisionCase{"PidWithoutBundleMatchesByPidOnly",
                                 {front},
                                 FrontmostApp{xcodePID, std::nullopt},
                                 {},
                                 {},
                                 false,
                                 embedded,
                                 AttachmentState::hidden(Hide::unrelatedAppFrontmost)},
                    DecisionCase{"EmbeddedHubWhenXcodeFrontmost",
                                 {front},
                                 xcodeApp,
                                 {},
                                 {},
                                 false,
                                 embedded,
                                 AttachmentState::attached(embedded, Attach::embeddedHub)},
                    DecisionCase{"XcodeWithoutEmbeddedHub",
                                 {front},
                                 xcodeApp,
                                 {},
                                 {},
                                 false,
                                 {},
                                 AttachmentState::hidden(Hide::unrelatedAppFrontmost)},
                    DecisionCase{"RetainedForOpenTool",
                                 {front, back},
                                 finderApp,
                                 previousOf(back, simulatorKind),
                                 {},
                                 true,
                                 {},
                                 AttachmentState::attached(targetOf(back, simulatorKind), Attach::retainedForOpenTool)},
                    DecisionCase{"RetainedTargetCovered",
                                 {front, back},
                                 finderApp,
                                 previousOf(back, simulatorKind),
                                 {12},
                                 true,
                                 {},
                                 AttachmentState::hidden(Hide::unrelatedAppFrontmost)},
                    DecisionCase{"NoRetainWithoutOpenTool",
                                 {front},
                                 finderApp,
                                 previousOf(front, simulatorKind),
                                 {},
                                 false,
                                 {},
                                 AttachmentState::hidden(Hide::unrelatedAppFrontmost)},
                    DecisionCase{"RetainedTargetGone",
                                 {back},
                                 finderApp,
                                 previousOf(front, simulatorKind),
                                 {},
                                 true,
                                 {},
                                 AttachmentState::hidden(Hide::unrelatedAppFrontmost)}),
    [](const testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

// With Quorvel in front, or no identifiable application, the previous target is tried first and
// then the listed hubs in order. With 11 and 21 covered, the choice falls on hub 22. If nothing
// qualifies, the reason depends on what was found: targetCovered if the previous window or a hub
// was there but covered, targetGone if a previous target is no longer on screen, noTarget if there
// was none. A minimised previous window therefore counts as gone here, unlike when its own
// application is in front. A Simulator window is never picked up without having been the previous
// target, whereas a hub is.
INSTANTIATE_TEST_SUITE_P(
    QuorvelFrontmost, AttachmentDecisionTest,
    testing::Values(
        DecisionCase{"PreviousTargetStaysWithCurrentFrame",
                     {front},
                     quorvelApp,
                     previousOf(front, simulatorKind),
                     {},
                     false,
                     {},
                     AttachmentState::attached(targetOf(front, simulatorKind), Attach::retainedWhileQuorvelFrontmost)},
        DecisionCase{"NoFrontmostApplicationCountsAsQuorvel",
                     {front},
                     std::nullopt,
                     previousOf(front, simulatorKind),
                     {},
                     false,
                     {},
                     AttachmentState::attached(targetOf(front, simulatorKind), Attach::retainedWhileQuorvelFrontmost)},
        DecisionCase{"FrontmostWithoutPidOrBundleCountsAsQuorvel",
                     {front},
                     FrontmostApp{},
                     previousOf(front, simulatorKind),
                     {},
                     false,
                     {},
                     AttachmentState::attached(targetOf(front, simulatorKind), Attach::retainedWhileQuorvelFrontmost)},
        DecisionCase{"OwnBundleIdentifierCountsAsQuorvel",
                     {front},
                     FrontmostApp{std::nullopt, quorvelApp.bundleID},
                     previousOf(front, simulatorKind),
                     {},
                     false,
                     {},
                     AttachmentState::attached(targetOf(front, simulatorKind), Attach::retainedWhileQuorvelFrontmost)},
        // A window of ours in front of the Device Hub inside Xcode: it stays while Xcode shows it.
        DecisionCase{"EmbeddedHubStaysWhileXcodeStillShowsIt",
                     {front},
                     quorvelApp,
                     embedded,
                     {},
                     false,
                     embeddedMoved,
                     AttachmentState::attached(embeddedMoved, Attach::retainedWhileQuorvelFrontmost)},
        DecisionCase{"EmbeddedHubGoneOnceXcodeNoLongerShowsIt",
                     {front},
                     quorvelApp,
                     embedded,
                     {},
                     false,
                     {},
                     AttachmentState::hidden(Hide::targetGone)},
        DecisionCase{"CoveredPreviousFallsBackToVisibleHub",
                     {front, hubA, hubB},
                     quorvelApp,
                     previousOf(front, simulatorKind),
                     {11, 21},
                     false,
                     {},
                     AttachmentState::attached(targetOf(hubB, hubKind), Attach::hubFallback)},
        DecisionCase{"CoveredPreviousWithoutHub",
                     {front},
                     quorvelApp,
                     previousOf(front, simulatorKind),
                     {11},
                     false,
                     {},
                     AttachmentState::hidden(Hide::targetCovered)},
        DecisionCase{"AllHubsCovered",
                     {hubA, hubB},
                     quorvelApp,
                     {},
                     {21, 22},
                     false,
                     {},
                     AttachmentState::hidden(Hide::targetCovered)},
        DecisionCase{"PreviousClosed",
                     {},
                     quorvelApp,
                     previousOf(front, simulatorKind),
                     {},
                     false,
                     {},
                     AttachmentState::hidden(Hide::targetGone)},
        DecisionCase{"PreviousMinimised",
                     {minimised},
                     quorvelApp,
                     previousOf(minimised, simulatorKind),
                     {},
                     false,
                     {},
                     AttachmentState::hidden(Hide::targetGone)},
        DecisionCase{"SimulatorIsNotTakenWithoutPrevious",
                     {front},
                     quorvelApp,
                     {},
                     {},
                     false,
                     {},
                     AttachmentState::hidden(Hide::noTarget)},
        DecisionCase{"HubTakenWithoutPrevious",
                     {front, hubA},
                     quorvelApp,
                     {},
                     {},
                     false,
                     {},
                     AttachmentState::attached(targetOf(hubA, hubKind), Attach::hubFallback)}),
    [](const testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

// The first hidden result clears the remembered target. The third evaluation has the same input as
// the second but nothing left to lose, so the reason changes from targetGone to noTarget.
TEST(AttachmentCoordinator, ClosedTargetIsGoneOnceThenNothing)
{
    Evaluation evaluation;
    EXPECT_EQ(evaluation.evaluate({front}, simulatorApp),
              AttachmentState::attached(targetOf(front, simulatorKind), Attach::activeTarget));
    EXPECT_EQ(evaluation.evaluate({}, quorvelApp), AttachmentState::hidden(Hide::targetGone));
    EXPECT_EQ(evaluation.evaluate({}, quorvelApp), AttachmentState::hidden(Hide::noTarget));
}

TEST(AttachmentCoordinator, RetainedReasonsNeedAnAttachedEvaluationBefore)
{
    Evaluation evaluation;
    EXPECT_EQ(evaluation.evaluate({front}, finderApp), AttachmentState::hidden(Hide::unrelatedAppFrontmost));
    // The open tool asks to keep the target, but the evaluation before attached to nothing, so
    // there is none to keep.
    EXPECT_EQ(evaluation.evaluate({front}, finderApp, true), AttachmentState::hidden(Hide::unrelatedAppFrontmost));
    // Window 11 is on the list and visible, yet a Simulator window needs a previous attachment to
    // be chosen here.
    EXPECT_EQ(evaluation.evaluate({front}, quorvelApp), AttachmentState::hidden(Hide::noTarget));
}

// Whether an open tool keeps the target reads the pointer from the X server: asked only when
// another application is in front without a window of its own on the list.
TEST(AttachmentCoordinator, AsksWhetherToRetainOnlyWhenItMatters)
{
    Evaluation evaluation;
    EXPECT_EQ(evaluation.evaluate({front, back}, simulatorApp, true),
              AttachmentState::attached(targetOf(front, simulatorKind), Attach::activeTarget));
    // The previous target from the first evaluation is kept because Quorvel is in front, so the
    // open tool has no influence although retain is true.
    EXPECT_EQ(evaluation.evaluate({front, back}, quorvelApp, true),
              AttachmentState::attached(targetOf(front, simulatorKind), Attach::retainedWhileQuorvelFrontmost));
    EXPECT_EQ(evaluation.retainAsked, 0);
    // Finder has no window on the list, so the decision now depends on the open tool. The target
    // to keep is still window 11, carried through both evaluations above.
    EXPECT_EQ(evaluation.evaluate({front, back}, finderApp, true),
              AttachmentState::attached(targetOf(front, simulatorKind), Attach::retainedForOpenTool));
    EXPECT_EQ(evaluation.retainAsked, 1);
}

TEST(AttachmentCoordinator, LooksForTheEmbeddedHubOnlyWhenItMatters)
{
    Evaluation evaluation;
    // Set from the start, so an unwanted search would succeed and show in the result as well as in
    // the count.
    evaluation.hedge = embedded;
    // Xcode in front with a Device Hub window of its own on screen: no search.
    WindowSnapshot xcodeHub = hubWindow(31);
    // Makes the hub a window of Xcode's own, so the rule for the frontmost application's windows
    // settles the matter before any search.
    xcodeHub.ownerPID = xcodePID;
    EXPECT_EQ(evaluation.evaluate({xcodeHub}, xcodeApp),
              AttachmentState::attached(targetOf(xcodeHub, hubKind), Attach::activeTarget));
    EXPECT_EQ(evaluation.hedgeCalls, 0);
    // Another application in front: no search.
    evaluation.evaluate({front}, finderApp);
    EXPECT_EQ(evaluation.hedgeCalls, 0);
    // Without permission: no search.
    evaluation.accessibilityAuthorized = false;
    // The hub could be found, but without the permission the search is not even tried. Xcode then
    // counts as an unrelated application.
    EXPECT_EQ(evaluation.evaluate({front}, xcodeApp), AttachmentState::hidden(Hide::unrelatedAppFrontmost));
    EXPECT_EQ(evaluation.hedgeCalls, 0);
    // A hubKind window off screen does not count.
    evaluation.accessibilityAuthorized = true;
    // This attachment also becomes the previous target that the last evaluation of this test
    // relies on.
    EXPECT_EQ(evaluation.evaluate({hubWindow(32, Rect(0, 0, 500, 500), false)}, xcodeApp),
              AttachmentState::attached(embedded, Attach::embeddedHub));
    EXPECT_EQ(evaluation.hedgeCalls, 1);
    // A window of ours in front of it: looked for again, to keep it.
    EXPECT_EQ(evaluation.evaluate({}, quorvelApp),
              AttachmentState::attached(embedded, Attach::retainedWhileQuorvelFrontmost));
    // One more than before: an embedded hub is confirmed by a new search, since it cannot be
    // recognised in the window list, which is empty here.
    EXPECT_EQ(evaluation.hedgeCalls, 2);
}

TEST(AttachmentCoordinator, AsksAboutVisibilityOnlyWhereTheDecisionNeedsIt)
{
    Evaluation evaluation;
    evaluation.covered = {11};
    // Also leaves window 11 as the previous target, which the second half needs in order to ask
    // about it first.
    evaluation.evaluate({front, back}, simulatorApp);
    // The frontmost application's window is taken without a question, although 11 is marked as
    // covered.
    EXPECT_TRUE(evaluation.visibilityAsked.empty());

    // Quorvel in front: the previous target first, then the hubs in order until one passes.
    evaluation.covered = {11, 21};
    evaluation.evaluate({front, hubA, hubB, hubWindow(23)}, quorvelApp);
    // Windows 11 and 21 are covered and 22 is visible, so the search ends there and 23 is never
    // asked about. Comparing the whole list also catches a window asked about twice or in the
    // wrong order.
    EXPECT_EQ(evaluation.visibilityAsked, (std::vector<std::uint32_t>{11, 21, 22}));
}

} // namespace
} // namespace quorvel
