/*
 * Runs an AttachmentTracker against a scripted desktop and checks which window it attaches to, how
 * it follows that window and how often it looks. The World holds the desktop's state, and the
 * provider, the geometry reader and the closures made in SetUp read it afresh at each call. A test
 * edits the world first and then sets the tracker going by hand: with a refresh, a poll tick, a
 * link or probe tick, or a signal from the scripted events. No event loop runs, so nothing happens
 * between two steps. Results are read from the tracker, the signal counters, the recorded driver
 * and events, and the world's read counters.
 */
#include "AttachmentTestSupport.h"

#include "attachment/AttachmentTracker.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>

namespace quorvel {
namespace {

using namespace test;
using Attach = AttachmentAttachReason;
using Hide = AttachmentHideReason;

// The scripted window server, frontmost application, pointer and clock.
struct World {
    // Ordered with the front window first: a test that brings a window forward inserts it at the
    // beginning.
    std::vector<WindowSnapshot> windows;
    bool stackedReadable = true;
    std::optional<FrontmostApp> frontmost;
    bool pointerDown = false;
    // Counts the questions asked through isPointerDown, so that a test can prove none was asked.
    int pointerReads = 0;
    bool accessibility = true;
    // In seconds, and still unless a test adds to it, so the time since the last move is exact
    // whatever the speed of the machine.
    double clock = 10;
    // Counts calls of snapshots() alone, not of stackedWindows(). The tests take one more read as
    // the sign of one more refresh.
    int snapshotReads = 0;
    std::vector<std::int32_t> xcodes;
    // Windows that only the detector's window listing reports, by process. The provider and the
    // geometry reader look in windows and never find these.
    std::map<std::int32_t, std::vector<DeviceHubDetector::AXWindowInfo>> xcodeWindows;

    // The result points into the vector, so inserting a window or clearing the list makes it
    // invalid; look the window up again afterwards. Null when no window has the id.
    WindowSnapshot* window(std::uint32_t id)
    {
        for (auto& w : windows) {
            if (w.windowID == id)
                return &w;
        }
        return nullptr;
    }
};

class ScriptedProvider : public WindowSnapshotProviding {
public:
    explicit ScriptedProvider(std::shared_ptr<World> world) : m_world(std::move(world)) { }
    std::vector<WindowSnapshot> snapshots() const override
    {
        // The method is const, but the world is reached through a pointer, so the count can still
        // rise. The list is returned as a copy: later edits of the world do not reach it.
        ++m_world->snapshotReads;
        return m_world->windows;
    }
    std::optional<std::vector<StackedWindow>> stackedWindows() const override
    {
        // No value means that the order could not be read, which is a different answer from an
        // empty list, where it was read and no window is on screen.
        if (!m_world->stackedReadable)
            return std::nullopt;
        std::vector<StackedWindow> stacked;
        for (const auto& w : m_world->windows) {
            // A window off screen is left out here although snapshots() still lists it, so a
            // minimised window can be told from one that is gone.
            if (w.isOnScreen)
                stacked.push_back({w.windowID, w.ownerPID, w.layer, w.alpha, w.quartzFrame});
        }
        return stacked;
    }

private:
    std::shared_ptr<World> m_world;
};

class ScriptedReader : public WindowGeometryReading {
public:
    explicit ScriptedReader(std::shared_ptr<World> world) : m_world(std::move(world)) { }
    std::optional<Rect> geometry(std::uint32_t windowID, std::int32_t owner) const override
    {
        const WindowSnapshot* w = m_world->window(windowID);
        // The owner must match as well as the id. A window off screen has no geometry, and that is
        // how a probe tick comes to notice that the target was minimised.
        if (!w || w->ownerPID != owner || !w->isOnScreen)
            return std::nullopt;
        return w->quartzFrame;
    }

private:
    std::shared_ptr<World> m_world;
};

// Keeps the tick functions so that the test fires them by hand.
class ManualTickDriver : public GeometryTickDriving {
public:
    void start(const Rect& frame, std::function<void()> tick) override
    {
        // A second start replaces the tick and the frame, unlike startProbe, which keeps what it
        // has.
        linkTick = std::move(tick);
        linkFrame = frame;
    }
    void stop() override
    {
        linkTick = nullptr;
        linkFrame.reset();
    }
    void startProbe(double interval, std::function<void()> tick) override
    {
        // While a probe runs, another request changes neither its tick nor its interval. A new
        // interval takes effect only after stopProbe().
        if (probeTick)
            return;
        probeInterval = interval;
        probeTick = std::move(tick);
    }
    void stopProbe() override
    {
        probeTick = nullptr;
        probeInterval.reset();
    }
    bool isLinkRunning() const override { return bool(linkTick); }

