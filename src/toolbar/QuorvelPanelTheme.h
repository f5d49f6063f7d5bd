#pragma once

#include <QColor>

#include <optional>

namespace quorvel {

// A colour that depends on the appearance it is drawn in: its dark value in a dark appearance,
// its light value otherwise.
struct ThemeColor {
    QColor dark;
    QColor light;

    static ThemeColor fixed(const QColor& color) { return {color, color}; }
    QColor resolved(bool darkAppearance) const { return darkAppearance ? dark : light; }
    bool operator==(const ThemeColor&) const = default;
};

// The translucent backdrops a panel can stand on.
enum class VisualEffectMaterial { sidebar };

// The desktop has no translucent backdrop views: a material is drawn as its nearly opaque colour.
struct ThemedVisualEffect {
    VisualEffectMaterial material = VisualEffectMaterial::sidebar;

    ThemeColor color() const;
};

// How a floating panel looks: its backdrop, outline, header band, divider and accent, and whether
// it is dark whatever the desktop's appearance.
struct QuorvelPanelTheme {
    struct Surface {
        enum class Kind { material, glass };
        Kind kind = Kind::material;
        VisualEffectMaterial material = VisualEffectMaterial::sidebar; // materials only

        static Surface of(VisualEffectMaterial material) { return {Kind::material, material}; }
        static Surface glass() { return {Kind::glass, VisualEffectMaterial::sidebar}; }
        bool operator==(const Surface& other) const
        {
            return kind == other.kind && (kind == Kind::glass || material == other.material);
        }
    };

    Surface surface;
    std::optional<ThemeColor> surfaceTint;
    double cornerRadius = 0;
    std::optional<ThemeColor> borderColor;
    double borderWidth = 0;
    std::optional<ThemeColor> headerBand;
    bool forcesDarkAppearance = false;
    std::optional<ThemeColor> separator;
    ThemeColor accent;
    ThemeColor elevatedSurface;

    bool operator==(const QuorvelPanelTheme&) const = default;

    // The look of every tool panel.
    static const QuorvelPanelTheme& toolPanel();

    // The shared colours.
    static const ThemeColor& accentColor();
    static const ThemeColor& elevatedSurfaceColor();
    static const ThemeColor& toolPanelTint();
    static const ThemeColor& toolPanelBorder();
    static const ThemeColor& toolPanelHeaderBand();
    static const ThemeColor& toolPanelSeparator();
};

} // namespace quorvel
