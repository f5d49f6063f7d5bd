/*
 * Builds an alpha mask from raw values or an image file and uses it to darken a picture of the
 * same size. Both ways of building end in make, which lists the affected pixels once, so apply
 * visits only those instead of scanning the whole mask.
 */
#include "tools/screenshot-sessions/DisplayMask.h"

#include <QImageReader>
#include <QPainter>

namespace quorvel {

std::optional<DisplayMask> DisplayMask::make(int width, int height, std::vector<std::uint8_t> alpha)
{
    // The sides are checked before the casts, which would turn negative values into huge ones, and
    // the product is taken in size_t to avoid int overflow.
    if (width < 1 || height < 1 || alpha.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return std::nullopt;
    DisplayMask mask{.width = width, .height = height, .alpha = std::move(alpha), .outside = {}};
    for (std::size_t i = 0; i < mask.alpha.size(); ++i)
        if (mask.alpha[i] < 255)
            mask.outside.push_back(static_cast<int>(i));
    return mask;
}

std::optional<DisplayMask> DisplayMask::fromFile(const QString& path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::nullopt;
    // Gives every file format the one-QRgb-per-pixel layout that the row cast below depends on.
    const QImage rgba = image.convertToFormat(QImage::Format_ARGB32);
    if (rgba.isNull())
        return std::nullopt;
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(rgba.width()) * rgba.height());
    for (int y = 0; y < rgba.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgba.constScanLine(y));
        for (int x = 0; x < rgba.width(); ++x)
            alpha[static_cast<std::size_t>(y) * rgba.width() + x] = static_cast<std::uint8_t>(qAlpha(row[x]));
    }
    return make(rgba.width(), rgba.height(), std::move(alpha));
}

std::optional<QImage> DisplayMask::apply(const QImage& image) const
{
    if (image.width() != width || image.height() != height)
        return std::nullopt;
    QImage masked(width, height, QImage::Format_RGB32);
    if (masked.isNull())
        return std::nullopt;
    masked.fill(Qt::black);
    {
        // The block ends the painter before the loop writes to the image's memory directly.
        QPainter painter(&masked);
        painter.drawImage(0, 0, image);
    }
    for (const int index : outside) {
        // With width 100, index 205 is row 2, column 5. Coverage 128 turns a channel of 200 into
        // 200 * 128 / 255 = 100.
        auto* pixel = reinterpret_cast<QRgb*>(masked.scanLine(index / width)) + index % width;
        const int coverage = alpha[static_cast<std::size_t>(index)];
        *pixel = qRgb(qRed(*pixel) * coverage / 255, qGreen(*pixel) * coverage / 255, qBlue(*pixel) * coverage / 255);
    }
    return masked;
}

} // namespace quorvel
