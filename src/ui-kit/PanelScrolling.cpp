#include "ui-kit/PanelScrolling.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLayout>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace quorvel {
namespace {

class WheelFocusFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto* control = static_cast<QWidget*>(watched);
        if (control->hasFocus())
            return false;
        // Ignored and stopped here, the wheel goes on to the parents and so to the scroll area.
        event->ignore();
        return true;
    }
};

const char* const followsTabProperty = "followsTab";

// Reads the focus events of the whole application: Qt's own scroll area follows only a Tab that
// starts inside it, not one that wraps round into it from the panel's other controls.
class TabFocusFollower : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) || !watched->isWidgetType())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
            return false;
        auto* control = static_cast<QWidget*>(watched);
        // The control that loses the keyboard hears of it first.
        if (event->type() == QEvent::FocusOut) {
            m_leavingDisabled = !control->isEnabled();
            return false;
        }
        if (std::exchange(m_leavingDisabled, false))
            return false;
        for (QWidget* up = control->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(up);
            if (area && area->property(followsTabProperty).toBool() && area->widget()
                && area->widget()->isAncestorOf(control))
                area->ensureWidgetVisible(control);
        }
        return false;
    }

private:
    bool m_leavingDisabled = false;
};

} // namespace

void takeWheelOnlyWhenFocused(QWidget* control)
{
    static WheelFocusFilter* const filter = new WheelFocusFilter;
    // Wheel focus would hand the control the focus, and then the value, on the first turn.
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(filter);
}

bool focusLeavesADisabledControl(const QWidget& area)
{
    // Qt moves the focus on while the disabled control still holds it, in an inactive window too.
    const QWidget* focused = area.window()->focusWidget();
    return focused && !focused->isEnabled();
}

void passTabToContent(QScrollArea& area)
{
    // One for the application, gone with it.
    static QPointer<TabFocusFollower> follower;
    if (!follower && qApp) {
        follower = new TabFocusFollower;
        follower->setParent(qApp);
        qApp->installEventFilter(follower);
    }
    area.setFocusPolicy(Qt::NoFocus);
    area.setProperty(followsTabProperty, true);
}

void bringIntoView(QWidget* shown)
{
    QScrollArea* area = nullptr;
    // Up to the window, which may itself be the scroll area.
    for (QWidget* up = shown ? shown->parentWidget() : nullptr; up;
         up = up->isWindow() ? nullptr : up->parentWidget()) {
        if (auto* candidate = qobject_cast<QScrollArea*>(up);
            candidate && candidate->widget() && candidate->widget()->isAncestorOf(shown)) {
            area = candidate;
            break;
        }
    }
    if (!area || !area->isVisible())
        return;
    // Where the line lies, and how far the area scrolls, is known once the column is laid out: the
    // line itself is shown by a queued call when it joins a layout.
    QTimer::singleShot(0, area, [area, line = QPointer<QWidget>(shown)] {
        if (!line || !area->widget() || !area->widget()->isAncestorOf(line) || line->isHidden())
            return;
        // A line that grows is laid out one level per posted request, from its own column up to the
        // area: settle them in that order, or the area scrolls to where the line was.
        for (QWidget* level = line; level && level != area; level = level->parentWidget())
            QCoreApplication::sendPostedEvents(level, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(area, QEvent::LayoutRequest);
        area->ensureWidgetVisible(line, 0, 8);
    });
}

} // namespace quorvel