    // Copies: a tick may stop its own source.
    void fireLink()
    {
        // Firing with no link running calls an empty function, which throws std::bad_function_call
        // and fails the test.
        const auto tick = linkTick;
        tick();
    }
    void fireProbe()
    {
        const auto tick = probeTick;
        tick();
    }

    // These four also tell what is running: an empty function or an optional without a value means
    // stopped, and the tests check them as such.
    std::function<void()> linkTick;
    std::optional<Rect> linkFrame;
    std::function<void()> probeTick;
    std::optional<double> probeInterval;
};

class ScriptedEvents : public WindowEventSource {
public:
    void startWorkspaceNotifications() override { notifying = true; }
    void stopWorkspaceNotifications() override { notifying = false; }
    bool observeWindow(std::uint32_t element) override
    {
        // Every window is accepted, so whether a target gets observed is the tracker's decision
        // alone. The count shows whether it even tried.
        ++observeCalls;
        observed = element;
        return true;
    }
    void stopObservingWindow(std::uint32_t element) override
    {
        // Only the window observed now is forgotten. When the tracker changes from window 11 to
        // 12, a late stop for 11 leaves 12 in place, so either order of the two calls gives the
        // same result.
        if (observed == element)
            observed.reset();
    }
    bool startPointerButtonNotifications() override
    {
        // The answer tells the tracker whether presses will be reported. On false it has to ask
        // through isPointerDown instead.
        tellingButton = tellsButton;
        return tellsButton;
    }
    void stopPointerButtonNotifications() override { tellingButton = false; }

    bool notifying = false;
    std::optional<std::uint32_t> observed;
    int observeCalls = 0;
    // Whether the system tells of the pointer's button (else it is asked for), and does now.
    bool tellsButton = false;
    bool tellingButton = false;
};

class AttachmentTrackerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest runs this before each test, and the drag test runs it again for each ending.
        // It puts back the windows and the application in front and builds a new tracker, but
        // leaves the clock, the pointer, the counters, the driver and the events as they were.
        world->windows = {simulatorWindow(11, Rect(100, 50, 400, 800))};
        world->frontmost = simulatorApp;

        AttachmentTrackerDependencies d;
        d.provider = std::make_shared<ScriptedProvider>(world);
        d.geometryReader = std::make_shared<ScriptedReader>(world);
        d.tickDriver = driver;
        d.events = events;
        d.deviceHubDetector = DeviceHubDetector(
            [w = world](const QString&) { return w->xcodes; },
            [w = world](std::int32_t pid) -> std::optional<std::vector<DeviceHubDetector::AXWindowInfo>> {
                // Joins the windows scripted for this process with its windows in the world, the
                // latter under one fixed title. The window id doubles as the element, which is why
                // simulator window 11 is later observed as element 11. Asking for an unknown
                // process adds an empty entry to the map, which changes no answer.
                std::vector<DeviceHubDetector::AXWindowInfo> list = w->xcodeWindows[pid];
                for (const auto& window : w->windows) {
                    if (window.ownerPID == pid)
                        list.push_back({window.windowID, "Simulator", window.quartzFrame});
                }
                return list;
            },
            flip);
        // The closures hold the world by shared pointer rather than through the fixture, so it
        // lives at least as long as a tracker that may call them.
        d.clock = [w = world] {
            return w->clock;
        };
        d.cocoaFrame = flip;
        d.frontmostApp = [w = world] {
            return w->frontmost;
        };
        d.accessibilityAuthorized = [w = world] {
            return w->accessibility;
        };
        d.isPointerDown = [w = world] {
            ++w->pointerReads;
            return w->pointerDown;
        };
        d.ownPID = ownPID;
        tracker = std::make_unique<AttachmentTracker>(std::move(d));
        // Connected before a test can call start(), so the first attachment already counts as
        // change 1.
        QObject::connect(tracker.get(), &AttachmentTracking::stateChanged, [this] { ++changes; });
        QObject::connect(tracker.get(), &AttachmentTracking::liveTargetFrameChanged, [this] { ++geometryChanges; });
    }

