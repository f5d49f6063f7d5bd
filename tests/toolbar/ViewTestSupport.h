#pragma once

#include "RunEventsUntil.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

namespace quorvel::test {

// Mouse events delivered straight to a widget, at points in its own coordinates.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}
inline void press(QWidget* widget, QPointF at)
{
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
inline void moveTo(QWidget* widget, QPointF at)
{
    sendMouse(widget, QEvent::MouseMove, at, Qt::LeftButton);
}
inline void release(QWidget* widget, QPointF at)
{
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
inline void clickAt(QWidget* widget, QPointF at)
{
    press(widget, at);
    release(widget, at);
}

inline void enter(QWidget* widget)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(widget, &event);
}
inline void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// Lets posted deletions and queued work run.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Runs the event loop, posted deletions too, until the condition holds or the shared deadline passes.
template <typename Condition>
bool runUntil(Condition condition)
{
    return runEventsUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return condition();
    });
}

} // namespace quorvel::test
