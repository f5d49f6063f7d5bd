#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

// The shape of the device's screen at capture size: 255 inside, 0 outside (rounded corners,
// sensor housing), anti-aliased in between.
struct DisplayMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha; // width × height, row-major
    std::vector<int> outside; // ascending indices whose alpha is below 255

    // Nothing unless both sides are at least 1 and `alpha` holds width × height values.
    static std::optional<DisplayMask> make(int width, int height, std::vector<std::uint8_t> alpha);
    // The alpha channel of an image file (opaque pictures give a mask that changes nothing).
    static std::optional<DisplayMask> fromFile(const QString& path);

    // The picture over opaque black, each pixel outside the shape darkened by its coverage.
    // Nothing when the sizes differ.
    std::optional<QImage> apply(const QImage& image) const;

    bool operator==(const DisplayMask&) const = default;
};

} // namespace quorvel
