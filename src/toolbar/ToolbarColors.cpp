#include "toolbar/ToolbarColors.h"

#include "ui-kit/Theme.h"

#include <QWidget>

namespace quorvel {

QColor ToolbarColors::accent()
{
    return Theme::color(NamedColor::blue, QPalette());
}

QPalette ToolbarColors::dark(const QPalette& base)
{
    QPalette palette = base;
    const QColor text = Qt::white;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Window, QColor(30, 30, 30));
        palette.setColor(group, QPalette::Base, QColor(40, 40, 40));
        palette.setColor(group, QPalette::AlternateBase, QColor(48, 48, 48));
        palette.setColor(group, QPalette::Button, QColor(58, 58, 58));
        palette.setColor(group, QPalette::Highlight, accent());
        palette.setColor(group, QPalette::HighlightedText, text);
        palette.setColor(group, QPalette::Link, accent());
        palette.setColor(group, QPalette::ToolTipBase, QColor(40, 40, 40));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, ToolbarColors::white(0.35));
    }
    // Every colour a style reads for a disabled control: a check box left without its base is an
    // empty white square on the dark panel.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, white(0.35));
    palette.setColor(QPalette::Disabled, QPalette::Text, white(0.35));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, white(0.35));
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(34, 34, 34));
    palette.setColor(QPalette::Disabled, QPalette::AlternateBase, QColor(40, 40, 40));
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(50, 50, 50));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, white(0.35));
    palette.setColor(QPalette::Disabled, QPalette::Link, white(0.35));
    palette.setColor(QPalette::Disabled, QPalette::ToolTipBase, QColor(40, 40, 40));
    palette.setColor(QPalette::Disabled, QPalette::ToolTipText, white(0.35));
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, white(0.2));
    return palette;
}

void ToolbarColors::forceDark(QWidget* widget)
{
    widget->setPalette(dark(widget->palette()));
}

} // namespace quorvel
