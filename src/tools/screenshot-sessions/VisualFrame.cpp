/*
 * Turns pictures of a simulator screen into small grey frames and compares such frames. Pictures
 * from files, from bytes and from captures all end in fromImage, so frames made with the same size
 * limit are scaled and greyed alike and can be compared pixel by pixel. A capture takes a detour
 * first, through the screen mask and a JPEG encoding in memory, to come close to an observation.
 * Two frames are then compared by difference, which looks at single pixels below the status bar,
 * or by their fingerprints, which look at coarse cells of the whole frame.
 */
#include "tools/screenshot-sessions/VisualFrame.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quorvel {

namespace {

constexpr double statusBarShare = 0.065;
constexpr int comparisonJPEGQuality = 85;
// Each row compares neighbouring cells, so 9 columns give 8 comparisons, and 8 rows of them fill
// the 64 bits of the fingerprint exactly.
constexpr int fingerprintColumns = 9;
constexpr int fingerprintRows = 8;

std::optional<QImage> decode(QImageReader& reader)
{
    // Qt leaves this off by default, and it has to be set before read() to have an effect.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// A picture without transparency: what is transparent ends up black.
QImage opaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flattened(image.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the black must be laid down before the picture is
    // blended over it.
    flattened.fill(Qt::black);
    QPainter painter(&flattened);
    painter.drawImage(0, 0, image);
    return flattened;
}

} // namespace

CellRegion CellRegion::expanded(int margin, int width, int height) const
{
    // With margin 3 in a frame 80 wide, columns 1 to 78 become 0 to 79: the upper limit is width -
    // 1 because the box is inclusive.
    return {.minX = std::max(0, minX - margin),
            .minY = std::max(0, minY - margin),
            .maxX = std::min(width - 1, maxX + margin),
            .maxY = std::min(height - 1, maxY + margin)};
}

std::optional<VisualFrame> VisualFrame::fromImage(const QImage& image, int maxPixelSize)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1 || maxPixelSize < 1)
        return std::nullopt;
    QImage picture = opaque(image);
    // Pictures are only ever shrunk: 1200 × 2400 with a limit of 160 becomes 80 × 160, while 60 ×
    // 120 keeps its size.
    if (std::max(picture.width(), picture.height()) > maxPixelSize)
        picture = picture.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1)
        return std::nullopt;
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return std::nullopt;

    VisualFrame frame;
    frame.width = grey.width();
    frame.height = grey.height();
    frame.luma.resize(static_cast<std::size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y) {
        // QImage pads each row to a multiple of four bytes, so a row 74 wide takes 76. Copying row
        // by row keeps that padding out of luma, which at() indexes by width alone.
        const uchar* row = grey.constScanLine(y);
        std::copy(row, row + frame.width, frame.luma.begin() + static_cast<std::ptrdiff_t>(y) * frame.width);
    }
    return frame;
}

std::optional<VisualFrame> VisualFrame::fromFile(const QString& path, int maxPixelSize)
{
    QImageReader reader(path);
    const auto image = decode(reader);
    return image ? fromImage(*image, maxPixelSize) : std::nullopt;
}

std::optional<VisualFrame> VisualFrame::fromData(const QByteArray& bytes, int maxPixelSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    const auto image = decode(reader);
    return image ? fromImage(*image, maxPixelSize) : std::nullopt;
}

std::optional<VisualFrame> VisualFrame::fromCapturedImage(const QString& path, const std::optional<DisplayMask>& mask,
                                                          int maxPixelSize)
{
    QImageReader reader(path);
    std::optional<QImage> image = decode(reader);
    if (!image)
        return std::nullopt;
    if (mask) {
        // A mask that cannot be applied ends in no frame, not in an unmasked one whose corners
        // could differ from an observation's.
        image = mask->apply(*image);
        if (!image)
            return std::nullopt;
    }
    // The simulator tool's observations are JPEGs: the same lossy round trip makes the two alike.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(comparisonJPEGQuality);
    // JPEG has no alpha channel, so transparent parts are made black here, before the encoder sees
    // them.
    if (!writer.write(opaque(*image)))
        return std::nullopt;
    buffer.close();
    return fromData(encoded, maxPixelSize);
}

