#include "ui-kit/FocusReturn.h"

#include <QApplication>
#include <QEvent>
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
            // Any other move of the keyboard cancels a return; a move on from a neighbour disabled in
            // turn (a whole row of buttons busy) keeps it.
            m_previousReturnTo = std::exchange(m_returnTo, nullptr);
            m_previousMovedTo = std::exchange(m_movedTo, nullptr);
            m_lastOld = old;
            m_lastNow = now;
            // Qt moves the keyboard on from a control being disabled within the same call: a move
            // from an earlier turn of the event loop was the person's.
            QTimer::singleShot(0, this, [this] { m_lastOld = nullptr; });
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::EnabledChange || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isEnabled()) {
            if (m_lastOld == widget && m_lastNow && m_lastNow->window() == widget->window()) {
                m_returnTo = m_previousReturnTo && m_previousMovedTo == widget ? m_previousReturnTo.data() : widget;
                m_movedTo = m_lastNow;
            }
            m_lastOld = nullptr;
        } else if (m_returnTo == widget && m_movedTo && widget->window()->focusWidget() == m_movedTo
                   && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus)) {
            m_returnTo = nullptr;
            m_movedTo = nullptr;
            widget->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }

private:
    QPointer<QWidget> m_lastOld;
    QPointer<QWidget> m_lastNow;
    QPointer<QWidget> m_returnTo;
    QPointer<QWidget> m_movedTo;
    QPointer<QWidget> m_previousReturnTo;
    QPointer<QWidget> m_previousMovedTo;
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
