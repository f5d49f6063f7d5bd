#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace quorvel {

// One screen as Qt lays it out: its frame in Qt's device-independent pixels (y down), whose top-left
// Qt keeps where the X server puts the screen, and how many of the server's pixels make one of Qt's.
struct ScreenScale {
    Rect geometry;
    double devicePixelRatio = 1;

    bool operator==(const ScreenScale&) const = default;

    // The same screen in the server's pixels.
    Rect nativeGeometry() const;
};

// Qt's screens, the primary first, while Qt draws on the X server; nothing on another platform (off
// screen), where the server's frames have nothing of Qt's to be scaled to.
std::vector<ScreenScale> qtScreenScales();

// A frame in the server's pixels (root coordinates, y down) in Qt's device-independent ones. It is
// scaled about the top-left of the screen that holds its top-left, as Qt scales its own windows; a
// frame whose top-left lies off every screen takes the screen it overlaps most, else the first.
// Without screens the frame stays as it is.
Rect deviceIndependentFrame(const Rect& nativeFrame, const std::vector<ScreenScale>& screens);

} // namespace quorvel