    void moveSimulatorWindow(double dx)
    {
        // Window 11 must still be in the world, as the pointer is used untested. Only the world
        // changes here: the tracker learns of the move from the next event, tick or refresh.
        WindowSnapshot* w = world->window(11);
        w->quartzFrame = w->quartzFrame.offsetBy(dx, 0);
    }

    AttachmentState attachedToSimulator(Rect quartzFrame, Attach reason = Attach::activeTarget)
    {
        // Takes the Quartz frame and flips it, so a test names the same rectangle for the window
        // and for the expected state.
        return AttachmentState::attached(
            {AttachmentTargetKind::simulatorDisplay, simulatorPID, 11, "Simulator", flip(quartzFrame)}, reason);
    }

    std::shared_ptr<World> world = std::make_shared<World>();
    std::shared_ptr<ManualTickDriver> driver = std::make_shared<ManualTickDriver>();
    std::shared_ptr<ScriptedEvents> events = std::make_shared<ScriptedEvents>();
    std::unique_ptr<AttachmentTracker> tracker;
    int changes = 0;
    int geometryChanges = 0;
};

// The frame SetUp gives to window 11, and the two must stay equal. Flipped it is (100, 150, 400,
// 800).
const Rect home(100, 50, 400, 800);

TEST_F(AttachmentTrackerTest, StartsAttachedToTheFrontmostSimulatorWindow)
{
    // Building the tracker looks at nothing: although a simulator window is in front, the state
    // stays hidden until start().
    EXPECT_EQ(tracker->state(), AttachmentState::hidden(Hide::noTarget));
    EXPECT_FALSE(tracker->isStarted());
    EXPECT_DOUBLE_EQ(tracker->currentPollInterval(), 1.0);

    tracker->start();
    EXPECT_TRUE(tracker->isStarted());
    EXPECT_TRUE(events->notifying);
    EXPECT_EQ(tracker->state(), attachedToSimulator(home));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(tracker->hasPollTimer());
    // The X server reports the observed window's moves: a slow poll, and no probe at rest.
    EXPECT_DOUBLE_EQ(tracker->currentPollInterval(), 2.0);
    EXPECT_FALSE(driver->probeTick);
    EXPECT_FALSE(driver->isLinkRunning());
    EXPECT_EQ(events->observed, 11u);
    EXPECT_EQ(tracker->observedPID(), simulatorPID);

    // Nothing changed: nothing published.
    tracker->refresh();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(geometryChanges, 0);
}

