#include "ui-kit/FocusReturn.h"

#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/RowFocusMark.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/TabPlace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace quorvel {
namespace {

const char* const rowKeyProperty = "quorvelFocusRowKey";
const char* const keepsKeyboardProperty = "quorvelKeepsKeyboard";
const char* const destructiveProperty = "quorvelDestructive";
const char* const cancelsWorkProperty = "quorvelCancelsWork";
// Set once a control's own word that it was disabled has come: Qt moves the keyboard off a control
// it disables before it says so, so a control disabled without the mark is being disabled now,
// and one with it was busy already when the person moves the keyboard on.
const char* const disabledSeenProperty = "quorvelDisabledSeen";

bool beingDisabled(const QWidget* widget)
{
    return widget && !widget->isEnabled() && !widget->property(disabledSeenProperty).toBool();
}

// Qt gives the keyboard to no disabled control: for the moment it takes it, the busy control counts
// as enabled. It keeps it, as the control that started the work.
void focusBusy(QWidget* control, Qt::FocusReason reason)
{
    const bool disabled = control->testAttribute(Qt::WA_Disabled);
    control->setAttribute(Qt::WA_Disabled, false);
    control->setFocus(reason);
    control->setAttribute(Qt::WA_Disabled, disabled);
}

bool takesKeyboard(const QWidget* widget, const QWidget* window)
{
    return widget && widget->window() == window && widget->isVisible() && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus);
}

// Shown in the window and waiting for its work: the keyboard waits for it.
bool busy(const QWidget* widget, const QWidget* window)
{
    return widget && widget->window() == window && widget->isVisible() && !widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus);
}

bool isDestructive(const QWidget* widget)
{
    if (widget->property(destructiveProperty).toBool())
        return true;
    if (const auto* button = qobject_cast<const QuorvelActionButton*>(widget))
        return button->role() == QuorvelActionRole::destructive;
    if (const auto* button = qobject_cast<const SecondaryIconButton*>(widget))
        return button->role() == QuorvelActionRole::destructive;
    return false;
}

QString nameOf(const QWidget* widget)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return widget->objectName();
}

QWidget* rowOf(QWidget* widget, const QWidget* window)
{
    for (QWidget* up = widget; up && up != window; up = up->parentWidget())
        if (up->property(rowKeyProperty).isValid())
            return up;
    return nullptr;
}

QString rowKeyOf(const QWidget* row)
{
    return row ? row->property(rowKeyProperty).toString() : QString();
}

// The rows of the list `row` is in, from the top.
QStringList rowKeysBeside(QWidget* row)
{
    QList<QWidget*> rows;
    if (QWidget* list = row->parentWidget())
        for (QWidget* child : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->property(rowKeyProperty).isValid() && (!child->isHidden() || child == row))
                rows << child;
    std::ranges::stable_sort(rows, [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    QStringList keys;
    for (const QWidget* each : std::as_const(rows))
        keys << rowKeyOf(each);
    return keys;
}

// Shown, or to be shown at the next turn of the event loop: made in a shown parent, never hidden.
bool shownOrShowing(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* up = widget; up && up != window; up = up->parentWidget())
        if (up->isHidden() && up->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    return widget->window() == window && window->isVisible();
}

// The row with that key in the window, and whether it shows already (else it is about to).
std::pair<QWidget*, bool> rowWithKey(QWidget* window, const QString& key)
{
    QWidget* showing = nullptr;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->property(rowKeyProperty).isValid() || rowKeyOf(widget) != key)
            continue;
        if (widget->isVisible())
            return {widget, true};
        if (!showing && shownOrShowing(widget, window))
            showing = widget;
    }
    return {showing, false};
}

// The row's first control, in reading order, that is not destructive: one that takes the keyboard
// now, else one busy with its work.
QWidget* firstControlOfRow(QWidget* row, QWidget* window)
{
    // The row itself, where it takes the keyboard, comes first.
    for (QWidget* stop : TabPlace::stopsInReadingOrder(window))
        if ((stop == row || row->isAncestorOf(stop)) && !isDestructive(stop))
            return stop;
    for (QWidget* widget : row->findChildren<QWidget*>())
        if (busy(widget, window) && !isDestructive(widget))
            return widget;
    return nullptr;
}

