#include "panels/TranslucentWindowMask.h"

#include "platform/X11WindowHints.h"
#include "platform/X11WindowList.h"

#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QTransform>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace quorvel {

TranslucentWindowMask::TranslucentWindowMask(QWidget* window, std::function<bool()> composited, NativeShape nativeShape)
    : QObject(window), m_window(window), m_composited(std::move(composited)), m_nativeShape(std::move(nativeShape))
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

QRegion opaqueRegion(QImage image)
{
    // In the image's own pixels.
    image.setDevicePixelRatio(1);
    // Alpha of one half or more; an edge without a compositor is sharp either way.
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

QSize devicePixelSize(QSize size, double ratio)
{
    return (QSizeF(size) * ratio).toSize();
}

} // namespace

QRegion TranslucentWindowMask::roundedRegion(QSize size, double radius, double ratio)
{
    if (size.isEmpty())
        return {};
    QImage image(devicePixelSize(size, ratio), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(ratio, ratio);
    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(), size), radius, radius);
    painter.fillPath(card, Qt::black);
    painter.end();
    return opaqueRegion(image);
}

QRegion TranslucentWindowMask::drawnRegion(QWidget* window, double ratio)
{
    if (window->size().isEmpty())
        return {};
    QImage image(devicePixelSize(window->size(), ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // Without the mask: what lies outside the current shape may have grown into view.
    window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    return opaqueRegion(image);
}

QRegion TranslucentWindowMask::outlineRegion(const QPainterPath& outline, double ratio)
{
    QRegion region;
    for (const QPolygonF& polygon : QTransform::fromScale(ratio, ratio).map(outline).toFillPolygons())
        region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    return region;
}

QRegion TranslucentWindowMask::coveringRegion(const QRegion& devicePixels, double ratio)
{
    if (ratio == 1)
        return devicePixels;
    QRegion region;
    for (const QRect& rect : devicePixels) {
        const int left = int(std::floor(rect.left() / ratio));
        const int top = int(std::floor(rect.top() / ratio));
        const int right = int(std::ceil((rect.right() + 1) / ratio));
        const int bottom = int(std::ceil((rect.bottom() + 1) / ratio));
        region += QRect(left, top, right - left, bottom - top);
    }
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
        uncut();
        return;
    }
    // A card keeps its mask until its size, radius or scale changes (or a compositor lifted the mask).
    const double ratio = m_window->devicePixelRatio();
    const CardShape card{m_window->size(), m_cornerRadius.value_or(0), ratio};
    const bool nativeShapeKept = !m_nativeShape || ratio == 1 || m_nativeRegion;
    if (m_cornerRadius && m_cardShape == card && !m_window->mask().isEmpty() && nativeShapeKept)
        return;
    m_cardShape = card;
    cut(m_cornerRadius ? roundedRegion(m_window->size(), *m_cornerRadius, ratio) : drawnRegion(m_window, ratio));
    emit shapeComputed();
}

void TranslucentWindowMask::cut(QRegion devicePixels)
{
    const double ratio = m_window->devicePixelRatio();
    // An empty mask would mean no mask at all: the whole black window.
    if (devicePixels.isEmpty())
        devicePixels = QRegion(0, 0, 1, 1);
    // Qt's mask holds every pixel of its own that the shape touches: Qt paints only inside it.
    const QRegion region = coveringRegion(devicePixels, ratio);
    const QRegion before = m_window->mask();
    if (region != before) {
        m_window->setMask(region);
        // What a larger cut uncovers was left out of every painting before: paint it now, or the
        // screen shows the window's bare background there until something else repaints it.
        if (!before.isEmpty() && m_window->isVisible())
            m_window->update(region - before);
    }
    // Qt sets the native shape to its own mask, scaled: the screen's pixels follow it.
    if (m_nativeShape && ratio != 1 && (region != before || m_nativeRegion != devicePixels)) {
        m_nativeShape(m_window->windowHandle(), devicePixels);
        m_nativeRegion = devicePixels;
    }
}

void TranslucentWindowMask::uncut()
{
    // Clearing Qt's mask clears the native shape too.
    if (!m_window->mask().isEmpty())
        m_window->clearMask();
    m_nativeRegion.reset();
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
                // The native window can be made anew (a change of flags): watch the one there is now,
                // which has only the shape Qt gave it.
                if (m_window->windowHandle())
                    m_window->windowHandle()->installEventFilter(this);
                m_nativeRegion.reset();
                // Cut now, before the window is mapped: a window manager frames the window with the
                // shape it has when it takes it, and a frame cut only later shows its background
                // (black) wherever the window's shape leaves it bare until it is cut too.
                const std::optional<QPainterPath> outline =
                    m_outlineWhenShown && !m_cornerRadius && !(m_composited && m_composited())
                        ? m_outlineWhenShown()
                        : std::nullopt;
                if (outline) {
                    cut(outlineRegion(*outline, m_window->devicePixelRatio()));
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
    auto* mask = new TranslucentWindowMask(
        window, [windowList] { return windowList->isCompositing(); }, setWindowShape);
    QObject::connect(windowList.get(), &X11WindowList::compositingChanged, mask, &TranslucentWindowMask::refresh);
    return mask;
}

} // namespace quorvel

#include "moc_TranslucentWindowMask.cpp"
