/*
 * Draws interface symbols as characters of the Material Icons font. A symbol name is looked up in
 * one fixed table, its code point becomes a one-character text, and that text is painted into a
 * pixmap or set on a label. The table and the font family are each worked out on first use and
 * kept for the life of the process. An unknown name gives no text, and a pixmap stays transparent
 * when either the symbol or the font is missing.
 */
#include "app/ui-kit/SymbolTable.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QStandardPaths>

namespace quorvel::SymbolTable {
namespace {

const QHash<QString, Glyph>& table()
{
    static const QHash<QString, Glyph> glyphs{
        {QStringLiteral("iphone.motion"), {QStringLiteral("vibration"), 0xe62d}},
        {QStringLiteral("iphone"), {QStringLiteral("smartphone"), 0xe32c}},
        {QStringLiteral("iphone.slash"), {QStringLiteral("mobile_off"), 0xe201}},
        {QStringLiteral("app.fill"), {QStringLiteral("apps"), 0xe5c3}},
        {QStringLiteral("checkmark"), {QStringLiteral("check"), 0xe5ca}},
        {QStringLiteral("checkmark.circle.fill"), {QStringLiteral("check_circle"), 0xe86c}},
        {QStringLiteral("info.circle"), {QStringLiteral("info_outline"), 0xe88f}},
        {QStringLiteral("exclamationmark.triangle"), {QStringLiteral("warning_amber"), 0xf083}},
        {QStringLiteral("exclamationmark.triangle.fill"), {QStringLiteral("warning"), 0xe002}},
        {QStringLiteral("xmark.octagon.fill"), {QStringLiteral("dangerous"), 0xe99a}},
        {QStringLiteral("tray"), {QStringLiteral("inbox"), 0xe156}},
        {QStringLiteral("chevron.up.chevron.down"), {QStringLiteral("unfold_more"), 0xe5d7}},
    };
    return glyphs;
}

QString loadFontFamily()
{
    const QString relative = QStringLiteral("fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    QStringList candidates = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, relative);
    // Tried last, for environments whose data directories leave out /usr/share; the first file
    // that yields a family ends the search.
    candidates << QStringLiteral("/usr/share/") + relative;
    for (const QString& path : candidates) {
        if (!QFile::exists(path))
            continue;
        // A file that exists can still fail to load, which gives -1 and moves on to the next
        // candidate.
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
    }
    return {};
}

} // namespace

std::optional<Glyph> glyph(const QString& symbolName)
{
    const auto it = table().constFind(symbolName);
    if (it == table().constEnd())
        return std::nullopt;
    return *it;
}

QStringList symbolNames()
{
    QStringList names = table().keys();
    // QHash returns its keys in no dependable order, so sorting makes the list the same on each
    // run.
    names.sort();
    return names;
}

QString fontFamily()
{
    // The first call loads a font and so needs a running QGuiApplication. A failed search is
    // remembered too and not repeated.
    static const QString family = loadFontFamily();
    return family;
}

QFont font(qreal pixelSize)
{
    QFont font(fontFamily());
    // Qt accepts only pixel sizes above zero: 0.4 rounds to 0 and is raised to 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    // Keeps Qt from borrowing a character from another font when this one lacks it.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QString text(const QString& symbolName)
{
    const auto found = glyph(symbolName);
    if (!found)
        return {};
    const char32_t codePoint = found->codePoint;
    return QString::fromUcs4(&codePoint, 1);
}

QPixmap pixmap(const QString& symbolName, int size, const QColor& color, qreal devicePixelRatio)
{
    // Counted in device pixels: size 16 at ratio 2.0 gives a 32 by 32 image.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap image(pixels, pixels);
    image.fill(Qt::transparent);
    const QString glyphText = text(symbolName);
    if (!glyphText.isEmpty() && !fontFamily().isEmpty()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font(pixels));
        painter.setPen(color);
        painter.drawText(QRect(0, 0, pixels, pixels), Qt::AlignCenter, glyphText);
    }
    // Set only after painting. A painter on an image with ratio 2.0 works in logical units, so the
    // 32-pixel font and rectangle above would come out twice too large.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QIcon icon(const QString& symbolName, int size, const QColor& color)
{
    QIcon result;
    // One pixmap for each density lets QIcon pick a sharp one on normal and on double-density
    // screens.
    result.addPixmap(pixmap(symbolName, size, color, 1.0));
    result.addPixmap(pixmap(symbolName, size, color, 2.0));
    return result;
}

QLabel* makeLabel(const QString& symbolName, qreal pixelSize, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("symbol:") + symbolName);
    label->setProperty("symbolName", symbolName);
    label->setFont(font(pixelSize));
    label->setText(text(symbolName));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    setLabelColor(label, color);
    return label;
}

void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setProperty("symbolColor", color);
}

} // namespace quorvel::SymbolTable