class Returner : public QObject {
public:
    explicit Returner(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, &Returner::focusChanged);
    }

    bool keepInWindow(QWidget* window)
    {
        QWidget* current = window->focusWidget();
        if (!current || current == window || current->window() != window)
            return false;
        if (current->isEnabled() && current->isVisible())
            return false; // Tab, or a view handing the keyboard on
        if (current->isVisible()) {
            if (!beingDisabled(current))
                return false; // busy already: the person moves the keyboard on
            holdOnBusy(window, current);
            return true;
        }
        leave(window, current, current);
        return true;
    }

    void handTo(QWidget* control)
    {
        QWidget* window = control->window();
        if (window == control)
            return;
        // Shown and able already: it takes the keyboard now, which never waits in the window, where a
        // screen reader would hear the window on the way.
        if (takesKeyboard(control, window))
            give(control);
        else
            park(window, control);
    }

    QWidget* waitingFor(const QWidget* window) const
    {
        const auto found = m_waits.constFind(window);
        return found == m_waits.cend() || found->placed ? nullptr : found->control.data();
    }

    void forget(const QWidget* window)
    {
        m_waits.remove(window);
        // Else the window, once in front, would wait for the control it had when it went behind.
        m_atDeactivate.remove(window);
    }

    void setWorkUnderWay(std::function<bool()> probe) { m_workUnderWay = std::move(probe); }

    bool settling() const { return m_resolveQueued || (m_lookAgainQueued && !workUnderWay()); }

    void sharePlace(const QList<QWidget*>& controls)
    {
        QList<QPointer<QWidget>>* group = nullptr;
        for (QList<QPointer<QWidget>>& each : m_groups) {
            each.removeAll(nullptr);
            if (std::ranges::any_of(controls, [&each](QWidget* c) { return each.contains(c); }))
                group = &each;
        }
        m_groups.removeIf([](const QList<QPointer<QWidget>>& each) { return each.isEmpty(); });
        if (!group) {
            m_groups.append(QList<QPointer<QWidget>>());
            group = &m_groups.last();
        }
        for (QWidget* control : controls)
            if (control && !group->contains(control))
                group->append(control);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress) {
            // The person acts: the keyboard stays where it was placed meanwhile.
            if (!m_waits.isEmpty())
                m_waits.removeIf([](const auto& entry) { return entry.value().placed; });
            return false;
        }
        if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::EnabledChange && type != QEvent::FocusIn
            && type != QEvent::WindowDeactivate && type != QEvent::WindowActivate)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (type) {
        case QEvent::WindowDeactivate:
            if (widget->isWindow()) {
                // Windows gone leave an entry with nothing in it.
                m_atDeactivate.removeIf([](const auto& entry) { return entry.value().window.isNull(); });
                QWidget* had = widget->focusWidget();
                if (had && had != widget)
                    m_atDeactivate.insert(widget, describe(widget, had));
                else
                    m_atDeactivate.remove(widget);
            }
            break;
        case QEvent::FocusIn:
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
                activated(widget);
            break;
        case QEvent::EnabledChange:
            if (!widget->isEnabled())
                disabledBehind(widget);
            widget->setProperty(disabledSeenProperty, widget->isEnabled() ? QVariant() : QVariant(true));
            changed(widget);
            break;
        case QEvent::WindowActivate:
            if (widget->isWindow()) {
                activatedWithBusyControl(widget);
                changed(widget);
            }
            break;
        case QEvent::Hide:
            if (widget->isWindow())
                m_waits.remove(widget);
            else
                hiding(widget);
            changed(widget);
            break;
        case QEvent::Show:
            // A sheet's parts come and go too (a button that is shown only while it has work).
            if (widget->isWindow() && qobject_cast<QDialog*>(widget) && !qobject_cast<QFileDialog*>(widget))
                widget->setProperty(keepsKeyboardProperty, true);
            if (const auto wait = m_waits.find(widget->window()); wait != m_waits.end()
                && (widget->focusPolicy() & Qt::TabFocus))
                wait->shown << widget;
            changed(widget);
            break;
        default:
            break;
        }
        return false;
    }

