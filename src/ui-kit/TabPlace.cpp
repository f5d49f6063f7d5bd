#include "ui-kit/TabPlace.h"

#include "ui-kit/FocusReturn.h"

#include <QApplication>
#include <QHash>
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
        // A band the area holds under its viewport (a status line) comes after all of the rows,
        // those scrolled out of view below too.
        const auto* holder = qobject_cast<const QScrollArea*>(viewport);
        if (holder && w != holder->viewport() && holder->widget()
            && w->geometry().top() >= holder->viewport()->geometry().bottom())
            position.ry() += std::max(0, holder->widget()->height() - holder->viewport()->height());
    }
    return position;
}

} // namespace

namespace {

constexpr const char* groupProperty = "quorvelTabGroup";

struct Stop {
    QWidget* widget;
    QRect area;
};

// Whether a widget marks a group, looked up once for each widget: a property asked for by name is
// first searched among every class's declared properties, and a panel's stops share their ancestors.
class GroupMarks {
public:
    bool isGroup(const QWidget* widget)
    {
        auto mark = m_marks.constFind(widget);
        if (mark == m_marks.cend())
            mark = m_marks.insert(widget, widget->property(groupProperty).toBool());
        return *mark;
    }

private:
    QHash<const QWidget*, bool> m_marks;
};

// The outermost group around `widget` inside `scope`.
QWidget* groupOf(const QWidget* widget, const QWidget* scope, GroupMarks& marks)
{
    QWidget* group = nullptr;
    for (QWidget* w = widget->parentWidget(); w && w != scope; w = w->parentWidget())
        if (marks.isGroup(w))
            group = w;
    return group;
}

// The stops, all inside `scope`, in reading order: a group's stops count as one stop where the
// group stands, and are in reading order among themselves.
QList<QWidget*> ordered(const QList<Stop>& stops, const QWidget* scope, const QWidget* window, GroupMarks& marks)
{
    struct Item {
        QRect area;
        QWidget* group;
        QList<Stop> members;
    };
    QList<Item> items;
    for (const Stop& stop : stops) {
        QWidget* group = groupOf(stop.widget, scope, marks);
        if (!group) {
            items.append({stop.area, nullptr, {stop}});
            continue;
        }
        const auto item = std::ranges::find(items, group, &Item::group);
        if (item != items.end())
            item->members.append(stop);
        else
            items.append({QRect(unscrolledPosition(group, window), group->size()), group, {stop}});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.area.top() < b.area.top(); });

    // Two stops share a row when each one's middle lies within the other's height: a field and the
    // button beside it do, a view and a control inside it do not.
    const auto sameRow = [](const QRect& a, const QRect& b) {
        const int aMiddle = a.center().y();
        const int bMiddle = b.center().y();
        return a.top() <= bMiddle && bMiddle <= a.bottom() && b.top() <= aMiddle && aMiddle <= b.bottom();
    };
    const bool rightToLeft = window->layoutDirection() == Qt::RightToLeft;
    QList<QWidget*> result;
    result.reserve(stops.size());
    for (qsizetype start = 0; start < items.size();) {
        qsizetype end = start + 1;
        while (end < items.size() && sameRow(items[start].area, items[end].area))
            ++end;
        std::stable_sort(items.begin() + start, items.begin() + end, [rightToLeft](const Item& a, const Item& b) {
            return rightToLeft ? a.area.right() > b.area.right() : a.area.left() < b.area.left();
        });
        for (qsizetype i = start; i < end; ++i) {
            if (items[i].group)
                result << ordered(items[i].members, items[i].group, window, marks);
            else
                result << items[i].members.front().widget;
        }
        start = end;
    }
    return result;
}

// The stops in reading order, with `also` among them wherever it is (a control busy or hidden).
QList<QWidget*> orderedStops(QWidget* window, QWidget* also)
{
    QList<Stop> stops;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        // As Qt's own Tab chooses: widgets that take Tab, not standing in for another, shown and enabled.
        if (w != also
            && ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy() || w->window() != window
                || !w->isEnabled() || !w->isVisibleTo(window)))
            continue;
        stops.append({w, QRect(unscrolledPosition(w, window), w->size())});
    }
    GroupMarks marks;
    return ordered(stops, window, window, marks);
}

} // namespace

QList<QWidget*> stopsInReadingOrder(QWidget* window)
{
    return orderedStops(window, nullptr);
}

QList<QWidget*> stopsInReadingOrder(QWidget* window, QWidget* also)
{
    return orderedStops(window, also);
}

void markGroup(QWidget* container)
{
    container->setProperty(groupProperty, true);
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
