/*
 * Supplies the colours and the theme shared by floating tool panels. The static accessors build
 * their value once, on the first call, and return a reference to it, so callers may hold on to it
 * without copying. toolPanel() gathers its parts through the other accessors, so none of them may
 * call it back.
 */
#include "toolbar/QuorvelPanelTheme.h"

#include "toolbar/ToolbarColors.h"

namespace quorvel {

ThemeColor ThemedVisualEffect::color() const
{
    switch (material) {
    case VisualEffectMaterial::sidebar:
        return {QColor(44, 44, 46, 240), QColor(236, 236, 238, 240)};
    }
    return {QColor(44, 44, 46, 240), QColor(236, 236, 238, 240)};
}

const ThemeColor& QuorvelPanelTheme::accentColor()
{
    static const ThemeColor color = ThemeColor::fixed(ToolbarColors::accent());
    return color;
}

const ThemeColor& QuorvelPanelTheme::elevatedSurfaceColor()
{
    static const ThemeColor color{ToolbarColors::white(0.06), ToolbarColors::black(0.04)};
    return color;
}

const ThemeColor& QuorvelPanelTheme::toolPanelTint()
{
    static const ThemeColor color = ThemeColor::fixed(ToolbarColors::black(0.32));
    return color;
}

const ThemeColor& QuorvelPanelTheme::toolPanelBorder()
{
    static const ThemeColor color{ToolbarColors::white(0.1), ToolbarColors::black(0.14)};
    return color;
}

const ThemeColor& QuorvelPanelTheme::toolPanelHeaderBand()
{
    static const ThemeColor color = ThemeColor::fixed(Qt::black);
    return color;
}

const ThemeColor& QuorvelPanelTheme::toolPanelSeparator()
{
    // The light value is the desktop's separator grey.
    static const ThemeColor color{ToolbarColors::white(0.12), ToolbarColors::black(0.1)};
    return color;
}

const QuorvelPanelTheme& QuorvelPanelTheme::toolPanel()
{
    // Filled by position, so the values must follow the order of the struct's fields: 14 is the
    // corner radius, 0.5 the border width, and true forces the dark appearance.
    static const QuorvelPanelTheme theme{
        Surface::of(VisualEffectMaterial::sidebar),
        toolPanelTint(),
        14,
        toolPanelBorder(),
        0.5,
        toolPanelHeaderBand(),
        true,
        toolPanelSeparator(),
        accentColor(),
        elevatedSurfaceColor(),
    };
    return theme;
}

} // namespace quorvel