TEST_F(AttachmentTrackerTest, FollowsAMoveAtDisplayRateAndRestsWithoutAProbe)
{
    tracker->start();
    moveSimulatorWindow(30);
    // The tracker handles the signal before emit returns, so the effects can be checked on the
    // next line.
    emit events->windowNotification(11, WindowNotification::moved);
    EXPECT_EQ(geometryChanges, 1);
    EXPECT_EQ(tracker->liveTargetFrame(), flip(home.offsetBy(30, 0)));
    EXPECT_EQ(tracker->state(), attachedToSimulator(home)); // the frame of the attach moment
    EXPECT_TRUE(driver->isLinkRunning());
    EXPECT_EQ(driver->linkFrame, flip(home.offsetBy(30, 0)));

    // The clock goes from 10 to 10.016 and the window from x = 130 to 160. This is the last
    // movement, so the time at rest counts from 10.016.
    world->clock += 0.016;
    moveSimulatorWindow(30);
    driver->fireLink();
    EXPECT_EQ(geometryChanges, 2);
    EXPECT_EQ(tracker->currentTargetFrame(), flip(home.offsetBy(60, 0)));

    // At 10.116 the window has rested for 0.1 s and the link goes on. At 10.366 it has rested for
    // 0.35 s and the link ends, taking the probe with it, since the observer will report the next
    // move.
    world->clock += 0.1;
    driver->fireLink();
    EXPECT_TRUE(driver->isLinkRunning()); // still within the burst
    EXPECT_TRUE(driver->probeTick); // a backstop while the move is followed
    world->clock += 0.25;
    driver->fireLink();
    EXPECT_FALSE(driver->isLinkRunning());
    EXPECT_EQ(tracker->follower().mode, AttachmentGeometryFollower::Mode::idle);
    EXPECT_FALSE(driver->probeTick);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(geometryChanges, 2);
}

TEST_F(AttachmentTrackerTest, AWindowThatCannotBeObservedIsProbedAtRest)
{
    // Set before start(), so the window is never observed and its moves can be found only by
    // looking.
    world->accessibility = false;
    tracker->start();
    EXPECT_FALSE(tracker->isObservingTarget());
    EXPECT_EQ(driver->probeInterval, 0.05);
    moveSimulatorWindow(30);
    driver->fireProbe();
    EXPECT_EQ(tracker->liveTargetFrame(), flip(home.offsetBy(30, 0)));
    EXPECT_TRUE(driver->isLinkRunning());
    // Half a second without movement ends the link, but the probe stays: with no observer, nothing
    // else would notice the next move soon.
    world->clock += 0.5;
    driver->fireLink();
    EXPECT_FALSE(driver->isLinkRunning());
    EXPECT_TRUE(driver->probeTick);
}

TEST_F(AttachmentTrackerTest, AMoveReportedByTheObserverIsFollowedAtOnce)
{
    tracker->start();
    moveSimulatorWindow(-20);
    emit events->windowNotification(11, WindowNotification::moved);
    EXPECT_EQ(geometryChanges, 1);
    EXPECT_EQ(tracker->liveTargetFrame(), flip(home.offsetBy(-20, 0)));
    EXPECT_TRUE(driver->isLinkRunning());
    EXPECT_EQ(driver->probeInterval, 0.05);
    // Another window's notifications are not ours.
    moveSimulatorWindow(-20);
    emit events->windowNotification(99, WindowNotification::moved);
    EXPECT_EQ(geometryChanges, 1);
}

TEST_F(AttachmentTrackerTest, AnotherWindowOfTheSameProcessIsObservedInstead)
{
    tracker->start();
    ASSERT_EQ(events->observed, 11u);

    // The process's other window comes to the front: its moves are the ones to hear of.
    const Rect other(600, 80, 400, 700);
    // Put in front of window 11, which stays on screen with the same owner. Both windows belong to
    // one process, so comparing processes alone would miss the change.
    world->windows.insert(world->windows.begin(), simulatorWindow(12, other));
    tracker->refresh();
    ASSERT_EQ(tracker->state().target()->windowID, 12u);
    EXPECT_EQ(events->observed, 12u);
    EXPECT_EQ(tracker->observedWindowElement(), 12u);

    // Looked up after the insertion, which may have moved the windows in memory.
    world->window(12)->quartzFrame = other.offsetBy(40, 0);
    emit events->windowNotification(12, WindowNotification::moved);
    EXPECT_EQ(tracker->liveTargetFrame(), flip(other.offsetBy(40, 0)));
}

TEST_F(AttachmentTrackerTest, ARefreshThatFindsTheWindowElsewhereFollowsWithoutPublishing)
{
    tracker->start();
    moveSimulatorWindow(50);
    tracker->refresh();
    // The state still carries the frame of the attachment, so a move alone is no new state. It is
    // announced as a change of geometry instead.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(geometryChanges, 1);
    EXPECT_EQ(tracker->liveTargetFrame(), flip(home.offsetBy(50, 0)));
    EXPECT_EQ(tracker->follower().mode, AttachmentGeometryFollower::Mode::tracking);
    // The follower keeps Quartz frames, so this one is compared unflipped, while the live frame
    // above is flipped.
    EXPECT_EQ(tracker->follower().lastFrame, home.offsetBy(50, 0));
    EXPECT_TRUE(driver->isLinkRunning());
}

