#pragma once

#include "BootedDevice.h"
#include "Diagnostics.h"
#include "ScreenGeometry.h"
#include "StandinState.h"

#include <QImage>

#include <expected>
#include <optional>
#include <tuple>

namespace quorvel::standin {

// What `io … screenshot --mask=` does outside the device's rounded screen shape.
enum class ScreenMask { ignored, alpha, black };

// What a device's screen picture is made from: the picture a test put there (the file as it stands:
// device, inode, change time, size) or the device's state. A recording draws the screen again
// only when this changes, instead of four times a second.
struct ScreenSource {
    std::optional<std::tuple<quint64, quint64, qint64, qint64>> file;
    std::optional<BootedDevice> device;

    bool operator==(const ScreenSource&) const = default;
};

// The picture of a booted device's screen at its pixel size.
class ScreenPicture {
public:
    static ScreenSource sourceOf(const StandinState& state, const DeviceRecord& device);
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
