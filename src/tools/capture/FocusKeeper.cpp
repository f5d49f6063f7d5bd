#include "tools/capture/FocusKeeper.h"

namespace quorvel {

FocusKeeper::FocusKeeper(QWidget& holder, QList<QWidget*> onePlace) : m_holder(holder)
{
    for (QWidget* widget : onePlace)
        m_onePlace.append(widget);
}

bool FocusKeeper::inPanel(const QWidget* widget) const
{
    return widget && (widget == &m_holder || m_holder.isAncestorOf(widget));
}

bool FocusKeeper::takesFocus(const QWidget* widget) const
{
    return widget && widget->isEnabled() && widget->isVisibleTo(m_holder.window())
        && widget->focusPolicy() != Qt::NoFocus;
}

QWidget* FocusKeeper::focused() const
{
    // The window's own focus, which it keeps while another window is active.
    QWidget* widget = m_holder.window()->focusWidget();
    return inPanel(widget) ? widget : nullptr;
}

QWidget* FocusKeeper::standIn(QWidget* widget) const
{
    if (takesFocus(widget))
        return widget;
    if (!m_onePlace.contains(widget))
        return nullptr;
    for (const QPointer<QWidget>& other : m_onePlace)
        if (takesFocus(other))
            return other;
    return nullptr;
}

void FocusKeeper::settle(QWidget* focusedBefore)
{
    QWidget* now = m_holder.window()->focusWidget();
    if (focusedBefore == &m_holder && m_waiting) {
        // Still waiting, unless the user moved the focus meanwhile.
        if (now == &m_holder)
            if (QWidget* back = standIn(m_waiting)) {
                m_waiting = nullptr;
                back->setFocus(Qt::OtherFocusReason);
            }
        return;
    }
    // The user took the focus elsewhere meanwhile: nothing waits any more.
    if (focusedBefore != &m_holder)
        m_waiting = nullptr;
    // Only a focus that Qt moved on (or dropped) within the panel.
    if (!focusedBefore || focusedBefore == &m_holder || takesFocus(focusedBefore) || (now && !inPanel(now)))
        return;
    if (QWidget* other = standIn(focusedBefore)) {
        other->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_waiting = focusedBefore;
    m_holder.setFocus(Qt::OtherFocusReason);
}

} // namespace quorvel
