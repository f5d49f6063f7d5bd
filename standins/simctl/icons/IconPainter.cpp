/*
 * Draws an app icon into an in-memory image and encodes it as PNG. The look's two colours make a
 * vertical gradient over the whole square, and its glyph picks the one shape painted in near-white
 * on top. Shapes are measured in eighths of the side, so they grow with the size.
 */
#include "IconPainter.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quorvel::standin {

QByteArray IconPainter::png(const AppIconLook& look, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block destroys the painter, which ends painting before the image is encoded.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, 0, size);
        gradient.setColorAt(0, QColor::fromRgb(look.top));
        gradient.setColorAt(1, QColor::fromRgb(look.bottom));
        painter.fillRect(image.rect(), gradient);

        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 230));
        // At the default size of 120 a unit is 15 pixels, so the circle's radius of 2.2 units is
        // 33.
        const qreal unit = size / 8.0;
        switch (look.glyph) {
        case IconGlyph::circle:
            painter.drawEllipse(QPointF(size / 2.0, size / 2.0), 2.2 * unit, 2.2 * unit);
            break;
        case IconGlyph::ring: {
            // The path's default odd-even fill leaves the inner ellipse open.
            QPainterPath ring;
            ring.addEllipse(QPointF(size / 2.0, size / 2.0), 2.6 * unit, 2.6 * unit);
            ring.addEllipse(QPointF(size / 2.0, size / 2.0), 1.6 * unit, 1.6 * unit);
            painter.drawPath(ring);
            break;
        }
        case IconGlyph::bars:
            // Bars start at 2, 3.5 and 5 units, each 0.8 high; the corner radius is in pixels and
            // does not scale.
            for (int i = 0; i < 3; ++i)
                painter.drawRoundedRect(QRectF(2 * unit, (2 + 1.5 * i) * unit, 4 * unit, 0.8 * unit), 4, 4);
            break;
        case IconGlyph::triangle: {
            QPainterPath triangle;
            triangle.moveTo(size / 2.0, 2 * unit);
            triangle.lineTo(6 * unit, 6 * unit);
            triangle.lineTo(2 * unit, 6 * unit);
            triangle.closeSubpath();
            painter.drawPath(triangle);
            break;
        }
        case IconGlyph::square:
            painter.drawRoundedRect(QRectF(2.2 * unit, 2.2 * unit, 3.6 * unit, 3.6 * unit), unit, unit);
            break;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace quorvel::standin
