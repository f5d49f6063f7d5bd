#include "panels/TranslucentWindowMask.h"

#include "platform/X11WindowList.h"

#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QWidget>
#include <QWindow>

namespace quorvel {

TranslucentWindowMask::TranslucentWindowMask(QWidget* window, std::function<bool()> composited)
    : QObject(window), m_window(window), m_composited(std::move(composited))
{
    // Every repaint of any child is one update request of the window.
    window->installEventFilter(this);
}

TranslucentWindowMask* TranslucentWindowMask::of(const QWidget* window)
{
    return window ? window->findChild<TranslucentWindowMask*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TranslucentWindowMask::setCornerRadius(double radius)
{
    if (m_cornerRadius == radius)
        return;
    m_cornerRadius = radius;
    scheduleRefresh();
}

namespace {

QRegion opaqueRegion(const QImage& image)
{
    // Alpha of one half or more; an edge without a compositor is sharp either way.
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

} // namespace

QRegion TranslucentWindowMask::roundedRegion(QSize size, double radius)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(), size), radius, radius);
    painter.fillPath(card, Qt::black);
    painter.end();
    return opaqueRegion(image);
}

QRegion TranslucentWindowMask::drawnRegion(QWidget* window)
{
    if (window->size().isEmpty())
        return {};
    QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without the mask: what lies outside the current shape may have grown into view.
    window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    return opaqueRegion(image);
}

QRegion TranslucentWindowMask::outlineRegion(const QPainterPath& outline)
{
    QRegion region;
    for (const QPolygonF& polygon : outline.toFillPolygons())
        region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    return region;
}

void TranslucentWindowMask::setOutlineWhenShown(std::function<std::optional<QPainterPath>()> outline)
{
    m_outlineWhenShown = std::move(outline);
}

void TranslucentWindowMask::refresh()
{
    m_refreshScheduled = false;
    if (m_composited && m_composited()) {
        if (!m_window->mask().isEmpty())
            m_window->clearMask();
        return;
    }
    // A card keeps its mask until its size or radius changes (or a compositor lifted the mask).
    const std::pair<QSize, double> card{m_window->size(), m_cornerRadius.value_or(0)};
    if (m_cornerRadius && m_cardShape == card && !m_window->mask().isEmpty())
        return;
    m_cardShape = card;
    cut(m_cornerRadius ? roundedRegion(m_window->size(), *m_cornerRadius) : drawnRegion(m_window));
    emit shapeComputed();
}

void TranslucentWindowMask::cut(QRegion region)
{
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
            if (window) {
                // The native window can be made anew (a change of flags): watch the one there is now.
                if (m_window->windowHandle())
                    m_window->windowHandle()->installEventFilter(this);
                // Cut now, before the window is mapped: a window manager frames the window with the
                // shape it has when it takes it, and a frame cut only later shows its background
                // (black) wherever the window's shape leaves it bare until it is cut too.
                const std::optional<QPainterPath> outline =
                    m_outlineWhenShown && !m_cornerRadius && !(m_composited && m_composited())
                        ? m_outlineWhenShown()
                        : std::nullopt;
                if (outline) {
                    cut(outlineRegion(*outline));
                    // What it draws decides once it has drawn.
                    scheduleRefresh();
                } else {
                    refresh();
                }
            } else {
                scheduleRefresh();
            }
            break;
        case QEvent::Resize:
            scheduleRefresh();
            break;
        case QEvent::UpdateRequest:
        case QEvent::LayoutRequest:
            // A card's shape is its size; only a drawn shape can change with what is drawn.
            if (!m_cornerRadius)
                scheduleRefresh();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

TranslucentWindowMask* maskWhileNotComposited(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    if (TranslucentWindowMask* existing = TranslucentWindowMask::of(window))
        return existing;
    const std::shared_ptr<X11WindowList> windowList = X11WindowList::shared();
    if (!windowList->isConnected())
        return nullptr;
    auto* mask = new TranslucentWindowMask(window, [windowList] { return windowList->isCompositing(); });
    QObject::connect(windowList.get(), &X11WindowList::compositingChanged, mask, &TranslucentWindowMask::refresh);
    return mask;
}

} // namespace quorvel
