#pragma once

#include <QColor>
#include <QPalette>
#include <QRectF>

class QPainter;

namespace quorvel {

// The keyboard focus of a control: a ring along its edge, in the colour of the lists' focus mark
// (the palette's link colour, moved until it reads at 3:1 against the panel and the control's face).
namespace FocusRing {

constexpr qreal width = 2;

// `face` is what the control is filled with under the ring (invalid for none).
QColor color(const QPalette& palette, const QColor& face = {});
// Strokes the ring inside `control`, along its edge.
void paint(QPainter& painter, const QRectF& control, qreal radius, const QPalette& palette, const QColor& face = {});

// Makes the application's style draw the ring on every focused button, tool button, field, combo
// box, check box and radio button that the style draws, on every text editor, and round every part
// that scrolls a text (outside it, with room between). Once, at launch.
void useForApplication();

} // namespace FocusRing

// A chosen row of a painted list: tinted with the accent, with a bar at its leading edge that reads
// at 3:1 against the list and the tint (the tint alone would hardly stand out on the dark panel).
namespace RowSelectionMark {

QColor fill(const QPalette& palette, qreal opacity);
void paint(QPainter& painter, const QRectF& row, qreal radius, const QPalette& palette, qreal opacity);
// With a tint of the list's own.
void paint(QPainter& painter, const QRectF& row, qreal radius, const QPalette& palette, const QColor& tint);

} // namespace RowSelectionMark
} // namespace quorvel