TEST_F(AttachmentTrackerTest, QuorvelInFrontKeepsTheWindowUnderANewReason)
{
    tracker->start();
    moveSimulatorWindow(10);
    emit events->windowNotification(11, WindowNotification::moved);
    world->frontmost = quorvelApp;
    tracker->refresh();
    // A new reason makes a new state, and that takes up the moved frame: x is now 110 where the
    // first state had 100.
    EXPECT_EQ(tracker->state(), attachedToSimulator(home.offsetBy(10, 0), Attach::retainedWhileQuorvelFrontmost));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(tracker->liveTargetFrame(), std::nullopt); // cleared with every new state
}

TEST_F(AttachmentTrackerTest, AnUnrelatedApplicationHidesAndSlowsDown)
{
    tracker->start();
    world->frontmost = finderApp;
    emit events->workspaceNotification(WorkspaceNotification::didActivateApplication);
    EXPECT_EQ(tracker->state(), AttachmentState::hidden(Hide::unrelatedAppFrontmost));
    EXPECT_EQ(changes, 2);
    // With no tool open there is no drag to wait for, so the poll drops to once a second.
    EXPECT_DOUBLE_EQ(tracker->currentPollInterval(), 1.0);
    EXPECT_FALSE(driver->probeTick);
    EXPECT_FALSE(driver->isLinkRunning());
    EXPECT_EQ(events->observed, std::nullopt);
    EXPECT_FALSE(tracker->isObservingTarget());
}

TEST_F(AttachmentTrackerTest, WithAToolOpenTheDragWatchRefreshesEverySeventhPollOrOnAPress)
{
    tracker->start();
    tracker->setRetainsTargetForOpenTool(true);
    world->frontmost = finderApp;
    tracker->refresh();
    EXPECT_EQ(tracker->state(), AttachmentState::hidden(Hide::unrelatedAppFrontmost));
    EXPECT_DOUBLE_EQ(tracker->currentPollInterval(), 0.15);

    // The baseline is taken after the refresh that hid the window. Six polls pass without a
    // snapshot and the seventh takes one and sets the count back to 0.
    const int reads = world->snapshotReads;
    for (int i = 1; i <= 6; ++i)
        tracker->pollTick();
    EXPECT_EQ(world->snapshotReads, reads);
    EXPECT_EQ(tracker->skippedDragWatchPolls(), 6);
    tracker->pollTick();
    EXPECT_EQ(world->snapshotReads, reads + 1);
    EXPECT_EQ(tracker->skippedDragWatchPolls(), 0);

    // The poll after that refresh is skipped again. The next one finds the button down and
    // refreshes at once, long before a seventh poll, and the count starts anew.
    tracker->pollTick();
    EXPECT_EQ(world->snapshotReads, reads + 1);
    world->pointerDown = true;
    tracker->pollTick();
    EXPECT_EQ(world->snapshotReads, reads + 2);
    EXPECT_EQ(tracker->skippedDragWatchPolls(), 0);
}

