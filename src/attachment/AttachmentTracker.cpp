#include "AttachmentTracker.h"

#include "attachment/CocoaFrame.h"
#include "attachment/TimerDisposal.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace quorvel {

namespace {

constexpr double fastPollInterval = 0.15;
constexpr double slowPollInterval = 1.0;
// The X server reports moves, unmaps and the destruction of the docking window, activation, the
// client list and the stacking order: while attached, the poll only catches what slipped through,
// and a tick every two seconds leaves the GUI thread under one wake-up a second at rest.
constexpr double attachedPollInterval = 2.0;
constexpr double probeInterval = 0.05;
constexpr int dragWatchRefreshEvery = 7;
// The drag watch's poll while a press would be heard of: the X server tells of the button and of
// activation, so the poll only catches what slipped through, as while attached.
constexpr double dragWatchRestInterval = fastPollInterval * dragWatchRefreshEvery * 2;

bool isSameAttachment(const AttachmentState& a, const AttachmentState& b)
{
    const auto* first = a.as<AttachmentState::Attached>();
    const auto* second = b.as<AttachmentState::Attached>();
    return first && second && first->reason == second->reason && first->target.isSameWindow(second->target);
}

} // namespace

AttachmentTrackerDependencies AttachmentTrackerDependencies::x11(std::shared_ptr<X11WindowList> windowList,
                                                                 FrameConversion cocoaFrame)
{
    AttachmentTrackerDependencies dependencies;
    dependencies.provider = CGWindowSnapshotProvider::x11(windowList);
    dependencies.geometryReader = CGWindowGeometryReader::x11(windowList);
    dependencies.tickDriver = std::make_shared<DisplayLinkTickDriver>();
    const auto ownPID = std::int32_t(QCoreApplication::applicationPid());
    dependencies.events = std::make_shared<X11WindowEvents>(windowList, ownPID);
    dependencies.deviceHubDetector = DeviceHubDetector::x11(windowList, cocoaFrame);
    dependencies.clock = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    dependencies.cocoaFrame = cocoaFrame;
    // An application stays frontmost while none of its windows is active (its last window was
    // minimised, say) until another one is activated, as on the Mac; and while one of our panels
    // has the keyboard, as the Mac's non-activating panels leave it.
    auto lastFrontmost = std::make_shared<std::optional<FrontmostApp>>();
    dependencies.frontmostApp = [windowList, lastFrontmost, ownPID]() -> std::optional<FrontmostApp> {
        if (const auto active = windowList->activeWindow(); active && !isOwnPanel(*active, ownPID)) {
            FrontmostApp app;
            if (active->ownerPID && *active->ownerPID > 0)
                app.pid = active->ownerPID;
            app.bundleID = active->ownerBundleID;
            *lastFrontmost = app;
        }
        return *lastFrontmost;
    };
    // Linux has no permission for reading other programs' windows: always granted.
    dependencies.accessibilityAuthorized = [] {
        return true;
    };
    dependencies.isPointerDown = [windowList] {
        return windowList->isPrimaryButtonDown();
    };
    dependencies.ownPID = ownPID;
    // No bundle identifier of our own: our windows are known by our process.
    dependencies.ownBundleID = std::nullopt;
    return dependencies;
}

AttachmentTrackerDependencies AttachmentTrackerDependencies::production()
{
    return x11(X11WindowList::shared(), [](const Rect& rect) { return quorvel::cocoaFrame(rect); });
}

AttachmentTracker::AttachmentTracker(QObject* parent)
    : AttachmentTracker(AttachmentTrackerDependencies::production(), parent)
{ }

AttachmentTracker::AttachmentTracker(AttachmentTrackerDependencies dependencies, QObject* parent)
    : AttachmentTracking(parent), m_dependencies(std::move(dependencies))
{
    if (m_dependencies.events) {
        connect(m_dependencies.events.get(), &WindowEventSource::windowNotification, this,
                &AttachmentTracker::windowNotification);
        connect(m_dependencies.events.get(), &WindowEventSource::primaryButtonChanged, this,
                &AttachmentTracker::primaryButtonChanged);
    }
}

