/*
 * Stops the text caret's blinking after a stretch without input and brings it back at the next
 * input. A filter on the application object sees the events, and each key, input method, mouse
 * press or focus event restarts a single-shot timer. When the timer runs out, the application-wide
 * flash time is saved and set to zero.
 */
#include "CaretBlinkTimeout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace quorvel {

CaretBlinkTimeout::CaretBlinkTimeout(std::chrono::milliseconds timeout, QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    m_timer.setInterval(timeout);
    connect(&m_timer, &QTimer::timeout, this, &CaretBlinkTimeout::stopBlinking);
    QCoreApplication::instance()->installEventFilter(this);
    m_timer.start();
}

CaretBlinkTimeout::~CaretBlinkTimeout()
{
    // The saved flash time is meaningful only while blinking is stopped; otherwise the setting is
    // left alone.
    if (m_stopped)
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

bool CaretBlinkTimeout::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
        resumeBlinking();
        break;
    default:
        break;
    }
    // Events are only watched, and go on to their receivers.
    return QObject::eventFilter(watched, event);
}

void CaretBlinkTimeout::stopBlinking()
{
    QStyleHints* hints = QGuiApplication::styleHints();
    // A desktop without blinking has nothing to stop.
    if (m_stopped || hints->cursorFlashTime() <= 0)
        return;
    // Saved before the zero below overwrites it.
    m_flashTime = hints->cursorFlashTime();
    m_stopped = true;
    // The text fields follow the change at once, with the caret shown.
    hints->setCursorFlashTime(0);
}

void CaretBlinkTimeout::resumeBlinking()
{
    if (m_stopped) {
        m_stopped = false;
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
    }
    // Restarts the full interval even while the caret still blinks: with a timeout of 10 s, a key
    // at 8 s moves the stop to 18 s.
    m_timer.start();
}

} // namespace quorvel

#include "moc_CaretBlinkTimeout.cpp"
