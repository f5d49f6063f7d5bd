#include "InteractivePanel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace quorvel {

InteractivePanel::InteractivePanel(Focus focus, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_focus(focus)
{
    setFocusPolicy(focus == Focus::never ? Qt::NoFocus : Qt::StrongFocus);
    if (focus == Focus::whenClicked)
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &InteractivePanel::focusWindowChanged);
}

void InteractivePanel::focusWindowChanged(QWindow* now)
{
    // Destroyed or hidden: the window went away, rather than another application taking the keyboard.
    const bool previousWentAway = m_hadFocusWindow && (!m_lastFocusWindow || !m_lastFocusWindow->isVisible());
    const bool previousWasThis = m_lastFocusWindow && m_lastFocusWindow == windowHandle();
    m_lastFocusWindow = now;
    m_hadFocusWindow = now != nullptr;
    if (now || !previousWentAway || previousWasThis || !isVisible() || !windowHandle())
        return;
    setAcceptsFocus(true);
    activateWindow();
}

bool InteractivePanel::acceptsFocusNow() const
{
    const QWindow* window = windowHandle();
    const Qt::WindowFlags flags = window ? window->flags() : windowFlags();
    return !flags.testFlag(Qt::WindowDoesNotAcceptFocus);
}

void InteractivePanel::setAcceptsFocus(bool accepts)
{
    // On the native window only: changing the widget's flags would hide and remap the panel.
    if (QWindow* window = windowHandle(); window && window->flags().testFlag(Qt::WindowDoesNotAcceptFocus) == accepts)
        window->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

bool InteractivePanel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        // The native window can be made anew (a change of flags): watch the one there is now.
        if (m_focus == Focus::whenClicked && windowHandle())
            windowHandle()->installEventFilter(this);
        break;
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        setAcceptsFocus(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool InteractivePanel::eventFilter(QObject* watched, QEvent* event)
{
    // Every click into the panel passes its native window first, whichever child it is for.
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress && !acceptsFocusNow()) {
        setAcceptsFocus(true);
        activateWindow();
    }
    return QWidget::eventFilter(watched, event);
}

std::unique_ptr<InteractivePanel> makeToolbarPanel(double columnHeight, PanelPresentation presentation)
{
    auto panel = std::make_unique<InteractivePanel>(InteractivePanel::Focus::never);
    applyPanelSettings(panel.get(), PanelSettings::toolbarPanel(columnHeight), presentation);
    return panel;
}

std::unique_ptr<InteractivePanel> makeToolPanel(PanelPresentation presentation)
{
    auto panel = std::make_unique<InteractivePanel>(InteractivePanel::Focus::whenClicked);
    applyPanelSettings(panel.get(), PanelSettings::toolPanel(), presentation);
    return panel;
}

} // namespace quorvel
