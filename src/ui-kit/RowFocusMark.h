#pragma once

#include <QColor>
#include <QPalette>
#include <QRectF>

class QPainter;
class QWidget;

namespace quorvel {

// The keyboard's current row in a painted list or tree: a rounded outline in the palette's link
// colour, moved until it reads at 3:1 against the list and against the row's own fill.
namespace RowFocusMark {

// `rowFill` is what the row itself is filled with under the mark (invalid for none), as it shows
// over the list's window colour.
QColor color(const QPalette& palette, const QColor& rowFill = {});
void paint(QPainter& painter, const QRectF& row, qreal radius, const QPalette& palette, const QColor& rowFill = {});
// A rounded outline of that width drawn inside the rectangle, so that neighbours and the clip never cut it.
void outline(QPainter& painter, const QRectF& area, qreal radius, const QColor& color, qreal width);
// Marks a row of widgets that takes the keyboard itself, while it has it.
void markWhileFocused(QWidget* row);

} // namespace RowFocusMark
} // namespace quorvel
