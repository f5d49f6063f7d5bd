#pragma once

#include "platform/X11WindowList.h"

#include <QObject>
#include <QSet>

#include <cstdint>
#include <memory>
#include <optional>

namespace quorvel {

// The workspace's application and space notifications that make the tracker look again.
enum class WorkspaceNotification {
    didActivateApplication,
    didLaunchApplication,
    didTerminateApplication,
    didHideApplication,
    didUnhideApplication,
    activeSpaceDidChange,
    // X11 only: the windows changed their order, so one may now cover the docking window.
    windowOrderDidChange,
};

// What an observed window reports.
enum class WindowNotification { moved, resized, destroyed };

// The system's window events: workspace notifications, and an observer on one window.
class WindowEventSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // workspaceNotification is emitted between these two calls.
    virtual void startWorkspaceNotifications() = 0;
    virtual void stopWorkspaceNotifications() = 0;
    // windowNotification reports the window's moves, resizes and destruction until the observation
    // stops; false when the window cannot be observed.
    virtual bool observeWindow(std::uint32_t element) = 0;
    virtual void stopObservingWindow(std::uint32_t element) = 0;
    // primaryButtonChanged reports the first pointer button going down and up until these
    // notifications stop; false where the system cannot tell of it, and its state must be asked for.
    virtual bool startPointerButtonNotifications() { return false; }
    virtual void stopPointerButtonNotifications() { }

signals:
    void workspaceNotification(quorvel::WorkspaceNotification notification);
    void windowNotification(quint32 element, quorvel::WindowNotification notification);
    void primaryButtonChanged(bool down);
};

// Whether the window is one of the program's own floating panels (the toolbar, a tool panel, the
// palette): on the Mac these never make their application the active one, even while they take the
// keyboard, so a click into one does not leave the application in front.
bool isOwnPanel(const WindowListEntry& window, std::int32_t ownPID);

// The same events from the X server. An application here is the identity of a window's owner
// (_NET_WM_PID and WM_CLASS): a change of the active window's owner is an activation, a process
// appearing in or leaving the client list a launch or a termination, a change of the current
// desktop a change of space, a new stacking order a change of window order. X11 has no hiding of
// whole applications; a window that is unmapped (minimised) or destroyed reports destroyed, a
// configure notification reports moved. Our own panels (ownPID's) taking the keyboard activate
// nothing. The pointer's buttons come from the X input extension's raw events where the server has it.
class X11WindowEvents : public WindowEventSource {
    Q_OBJECT
public:
    explicit X11WindowEvents(std::shared_ptr<X11WindowList> windowList, std::int32_t ownPID = 0,
                             QObject* parent = nullptr);

    void startWorkspaceNotifications() override;
    void stopWorkspaceNotifications() override;
    bool observeWindow(std::uint32_t element) override;
    void stopObservingWindow(std::uint32_t element) override;
    bool startPointerButtonNotifications() override;
    void stopPointerButtonNotifications() override;

private:
    struct Owner {
        std::optional<std::int32_t> pid;
        std::optional<QString> identity;
        bool operator==(const Owner&) const = default;
    };
    Owner activeOwner() const;
    QSet<std::int32_t> clientProcesses() const;
    void activeWindowChanged();
    void clientListChanged();

    std::shared_ptr<X11WindowList> m_windowList;
    std::int32_t m_ownPID = 0;
    bool m_started = false;
    std::optional<Owner> m_lastActiveOwner;
    QSet<std::int32_t> m_processes;
};

} // namespace quorvel
