/*
 * Turns the window list's signals into the notifications of the base class. The signals are
 * connected once, in the constructor; starting and stopping workspace notifications just sets
 * m_started, which the handlers check before they emit. While started, the last active owner and
 * the set of client processes are remembered, and a change is found by comparing a new reading
 * with them. Window and button events do not pass this check; they are asked for through the
 * list's own watch and follow calls.
 */
#include "WindowEventSource.h"

namespace quorvel {

// An ownPID of 0, the constructor's default, makes no window a panel, and a window without a known
// layer counts as a normal one.
bool isOwnPanel(const WindowListEntry& window, std::int32_t ownPID)
{
    // Panels float (utility windows kept above); our dialogs and other windows are normal ones.
    return ownPID > 0 && window.ownerPID == ownPID && window.layer.value_or(0) > 0;
}

X11WindowEvents::X11WindowEvents(std::shared_ptr<X11WindowList> windowList, std::int32_t ownPID, QObject* parent)
    : WindowEventSource(parent), m_windowList(std::move(windowList)), m_ownPID(ownPID)
{
    X11WindowList* list = m_windowList.get();
    connect(list, &X11WindowList::activeWindowChanged, this, &X11WindowEvents::activeWindowChanged);
    connect(list, &X11WindowList::clientListChanged, this, &X11WindowEvents::clientListChanged);
    connect(list, &X11WindowList::currentDesktopChanged, this, [this] {
        if (m_started)
            emit workspaceNotification(WorkspaceNotification::activeSpaceDidChange);
    });
    connect(list, &X11WindowList::stackingOrderChanged, this, [this] {
        if (m_started)
            emit workspaceNotification(WorkspaceNotification::windowOrderDidChange);
    });
    connect(list, &X11WindowList::windowConfigured, this,
            [this](quint32 window) { emit windowNotification(window, WindowNotification::moved); });
    const auto gone = [this](quint32 window) {
        emit windowNotification(window, WindowNotification::destroyed);
    };
    connect(list, &X11WindowList::windowUnmapped, this, gone);
    connect(list, &X11WindowList::windowDestroyed, this, gone);
    connect(list, &X11WindowList::primaryButtonChanged, this, &WindowEventSource::primaryButtonChanged);
}

X11WindowEvents::Owner X11WindowEvents::activeOwner() const
{
    const auto active = m_windowList->activeWindow();
    if (!active)
        return {};
    // While one of our panels is active, the owner before it still counts, so going back from the
    // panel to that application is no activation either.
    if (isOwnPanel(*active, m_ownPID))
        return m_lastActiveOwner.value_or(Owner{});
    return {active->ownerPID, active->ownerBundleID};
}

QSet<std::int32_t> X11WindowEvents::clientProcesses() const
{
    QSet<std::int32_t> processes;
    for (const WindowListEntry& entry : m_windowList->allWindows().value_or(std::vector<WindowListEntry>{})) {
        if (entry.ownerPID)
            processes.insert(*entry.ownerPID);
    }
    return processes;
}

// Takes the present owner and processes as the starting point without reporting them; later
// differences from it are what gets emitted.
void X11WindowEvents::startWorkspaceNotifications()
{
    m_started = true;
    m_lastActiveOwner = activeOwner();
    m_processes = clientProcesses();
}

void X11WindowEvents::stopWorkspaceNotifications()
{
    m_started = false;
    m_lastActiveOwner.reset();
    m_processes.clear();
}

void X11WindowEvents::activeWindowChanged()
{
    if (!m_started)
        return;
    // Switching windows within one application is not an activation, and neither is the moment
    // when no window is active.
    const Owner owner = activeOwner();
    // The last owner is kept across the gap, so going from one application to no active window and
    // back emits nothing.
    if (owner == Owner{} || m_lastActiveOwner == owner)
        return;
    m_lastActiveOwner = owner;
    emit workspaceNotification(WorkspaceNotification::didActivateApplication);
}

void X11WindowEvents::clientListChanged()
{
    if (!m_started)
        return;
    const QSet<std::int32_t> processes = clientProcesses();
    const bool launched = !(processes - m_processes).isEmpty();
    const bool terminated = !(m_processes - processes).isEmpty();
    // Stored before emitting, so a slot that leads to another reading compares with the new set.
    // Going from processes 10 and 20 to 20 and 30 emits a launch, then a termination; a second
    // window of process 20 emits nothing.
    m_processes = processes;
    if (launched)
        emit workspaceNotification(WorkspaceNotification::didLaunchApplication);
    if (terminated)
        emit workspaceNotification(WorkspaceNotification::didTerminateApplication);
}

bool X11WindowEvents::observeWindow(std::uint32_t element)
{
    return m_windowList->watchWindow(element);
}

void X11WindowEvents::stopObservingWindow(std::uint32_t element)
{
    m_windowList->unwatchWindow(element);
}

bool X11WindowEvents::startPointerButtonNotifications()
{
    return m_windowList->followPointerButtons();
}

void X11WindowEvents::stopPointerButtonNotifications()
{
    m_windowList->stopFollowingPointerButtons();
}

} // namespace quorvel

#include "moc_WindowEventSource.cpp"
