#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel::SymbolTable {

// A glyph of the Material Design icon font: its ligature name and its code point.
struct Glyph {
    QString ligature;
    char32_t codePoint = 0;
    bool operator==(const Glyph&) const = default;
};

// The symbol names the program draws, each mapped to one glyph; nothing else is drawable.
std::optional<Glyph> glyph(const QString& symbolName);
QStringList symbolNames();

// The icon font's family, loaded on first use; empty when the font file cannot be loaded.
QString fontFamily();
QFont font(qreal pixelSize);
// The text that draws a symbol in font(); empty for an unknown name.
QString text(const QString& symbolName);

// A symbol drawn square in one colour, at the screen's pixel ratio.
QPixmap pixmap(const QString& symbolName, int size, const QColor& color, qreal devicePixelRatio = 1.0);
// How much of its colour a disabled control's symbol keeps.
inline constexpr qreal disabledOpacity = 0.3;
// The symbol in the colour, and dimmed to disabledOpacity for a disabled control.
QIcon icon(const QString& symbolName, int size, const QColor& color);
// The mark of a menu's chosen entry, in the menu's own text colours (a panel's light text would
// vanish on the menu's light background).
QIcon menuCheckmark(const QPalette& menuPalette);

// A label that shows one symbol; decoration, so it carries no accessible name.
QLabel* makeLabel(const QString& symbolName, qreal pixelSize, const QColor& color, QWidget* parent = nullptr);
void setLabelColor(QLabel* label, const QColor& color);

} // namespace quorvel::SymbolTable