// Where the system tells of the button, the drag watch does not ask for it: its poll wakes only as
// often as it refreshes, a press refreshes at once and polls fast while held, and a release lets a
// window kept for a drag go at once.
TEST_F(AttachmentTrackerTest, WithTheButtonToldTheDragWatchHearsOfAPressAndPollsOnlyToRefresh)
{
    // Must be set before the tracker first asks for button notifications, because the answer is
    // given at that moment.
    events->tellsButton = true;
    tracker->start();
    tracker->setRetainsTargetForOpenTool(true);
    tracker->refresh();
    EXPECT_FALSE(events->tellingButton); // docked, nothing waits for the button

    // A drag from another application: pressed there, which brings it to the front.
    world->pointerDown = true;
    world->frontmost = finderApp;
    tracker->refresh();
    ASSERT_EQ(tracker->state(), attachedToSimulator(home, Attach::retainedForOpenTool));
    EXPECT_TRUE(events->tellingButton);
    EXPECT_TRUE(tracker->hearsPointerButton());
    // The world is changed before the signal, as the refresh it causes reads the world. The
    // release alone hides the window here, with no poll in between.
    world->pointerDown = false;
    emit events->primaryButtonChanged(false);
    EXPECT_EQ(tracker->state(), AttachmentState::hidden(Hide::unrelatedAppFrontmost));

    // The drag watch.
    EXPECT_TRUE(events->tellingButton);
    EXPECT_DOUBLE_EQ(tracker->currentPollInterval(), 2.1);
    int reads = world->snapshotReads;
    // A single poll takes a snapshot and none is skipped, unlike the case where the button has to
    // be asked for and six polls pass first.
    tracker->pollTick();
    EXPECT_EQ(world->snapshotReads, reads + 1);
    EXPECT_EQ(tracker->skippedDragWatchPolls(), 0);
    world->pointerDown = true;
    emit events->primaryButtonChanged(true);
    EXPECT_EQ(world->snapshotReads, reads + 2);
    EXPECT_DOUBLE_EQ(tracker->currentPollInterval(), 0.15);
    world->pointerDown = false;
    emit events->primaryButtonChanged(false);
    EXPECT_DOUBLE_EQ(tracker->currentPollInterval(), 2.1);

    // The panel closed: nothing more to hear of.
    tracker->setRetainsTargetForOpenTool(false);
    tracker->refresh();
    EXPECT_FALSE(events->tellingButton);
    EXPECT_FALSE(tracker->hearsPointerButton());
    EXPECT_DOUBLE_EQ(tracker->currentPollInterval(), 1.0);
    reads = world->snapshotReads;
    // The scripted source can still send the signal after it was told to stop, so this shows that
    // the tracker itself ignores a press it no longer waits for.
    emit events->primaryButtonChanged(true);
    EXPECT_EQ(world->snapshotReads, reads);

    // Waits for the button once more, so that stop() has something to end.
    tracker->setRetainsTargetForOpenTool(true);
    tracker->refresh();
    EXPECT_TRUE(events->tellingButton);
    tracker->stop();
    EXPECT_FALSE(events->tellingButton);
}

// The pointer is a round trip to the X server: docked beside the application in front, a tool
// open, the poll wakes nothing more.
TEST_F(AttachmentTrackerTest, DockedWithAToolOpenThePollDoesNotAskForThePointer)
{
    tracker->start();
    tracker->setRetainsTargetForOpenTool(true);
    tracker->refresh();
    tracker->pollTick();
    tracker->pollTick();
    EXPECT_EQ(tracker->state(), attachedToSimulator(home));
    // Two refreshes and two polls went by without a question, since the application in front
    // already settles the state.
    EXPECT_EQ(world->pointerReads, 0);

    world->pointerDown = true;
    world->frontmost = finderApp;
    tracker->refresh();
    EXPECT_EQ(tracker->state(), attachedToSimulator(home, Attach::retainedForOpenTool));
    // With another application in front the button decides between keeping and hiding, and one
    // refresh asks for it exactly once.
    EXPECT_EQ(world->pointerReads, 1);
}

TEST_F(AttachmentTrackerTest, APressWhileAToolIsOpenKeepsTheWindow)
{
    tracker->start();
    tracker->setRetainsTargetForOpenTool(true);
    // The button is already down when the other application is in front, as in a drag that starts
    // there. Without the press the same refresh would hide the window.
    world->pointerDown = true;
    world->frontmost = finderApp;
    tracker->refresh();
    EXPECT_EQ(tracker->state(), attachedToSimulator(home, Attach::retainedForOpenTool));
    // Let go soon after the button is.
    EXPECT_DOUBLE_EQ(tracker->currentPollInterval(), 0.15);
}