AttachmentTracker::~AttachmentTracker()
{
    // The tick driver and the event source may outlive us.
    stopGeometryTicks();
    stopObserving();
    followPointerButton(false);
    if (m_isStarted && m_dependencies.events)
        m_dependencies.events->stopWorkspaceNotifications();
}

double AttachmentTracker::now() const
{
    return m_dependencies.clock ? m_dependencies.clock() : 0.0;
}

Rect AttachmentTracker::convert(const Rect& rect) const
{
    return m_dependencies.cocoaFrame ? m_dependencies.cocoaFrame(rect) : rect;
}

std::optional<Rect> AttachmentTracker::currentTargetFrame() const
{
    if (m_liveTargetFrame)
        return m_liveTargetFrame;
    if (const AttachmentTarget* target = m_state.target())
        return target->frame;
    return std::nullopt;
}

void AttachmentTracker::start()
{
    m_isStarted = true;
    if (m_dependencies.events) {
        disconnect(m_workspaceConnection);
        m_workspaceConnection = connect(m_dependencies.events.get(), &WindowEventSource::workspaceNotification, this,
                                        &AttachmentTracker::workspaceAppStateChanged);
        m_dependencies.events->startWorkspaceNotifications();
    }
    refresh();
}

void AttachmentTracker::stop()
{
    m_isStarted = false;
    if (m_dependencies.events) {
        disconnect(m_workspaceConnection);
        m_dependencies.events->stopWorkspaceNotifications();
    }
    disposeTimer(m_pollTimer);
    stopGeometryTicks();
    stopObserving();
    followPointerButton(false);
}

void AttachmentTracker::workspaceAppStateChanged(WorkspaceNotification notification)
{
    if (notification == WorkspaceNotification::didActivateApplication) {
        const bool wasRetaining = m_retainsTargetAfterExternalDrop;
        m_retainsTargetAfterExternalDrop = false;
        if (wasRetaining && m_isStarted)
            refresh();
    }
    refresh();
}

std::optional<FrontmostApp> AttachmentTracker::frontmostApp()
{
    return m_dependencies.frontmostApp ? m_dependencies.frontmostApp() : std::nullopt;
}

void AttachmentTracker::refresh()
{
    const auto frontmost = frontmostApp();
    const bool accessibilityAuthorized =
        m_dependencies.accessibilityAuthorized && m_dependencies.accessibilityAuthorized();
    std::vector<WindowSnapshot> snapshots =
        m_dependencies.provider ? m_dependencies.provider->snapshots() : std::vector<WindowSnapshot>{};

    const std::shared_ptr<WindowSnapshotProviding> provider = m_dependencies.provider;
    VisibilityTest visible = makeMeaningfulVisibilityTest(
        [provider] { return provider ? provider->stackedWindows() : std::nullopt; }, m_dependencies.ownPID);

    const AttachmentState newState = m_coordinator.evaluate({
        .snapshots = std::move(snapshots),
        .frontmost = frontmost,
        .ownPID = m_dependencies.ownPID,
        .ownBundleID = m_dependencies.ownBundleID,
        .accessibilityAuthorized = accessibilityAuthorized,
        .embeddedHubHedge =
            [this] {
                return m_dependencies.deviceHubDetector ? m_dependencies.deviceHubDetector->embeddedHubTarget()
                                                        : std::nullopt;
            },
        .cocoaFrame = m_dependencies.cocoaFrame,
        .retainTargetForOpenTool =
            [this] { return m_retainsTargetForOpenTool && (m_retainsTargetAfterExternalDrop || isPointerHeld()); },
        .isMeaningfullyVisible = std::move(visible),
    });

    bool changed = false;
    if (newState == m_state) {
        // Nothing to publish.
    } else if (isSameAttachment(newState, m_state)) {
        // The same window found at another frame: follow it without publishing a new state.
        const Rect frame = newState.target()->frame;
        applyLiveFrame(frame);
        m_follower.lastFrame = convert(frame);
        m_follower.mode = AttachmentGeometryFollower::Mode::tracking;
        m_follower.lastChange = now();
    } else {
        m_state = newState;
        m_liveTargetFrame.reset();
        m_follower.mode = AttachmentGeometryFollower::Mode::idle;
        if (const AttachmentTarget* target = newState.target())
            m_follower.lastFrame = convert(target->frame);
        else
            m_follower.lastFrame.reset();
        changed = true;
    }

    if (const AttachmentTarget* target = newState.target(); target && accessibilityAuthorized)
        observeTarget(*target);
    else
        stopObserving();

    updatePollTimer();
    updateGeometryTicks();

    if (changed)
        emit stateChanged();
}

