#include "panels/TranslucentWindowMask.h"

#include "platform/X11WindowList.h"

#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>

namespace quorvel {

TranslucentWindowMask::TranslucentWindowMask(QWidget* window, std::function<bool()> composited)
    : QObject(window), m_window(window), m_composited(std::move(composited))
{
    // Every repaint of any child is one update request of the window.
    window->installEventFilter(this);
}

QRegion TranslucentWindowMask::drawnRegion(QWidget* window)
{
    if (window->size().isEmpty())
        return {};
    QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without the mask: what lies outside the current shape may have grown into view.
    window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    // Alpha of one half or more; an edge without a compositor is sharp either way.
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

void TranslucentWindowMask::refresh()
{
    m_refreshScheduled = false;
    if (m_composited && m_composited()) {
        if (!m_window->mask().isEmpty())
            m_window->clearMask();
        return;
    }
    QRegion region = drawnRegion(m_window);
    // An empty mask would mean no mask at all: the whole black window.
    if (region.isEmpty())
        region = QRegion(0, 0, 1, 1);
    if (region != m_window->mask())
        m_window->setMask(region);
}

void TranslucentWindowMask::scheduleRefresh()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // After the repaint that was asked for.
    QMetaObject::invokeMethod(this, &TranslucentWindowMask::refresh, Qt::QueuedConnection);
}

bool TranslucentWindowMask::eventFilter(QObject* watched, QEvent* event)
{
    const bool window = watched == m_window;
    // Repaints are asked for on the widget or on its native window, depending on how they came.
    if (window || watched == m_window->windowHandle()) {
        switch (event->type()) {
        case QEvent::Show:
            // The native window can be made anew (a change of flags): watch the one there is now.
            if (window && m_window->windowHandle())
                m_window->windowHandle()->installEventFilter(this);
            scheduleRefresh();
            break;
        case QEvent::UpdateRequest:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            scheduleRefresh();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void maskWhileNotComposited(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const std::shared_ptr<X11WindowList> windowList = X11WindowList::shared();
    if (!windowList->isConnected())
        return;
    auto* mask = new TranslucentWindowMask(window, [windowList] { return windowList->isCompositing(); });
    QObject::connect(windowList.get(), &X11WindowList::compositingChanged, mask, &TranslucentWindowMask::refresh);
}

} // namespace quorvel