TEST_F(AttachmentTrackerTest, ADropKeepsTheWindowUntilTheNextActivation)
{
    tracker->start();
    tracker->setRetainsTargetForOpenTool(true);
    // The pointer is up throughout this test, so the flag alone keeps the window.
    tracker->setRetainsTargetAfterExternalDrop(true);
    world->frontmost = finderApp;
    tracker->refresh();
    EXPECT_EQ(tracker->state(), attachedToSimulator(home, Attach::retainedForOpenTool));

    const int reads = world->snapshotReads;
    emit events->workspaceNotification(WorkspaceNotification::didActivateApplication);
    EXPECT_FALSE(tracker->retainsTargetAfterExternalDrop());
    // An activation ends the hold and costs two snapshots, where the launch further down costs
    // one.
    EXPECT_EQ(world->snapshotReads, reads + 2);
    EXPECT_EQ(tracker->state(), AttachmentState::hidden(Hide::unrelatedAppFrontmost));

    // Other notifications leave the flag alone and refresh once.
    tracker->setRetainsTargetAfterExternalDrop(true);
    emit events->workspaceNotification(WorkspaceNotification::didLaunchApplication);
    EXPECT_TRUE(tracker->retainsTargetAfterExternalDrop());
    EXPECT_EQ(world->snapshotReads, reads + 3);
}

// A drop from another program: the window server lets go of the button before the drop reaches
// us, so a refresh in between (a poll, a restacking) must still keep the window while the drag is
// over one of ours. How the drag ends decides what follows.
struct DragEnding {
    // Labels the case in failure messages, as all the endings run in a single test.
    const char* name;
    QEvent::Type event;
    // The environment's answer to a received file.
    bool fileReceived;
    // Whether the window is still attached at the first poll after the drag has ended.
    bool keepsWindow;
};
constexpr DragEnding dragEndings[] = {
    {"dropped file", QEvent::Drop, true, true},
    {"dropped, nothing taken", QEvent::Drop, false, false},
    {"left without a drop", QEvent::DragLeave, false, false},
};

TEST_F(AttachmentTrackerTest, ADragOverOurWindowKeepsTheWindowUntilItsDropArrives)
{
    for (const DragEnding& ending : dragEndings) {
        SCOPED_TRACE(ending.name);
        // Replaces the tracker, so what one ending left behind in it does not reach the next.
        SetUp();
        tracker->start();
        tracker->setRetainsTargetForOpenTool(true);
        world->pointerDown = true;
        world->frontmost = finderApp;
        tracker->refresh();
        ASSERT_EQ(tracker->state(), attachedToSimulator(home, Attach::retainedForOpenTool));

        // Never shown and never handed to the tracker, which has to notice the drag from the
        // events sent to this window.
        QWindow panel;
        QMimeData files;
        // The drag events keep only a pointer to the data, so it has to live until the last of
        // them is sent.
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/big.iso"))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &enter);
        QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &move);
        // Released over the panel; the drop is on its way.
        world->pointerDown = false;
        // Tool open, button up and another application in front would normally hide the window.
        // The drag that entered the panel and has not ended is what keeps it.
        tracker->pollTick();
        EXPECT_EQ(tracker->state(), attachedToSimulator(home, Attach::retainedForOpenTool));

        if (ending.event == QEvent::Drop) {
            // Carries no button, as it was let go before the drop arrived.
            QDropEvent drop(QPointF(6, 6), Qt::CopyAction, &files, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&panel, &drop);
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(&panel, &leave);
        }
        // Plays the part of the code that takes a dropped file. It must come before the next poll,
        // for with the drag over that poll would let the window go.
        if (ending.fileReceived)
            tracker->setRetainsTargetAfterExternalDrop(true);
        tracker->pollTick();
        if (ending.keepsWindow)
            EXPECT_EQ(tracker->state(), attachedToSimulator(home, Attach::retainedForOpenTool));
        else
            EXPECT_EQ(tracker->state(), AttachmentState::hidden(Hide::unrelatedAppFrontmost));
    }
}

