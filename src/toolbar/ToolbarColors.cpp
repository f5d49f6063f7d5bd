#include "toolbar/ToolbarColors.h"

#include "ui-kit/Theme.h"

#include <QWidget>

namespace quorvel {

QColor ToolbarColors::accent()
{
    // The toolbar is dark whatever the desktop's appearance.
    return Theme::color(NamedColor::blue, Theme::panelPalette());
}

QPalette ToolbarColors::dark(const QPalette&)
{
    return Theme::panelPalette();
}

void ToolbarColors::forceDark(QWidget* widget)
{
    Theme::usePanelPalette(widget);
}

} // namespace quorvel
