#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace quorvel {

// The one place where the panels' text styles and colours become fonts and colours.
// One point is one device-independent pixel.
enum class TextStyle { body, headline, subheadline, caption, caption2 };
enum class FontWeight { regular, medium, semibold, bold };
// Foreground levels: primary for content, secondary and tertiary for supporting text, quaternary
// for faint fills.
enum class HierarchicalStyle { primary, secondary, tertiary, quaternary };
enum class NamedColor { red, green, orange, blue, secondary, yellow };

namespace Theme {

QFont font(TextStyle style, FontWeight weight = FontWeight::regular);
// The system font at a given size, for symbols and titles sized in points.
QFont systemFont(qreal pointSize, FontWeight weight = FontWeight::regular);

QColor color(HierarchicalStyle style, const QPalette& palette);
QColor color(NamedColor name, const QPalette& palette);
QColor withOpacity(QColor color, qreal opacity);

} // namespace Theme
} // namespace quorvel
