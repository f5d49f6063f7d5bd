#include "ui-kit/FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace quorvel {
namespace {

class Returner : public QObject {
public:
    explicit Returner(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            // A window coming back to the front hands the keyboard to its first control when the one
            // that had it was disabled meanwhile (a reset started from a confirmation): that is where
            // the keyboard went, not a move by the person.
            const QWidget* home = m_returnTo ? m_returnTo->window() : nullptr;
            if (std::exchange(m_activating, false) && now) {
                if (home && now->window() == home) {
                    m_movedTo = now;
                    return;
                }
                const QPointer<QWidget> had = m_focusAtDeactivate.value(now->window());
                if (had && had != now && !had->isEnabled()) {
                    m_returnTo = had;
                    m_movedTo = now;
                    return;
                }
            }
            // Any other move of the keyboard in that window cancels a return (the confirmation it
            // came from going away does not); a move on from a neighbour disabled in turn (a whole
            // row of buttons busy) keeps it.
            const bool inHome = home && ((old && old->window() == home) || (now && now->window() == home));
            if (!home || inHome) {
                m_previousReturnTo = std::exchange(m_returnTo, nullptr);
                m_previousMovedTo = std::exchange(m_movedTo, nullptr);
            }
            m_lastOld = old;
            m_lastNow = now;
            // Qt moves the keyboard on from a control being disabled within the same call: a move
            // from an earlier turn of the event loop was the person's.
            QTimer::singleShot(0, this, [this] { m_lastOld = nullptr; });
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::WindowDeactivate:
            if (widget->isWindow()) {
                // Windows gone leave an entry with nothing in it.
                m_focusAtDeactivate.removeIf([](const auto& entry) { return entry.value().isNull(); });
                m_focusAtDeactivate.insert(widget, widget->focusWidget());
            }
            break;
        case QEvent::FocusIn:
            m_activating = static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
            break;
        case QEvent::EnabledChange:
            enabledChanged(widget);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void enabledChanged(QWidget* widget)
    {
        QWidget* window = widget->window();
        if (!widget->isEnabled()) {
            // Qt clears the keyboard instead when the control's container is the one disabled.
            if (m_lastOld == widget && (!m_lastNow || m_lastNow->window() == window)) {
                m_returnTo = m_previousReturnTo && m_previousMovedTo == widget ? m_previousReturnTo.data() : widget;
                m_movedTo = m_lastNow;
            }
            m_lastOld = nullptr;
        } else if (m_returnTo == widget && window->isActiveWindow() && window->focusWidget() == m_movedTo
                   && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus)) {
            m_returnTo = nullptr;
            m_movedTo = nullptr;
            widget->setFocus(Qt::OtherFocusReason);
        }
    }

    QPointer<QWidget> m_lastOld;
    QPointer<QWidget> m_lastNow;
    QPointer<QWidget> m_returnTo;
    QPointer<QWidget> m_movedTo;
    QPointer<QWidget> m_previousReturnTo;
    QPointer<QWidget> m_previousMovedTo;
    // Where the keyboard was in each window when it last went behind another: in a window behind,
    // Qt moves the keyboard on from a disabled control without a word.
    QHash<const QWidget*, QPointer<QWidget>> m_focusAtDeactivate;
    bool m_activating = false;
};

} // namespace

void FocusReturn::useForApplication()
{
    static QPointer<Returner> returner;
    if (!returner && qApp) {
        returner = new Returner(qApp);
        qApp->installEventFilter(returner);
    }
}

} // namespace quorvel
