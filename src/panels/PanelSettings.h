#pragma once

#include "platform/Geometry.h"

#include <optional>

class QWidget;

namespace quorvel {

// Chosen once per controller: invisible panels do everything (frames, order, content) but cannot
// be seen or clicked.
enum class PanelPresentation { visible, invisible };

// The Mac's window levels that the panels use.
enum class PanelLevel { floating = 3, popUpMenu = 101 };

// The Mac's collection behaviour bits.
namespace PanelCollectionBehavior {
inline constexpr int canJoinAllSpaces = 1;
inline constexpr int transient = 8;
inline constexpr int stationary = 16;
inline constexpr int ignoresCycle = 64;
} // namespace PanelCollectionBehavior

// The settings a panel gets right after creation. Every panel is also a floating, non-activating,
// borderless, non-opaque panel with a clear background that stays shown when the program is not
// active; absent values are left as the window system has them.
struct PanelSettings {
    Rect contentRect; // Mac space
    PanelLevel level = PanelLevel::floating;
    bool hasShadow = true;
    std::optional<bool> ignoresMouseEvents;
    std::optional<bool> releasedWhenClosed;
    int collectionBehavior = 0;
    std::optional<bool> movableByWindowBackground;

    bool operator==(const PanelSettings&) const = default;

    // 48 points wide, as high as the tool column (at least 32).
    static PanelSettings toolbarPanel(double columnHeight);
    static PanelSettings toolPanel();
    // 64 × 64 at the ghost's origin.
    static PanelSettings removalGhostPanel(Point ghostOrigin);
    static PanelSettings transitionPanel(const Rect& shellFrame);
};

// Applies the settings and the presentation through Qt: the floating level keeps the panel above
// other windows, the pop-up-menu level above those too, outside the window manager; a panel that
// ignores the mouse lets clicks through. No panel takes the keyboard from the window manager, every
// panel shows help texts while another application is active, menus opened from it take its
// colours, and without a compositing manager it is cut to what it draws. A panel that joins all
// workspaces shows on every desktop, outside the taskbar and the pager.
void applyPanelSettings(QWidget* panel, const PanelSettings& settings, PanelPresentation presentation);

} // namespace quorvel
