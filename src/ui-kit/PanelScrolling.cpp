#include "ui-kit/PanelScrolling.h"

#include "ui-kit/FocusReturn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLayout>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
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

// How far to scroll along one axis so that [from, from + size) lies within [0, room), `margin`
// beside it where there is room; one larger than the room shows from its start.
int shiftToShow(int from, int size, int room, int margin)
{
    if (from >= 0 && from + size <= room)
        return 0;
    if (size > room)
        return from;
    margin = std::min(margin, (room - size) / 2);
    return from < margin ? from - margin : from + size - (room - margin);
}

QRect placeIn(const QScrollArea& area, const QWidget& widget)
{
    return {widget.mapTo(area.viewport(), QPoint()), widget.size()};
}

bool showsWhole(const QScrollArea& area, const QWidget& widget)
{
    return area.viewport()->rect().contains(placeIn(area, widget));
}

// Scrolls the area the least that shows `at` (in the viewport's terms) whole; nothing when it
// shows whole already.
void scrollToShow(QScrollArea& area, const QRect& at, int margin)
{
    const QSize room = area.viewport()->size();
    if (const int dx = shiftToShow(at.x(), at.width(), room.width(), margin))
        area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->value() + dx);
    if (const int dy = shiftToShow(at.y(), at.height(), room.height(), margin))
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->value() + dy);
}

// The scroll areas that hold the widget in their content, the innermost first.
QList<QScrollArea*> areasHolding(const QWidget* widget)
{
    QList<QScrollArea*> areas;
    // Up to the window, which may itself be the scroll area.
    for (QWidget* up = widget->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(widget))
            areas << area;
    return areas;
}