bool AttachmentTracker::isDragWatch() const
{
    // A tool panel is open while another application is in front.
    const auto* hidden = m_state.as<AttachmentState::Hidden>();
    return hidden && hidden->reason == AttachmentHideReason::unrelatedAppFrontmost && m_retainsTargetForOpenTool;
}

void AttachmentTracker::updatePollTimer()
{
    const auto* hidden = m_state.as<AttachmentState::Hidden>();
    const bool dragWatch = isDragWatch();
    const auto* attached = m_state.as<AttachmentState::Attached>();
    const bool keptForDrag = attached && attached->reason == AttachmentAttachReason::retainedForOpenTool;
    followPointerButton(dragWatch || keptForDrag);
    double interval = fastPollInterval;
    if (dragWatch && m_hearsButton && !m_buttonDown)
        interval = dragWatchRestInterval;
    else if (!dragWatch && hidden
        && (hidden->reason == AttachmentHideReason::noTarget
            || hidden->reason == AttachmentHideReason::unrelatedAppFrontmost))
        interval = slowPollInterval;
    // A window kept for a drag towards an open tool panel is let go soon after the button is.
    else if (attached && attached->reason != AttachmentAttachReason::retainedForOpenTool)
        interval = attachedPollInterval;

    if (m_pollTimer && interval == m_currentPollInterval)
        return;
    disposeTimer(m_pollTimer);
    m_currentPollInterval = interval;
    m_pollTimer = new QTimer(this);
    // A coarse timer lets the system gather wake-ups, as the Mac's timer tolerance does.
    m_pollTimer->setTimerType(Qt::CoarseTimer);
    m_pollTimer->setInterval(int(std::lround(interval * 1000)));
    connect(m_pollTimer, &QTimer::timeout, this, &AttachmentTracker::pollTick);
    m_pollTimer->start();
}

void AttachmentTracker::pollTick()
{
    // A press is heard of at once: every tick of the slower poll refreshes.
    if (isDragWatch() && !m_hearsButton && !isPointerHeld()) {
        ++m_skippedDragWatchPolls;
        if (m_skippedDragWatchPolls < dragWatchRefreshEvery)
            return;
    }
    m_skippedDragWatchPolls = 0;
    refresh();
}

void AttachmentTracker::updateGeometryTicks()
{
    const AttachmentTarget* target = m_state.target();
    if (!target || target->windowID == 0 || !m_dependencies.tickDriver) {
        stopGeometryTicks();
        return;
    }
    const bool tracking = m_follower.mode == AttachmentGeometryFollower::Mode::tracking;
    // The X server reports the observed window's moves: at rest there is nothing to probe for.
    if (tracking || !isObservingTarget()) {
        QPointer<AttachmentTracker> self(this);
        m_dependencies.tickDriver->startProbe(probeInterval, [self] {
            if (self && self->m_dependencies.tickDriver && !self->m_dependencies.tickDriver->isLinkRunning())
                self->geometryTick();
        });
    } else {
        m_dependencies.tickDriver->stopProbe();
    }
    if (tracking)
        startDisplayLinkFollowing();
}

void AttachmentTracker::stopGeometryTicks()
{
    if (!m_dependencies.tickDriver)
        return;
    m_dependencies.tickDriver->stopProbe();
    m_dependencies.tickDriver->stop();
}

void AttachmentTracker::startDisplayLinkFollowing()
{
    const auto frame = currentTargetFrame();
    if (!m_state.isAttached() || !frame || !m_dependencies.tickDriver)
        return;
    QPointer<AttachmentTracker> self(this);
    m_dependencies.tickDriver->start(*frame, [self] {
        if (self)
            self->geometryTick();
    });
}