private:
    struct Wait {
        QPointer<QWidget> window;
        QPointer<QWidget> control;
        // What the control was, to know it again once made anew.
        QByteArray kind;
        QString name;
        QString objectName;
        QPoint place;
        QSize size;
        // The stops beside it in reading order, the nearest first.
        QList<QPointer<QWidget>> after;
        QList<QPointer<QWidget>> before;
        QString rowKey;
        QStringList rowKeys;
        QList<QPointer<QWidget>> group;
        // Controls shown in the window since the wait began: a control made anew is among them.
        QList<QPointer<QWidget>> shown;
        // The control is gone, or disabled for good, and the keyboard was placed on the nearest
        // control (placedOn): its copy still takes it when it shows, until the person acts.
        bool placed = false;
        QPointer<QWidget> placedOn;
        // The control keeps the keyboard while it is busy, rather than the window.
        bool onControl = false;
        // Looked at once more after the work ended, so that what it made anew is laid out.
        bool settled = false;
        // The control a Cancel stood in for, waited for once the work has ended.
        std::shared_ptr<Wait> standsFor;
    };

    void focusChanged(QWidget* old, QWidget* now)
    {
        if (m_ownMove)
            return;
        // Qt hands the keyboard on from a control being disabled, or clears it when its container is
        // disabled: the control keeps it while it is busy. Cleared as a control is deleted, the
        // keyboard waits in the window.
        if (old && old->window()->isVisible()) {
            const bool disabled = beingDisabled(old) && old->isVisible() && (!now || now->window() == old->window());
            const bool cleared = !now && old->window()->isActiveWindow() && !QApplication::activePopupWidget();
            if (disabled) {
                // Qt still works on the control (a cleared keyboard is cleared from its parents
                // after this word): it takes the keyboard back once Qt is done.
                QTimer::singleShot(0, this,
                                   [this, control = QPointer<QWidget>(old), window = QPointer<QWidget>(old->window()),
                                    movedTo = QPointer<QWidget>(now)] {
                                       if (!control || !window || control->window() != window
                                           || !control->isVisible() || control->isEnabled())
                                           return;
                                       // Not once the person or a view moved it on meanwhile.
                                       const QWidget* focus = window->focusWidget();
                                       if (!focus || focus == window || focus == movedTo || focus == control)
                                           holdOnBusy(window, control);
                                   });
                return;
            }
            if (cleared) {
                // Known already as it was (being deleted, it is no longer what it was).
                const auto had = m_waits.constFind(old->window());
                if (had != m_waits.cend() && had->control == old)
                    park(old->window(), *had);
                else
                    park(old->window(), old);
                return;
            }
        }
        // The person, or a view placing the keyboard itself, moved it within the window.
        if (now && now != now->window())
            m_waits.remove(now->window());
    }

    // In a window that keeps the keyboard, a control hidden with the keyboard in it leaves it in the
    // window, before Qt hands it to the next control: in a window behind another too.
    void hiding(QWidget* widget)
    {
        QWidget* window = widget->window();
        if (!window->property(keepsKeyboardProperty).toBool() || !window->isVisible())
            return;
        QWidget* focus = window->focusWidget();
        if (focus && focus != window && (focus == widget || widget->isAncestorOf(focus)))
            leave(window, focus, widget);
    }

    // The control with the keyboard goes with `gone` (itself, or a part it lies in). A control that
    // shares its place and shows takes the keyboard straight away, which never waits in the window,
    // where a screen reader would hear the window; else the window waits for what comes.
    void leave(QWidget* window, QWidget* focus, const QWidget* gone)
    {
        const auto staying = [&](const QWidget* member) {
            return member && member != focus && member != gone && !gone->isAncestorOf(member)
                && member->window() == window;
        };
        // The Cancel of work that has ended gives the keyboard back to the control that started the
        // work, destructive or not: it had the keyboard before.
        const bool cancel = focus->property(cancelsWorkProperty).toBool();
        for (const QPointer<QWidget>& member : groupOf(focus))
            if (staying(member) && (cancel || !isDestructive(member)) && takesKeyboard(member, window)) {
                give(member);
                return;
            }
        Wait what = describe(window, focus);
        // The Cancel of work waits for its copy while the work runs; once it has ended, for the
        // control it stood in for, or that one's copy.
        if (cancel)
            for (const QPointer<QWidget>& member : groupOf(focus))
                if (staying(member)) {
                    what.standsFor = std::make_shared<Wait>(describe(window, member));
                    break;
                }
        park(window, std::move(what));
    }

    // A control disabled in a window behind another (work started from a confirmation) loses the
    // keyboard without a word: it takes it back.
    void disabledBehind(QWidget* widget)
    {
        QWidget* window = widget->window();
        if (window->isActiveWindow() || !window->isVisible() || window->focusWidget() == window)
            return;
        const auto had = m_atDeactivate.constFind(window);
        if (had != m_atDeactivate.cend() && had->control
            && (had->control == widget || widget->isAncestorOf(had->control)) && had->control->isVisible())
            holdOnBusy(window, had->control);
    }

    // A window back in front gives the keyboard to the control it holds it for; Qt gives none to a
    // busy one.
    void activatedWithBusyControl(QWidget* window)
    {
        QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(window)] {
            if (!window || !window->isActiveWindow())
                return;
            QWidget* control = window->focusWidget();
            QWidget* focus = QApplication::focusWidget();
            if (!control || control == window || control->isEnabled() || !control->isVisible()
                || (focus && focus->window() == window && focus != control && focus != window))
                return;
            if (focus != control)
                holdOnBusy(window, control);
        });
    }

    // A window back in front hands the keyboard to its first control when the one that had it was
    // disabled meanwhile unseen, or (in a window that keeps the keyboard) went away.
    void activated(QWidget* now)
    {
        QWidget* window = now->window();
        const auto found = m_atDeactivate.find(window);
        if (now == window || m_waits.contains(window) || found == m_atDeactivate.end())
            return;
        const Wait had = *found;
        m_atDeactivate.erase(found);
        if (had.control == now)
            return;
        const bool busy = had.control && had.control->window() == window && had.control->isVisible()
            && !had.control->isEnabled();
        const bool gone = !had.control || had.control->window() != window || !had.control->isVisible();
        if (busy)
            holdOnBusy(window, had.control);
        else if (gone && window->property(keepsKeyboardProperty).toBool())
            park(window, had);
    }

    // The busy control keeps the keyboard, or a control that shares its place and can take it
    // stands in; either way it is followed until its work ends.
    void holdOnBusy(QWidget* window, QWidget* control)
    {
        Wait what = describe(window, control);
        what.onControl = true;
        m_waits[window] = std::move(what);
        Wait& wait = m_waits[window];
        if (QWidget* standIn = standInFor(wait, control)) {
            give(standIn);
            return;
        }
        if (window->focusWidget() != control || QApplication::focusWidget() != control) {
            m_ownMove = true;
            focusBusy(control, Qt::OtherFocusReason);
            m_ownMove = false;
        }
        queueResolve();
    }

    void park(QWidget* window, QWidget* control)
    {
        park(window, describe(window, control));
    }

    void park(QWidget* window, Wait what)
    {
        what.shown.clear();
        what.placed = false;
        what.placedOn = nullptr;
        what.settled = false;
        what.onControl = false;
        m_waits[window] = std::move(what);
        if (window->focusWidget() != window) {
            m_ownMove = true;
            window->setFocus(Qt::OtherFocusReason);
            m_ownMove = false;
        }
        queueResolve();
    }

    Wait describe(QWidget* window, QWidget* control) const
    {
        Wait wait;
        wait.window = window;
        follow(wait, control);
        return wait;
    }

    // Waits for `control` from now on.
    void follow(Wait& wait, QWidget* control) const
    {
        wait.control = control;
        wait.kind = control->metaObject()->className();
        wait.name = nameOf(control);
        wait.objectName = control->objectName();
        wait.place = control->mapTo(wait.window, QPoint());
        wait.size = control->size();
        const QList<QWidget*> stops = TabPlace::stopsInReadingOrder(wait.window, control);
        const qsizetype at = stops.indexOf(control);
        wait.after.clear();
        wait.before.clear();
        for (qsizetype i = at + 1; at >= 0 && i < stops.size(); ++i)
            wait.after << stops[i];
        for (qsizetype i = at - 1; i >= 0; --i)
            wait.before << stops[i];
        QWidget* row = rowOf(control, wait.window);
        wait.rowKey = rowKeyOf(row);
        wait.rowKeys = row ? rowKeysBeside(row) : QStringList();
        wait.group = groupOf(control);
    }

    QList<QPointer<QWidget>> groupOf(const QWidget* control) const
    {
        for (const QList<QPointer<QWidget>>& group : m_groups)
            if (group.contains(control))
                return group;
        return {};
    }

    void changed(const QWidget* widget)
    {
        if (!m_waits.isEmpty() && m_waits.contains(widget->window()))
            queueResolve();
    }

    void queueResolve()
    {
        if (std::exchange(m_resolveQueued, true))
            return;
        QTimer::singleShot(0, this, [this] {
            m_resolveQueued = false;
            for (const QWidget* window : m_waits.keys())
                resolve(window);
        });
    }

    void resolve(const QWidget* key)
    {
        const auto found = m_waits.find(key);
        if (found == m_waits.end())
            return;
        Wait& wait = *found;
        QWidget* window = wait.window;
        // Placed meanwhile, the keyboard must still be where it was placed.
        const QWidget* holder = wait.placed ? wait.placedOn.data() : wait.onControl ? wait.control.data() : window;
        if (!window || !holder || !window->isVisible() || window->focusWidget() != holder) {
            m_waits.erase(found);
            return;
        }
        QWidget* control = wait.control;
        if (control && control->window() == window && control->isVisible()) {
            if (takesKeyboard(control, window)) {
                give(control);
                return;
            }
            // Busy: a control that shares its place, or the work's Cancel, may stand in meanwhile;
            // else the control keeps the keyboard until its work ends.
            if (QWidget* standIn = standInFor(wait, control))
                give(standIn);
            else if (!wait.onControl && !wait.placed)
                holdOnBusy(window, control);
            else
                disabledMeanwhile(wait);
            return;
        }

        // Gone: made anew, or gone with its row, or another control took its place.
        QWidget* next = nullptr;
        if (!wait.rowKey.isEmpty()) {
            const auto [row, shows] = rowWithKey(window, wait.rowKey);
            if (row && !shows)
                return; // made anew: wait until it shows
            if (row) {
                next = copyIn(wait, row);
                if (!next)
                    next = firstControlOfRow(row, window);
            } else {
                const auto [neighbour, later] = neighbourRowControl(wait);
                if (later)
                    return;
                next = neighbour;
            }
        } else {
            next = copyIn(wait, nullptr);
            // The copy shares its place with the controls the one it copies shared it with.
            if (next && !wait.group.isEmpty()) {
                QList<QWidget*> members{next};
                for (const QPointer<QWidget>& member : std::as_const(wait.group))
                    if (member)
                        members << member;
                sharePlace(members);
            }
        }
        if (!next)
            next = firstOfGroup(wait, control, takesKeyboard);
        if (!next)
            next = firstOfGroup(wait, control, busy);
        if (next && takesKeyboard(next, window)) {
            give(next);
        } else if (next && !wait.placed && busy(next, window)) {
            holdOnBusy(window, next); // made anew while its work runs: it keeps the keyboard
        } else if (next) {
            follow(wait, next);
            disabledMeanwhile(wait);
        } else if (!wait.placed) {
            // Nothing took its place that it would know again. While the work runs it may still
            // come back; once it has ended, the nearest control takes the keyboard.
            if (workUnderWay() || !std::exchange(wait.settled, true)) {
                lookAgainLater();
            } else if (wait.standsFor) {
                Wait starter = *std::exchange(wait.standsFor, nullptr);
                starter.shown = wait.shown;
                wait = std::move(starter);
                resolve(key);
            } else {
                place(wait, replacementOf(wait), true);
            }
        } else if (QWidget* replacement = replacementOf(wait); replacement && replacement != wait.placedOn) {
            // Placed on a neighbour before a control showed in its place: that control takes it.
            place(wait, replacement, true);
        }
    }

    // The control waited for is shown but disabled: busy while the program's work is under way,
    // else disabled for good, and the keyboard goes on to its neighbour.
    void disabledMeanwhile(Wait& wait)
    {
        if (wait.placed)
            return;
        // Behind another window (the confirmation the control opened, disabled until it is
        // answered) nothing is settled: the window looks again once it is in front.
        if (wait.window && !wait.window->isActiveWindow())
            return;
        if (workUnderWay() || !std::exchange(wait.settled, true)) {
            lookAgainLater();
            return;
        }
        place(wait, nullptr, false);
    }

    // Puts the keyboard on `target`, else on the nearest control to the one waited for: its own
    // row's first, else the stops after it, then before it, as they were when the wait began.
    void place(Wait& wait, QWidget* target, bool gone)
    {
        QWidget* window = wait.window;
        const auto usable = [&](QWidget* stop) -> QWidget* {
            if (!stop || !takesKeyboard(stop, window) || isDestructive(stop))
                return nullptr;
            if (QWidget* row = rowOf(stop, window)) {
                // Not a row of another list: the next Space would act on what that row holds.
                if (!wait.rowKeys.contains(rowKeyOf(row)))
                    return nullptr;
                stop = firstControlOfRow(row, window);
            }
            return stop && takesKeyboard(stop, window) ? stop : nullptr;
        };
        if (!target && !gone && wait.control)
            if (QWidget* row = rowOf(wait.control, window))
                target = usable(firstControlOfRow(row, window));
        for (const QPointer<QWidget>& stop : std::as_const(wait.after))
            if (!target)
                target = usable(stop);
        for (const QPointer<QWidget>& stop : std::as_const(wait.before))
            if (!target)
                target = usable(stop);
        if (!target)
            return; // the keyboard stays with the window: Tab goes on from the control's place
        wait.placed = true;
        wait.placedOn = target;
        m_ownMove = true;
        target->setFocus(Qt::OtherFocusReason);
        m_ownMove = false;
    }

    // A control new since the wait began where the control stood: shown since, or made just before
    // the control went (a part made anew before the old one is discarded).
    QWidget* replacementOf(const Wait& wait) const
    {
        const QRect was(wait.place, wait.size);
        QWidget* best = nullptr;
        qint64 bestArea = 0;
        QList<QPointer<QWidget>> candidates = wait.shown;
        if (wait.window)
            for (QWidget* widget : wait.window->findChildren<QWidget*>())
                if (widget->isVisible() && !wait.after.contains(widget) && !wait.before.contains(widget))
                    candidates << widget;
        for (const QPointer<QWidget>& shown : std::as_const(candidates)) {
            QWidget* candidate = shown;
            if (!candidate || !takesKeyboard(candidate, wait.window) || isDestructive(candidate))
                continue;
            const QRect overlap = was & QRect(candidate->mapTo(wait.window, QPoint()), candidate->size());
            const qint64 area = qint64(overlap.width()) * overlap.height();
            if (!overlap.isEmpty() && area > bestArea) {
                best = candidate;
                bestArea = area;
            }
        }
        return best;
    }

    bool workUnderWay() const { return !m_workUnderWay || m_workUnderWay(); }

    // The work ends without a word to the widgets: look again a little later.
    void lookAgainLater()
    {
        if (std::exchange(m_lookAgainQueued, true))
            return;
        QTimer::singleShot(100, this, [this] {
            m_lookAgainQueued = false;
            queueResolve();
        });
    }

    // A control made since the wait began in the control's place: the same kind, with the same name,
    // in the same row (`row`, or none); the nearest to where the control was.
    QWidget* copyIn(const Wait& wait, const QWidget* row) const
    {
        QWidget* best = nullptr;
        int bestDistance = 0;
        for (const QPointer<QWidget>& shown : wait.shown) {
            QWidget* candidate = shown;
            if (!candidate || candidate == wait.control || candidate->window() != wait.window
                || !candidate->isVisible() || isDestructive(candidate))
                continue;
            // Known by its object name where it has one (its accessible name may tell its value).
            const bool same = wait.objectName.isEmpty() ? nameOf(candidate) == wait.name
                                                        : candidate->objectName() == wait.objectName;
            if (candidate->metaObject()->className() != wait.kind || !same)
                continue;
            if (row ? !row->isAncestorOf(candidate) : rowOf(candidate, wait.window) != nullptr)
                continue;
            const int distance = (candidate->mapTo(wait.window, QPoint()) - wait.place).manhattanLength();
            if (!best || distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
        return best;
    }

    // The neighbour row's control, and whether to wait for the rows to show.
    std::pair<QWidget*, bool> neighbourRowControl(const Wait& wait) const
    {
        const qsizetype at = wait.rowKeys.indexOf(wait.rowKey);
        if (at < 0)
            return {nullptr, false};
        QStringList order = wait.rowKeys.mid(at + 1);
        for (qsizetype i = at - 1; i >= 0; --i)
            order << wait.rowKeys[i];
        for (const QString& key : std::as_const(order)) {
            const auto [row, shows] = rowWithKey(wait.window, key);
            if (row && !shows)
                return {nullptr, true}; // the list is made anew: wait until it shows
            if (QWidget* control = row ? firstControlOfRow(row, wait.window) : nullptr)
                return {control, false};
        }
        return {nullptr, false};
    }

    template <typename Test>
    QWidget* firstOfGroup(const Wait& wait, const QWidget* control, Test test) const
    {
        // The group as it is now, while the control lives: a view adds to it as it makes controls.
        const QList<QPointer<QWidget>> group = control ? groupOf(control) : wait.group;
        for (const QPointer<QWidget>& member : group)
            if (member && member != control && !isDestructive(member) && test(member, wait.window))
                return member;
        return nullptr;
    }

    // What takes the keyboard while the busy control works: a control that shares its place, else
    // the Cancel of the work shown in its window, which from then on shares the control's place.
    QWidget* standInFor(const Wait& wait, QWidget* control)
    {
        if (QWidget* standIn = firstOfGroup(wait, control, takesKeyboard))
            return standIn;
        if (!wait.window)
            return nullptr;
        for (QWidget* widget : wait.window->findChildren<QWidget*>())
            if (widget->property(cancelsWorkProperty).toBool() && takesKeyboard(widget, wait.window)) {
                sharePlace({control, widget});
                return widget;
            }
        return nullptr;
    }

    void give(QWidget* control)
    {
        m_waits.remove(control->window());
        m_ownMove = true;
        control->setFocus(Qt::OtherFocusReason);
        m_ownMove = false;
    }

    QHash<const QWidget*, Wait> m_waits;
    QList<QList<QPointer<QWidget>>> m_groups;
    // Where the keyboard was in each window when it last went behind another: in a window behind,
    // Qt moves the keyboard on from a disabled control without a word.
    QHash<const QWidget*, Wait> m_atDeactivate;
    bool m_ownMove = false;
    bool m_resolveQueued = false;
    bool m_lookAgainQueued = false;
    std::function<bool()> m_workUnderWay;
};

QPointer<Returner>& returner()
{
    static QPointer<Returner> instance;
    return instance;
}

} // namespace

