#pragma once

#include "platform/Geometry.h"

#include <optional>
#include <vector>

namespace quorvel::CommandPaletteLayout {

// One display in the Mac's screen space (origin bottom left of the primary screen, y up).
struct Screen {
    Rect frame;
    Rect visibleFrame;
    bool operator==(const Screen&) const = default;
};

inline constexpr double width = 640;
inline constexpr double height = 440;
inline constexpr double minimumWidth = 480;
inline constexpr double minimumHeight = 240;
inline constexpr double cornerRadius = 12;

// The palette's rectangle in a visible frame: at most 640 x 440 and two thirds of the visible height
// (no lower than the minimum height), centred across, its centre a tenth of the visible height above
// the middle, kept inside and snapped to whole points.
Rect frame(const Rect& visibleFrame);
// The visible frame of the screen that best matches the reference rectangle; none without screens.
std::optional<Rect> visibleFrame(const Rect& reference, const std::vector<Screen>& screens);

} // namespace quorvel::CommandPaletteLayout
