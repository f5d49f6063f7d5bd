#include "ui-kit/AfterNextPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace quorvel {
namespace {

// Lives as the widget's child, so that it goes with the widget.
class NextPaintWatch : public QObject {
public:
    NextPaintWatch(QWidget& widget, std::function<void()> then, std::chrono::milliseconds fallback)
        : QObject(&widget), m_widget(widget), m_then(std::move(then))
    {
        widget.installEventFilter(this);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &NextPaintWatch::run);
        m_timer.start(fallback);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            m_widget.removeEventFilter(this);
            // A timer rather than a posted call: posted calls may still run in the turn that paints.
            m_timer.start(1);
        }
        return false;
    }

private:
    void run()
    {
        m_widget.removeEventFilter(this);
        const std::function<void()> then = std::exchange(m_then, nullptr);
        deleteLater();
        if (then)
            then();
    }

    QWidget& m_widget;
    std::function<void()> m_then;
    QTimer m_timer;
};

} // namespace

void afterNextPaint(QWidget& widget, std::function<void()> then, std::chrono::milliseconds fallback)
{
    new NextPaintWatch(widget, std::move(then), fallback);
}

} // namespace quorvel
