#include "ui-kit/TabPlace.h"

#include <QApplication>
#include <QList>
#include <QWidget>

namespace quorvel::TabPlace {

bool holdsKeyboard(const QWidget* holder)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && holder && (focus == holder || holder->isAncestorOf(focus));
}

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

} // namespace quorvel::TabPlace