// Where a widget lies is known once the columns holding it are laid out: a part made anew joins
// its layout by a queued call, and each level lays out by a posted request of its own. Settled from
// the widget up, or the area scrolls to where it was.
void settleLayoutsAbove(QWidget* widget, QWidget* top)
{
    for (QWidget* level = widget; level && level != top; level = level->parentWidget())
        QCoreApplication::sendPostedEvents(level, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(top, QEvent::LayoutRequest);
}

// The line that the person's last action made appear, until they act again.
QPointer<QWidget>& lineOfTheAction()
{
    static QPointer<QWidget> line;
    return line;
}

// The control with the keyboard that the line left out of view: it comes back into view once the
// line goes.
QPointer<QWidget>& setAsideForTheLine()
{
    static QPointer<QWidget> control;
    return control;
}

// Shows `widget` in the area, together with the line the action made appear where both fit; where
// they do not, the line: it tells how the action went.
void showWithTheLine(QScrollArea& area, QWidget& widget)
{
    QWidget* line = lineOfTheAction();
    const bool lineHere = line && line != &widget && line->isVisible() && area.widget()->isAncestorOf(line);
    if (!lineHere) {
        scrollToShow(area, placeIn(area, widget), 8);
        return;
    }
    const QRect both = placeIn(area, widget) | placeIn(area, *line);
    if (both.height() <= area.viewport()->height()) {
        scrollToShow(area, both, 8);
    } else {
        scrollToShow(area, placeIn(area, *line), 8);
        setAsideForTheLine() = &widget;
    }
}

// Reads the focus events of the whole application. Qt's own scroll area follows only a Tab that
// starts inside it, not one that wraps round into it from the panel's other controls, nor the
// keyboard that the program places itself (an editor's field, the control that takes the place of
// one that went), nor the control that keeps the keyboard while the content above it grows or
// shrinks: each area that holds the control scrolls to it. A click places the keyboard where the
// pointer is and scrolls nothing; nor does the keyboard that Qt passes on from a control just
// disabled, which waits in the window (FocusReturn) and comes back placed.
class FocusFollower : public QObject {
public:
    // The program placed the keyboard on the control without a focus event that says so (a panel
    // that opens gives its first field the keyboard as the window becomes active).
    void placed(QWidget* control)
    {
        m_placed = control;
        follow(control);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            // The person acts anew (a scroll by the wheel too: the panel then stays where they took it).
            lineOfTheAction() = nullptr;
            setAsideForTheLine() = nullptr;
            m_placed = nullptr;
            return false;
        case QEvent::Resize:
            contentResized(watched);
            return false;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            break;
        default:
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        auto* control = static_cast<QWidget*>(watched);
        if (reason == Qt::OtherFocusReason || reason == Qt::PopupFocusReason) {
            if (event->type() == QEvent::FocusIn && !control->isWindow()) {
                m_placed = control;
                follow(control);
            }
            return false;
        }
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
            return false;
        // The control that loses the keyboard hears of it first.
        if (event->type() == QEvent::FocusOut) {
            m_leavingDisabled = FocusReturn::isBeingDisabled(control);
            return false;
        }
        if (std::exchange(m_leavingDisabled, false))
            return false;
        for (QScrollArea* area : areasHolding(control))
            if (area->property(followsTabProperty).toBool())
                area->ensureWidgetVisible(control);
        return false;
    }

private:
    // The content of a scroll area changes size as parts come and go: the control with the
    // keyboard, in view before, stays in view; so does the one the program placed it on since the
    // person last acted, whose neighbours may still be settling. Heard before the content lays out
    // anew.
    void contentResized(QObject* watched)
    {
        if (!watched->isWidgetType() || !watched->parent() || !watched->parent()->parent())
            return;
        auto* area = qobject_cast<QScrollArea*>(watched->parent()->parent());
        if (!area || area->widget() != watched || !area->isVisible())
            return;
        QWidget* focus = area->window()->focusWidget();
        if (focus && area->widget()->isAncestorOf(focus) && focus->isVisible()
            && (showsWhole(*area, *focus) || focus == setAsideForTheLine() || focus == m_placed))
            follow(focus);
    }

    static void follow(QWidget* control)
    {
        const QList<QScrollArea*> areas = areasHolding(control);
        if (areas.isEmpty())
            return;
        // Once the part it lies in is laid out, and only if it still has the keyboard then.
        QTimer::singleShot(0, areas.last(), [control = QPointer<QWidget>(control)] {
            if (!control || control->window()->focusWidget() != control || !control->isVisible())
                return;
            for (QScrollArea* area : areasHolding(control)) {
                if (!area->isVisible())
                    return;
                settleLayoutsAbove(control, area);
                showWithTheLine(*area, *control);
            }
        });
    }

    bool m_leavingDisabled = false;
    QPointer<QWidget> m_placed;
};

// One for the application, gone with it; none until a scroll area follows the keyboard.
QPointer<FocusFollower>& follower()
{
    static QPointer<FocusFollower> follower;
    return follower;
}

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
    return FocusReturn::isBeingDisabled(area.window()->focusWidget());
}

void passTabToContent(QScrollArea& area)
{
    if (!follower() && qApp) {
        follower() = new FocusFollower;
        follower()->setParent(qApp);
        qApp->installEventFilter(follower());
    }
    area.setFocusPolicy(Qt::NoFocus);
    area.setProperty(followsTabProperty, true);
}

void followPlacedKeyboard(QWidget* control)
{
    if (follower() && control)
        follower()->placed(control);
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
    lineOfTheAction() = shown;
    setAsideForTheLine() = nullptr;
    QTimer::singleShot(0, area, [area, line = QPointer<QWidget>(shown)] {
        if (!line || !area->widget() || !area->widget()->isAncestorOf(line) || line->isHidden())
            return;
        settleLayoutsAbove(line, area);
        // With the control that has the keyboard, where both fit.
        QWidget* focus = area->window()->focusWidget();
        if (focus && focus != line && area->widget()->isAncestorOf(focus) && focus->isVisible()) {
            const QRect both = placeIn(*area, *focus) | placeIn(*area, *line);
            if (both.height() <= area->viewport()->height()) {
                scrollToShow(*area, both, 8);
                return;
            }
            setAsideForTheLine() = focus;
        }
        scrollToShow(*area, placeIn(*area, *line), 8);
    });
}

} // namespace quorvel
