#include "PanelSettings.h"

#include "attachment/CocoaFrame.h"
#include "panels/PanelMenuTheme.h"
#include "panels/TranslucentWindowMask.h"
#include "platform/X11WindowHints.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace quorvel {

namespace {

constexpr int interactiveBehavior = PanelCollectionBehavior::canJoinAllSpaces | PanelCollectionBehavior::stationary
    | PanelCollectionBehavior::ignoresCycle;
constexpr int passiveBehavior = interactiveBehavior | PanelCollectionBehavior::transient;

// Joins every desktop each time the panel shows: the window manager forgets a window's desktop and
// states when it is hidden. The show event comes before the window is mapped, so the hints are
// there when the window manager takes it; they are asked for again once it has it, in case it was
// still forgetting the panel's last showing when it took it.
class EveryDesktopHints : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* panel = static_cast<QWidget*>(watched);
        showOnEveryDesktop(panel->windowHandle());
        QTimer::singleShot(0, panel, [panel = QPointer<QWidget>(panel)] {
            if (panel && panel->isVisible())
                showOnEveryDesktop(panel->windowHandle());
        });
        return false;
    }
};

void joinEveryDesktop(QWidget* panel)
{
    const QString name = QStringLiteral("everyDesktopHints");
    if (panel->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* hints = new EveryDesktopHints(panel);
    hints->setObjectName(name);
    panel->installEventFilter(hints);
}

} // namespace

PanelSettings PanelSettings::toolbarPanel(double columnHeight)
{
    return {Rect(0, 0, 48, std::max(32.0, std::ceil(columnHeight))),
            PanelLevel::floating,
            true,
            std::nullopt,
            std::nullopt,
            interactiveBehavior,
            false};
}

PanelSettings PanelSettings::toolPanel()
{
    return {Rect(0, 0, 280, 260), PanelLevel::floating, true,        std::nullopt,
            std::nullopt,         interactiveBehavior,  std::nullopt};
}

PanelSettings PanelSettings::removalGhostPanel(Point ghostOrigin)
{
    return {Rect(ghostOrigin, Size{64, 64}), PanelLevel::popUpMenu, false, true, false, passiveBehavior, std::nullopt};
}

PanelSettings PanelSettings::transitionPanel(const Rect& shellFrame)
{
    return {shellFrame, PanelLevel::floating, false, true, false, passiveBehavior, std::nullopt};
}

void applyPanelSettings(QWidget* panel, const PanelSettings& settings, PanelPresentation presentation)
{
    const bool invisible = presentation == PanelPresentation::invisible;
    const bool passThrough = settings.ignoresMouseEvents.value_or(false) || invisible;

    // No panel takes the keyboard from the window manager: the tool panel asks for it when clicked.
    Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    if (settings.level == PanelLevel::popUpMenu)
        flags |= Qt::X11BypassWindowManagerHint;
    if (!settings.hasShadow || invisible)
        flags |= Qt::NoDropShadowWindowHint;
    if (passThrough)
        flags |= Qt::WindowTransparentForInput;
    panel->setWindowFlags(flags);

    // Non-activating and see-through where nothing is drawn; help texts show while another
    // application is active, which is nearly always.
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setAttribute(Qt::WA_AlwaysShowToolTips);
    markAsPanel(panel);
    themeMenusOpenedFromPanels();
    if (!invisible)
        maskWhileNotComposited(panel);
    if (settings.collectionBehavior & PanelCollectionBehavior::canJoinAllSpaces)
        joinEveryDesktop(panel);
    panel->setAttribute(Qt::WA_TransparentForMouseEvents, passThrough);
    if (settings.releasedWhenClosed)
        panel->setAttribute(Qt::WA_DeleteOnClose, *settings.releasedWhenClosed);
    panel->setWindowOpacity(invisible ? 0.0 : 1.0);

    const QRectF frame = qtGlobalRect(settings.contentRect);
    panel->setGeometry(QRect(int(std::lround(frame.x())), int(std::lround(frame.y())), int(std::lround(frame.width())),
                             int(std::lround(frame.height()))));
}

} // namespace quorvel
