/*
 * Draws a symbol as centred icon-font text and hands the painter back with its earlier font and
 * pen.
 */
#include "toolbar/ToolbarSymbol.h"

#include "ui-kit/SymbolTable.h"

#include <QPainter>

namespace quorvel {

void ToolbarSymbol::draw(QPainter& painter, const QRectF& rect, const QString& symbolName, double pointSize,
                         const QColor& color)
{
    const QString text = SymbolTable::text(symbolName);
    // A symbol without text draws nothing.
    if (text.isEmpty())
        return;
    painter.save();
    // Point size 10 gives 12 pixels.
    painter.setFont(SymbolTable::font(pixelSize(pointSize)));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace quorvel
