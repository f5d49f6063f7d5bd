#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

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

// How large the application's font is against the size the theme's point sizes are made for
// (Qt's default, 9 pt): text styles, text sized in points and the panels' default widths follow it.
qreal textScale();
// `points` as large as the application's font makes them.
qreal scaled(qreal points);

QFont font(TextStyle style, FontWeight weight = FontWeight::regular);
// The system font at a given size, for symbols and titles sized in points; follows the application
// font as the text styles do.
QFont systemFont(qreal pointSize, FontWeight weight = FontWeight::regular);
// The system font at a size that stays put whatever the application's font: for labels inside
// shapes of a fixed size (the toolbar's tiles and islands).
QFont fixedSystemFont(qreal pointSize, FontWeight weight = FontWeight::regular);

// Text levels are the palette's window text faded; named colours take their dark-appearance
// values in a dark palette, as the system colours do.
QColor color(HierarchicalStyle style, const QPalette& palette);
QColor color(NamedColor name, const QPalette& palette);
QColor withOpacity(QColor color, qreal opacity);
// The WCAG contrast ratio of two opaque colours, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// `color` moved away from `against` in lightness, its hue kept, just far enough that the two read
// at `ratio`:1 (text) or better; unchanged when they already do.
QColor readable(const QColor& color, const QColor& against, double ratio = 4.5);

// The panels' dark palette: every role in every group, so that nothing a style draws falls back to
// the light default. Selections (chosen segments, list rows) are the accent dark enough for white
// text, links the accent light enough to read on the panel.
const QPalette& panelPalette();
// Gives a widget and everything inside it the panel palette.
void usePanelPalette(QWidget* widget);
// Makes the panel palette the application's, so that every window the panels open (menus,
// drop-down lists, dialogs, message boxes, sheets, tool tips, the preview and gallery windows) and
// every widget added later takes it without being coloured one by one; and gives every message
// box room for its title; and has the style draw the focus ring on every focused control, and the
// panels' controls, scroll bars, tool tips and destructive actions one way (PanelStyle); and has
// assistive technology read every button and window as a person uses it (AccessibleControls). Once,
// at launch, before any widget is made.
void useForApplication();

} // namespace Theme
} // namespace quorvel