void AttachmentTracker::geometryTick()
{
    const AttachmentTarget* target = m_state.target();
    if (!target || target->windowID == 0) {
        stopGeometryTicks();
        return;
    }
    const auto reading = m_dependencies.geometryReader
        ? m_dependencies.geometryReader->geometry(target->windowID, target->ownerPID)
        : std::nullopt;
    const auto outcome = m_follower.observe(reading, now());
    if (const auto* apply = std::get_if<AttachmentGeometryFollower::Apply>(&outcome)) {
        applyLiveFrame(convert(apply->frame));
        startDisplayLinkFollowing();
    } else if (std::holds_alternative<AttachmentGeometryFollower::Unchanged>(outcome)) {
        if (m_follower.mode == AttachmentGeometryFollower::Mode::idle && m_dependencies.tickDriver) {
            // The window has come to rest.
            if (m_dependencies.tickDriver->isLinkRunning())
                m_dependencies.tickDriver->stop();
            if (isObservingTarget())
                m_dependencies.tickDriver->stopProbe();
        }
    } else {
        if (m_dependencies.tickDriver)
            m_dependencies.tickDriver->stop();
        refresh();
    }
}

void AttachmentTracker::followPointerButton(bool follow)
{
    if (follow == m_followsButton || !m_dependencies.events)
        return;
    m_followsButton = follow;
    if (!follow) {
        m_dependencies.events->stopPointerButtonNotifications();
        m_hearsButton = false;
        m_buttonDown = false;
        return;
    }
    m_hearsButton = m_dependencies.events->startPointerButtonNotifications();
    m_buttonDown = m_hearsButton && m_dependencies.isPointerDown && m_dependencies.isPointerDown();
}

void AttachmentTracker::primaryButtonChanged(bool down)
{
    if (!m_hearsButton)
        return;
    m_buttonDown = down;
    // A press may begin a drag towards the open tool panel, a release end one: decide again now.
    refresh();
}

bool AttachmentTracker::isPointerHeld() const
{
    if (m_dragWatch.isDragOver())
        return true;
    return m_dependencies.isPointerDown && m_dependencies.isPointerDown();
}

void AttachmentTracker::applyLiveFrame(const Rect& frame)
{
    if (m_state.isAttached() && currentTargetFrame() == frame)
        return;
    m_liveTargetFrame = frame;
    emit liveTargetFrameChanged();
}

void AttachmentTracker::observeTarget(const AttachmentTarget& target)
{
    // The X server reports only the watched window's moves: another window of the same process
    // (the stand-in's other device, say) is watched anew. A target without a window number (the
    // embedded Device Hub) keeps its process's observation.
    if (m_observedWindowElement && m_observedPID == target.ownerPID
        && (target.windowID == 0 || *m_observedWindowElement == target.windowID))
        return;
    stopObserving();
    if (!m_dependencies.deviceHubDetector || !m_dependencies.events)
        return;
    const auto window = m_dependencies.deviceHubDetector->window(target.ownerPID, convert(target.frame));
    if (!window || !m_dependencies.events->observeWindow(window->element))
        return;
    m_observedWindowElement = window->element;
    m_observedPID = target.ownerPID;
}

void AttachmentTracker::stopObserving()
{
    if (!m_observedWindowElement)
        return;
    if (m_dependencies.events)
        m_dependencies.events->stopObservingWindow(*m_observedWindowElement);
    m_observedWindowElement.reset();
    m_observedPID.reset();
}

void AttachmentTracker::windowNotification(quint32 element, WindowNotification notification)
{
    if (!m_observedWindowElement || *m_observedWindowElement != element)
        return;
    if (notification == WindowNotification::destroyed) {
        refresh();
        return;
    }
    if (!m_state.isAttached())
        return;
    m_follower.mode = AttachmentGeometryFollower::Mode::tracking;
    m_follower.lastChange = now();
    updateGeometryTicks();
    geometryTick();
}

} // namespace quorvel

#include "moc_AttachmentTracker.cpp"

// AttachmentTracking.h has no source file of its own.
#include "moc_AttachmentTracking.cpp"