TEST_F(AttachmentTrackerTest, ClosingTheWindowRefreshesThroughTheObserver)
{
    tracker->start();
    world->windows.clear();
    emit events->windowNotification(11, WindowNotification::destroyed);
    // The simulator is still the application in front, but no window of it is left to attach to,
    // and this is the reason published then.
    EXPECT_EQ(tracker->state(), AttachmentState::hidden(Hide::unrelatedAppFrontmost));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(driver->probeTick);
}

TEST_F(AttachmentTrackerTest, WithoutAccessibilityTheProbeNoticesTheLoss)
{
    world->accessibility = false;
    tracker->start();
    EXPECT_EQ(tracker->state(), attachedToSimulator(home));
    EXPECT_EQ(events->observeCalls, 0);

    world->window(11)->isOnScreen = false; // minimised
    // The reader gives no geometry for the window, while the snapshots still list it as off
    // screen. That is why the reason is minimised or hidden and not that the target is gone.
    driver->fireProbe();
    EXPECT_EQ(tracker->state(), AttachmentState::hidden(Hide::targetMinimizedOrHidden));
    EXPECT_DOUBLE_EQ(tracker->currentPollInterval(), 0.15);
    EXPECT_FALSE(driver->probeTick);
    EXPECT_FALSE(driver->isLinkRunning());
}

TEST_F(AttachmentTrackerTest, AnEmbeddedHubIsFollowedByPollingOnly)
{
    const Rect hubFrame(40, 40, 800, 600);
    // The hub exists only in the listing of Xcode's windows. The geometry reader would not find
    // it, so a link or probe would have nothing to read.
    world->windows = {};
    world->frontmost = xcodeApp;
    world->xcodes = {xcodePID};
    world->xcodeWindows[xcodePID] = {{77, "Device Hub — iPhone 15", hubFrame}};
    tracker->start();
    // The target names Xcode's process and window id 0, while the element observed is 77. Neither
    // can be derived from the other.
    const AttachmentState expected = AttachmentState::attached(
        {AttachmentTargetKind::deviceHub, xcodePID, 0, "Xcode", flip(hubFrame)}, Attach::embeddedHub);
    EXPECT_EQ(tracker->state(), expected);
    EXPECT_FALSE(driver->probeTick);
    EXPECT_FALSE(driver->isLinkRunning());
    EXPECT_EQ(events->observed, 77u);

    world->xcodeWindows[xcodePID] = {{77, "Device Hub — iPhone 15", hubFrame.offsetBy(25, 0)}};
    // The poll finds the move from x = 40 to 65 and announces it as live geometry. The state is
    // not published again and, unlike for a simulator window, no link starts.
    tracker->pollTick();
    EXPECT_EQ(tracker->state(), expected);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(geometryChanges, 1);
    EXPECT_EQ(tracker->liveTargetFrame(), flip(hubFrame.offsetBy(25, 0)));
    EXPECT_FALSE(driver->isLinkRunning());
}

TEST_F(AttachmentTrackerTest, StopEndsEveryTimerAndObservationButKeepsTheState)
{
    tracker->start();
    tracker->stop();
    EXPECT_FALSE(tracker->isStarted());
    EXPECT_FALSE(events->notifying);
    EXPECT_FALSE(tracker->hasPollTimer());
    EXPECT_FALSE(driver->probeTick);
    EXPECT_EQ(events->observed, std::nullopt);
    // Stopping publishes nothing, so whoever reads the state still sees the last attachment.
    EXPECT_EQ(tracker->state(), attachedToSimulator(home));

    const int reads = world->snapshotReads;
    // Sent although the notifications were stopped, to show that a stopped tracker does not
    // refresh even if one still arrives.
    emit events->workspaceNotification(WorkspaceNotification::activeSpaceDidChange);
    EXPECT_EQ(world->snapshotReads, reads);
    // A refresh while stopped still evaluates and schedules.
    tracker->refresh();
    EXPECT_EQ(world->snapshotReads, reads + 1);
    EXPECT_TRUE(tracker->hasPollTimer());
}

} // namespace
} // namespace quorvel
