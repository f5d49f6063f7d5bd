#include "ui-kit/Theme.h"

#include <QApplication>

namespace quorvel::Theme {
namespace {

QFont::Weight qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::regular:
        return QFont::Normal;
    case FontWeight::medium:
        return QFont::Medium;
    case FontWeight::semibold:
        return QFont::DemiBold;
    case FontWeight::bold:
        return QFont::Bold;
    }
    return QFont::Normal;
}

} // namespace

QFont systemFont(qreal pointSize, FontWeight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(qRound(pointSize));
    font.setWeight(qtWeight(weight));
    return font;
}

QFont font(TextStyle style, FontWeight weight)
{
    switch (style) {
    case TextStyle::body:
        return systemFont(13, weight);
    case TextStyle::headline:
        return systemFont(13, weight == FontWeight::regular ? FontWeight::bold : weight);
    case TextStyle::subheadline:
        return systemFont(12, weight);
    case TextStyle::caption:
        return systemFont(11, weight);
    case TextStyle::caption2:
        return systemFont(10, weight);
    }
    return systemFont(13, weight);
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor color(HierarchicalStyle style, const QPalette& palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    switch (style) {
    case HierarchicalStyle::primary:
        return text;
    case HierarchicalStyle::secondary:
        return withOpacity(text, 0.6);
    case HierarchicalStyle::tertiary:
        return withOpacity(text, 0.35);
    case HierarchicalStyle::quaternary:
        return withOpacity(text, 0.18);
    }
    return text;
}

QColor color(NamedColor name, const QPalette& palette)
{
    switch (name) {
    case NamedColor::red:
        return QColor(255, 59, 48);
    case NamedColor::green:
        return QColor(40, 205, 65);
    case NamedColor::orange:
        return QColor(255, 149, 0);
    case NamedColor::blue:
        return QColor(0, 122, 255);
    case NamedColor::secondary:
        return color(HierarchicalStyle::secondary, palette);
    case NamedColor::yellow:
        return QColor(255, 204, 0);
    }
    return color(HierarchicalStyle::primary, palette);
}

} // namespace quorvel::Theme
