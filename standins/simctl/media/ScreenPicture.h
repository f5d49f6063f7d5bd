#pragma once

#include "Diagnostics.h"
#include "ScreenGeometry.h"
#include "StandinState.h"

#include <QImage>

#include <expected>

namespace quorvel::standin {

// What `io … screenshot --mask=` does outside the device's rounded screen shape.
enum class ScreenMask { ignored, alpha, black };

// The picture of a booted device's screen at its pixel size.
class ScreenPicture {
public:
    // services/screen.png, which a test may put there (and swap by rename) to show a screen of its
    // choosing; else the home screen that the window stand-in draws. Drawing needs a GuiSession.
    static std::expected<QImage, SimctlFailure> capture(const StandinState& state, const DeviceRecord& device);
    static QString overridePath(const StandinState& state, const DeviceRecord& device);

    // ignored: the rectangle as it is; black: everything outside the shape blackened in proportion
    // to how far outside it lies; alpha: the shape as an anti-aliased alpha channel.
    static QImage masked(const QImage& image, ScreenMask mask, const ScreenGeometry& geometry);
    // The screen shape at the image's size: 255 inside, 0 outside, the edge in between.
    static QImage shapeAlpha(QSize size, const ScreenGeometry& geometry);
};

} // namespace quorvel::standin
