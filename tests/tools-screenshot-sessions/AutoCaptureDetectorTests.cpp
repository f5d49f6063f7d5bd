/*
 * Checks when AutoCaptureDetector asks for a capture, using small synthetic frames and made-up
 * times, so no screen or real clock is involved. Most of it is a table of sequences: each row
 * builds a list of steps, one parameterized test plays them in order into a new detector and
 * compares the decision after every fed frame, and the row's check then looks at the state left
 * behind. Rejected and saved captures are steps too, since they change what later frames lead to.
 * Three separate tests cover the reported activity, the length of the frame history and a changed
 * settle time.
 */
#include "tools/screenshot-sessions/AutoCaptureDetector.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace quorvel {
namespace {

using Decision = AutoCaptureDecision;

// Frames of 80 × 160: the comparison area below the 10 status-bar rows holds 12000 pixels, so
// 0.25 % of it is 30 pixels.
constexpr int frameWidth = 80;
constexpr int frameHeight = 160;

VisualFrame frameOf(std::uint8_t level, int width = frameWidth, int height = frameHeight)
{
    return VisualFrame{.width = width, .height = height,
                       .luma = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, level)};
}

// `count` pixels from (x, y) on, row by row inside a block `columns` wide, set to `level`.
VisualFrame painted(VisualFrame frame, int x, int y, int columns, int count, std::uint8_t level)
{
    // Pixel i lands i / columns rows down and i % columns across: in a block 3 wide at (40, 80),
    // pixel 4 is at (41, 81). Nothing checks the bounds, so the block must fit inside the frame.
    for (int i = 0; i < count; ++i)
        frame.luma[static_cast<std::size_t>(y + i / columns) * frame.width + x + i % columns] = level;
    return frame;
}

const VisualFrame screenA = frameOf(100);
const VisualFrame screenB = painted(frameOf(100), 10, 40, 60, 1200, 200); // a tenth of the screen differs
// B changes rows 40 to 59 and C rows 100 to 119, so the two differ from each other as clearly as
// from A.
const VisualFrame screenC = painted(frameOf(100), 10, 100, 60, 1200, 0);

// Screen A with a 3 × 3 area showing picture n.
VisualFrame blinking(int n)
{
    // The levels run from 10 to 220 in steps of 30 and repeat after eight pictures, so
    // neighbouring pictures always differ. Picture 3 has level 100 and is therefore screen A
    // itself. The two motion helpers below use the same levels.
    return painted(screenA, 40, 80, 3, 9, static_cast<std::uint8_t>(10 + 30 * (n % 8)));
}

// Screen A with a 40 × 40 area (13 % of the comparison area) showing picture n.
VisualFrame mediumMotion(int n)
{
    return painted(screenA, 20, 60, 40, 1600, static_cast<std::uint8_t>(10 + 30 * (n % 8)));
}

// Screen A with a 80 × 80 area (53 %) showing picture n.
VisualFrame largeMotion(int n)
{
    return painted(screenA, 0, 60, 80, 6400, static_cast<std::uint8_t>(10 + 30 * (n % 8)));
}

// One step of a sequence: a frame fed at a time with the decision it must give, or a capture
// that the capture check rejected, or one it accepted.
struct Step {
    enum class Kind { feed, reject, save } kind = Kind::feed;
    // By kind: the frame fed, the frame a rejected capture showed, or the frame that was saved.
    VisualFrame frame;
    // In seconds; a save step does not use it.
    double time = 0;
    Decision expected = Decision::noAction;
    VisualFrame candidate; // reject only

    // noAction is the default, so a sequence spells out only the frames that must lead to
    // something.
    static Step feed(VisualFrame frame, double time, Decision expected = Decision::noAction)
    {
        return {.kind = Kind::feed, .frame = std::move(frame), .time = time, .expected = expected, .candidate = {}};
    }
    // `captured` is what the full capture showed, `candidate` the frame the detector had asked to
    // capture. Swapping them would anchor the detector on the wrong picture.
    static Step reject(VisualFrame captured, VisualFrame candidate, double time)
    {
        return {.kind = Kind::reject, .frame = std::move(captured), .time = time, .expected = Decision::noAction,
                .candidate = std::move(candidate)};
    }
    static Step save(VisualFrame frame)
    {
        return {.kind = Kind::save, .frame = std::move(frame), .time = 0, .expected = Decision::noAction, .candidate = {}};
    }
};

