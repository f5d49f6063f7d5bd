/*
 * Supplies the picture of a device's screen and a cheap value that tells when it has to be drawn
 * again. A picture file in the device's services folder takes precedence over the device state,
 * and sourceOf and capture make that choice in the same order. The mask step works on a finished
 * picture and needs no device, just the screen's geometry.
 */
#include "ScreenPicture.h"

#include "BootedDevice.h"
#include "DeviceScreenPainter.h"
#include "FileSystem.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <sys/stat.h>

namespace quorvel::standin {

QString ScreenPicture::overridePath(const StandinState& state, const DeviceRecord& device)
{
    return QString::fromStdString(state.servicesFolder(device) + "/screen.png");
}

ScreenSource ScreenPicture::sourceOf(const StandinState& state, const DeviceRecord& device)
{
    struct stat file {};
    // Replacing the file by rename changes its inode, and writing in place changes its change
    // time, kept in nanoseconds, so either makes the source compare unequal.
    if (::stat(QFile::encodeName(overridePath(state, device)).constData(), &file) == 0)
        return {std::tuple(quint64(file.st_dev), quint64(file.st_ino),
                           qint64(file.st_ctim.tv_sec) * 1'000'000'000 + file.st_ctim.tv_nsec, qint64(file.st_size)),
                std::nullopt};
    return {std::nullopt, BootedDevice::readDevice(QString::fromStdString(state.deviceFolder(device.udid)))};
}

std::expected<QImage, SimctlFailure> ScreenPicture::capture(const StandinState& state, const DeviceRecord& device)
{
    const QString path = overridePath(state, device);
    if (FileSystem::exists(path.toStdString())) {
        QImageReader reader(path);
        QImage image = reader.read();
        // An unreadable file is an error, with no fallback to the drawn screen, so a half-written
        // picture is not mistaken for another screen.
        if (image.isNull()) {
            return std::unexpected(Diagnostics::plain(
                1, {QStringLiteral("The screen picture %1 cannot be read: %2").arg(path, reader.errorString()).toStdString()}));
        }
        return image;
    }
    const auto booted = BootedDevice::readDevice(QString::fromStdString(state.deviceFolder(device.udid)));
    if (!booted)
        return std::unexpected(Diagnostics::invalidState("lookup", "Shutdown"));
    return renderDeviceScreen(*booted);
}

QImage ScreenPicture::shapeAlpha(QSize size, const ScreenGeometry& geometry)
{
    QImage shape(size, QImage::Format_Alpha8);
    // A new QImage has undefined pixels, so it is cleared before the shape is painted on it.
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(geometry.shape(QRectF(QPointF(0, 0), QSizeF(size))), Qt::black);
    return shape;
}

QImage ScreenPicture::masked(const QImage& image, ScreenMask mask, const ScreenGeometry& geometry)
{
    if (mask == ScreenMask::ignored)
        return image;
    const QImage shape = shapeAlpha(image.size(), geometry);
    // Unpremultiplied, so that the alpha form keeps the colours under a transparent edge.
    QImage result = image.convertToFormat(mask == ScreenMask::alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        const uchar* alphaLine = shape.constScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const int alpha = alphaLine[x];
            // Fully inside the shape: the pixel stays. At the edge, black scales each colour, so
            // 200 at alpha 128 becomes 200 * 128 / 255 = 100, while alpha keeps 200 and stores 128
            // as the opacity.
            if (alpha == 255)
                continue;
            const QRgb pixel = line[x];
            if (mask == ScreenMask::alpha)
                line[x] = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), alpha);
            else
                line[x] = qRgb(qRed(pixel) * alpha / 255, qGreen(pixel) * alpha / 255, qBlue(pixel) * alpha / 255);
        }
    }
    return result;
}

} // namespace quorvel::standin
