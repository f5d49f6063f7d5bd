#include "ui-kit/TabPlace.h"

#include "ui-kit/FocusReturn.h"

#include <QApplication>
#include <QList>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace quorvel::TabPlace {

void restore(QWidget* holder, QWidget* rebuilt, bool focus)
{
    if (!holder || !rebuilt || !holder->isAncestorOf(rebuilt))
        return;
    // The new controls sit together at the end of the chain, in the order they were made.
    QList<QWidget*> stops;
    if (rebuilt->focusPolicy() != Qt::NoFocus)
        stops << rebuilt;
    for (QWidget* w = rebuilt->nextInFocusChain(); w && w != rebuilt && w != rebuilt->window();
         w = w->nextInFocusChain()) {
        if (rebuilt->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus)
            stops << w;
    }
    // The holder kept its own place: the new controls go right after it. Qt orders only widgets
    // that take focus, so the holder takes it for the moment.
    const Qt::FocusPolicy policy = holder->focusPolicy();
    if (policy == Qt::NoFocus)
        holder->setFocusPolicy(Qt::ClickFocus);
    QWidget* previous = holder;
    for (QWidget* stop : std::as_const(stops)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
    holder->setFocusPolicy(policy);

    if (focus) {
        // Made after the holder was shown, the new controls would show only at the next turn of the
        // event loop, too late to take the keyboard.
        if (holder->isVisible() && rebuilt->isHidden() && !rebuilt->testAttribute(Qt::WA_WState_ExplicitShowHide))
            rebuilt->show();
        for (QWidget* stop : std::as_const(stops)) {
            if ((stop->focusPolicy() & Qt::TabFocus) && stop->isVisible() && stop->isEnabled()) {
                stop->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}

namespace {

// Where the widget sits in its window with every scroll area around it scrolled to the start: what
// is scrolled out of view above still comes after what stands above the scroll area.
QPoint unscrolledPosition(const QWidget* widget, const QWidget* window)
{
    QPoint position = widget->mapTo(window, QPoint(0, 0));
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        const QWidget* viewport = w->parentWidget();
        const auto* area = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
        if (area && area->viewport() == viewport && area->widget() == w)
            position -= w->pos();
    }
    return position;
}

// The stops in reading order, with `also` among them wherever it is (a control busy or hidden).
QList<QWidget*> orderedStops(QWidget* window, QWidget* also)
{
    struct Stop {
        QWidget* widget;
        QRect area;
    };
    QList<Stop> stops;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        // As Qt's own Tab chooses: widgets that take Tab, not standing in for another, shown and enabled.
        if (w != also
            && ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy() || w->window() != window
                || !w->isEnabled() || !w->isVisibleTo(window)))
            continue;
        stops.append({w, QRect(unscrolledPosition(w, window), w->size())});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.area.top() < b.area.top(); });

    // Two stops share a row when each one's middle lies within the other's height: a field and the
    // button beside it do, a view and a control inside it do not.
    const auto sameRow = [](const QRect& a, const QRect& b) {
        const int aMiddle = a.center().y();
        const int bMiddle = b.center().y();
        return a.top() <= bMiddle && bMiddle <= a.bottom() && b.top() <= aMiddle && aMiddle <= b.bottom();
    };
    const bool rightToLeft = window->layoutDirection() == Qt::RightToLeft;
    QList<QWidget*> ordered;
    ordered.reserve(stops.size());
    for (qsizetype start = 0; start < stops.size();) {
        qsizetype end = start + 1;
        while (end < stops.size() && sameRow(stops[start].area, stops[end].area))
            ++end;
        std::stable_sort(stops.begin() + start, stops.begin() + end, [rightToLeft](const Stop& a, const Stop& b) {
            return rightToLeft ? a.area.right() > b.area.right() : a.area.left() < b.area.left();
        });
        for (qsizetype i = start; i < end; ++i)
            ordered << stops[i].widget;
        start = end;
    }
    return ordered;
}

} // namespace

QList<QWidget*> stopsInReadingOrder(QWidget* window)
{
    return orderedStops(window, nullptr);
}

bool moveInReadingOrder(QWidget* window, bool next)
{
    QWidget* current = QApplication::focusWidget();
    if (!window || !current || current->window() != window)
        return false;
    const QList<QWidget*> stops = stopsInReadingOrder(window);
    if (stops.isEmpty())
        return false;
    const qsizetype count = stops.size();
    const qsizetype at = stops.indexOf(current);
    QWidget* target = nullptr;
    if (at >= 0) {
        target = stops[(at + (next ? 1 : count - 1)) % count];
    } else if (current == window) {
        // The keyboard waits in the panel for a control busy with its work, or gone: Tab goes on
        // from that control's place. Else (the panel's background was clicked) it starts at the
        // panel's first control.
        QWidget* waiting = FocusReturn::waitingFor(window);
        const QList<QWidget*> withWaiting = waiting && waiting->window() == window && !stops.contains(waiting)
            ? orderedStops(window, waiting)
            : QList<QWidget*>();
        if (const qsizetype place = withWaiting.indexOf(waiting); place >= 0 && withWaiting.size() > 1) {
            const qsizetype size = withWaiting.size();
            target = withWaiting[(place + (next ? 1 : size - 1)) % size];
        } else {
            target = next ? stops.first() : stops.last();
        }
    } else {
        return false;
    }
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace quorvel::TabPlace