const char* nameOf(Decision decision)
{
    switch (decision) {
    case Decision::noAction:
        return "noAction";
    case Decision::capture:
        return "capture";
    case Decision::alreadyCaptured:
        return "alreadyCaptured";
    }
    return "?";
}

// One row of the table. The steps are a function, so the frames are built when the test runs and
// not while the table is set up.
struct SequenceCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* name;
    std::function<std::vector<Step>()> steps;
    // What must hold of the detector afterwards.
    std::function<void(const AutoCaptureDetector&)> check = [](const AutoCaptureDetector&) { };
};

// googletest finds this by its name and prints the case with it; otherwise it would dump the bytes
// of the struct.
void PrintTo(const SequenceCase& c, std::ostream* out)
{
    *out << c.name;
}

// `count` feeds of the same frame from `start`, `step` apart, each expecting noAction.
void repeat(std::vector<Step>& steps, const VisualFrame& frame, double start, double step, int count)
{
    // With start 0, step 0.25 and count 4 the last feed is at 0.75, just short of the 0.8 s settle
    // time, so the feed at 1.0 that follows is the first that can decide.
    for (int i = 0; i < count; ++i)
        steps.push_back(Step::feed(frame, start + step * i));
}

const SequenceCase sequenceCases[] = {
    {"firstFrameAnchorsAndUnsettles", [] { return std::vector{Step::feed(screenA, 5.0)}; },
     [](const AutoCaptureDetector& d) {
         // The first frame has nothing to be compared with, so it becomes the state itself,
         // counted from its own time.
         EXPECT_EQ(d.unsettledSince(), 5.0);
         EXPECT_EQ(d.anchorTime(), 5.0);
         EXPECT_EQ(d.activity(), AutoCaptureActivity(AutoCaptureActivity::Changing{}));
     }},
    {"identicalFramesSettleOnceThenStayJudged",
     [] {
         // At 0.6 the screen has not yet stood for 0.8 s, at 0.9 it has. The frame at 1.2 shows a
         // state already judged and must not ask again.
         return std::vector{Step::feed(screenA, 0.0), Step::feed(screenA, 0.3), Step::feed(screenA, 0.6),
                            Step::feed(screenA, 0.9, Decision::capture), Step::feed(screenA, 1.2)};
     },
     [](const AutoCaptureDetector& d) {
         EXPECT_TRUE(d.hasEvaluatedCurrentState());
         EXPECT_FALSE(d.unsettledSince());
         EXPECT_EQ(d.activity(), AutoCaptureActivity(AutoCaptureActivity::Watching{}));
     }},
    {"twoChangedPixelsStillMatch",
     [] {
         // Two pixels are still noise: the noisy frames match the anchor, so the state keeps
         // counting from 0.0.
         const VisualFrame noisy = painted(screenA, 5, 50, 2, 2, 0);
         return std::vector{Step::feed(screenA, 0.0), Step::feed(noisy, 0.3), Step::feed(screenA, 0.6),
                            Step::feed(noisy, 0.9, Decision::capture)};
     }},
    {"threeChangedPixelsAreAnotherScreen",
     [] {
         // One pixel more and the frame at 0.3 is an outlier, confirmed at 0.6. The state then
         // dates from 0.3: 1.0 is only 0.7 s later, 1.1 is the full 0.8 s.
         const VisualFrame changed = painted(screenA, 5, 50, 3, 3, 0);
         return std::vector{Step::feed(screenA, 0.0), Step::feed(changed, 0.3), Step::feed(changed, 0.6),
                            Step::feed(changed, 1.0), Step::feed(changed, 1.1, Decision::capture)};
     }},
    {"aSingleOddFrameIsForgotten",
     [] {
         // B never gets a second frame to confirm it. A at 0.6 matches the old anchor again, so
         // the time since 0.0 still counts and 0.8 is enough.
         return std::vector{Step::feed(screenA, 0.0), Step::feed(screenB, 0.3), Step::feed(screenA, 0.6),
                            Step::feed(screenA, 0.8, Decision::capture)};
     },
     [](const AutoCaptureDetector& d) { EXPECT_EQ(d.anchorTime(), 0.0); }},
    {"aConfirmedOutlierBecomesTheStateFromItsOwnTime",
     [] {
         return std::vector{Step::feed(screenA, 0.0), Step::feed(screenB, 0.3), Step::feed(screenB, 0.6),
                            Step::feed(screenB, 1.0), Step::feed(screenB, 1.1, Decision::capture)};
     },
     [](const AutoCaptureDetector& d) {
         EXPECT_EQ(d.anchor(), screenB);
         EXPECT_EQ(d.anchorTime(), 0.3);
     }},
    {"threeDifferentFramesAnchorOnTheLast",
     [] {
         // C matches neither the anchor A nor the waiting outlier B, so the state starts over at
         // 0.6. At 1.3 it is 0.7 s old, at 1.5 it is 0.9 s old.
         return std::vector{Step::feed(screenA, 0.0), Step::feed(screenB, 0.3), Step::feed(screenC, 0.6),
                            Step::feed(screenC, 1.3), Step::feed(screenC, 1.5, Decision::capture)};
     },
     [](const AutoCaptureDetector& d) { EXPECT_EQ(d.anchorTime(), 0.6); }},
    {"aSettledScreenWithinTheDuplicateShareIsAlreadyCaptured",
     [] {
         std::vector steps{Step::save(screenA)};
         const VisualFrame near = painted(screenA, 0, 100, 80, 30, 0); // 0.25 %
         repeat(steps, near, 0.0, 0.25, 4);
         steps.push_back(Step::feed(near, 1.0, Decision::alreadyCaptured));
         return steps;
     }},
    {"oneChangedPixelBeyondTheDuplicateShareIsCaptured",
     [] {
         std::vector steps{Step::save(screenA)};
         // 31 pixels are just over the share; the case above shows that exactly 30 still count as
         // a duplicate.
         const VisualFrame beyond = painted(screenA, 0, 100, 80, 31, 0);
         repeat(steps, beyond, 0.0, 0.25, 4);
         steps.push_back(Step::feed(beyond, 1.0, Decision::capture));
         return steps;
     }},
    {"aSavedFrameOfAnotherSizeIsSkipped",
     [] {
         // Both frames hold the same number of pixels at the same level, so only width and height
         // tell them apart.
         std::vector steps{Step::save(frameOf(100, frameHeight, frameWidth))};
         repeat(steps, screenA, 0.0, 0.25, 4);
         steps.push_back(Step::feed(screenA, 1.0, Decision::capture));
         return steps;
     }},
    {"aScreenWhoseCapturesAreRejectedThreeTimesIsGivenUp",
     [] {
         // Ten changed pixels are more than the two that pass as noise, so every live frame of
         // screen A differs from this capture.
         const VisualFrame captured = painted(screenA, 10, 120, 10, 10, 0); // what the full capture showed
         std::vector<Step> steps;
         repeat(steps, screenA, 0.0, 0.25, 4);
         steps.push_back(Step::feed(screenA, 1.0, Decision::capture));
         // The rejection anchors the detector on the captured frame, which is why screen A must be
         // confirmed anew before each further try.
         steps.push_back(Step::reject(captured, screenA, 1.0));
         steps.push_back(Step::feed(screenA, 1.25)); // differs from the capture: an outlier
         steps.push_back(Step::feed(screenA, 1.5)); // confirmed: the state began at 1.25
         steps.push_back(Step::feed(screenA, 2.25, Decision::capture)); // second try
         steps.push_back(Step::reject(captured, screenA, 2.25));
         steps.push_back(Step::feed(screenA, 2.5));
         steps.push_back(Step::feed(screenA, 2.75));
         steps.push_back(Step::feed(screenA, 3.5, Decision::capture)); // third try
         steps.push_back(Step::reject(captured, screenA, 3.5));
         steps.push_back(Step::feed(screenA, 3.75));
         steps.push_back(Step::feed(screenA, 4.0));
         // The state has stood for 1.0 s since 3.75, so a capture would be due if three had not
         // been rejected already.
         steps.push_back(Step::feed(screenA, 4.75)); // given up
         steps.push_back(Step::feed(screenB, 5.0));
         steps.push_back(Step::feed(screenB, 5.25));
         steps.push_back(Step::feed(screenB, 6.0, Decision::capture)); // another screen
         return steps;
     },
     [](const AutoCaptureDetector& d) {
         // Nothing is saved in this sequence, so it is the move to another screen that clears the
         // candidate and the count.
         EXPECT_FALSE(d.rejectedCandidate());
         EXPECT_EQ(d.consecutiveCaptureRejections(), 0);
     }},
    {"anAcceptedCaptureClearsTheRejections",
     [] {
         std::vector<Step> steps;
         repeat(steps, screenA, 0.0, 0.25, 4);
         steps.push_back(Step::feed(screenA, 1.0, Decision::capture));
         steps.push_back(Step::reject(screenB, screenA, 1.0));
         steps.push_back(Step::save(screenA));
         return steps;
     },
     [](const AutoCaptureDetector& d) {
         EXPECT_FALSE(d.rejectedCandidate());
         EXPECT_EQ(d.consecutiveCaptureRejections(), 0);
         EXPECT_EQ(d.anchor(), screenB); // re-anchored on the capture, unsettled from then on
         EXPECT_EQ(d.unsettledSince(), 1.0);
         // The five frames fed before the rejection are gone from the history, so they cannot
         // count towards the new state.
         EXPECT_TRUE(d.recentFrames().empty());
     }},
    // A small area that keeps changing becomes the ignored region after 1.6 s of unrest; the state
    // then counts from the oldest frame that equals the current one outside it.
    {"aSmallBlinkingAreaIsIgnoredAndTheScreenSettles",
     [] {
         std::vector<Step> steps;
         for (int n = 0; n < 6; ++n)
             steps.push_back(Step::feed(blinking(n), 0.3 * n));
         // The picture at 1.5 comes too early for a region. At 1.8 the region forms, all earlier
         // frames agree outside it, and the state is at once 1.8 s old, so the same frame leads to
         // the capture.
         steps.push_back(Step::feed(blinking(6), 1.8, Decision::capture));
         return steps;
     },
     [](const AutoCaptureDetector& d) {
         // The region reaches one cell past the changed pixels on each side: columns 40 to 42
         // become 39 to 43, rows 80 to 82 become 79 to 83.
         EXPECT_EQ(d.ignoredRegion(), (CellRegion{.minX = 39, .minY = 79, .maxX = 43, .maxY = 83}));
         EXPECT_EQ(d.anchor(), blinking(0));
         EXPECT_EQ(d.anchorTime(), 0.0);
     }},
    {"anAreaAlternatingBetweenTwoPicturesNeedsNoRegion",
     [] {
         // At 0.9 enough time has passed, but B is an outlier at that moment, so the decision
         // waits until A returns at 1.2. That is also before unrest has lasted long enough for a
         // region.
         return std::vector{Step::feed(screenA, 0.0), Step::feed(screenB, 0.3), Step::feed(screenA, 0.6),
                            Step::feed(screenB, 0.9), Step::feed(screenA, 1.2, Decision::capture)};
     },
     [](const AutoCaptureDetector& d) {
         EXPECT_FALSE(d.ignoredRegion());
         EXPECT_EQ(d.anchorTime(), 0.0);
     }},
    {"mediumMotionIsIgnoredOnlyAfterFourAndAHalfSeconds",
     [] {
         std::vector<Step> steps;
         for (int n = 0; n < 15; ++n)
             steps.push_back(Step::feed(mediumMotion(n), 0.3 * n));
         steps.push_back(Step::feed(mediumMotion(15), 4.5, Decision::capture));
         return steps;
     },
     [](const AutoCaptureDetector& d) {
         EXPECT_EQ(d.ignoredRegion(), (CellRegion{.minX = 19, .minY = 59, .maxX = 60, .maxY = 100}));
         // Sixteen frames were fed, so the oldest four have left the history and the state can
         // reach back only to 1.2, still well over the settle time before 4.5.
         EXPECT_EQ(d.recentFrames().size(), AutoCaptureDetector::recentFrameLimit);
     }},
    {"motionOverAQuarterOfTheScreenIsNeverIgnored",
     [] {
         std::vector<Step> steps;
         // The frames run to 7.2 s, far past the time after which medium motion is ignored, and
         // every one must still give noAction.
         for (int n = 0; n < 25; ++n)
             steps.push_back(Step::feed(largeMotion(n), 0.3 * n));
         return steps;
     },
     [](const AutoCaptureDetector& d) {
         EXPECT_FALSE(d.ignoredRegion());
         // Counting back 5.5 s from 7.2 reaches 1.7, which leaves the frames from 1.8 to 7.2, 19
         // of them.
         EXPECT_LE(d.recentMotion().size(), 19u); // no older than 5.5 s
     }},
    {"aWholeScreenChangeDropsTheRegion",
     [] {
         std::vector<Step> steps;
         for (int n = 0; n < 6; ++n)
             steps.push_back(Step::feed(blinking(n), 0.3 * n));
         steps.push_back(Step::feed(blinking(6), 1.8, Decision::capture));
         // The 360 pixels start at row 120, well below the region that ends at row 83, so ignoring
         // the region does not hide them.
         steps.push_back(Step::feed(painted(blinking(6), 0, 120, 80, 360, 255), 2.1)); // 3 % outside
         return steps;
     },
     [](const AutoCaptureDetector& d) {
         EXPECT_FALSE(d.ignoredRegion());
         EXPECT_TRUE(d.recentMotion().size() == 1); // emptied, then this frame's motion
     }},
    {"aQuietRegionIsReleasedAndAChangedScreenUnsettles",
     [] {
         std::vector<Step> steps;
         for (int n = 0; n < 6; ++n)
             steps.push_back(Step::feed(blinking(n), 0.3 * n));
         steps.push_back(Step::feed(blinking(6), 1.8, Decision::capture));
         steps.push_back(Step::feed(blinking(6), 2.1)); // quiet from here
         steps.push_back(Step::feed(blinking(6), 2.4));
         steps.push_back(Step::feed(blinking(6), 2.7));
         // Quiet counts from 2.1, so 2.7 is 0.6 s of it and not enough, while 3.0 is 0.9 s. The
         // anchor is still picture 0, and without the region its nine pixels count as a change.
         steps.push_back(Step::feed(blinking(6), 3.0)); // released; the area differs from the anchor
         return steps;
     },
     [](const AutoCaptureDetector& d) {
         EXPECT_FALSE(d.ignoredRegion());
         EXPECT_EQ(d.anchor(), blinking(6));
         // The release starts the new state with this very frame; it does not wait for a second
         // one to confirm it.
         EXPECT_EQ(d.anchorTime(), 3.0);
         EXPECT_EQ(d.unsettledSince(), 3.0);
         EXPECT_FALSE(d.hasEvaluatedCurrentState());
         EXPECT_EQ(d.activity(), AutoCaptureActivity(AutoCaptureActivity::Changing{}));
     }},
    {"motionInsideTheRegionRestartsItsQuietTime",
     [] {
         std::vector<Step> steps;
         for (int n = 0; n < 6; ++n)
             steps.push_back(Step::feed(blinking(n), 0.3 * n));
         steps.push_back(Step::feed(blinking(6), 1.8, Decision::capture));
         steps.push_back(Step::feed(blinking(6), 2.1));
         steps.push_back(Step::feed(blinking(6), 2.4));
         // Without this motion the region would be released at 3.0, as in the case above.
         steps.push_back(Step::feed(blinking(7), 2.7)); // moves again inside
         steps.push_back(Step::feed(blinking(7), 3.0));
         return steps;
     },
     [](const AutoCaptureDetector& d) {
         EXPECT_TRUE(d.ignoredRegion());
         // Quiet starts with the first frame that equals the one before it, not with the last
         // motion at 2.7.
         EXPECT_EQ(d.ignoredRegionQuietSince(), 3.0);
         EXPECT_TRUE(d.hasEvaluatedCurrentState());
     }},
    {"aNewFrameSizeReanchorsWithinTwoFrames",
     [] {
         // A frame of another size cannot match the anchor, so 0.6 is an outlier and 0.9 confirms
         // it. Counted from 0.6, the state is 0.9 s old at 1.5.
         const VisualFrame landscape = frameOf(100, frameHeight, frameWidth);
         return std::vector{Step::feed(screenA, 0.0), Step::feed(screenA, 0.3), Step::feed(landscape, 0.6),
                            Step::feed(landscape, 0.9), Step::feed(landscape, 1.5, Decision::capture)};
     },
     [](const AutoCaptureDetector& d) {
         EXPECT_EQ(d.anchorTime(), 0.6);
         // The change of size itself counts as motion.
         EXPECT_EQ(d.lastMotionTime(), 0.6);
     }},
};