void FocusReturn::useForApplication()
{
    if (!returner() && qApp) {
        returner() = new Returner(qApp);
        qApp->installEventFilter(returner());
    }
}

void FocusReturn::keepKeyboardIn(QWidget* window)
{
    window->setProperty(keepsKeyboardProperty, true);
}

bool FocusReturn::keepInWindow(QWidget* window)
{
    return window && returner() && returner()->keepInWindow(window);
}

void FocusReturn::handTo(QWidget* control)
{
    if (control && returner())
        returner()->handTo(control);
}

void FocusReturn::forget(const QWidget* window)
{
    if (returner())
        returner()->forget(window);
}

bool FocusReturn::isBeingDisabled(const QWidget* control)
{
    return beingDisabled(control);
}

void FocusReturn::handToRow(QWidget* window, const QString& key)
{
    // Once the content made anew is laid out.
    QTimer::singleShot(0, window, [window, key] {
        const auto [row, shown] = rowWithKey(window, key);
        if (!row || !window->isVisible())
            return;
        if (QWidget* control = firstControlOfRow(row, window))
            control->setFocus(Qt::OtherFocusReason);
    });
}

bool FocusReturn::settling()
{
    return returner() && returner()->settling();
}

QWidget* FocusReturn::waitingFor(const QWidget* window)
{
    return returner() ? returner()->waitingFor(window) : nullptr;
}

void FocusReturn::markRow(QWidget* row, const QString& key)
{
    row->setProperty(rowKeyProperty, key);
}

void FocusReturn::letRowTakeKeyboard(QWidget* row)
{
    row->setFocusPolicy(Qt::TabFocus);
    RowFocusMark::markWhileFocused(row);
}

void FocusReturn::markDestructive(QWidget* control)
{
    control->setProperty(destructiveProperty, true);
}

void FocusReturn::setWorkUnderWay(std::function<bool()> probe)
{
    useForApplication();
    if (returner())
        returner()->setWorkUnderWay(std::move(probe));
}

void FocusReturn::cancelsWork(QWidget* control)
{
    control->setProperty(cancelsWorkProperty, true);
}

bool FocusReturn::cancelsWorkOf(const QWidget* control)
{
    return control && control->property(cancelsWorkProperty).toBool();
}

void FocusReturn::sharePlace(const QList<QWidget*>& controls)
{
    if (returner())
        returner()->sharePlace(controls);
}

} // namespace quorvel