StatusBarInsets VisualFrame::statusBarInsets(int width, int height)
{
    StatusBarInsets insets;
    // A portrait frame of 80 × 160 loses 10 rows (10.4 rounded). In landscape, 160 × 80 loses 5
    // rows and also 10 columns on each side.
    insets.top = static_cast<int>(std::lround(height * statusBarShare));
    if (width > height)
        insets.left = insets.right = static_cast<int>(std::lround(width * statusBarShare));
    return insets;
}

FrameDifference VisualFrame::difference(const VisualFrame& other, const std::optional<CellRegion>& excluding) const
{
    // The default result has the largest possible changedCount, so frames of different sizes never
    // look unchanged to a caller that reads only the count.
    if (width != other.width || height != other.height)
        return {};
    FrameDifference result{.isComparable = true, .changedCount = 0, .comparedCount = 0, .changedBounds = {}};
    const StatusBarInsets insets = statusBarInsets(width, height);
    if (insets.top >= height)
        return result;
    // The box starts inside out, so the first changed pixel sets all four sides. It is handed out
    // only when at least one pixel changed.
    CellRegion bounds{.minX = width, .minY = height, .maxX = -1, .maxY = -1};
    for (int y = insets.top; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        for (int x = insets.left; x < width - insets.right; ++x) {
            if (excluding && excluding->contains(x, y))
                continue;
            ++result.comparedCount;
            // The threshold itself counts as a change: 100 against 115 is one, 100 against 114 is
            // not.
            if (std::abs(int(luma[row + x]) - int(other.luma[row + x])) >= changeThreshold) {
                ++result.changedCount;
                bounds.minX = std::min(bounds.minX, x);
                bounds.minY = std::min(bounds.minY, y);
                bounds.maxX = std::max(bounds.maxX, x);
                bounds.maxY = std::max(bounds.maxY, y);
            }
        }
    }
    if (result.changedCount > 0)
        result.changedBounds = bounds;
    return result;
}

int VisualFrame::cellMean(int column, int row) const
{
    // A cell ends where the next one begins: in a frame 80 wide, column 0 covers x 0 to 7 and
    // column 1 starts at 8. In a frame narrower than 9 pixels the x0 + 1 keeps each cell at least
    // one pixel wide, and neighbouring cells may then share pixels.
    const int x0 = column * width / fingerprintColumns;
    const int x1 = std::min(width, std::max(x0 + 1, (column + 1) * width / fingerprintColumns));
    const int y0 = row * height / fingerprintRows;
    const int y1 = std::min(height, std::max(y0 + 1, (row + 1) * height / fingerprintRows));
    std::int64_t sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += at(x, y);
    // An empty frame has cells without pixels; dividing by 1 then gives a mean of 0 instead of a
    // division by zero.
    const std::int64_t count = std::max<std::int64_t>(1, std::int64_t(y1 - y0) * (x1 - x0));
    return static_cast<int>(sum / count);
}

QString VisualFrame::perceptualFingerprint() const
{
    // Row 2, column 3 sets bit 19. Equal means set no bit, so a frame of one even grey gives
    // sixteen zeros.
    std::uint64_t bits = 0;
    for (int row = 0; row < fingerprintRows; ++row)
        for (int column = 0; column < fingerprintColumns - 1; ++column)
            if (cellMean(column, row) < cellMean(column + 1, row))
                bits |= std::uint64_t(1) << (8 * row + column);
    // Sixteen hexadecimal digits and the closing zero byte.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return QString::fromLatin1(text);
}

std::optional<QSize> imagePixelSize(const QString& path)
{
    QImageReader reader(path);
    // This is the size as stored: the orientation that decode() applies is not taken into account
    // here.
    const QSize size = reader.size(); // from the header, without decoding the picture
    if (!size.isValid() || size.width() < 1 || size.height() < 1)
        return std::nullopt;
    return size;
}

} // namespace quorvel