class AutoCaptureSequences : public ::testing::TestWithParam<SequenceCase> { };

// Only a feed returns a decision; reject and save just change the detector's state for the steps
// after them. A wrong decision does not stop the sequence, so one run reports each step that is
// off, by its index and time.
TEST_P(AutoCaptureSequences, decideEachFrame)
{
    AutoCaptureDetector detector;
    int index = 0;
    for (const Step& step : GetParam().steps()) {
        switch (step.kind) {
        case Step::Kind::feed: {
            const Decision decision = detector.process(step.frame, step.time);
            EXPECT_EQ(decision, step.expected) << "step " << index << " at " << step.time << ": " << nameOf(decision)
                                               << " instead of " << nameOf(step.expected);
            break;
        }
        case Step::Kind::reject:
            detector.noteRejectedCapture(step.frame, step.candidate, step.time);
            break;
        case Step::Kind::save:
            detector.recordSavedFrame(step.frame);
            break;
        }
        ++index;
    }
    GetParam().check(detector);
}

INSTANTIATE_TEST_SUITE_P(Sequences, AutoCaptureSequences, ::testing::ValuesIn(sequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AutoCaptureDetectorTest, activityFollowsTheStateThroughASettle)
{
    AutoCaptureDetector detector;
    EXPECT_EQ(detector.activity(), AutoCaptureActivity(AutoCaptureActivity::Watching{}));
    detector.process(screenA, 0.0);
    EXPECT_EQ(detector.activity(), AutoCaptureActivity(AutoCaptureActivity::Changing{}));
    detector.process(screenA, 0.25);
    EXPECT_EQ(detector.activity(), AutoCaptureActivity(AutoCaptureActivity::Settling{.stable = 0.25, .required = 0.8}));
    detector.process(screenB, 0.5);
    EXPECT_EQ(detector.activity(), AutoCaptureActivity(AutoCaptureActivity::Changing{})); // an outlier pending
    // A returns and matches the anchor from 0.0, but 0.75 is still short of 0.8. The frame at 1.0
    // settles the screen and the detector is back to watching.
    detector.process(screenA, 0.75);
    detector.process(screenA, 1.0);
    EXPECT_EQ(detector.activity(), AutoCaptureActivity(AutoCaptureActivity::Watching{})); // judged
}

TEST(AutoCaptureDetectorTest, recentFramesKeepTheLastTwelve)
{
    AutoCaptureDetector detector;
    for (int n = 0; n < 20; ++n)
        detector.process(screenA, 0.25 * n);
    ASSERT_EQ(detector.recentFrames().size(), 12u);
    // Of frames 0 to 19 the numbers 8 to 19 remain, from 2.0 to 4.75 s. Multiples of 0.25 are
    // exact in binary, so comparing the times for equality is sound. Frames keep being recorded
    // after the screen was judged.
    EXPECT_EQ(detector.recentFrames().front().time, 0.25 * 8);
    EXPECT_EQ(detector.recentFrames().back().time, 0.25 * 19);
}

TEST(AutoCaptureDetectorTest, theSessionsSpeedSetsTheSettleTime)
{
    AutoCaptureConfiguration fast = AutoCaptureConfiguration::standard();
    fast.settleDuration = 0.5;
    AutoCaptureDetector detector(fast);
    detector.process(screenA, 0.0);
    EXPECT_EQ(detector.process(screenA, 0.25), Decision::noAction);
    // The limit is inclusive: exactly 0.5 s is enough here, where the standard 0.8 s would still
    // give noAction.
    EXPECT_EQ(detector.process(screenA, 0.5), Decision::capture);
}

} // namespace
} // namespace quorvel
