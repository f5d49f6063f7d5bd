#pragma once

#include "attachment/AttachmentCoordinator.h"
#include "attachment/AttachmentGeometryFollower.h"
#include "attachment/AttachmentTracking.h"
#include "attachment/CGWindowSnapshotProvider.h"
#include "attachment/DeviceHubDetector.h"
#include "attachment/DisplayLinkTickDriver.h"
#include "attachment/ExternalDragWatch.h"
#include "attachment/WindowEventSource.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace quorvel {

struct AttachmentTrackerDependencies {
    std::shared_ptr<WindowSnapshotProviding> provider;
    std::shared_ptr<WindowGeometryReading> geometryReader;
    std::shared_ptr<GeometryTickDriving> tickDriver;
    std::shared_ptr<WindowEventSource> events;
    // Finds the embedded Device Hub and the element of the target window.
    std::optional<DeviceHubDetector> deviceHubDetector;
    // Monotonic seconds.
    std::function<double()> clock;
    FrameConversion cocoaFrame;
    std::function<std::optional<FrontmostApp>()> frontmostApp;
    std::function<bool()> accessibilityAuthorized;
    std::function<bool()> isPointerDown;
    std::int32_t ownPID = 0;
    std::optional<QString> ownBundleID;

    // Everything from one X server connection, with the given coordinate flip.
    static AttachmentTrackerDependencies x11(std::shared_ptr<X11WindowList> windowList, FrameConversion cocoaFrame);
    // The default display, flipped by Qt's primary screen.
    static AttachmentTrackerDependencies production();
};

// Keeps the attachment decision current and follows the attached window while it moves: evaluates
// on workspace notifications, on a poll timer whose rate depends on the situation and on request,
// and while attached follows the window at display rate during a move. The X server reports the
// observed window's moves, so at rest nothing is probed and the poll runs once a second; a window
// that cannot be observed is probed at rest too. During the drag watch the pointer's button is
// heard of from events where the system tells of it: a press refreshes at once, and with the button
// up the poll runs only as often as its every seventh tick would. Main thread only.
class AttachmentTracker : public AttachmentTracking {
    Q_OBJECT
public:
    // With the production dependencies.
    explicit AttachmentTracker(QObject* parent = nullptr);
    explicit AttachmentTracker(AttachmentTrackerDependencies dependencies, QObject* parent = nullptr);
    ~AttachmentTracker() override;

    AttachmentState state() const override { return m_state; }
    bool isStarted() const override { return m_isStarted; }
    std::optional<Rect> liveTargetFrame() const override { return m_liveTargetFrame; }
    // The live frame when there is one, else the frame of the target in the state.
    std::optional<Rect> currentTargetFrame() const;

    void start() override;
    void stop() override;
    void refresh() override;

    bool retainsTargetForOpenTool() const override { return m_retainsTargetForOpenTool; }
    void setRetainsTargetForOpenTool(bool retains) override { m_retainsTargetForOpenTool = retains; }
    bool retainsTargetAfterExternalDrop() const override { return m_retainsTargetAfterExternalDrop; }
    void setRetainsTargetAfterExternalDrop(bool retains) override { m_retainsTargetAfterExternalDrop = retains; }
    std::optional<FrontmostApp> frontmostApp() override;

    // The handler of the workspace notifications.
    void workspaceAppStateChanged(WorkspaceNotification notification);
    // The poll timer's tick: during the drag watch only every seventh one refreshes, unless the
    // pointer button is down or the button is heard of from events (the timer then runs seven
    // times slower while the button is up).
    void pollTick();

    int skippedDragWatchPolls() const { return m_skippedDragWatchPolls; }
    const AttachmentCoordinator& coordinator() const { return m_coordinator; }
    const AttachmentGeometryFollower& follower() const { return m_follower; }
    bool hasPollTimer() const { return m_pollTimer != nullptr; }
    double currentPollInterval() const { return m_currentPollInterval; }
    bool isObservingTarget() const { return m_observedWindowElement.has_value(); }
    // The pointer's button is heard of from events, not asked for.
    bool hearsPointerButton() const { return m_hearsButton; }
    std::optional<std::uint32_t> observedWindowElement() const { return m_observedWindowElement; }
    std::optional<std::int32_t> observedPID() const { return m_observedPID; }

private:
    double now() const;
    Rect convert(const Rect& rect) const;
    void updatePollTimer();
    void updateGeometryTicks();
    void stopGeometryTicks();
    void startDisplayLinkFollowing();
    void geometryTick();
    void applyLiveFrame(const Rect& frame);
    void observeTarget(const AttachmentTarget& target);
    void stopObserving();
    void windowNotification(quint32 element, WindowNotification notification);
    // The button is held, or a drag is over our windows and still to be dropped.
    bool isPointerHeld() const;
    // During the drag watch and while a window is kept for a drag: the button's presses and
    // releases are what the tracker waits for.
    bool isDragWatch() const;
    void followPointerButton(bool follow);
    void primaryButtonChanged(bool down);

    AttachmentTrackerDependencies m_dependencies;
    ExternalDragWatch m_dragWatch;

    AttachmentState m_state;
    int m_skippedDragWatchPolls = 0;
    AttachmentCoordinator m_coordinator;
    AttachmentGeometryFollower m_follower;
    std::optional<Rect> m_liveTargetFrame;
    std::optional<std::uint32_t> m_observedWindowElement;
    std::optional<std::int32_t> m_observedPID;
    QTimer* m_pollTimer = nullptr;
    bool m_isStarted = false;
    double m_currentPollInterval = 1.0;
    bool m_retainsTargetForOpenTool = false;
    bool m_retainsTargetAfterExternalDrop = false;
    QMetaObject::Connection m_workspaceConnection;
    bool m_followsButton = false; // the button's notifications are asked for
    bool m_hearsButton = false; // and come
    bool m_buttonDown = false; // as they last told
};

} // namespace quorvel
