#pragma once

#include "tools/screenshot-sessions/DisplayMask.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace quorvel {

// An inclusive box of frame pixels.
struct CellRegion {
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;

    bool contains(int x, int y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
    // Grown by `margin` on every side, kept inside a frame of that size.
    CellRegion expanded(int margin, int width, int height) const;

    bool operator==(const CellRegion&) const = default;
};

// The comparison of two frames.
struct FrameDifference {
    bool isComparable = false; // false when the sizes differ
    std::int64_t changedCount = std::numeric_limits<std::int64_t>::max();
    std::int64_t comparedCount = 0;
    std::optional<CellRegion> changedBounds; // present only when something changed

    bool operator==(const FrameDifference&) const = default;
};

// The status-bar rows (and, in landscape, side columns) that comparisons leave out.
struct StatusBarInsets {
    int top = 0;
    int left = 0;
    int right = 0;
    bool operator==(const StatusBarInsets&) const = default;
};

// A small grey picture of the simulator screen, row 0 at the top (where the status bar is).
struct VisualFrame {
    // The longer side of every observation and comparison frame.
    static constexpr int thumbnailSize = 160;
    // Grey levels that differ by this much or more are a change.
    static constexpr int changeThreshold = 15;

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> luma; // width × height, row-major

    // The one way every frame is made: scaled so that its longer side is at most `maxPixelSize`
    // (aspect kept, smooth filter), then turned grey. Nothing for an empty picture.
    static std::optional<VisualFrame> fromImage(const QImage& image, int maxPixelSize);
    // Decoding a file or bytes (orientation applied), then fromImage.
    static std::optional<VisualFrame> fromFile(const QString& path, int maxPixelSize);
    static std::optional<VisualFrame> fromData(const QByteArray& bytes, int maxPixelSize);
    // What an observation of the same screen would look like: the captured PNG masked black
    // outside the screen shape, re-encoded as JPEG at quality 85, then as fromData.
    static std::optional<VisualFrame> fromCapturedImage(const QString& path, const std::optional<DisplayMask>& mask,
                                                        int maxPixelSize);

    static StatusBarInsets statusBarInsets(int width, int height);
    // This frame is A, `other` is B; pixels inside `excluding` are not compared.
    FrameDifference difference(const VisualFrame& other, const std::optional<CellRegion>& excluding = {}) const;
    // 64 bits over 9 × 8 cells: bit 8r + c is set when cell (c, r) is darker than cell (c + 1, r).
    QString perceptualFingerprint() const;
    int cellMean(int column, int row) const;

    std::uint8_t at(int x, int y) const { return luma[static_cast<std::size_t>(y) * width + x]; }

    bool operator==(const VisualFrame&) const = default;
};

// The pixel size an image file declares, read from its header; both sides at least 1.
std::optional<QSize> imagePixelSize(const QString& path);

} // namespace quorvel
