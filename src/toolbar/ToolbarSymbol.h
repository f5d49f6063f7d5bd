#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace quorvel {

// Symbols drawn by the toolbar's own painting, from the ui-kit's symbol table.
struct ToolbarSymbol {
    // The icon font's glyphs fill less of their em square than the design's symbols do.
    static double pixelSize(double pointSize) { return pointSize * 1.2; }
    // Draws the symbol centred in the rectangle.
    static void draw(QPainter& painter, const QRectF& rect, const QString& symbolName, double pointSize,
                     const QColor& color);
};

} // namespace quorvel
