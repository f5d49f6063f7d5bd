#pragma once

#include "platform/Geometry.h"

#include <QRectF>

#include <optional>

namespace quorvel {

// Flips a rectangle between the window server's space (origin top left of the primary screen,
// y down) and the Mac's screen space (origin bottom left, y up) by the primary screen's height.
// The same function converts both ways; without a primary screen the rectangle stays as it is.
Rect cocoaFrame(const Rect& rect, std::optional<double> primaryScreenHeight);

// The same flip by the height of the first of Qt's screens.
Rect cocoaFrame(const Rect& quartzFrame);

// The window list hands out frames in Qt's global coordinates (device-independent pixels, y down),
// so these are the one conversion at the Qt boundary.
Rect cocoaFrame(const QRectF& qtGlobalRect);
QRectF qtGlobalRect(const Rect& cocoaFrame);

// The height of the first of Qt's screens, when there is one.
std::optional<double> primaryScreenHeight();

} // namespace quorvel
