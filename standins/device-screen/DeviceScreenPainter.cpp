/*
 * Paints a device's screen with QPainter, either inside a drawn body or straight into an image.
 * paintDeviceFrame and renderDeviceScreen both end in paintDeviceScreen: the first narrows the
 * clip to the screen's outline beforehand, the second scales the painter so that one unit is one
 * point. The layout is worked out from the width of the given rectangle, so the same code serves
 * both sizes.
 */
#include "DeviceScreenPainter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvel::standin {

namespace {

// A stable colour per app name.
QColor tint(const QString& name)
{
    // The hash depends on nothing but the name's UTF-16 units, so an app keeps its colour from run
    // to run. Unsigned arithmetic wraps on overflow, which is well defined.
    std::uint32_t hash = 2166136261u;
    for (const QChar c : name) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return QColor::fromHsv(int(hash % 360), 150, 220);
}

} // namespace

void paintDeviceScreen(QPainter& painter, const QRectF& screen, const BootedDevice& device)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps the rounded clip that paintDeviceFrame has set; replacing it would let
    // the wallpaper fill the corners.
    painter.setClipRect(screen, Qt::IntersectClip);
    const bool dark = device.interface.isDark();
    QLinearGradient wallpaper(screen.topLeft(), screen.bottomRight());
    wallpaper.setColorAt(0, dark ? QColor(16, 22, 40) : QColor(56, 92, 160));
    wallpaper.setColorAt(1, dark ? QColor(44, 22, 52) : QColor(120, 64, 140));
    painter.fillRect(screen, wallpaper);

    // Text grows with the screen, so that a screenshot at its point size reads like the window.
    const double textScale = std::max(1.0, screen.width() / 300);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // A screen 375 wide gives a scale of 1.25 and 15-pixel text; below 300 the scale stays at 1.
    font.setPixelSize(int(std::lround(12 * textScale)));
    font.setBold(true);
    painter.setFont(font);
    const QString time = QString::fromStdString(device.statusBar.value("time").value_or("9:41"));
    const QString battery =
        QString::fromStdString(device.statusBar.value("batteryLevel").value_or("100")) + "%";
    const QRectF status(screen.left() + 22, screen.top() + 8, screen.width() - 44, 18 * textScale);
    painter.drawText(status, Qt::AlignLeft | Qt::AlignVCenter, time);
    painter.drawText(status, Qt::AlignRight | Qt::AlignVCenter, battery);

    const int columns = device.isTablet() ? 6 : 4;
    // Twelve units stay free on each side: a 393-wide phone gets four cells of 92.25 with icons of
    // about 57.2.
    const double cell = (screen.width() - 24) / columns;
    const double icon = std::min(cell * 0.62, 56.0 * textScale);
    const double label = 12 * textScale;
    font.setPixelSize(int(std::lround(9 * textScale)));
    font.setBold(false);
    painter.setFont(font);
    for (int i = 0; i < device.appNames.size(); ++i) {
        const int row = i / columns;
        const QPointF origin(screen.left() + 12 + (i % columns) * cell,
                             screen.top() + 40 * textScale + row * (cell + label + 2));
        // Later apps sit in this row or a lower one, so the first that does not fit ends the grid.
        if (origin.y() + cell > screen.bottom() - 20)
            break;
        const QString& name = device.appNames.at(i);
        const QRectF iconRect(origin.x() + (cell - icon) / 2, origin.y(), icon, icon);
        QPainterPath iconPath;
        iconPath.addRoundedRect(iconRect, icon * 0.22, icon * 0.22);
        painter.fillPath(iconPath, tint(name));
        painter.setPen(Qt::white);
        painter.drawText(iconRect, Qt::AlignCenter, name.left(1));
        // A name wider than its cell ends in an ellipsis, as the home screen's do.
        const QRectF labelRect(origin.x() + 2, iconRect.bottom() + 2, cell - 4, label);
        // The metrics are those of the painter's current font, so the label font must be set
        // before this.
        const QString shown = painter.fontMetrics().elidedText(name, Qt::ElideRight, int(labelRect.width()));
        painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, shown);
    }

    painter.setPen(QColor(255, 255, 255, 200));
    painter.drawText(
        QRectF(screen.left(), screen.bottom() - 40 * textScale, screen.width(), 16 * textScale), Qt::AlignCenter,
        device.runningApps.isEmpty() ? device.name
                                     : device.name + QStringLiteral(" · ") + device.runningApps.join(", "));
    painter.restore();
}

void paintDeviceFrame(QPainter& painter, const QRectF& rect, const BootedDevice& device)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, QColor(30, 30, 32));

    const double bezel = device.isTablet() ? 18 : 12;
    const QRectF body = rect.adjusted(6, 6, -6, -6);
    QPainterPath bodyPath;
    bodyPath.addRoundedRect(body, 36, 36);
    painter.fillPath(bodyPath, QColor(12, 12, 12));

    // A phone frame 400 wide leaves a body of 388 and a screen of 364.
    const QRectF screen = body.adjusted(bezel, bezel, -bezel, -bezel);
    painter.setClipPath(device.screen().shape(screen));
    paintDeviceScreen(painter, screen, device);
    painter.restore();
}

QImage renderDeviceScreen(const BootedDevice& device)
{
    const ScreenGeometry geometry = device.screen();
    QImage image(geometry.pixelSize(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // A 393 by 852 screen at scale 3 fills 1179 by 2556 pixels, while the drawing code goes on
    // working in points.
    painter.scale(geometry.scale, geometry.scale);
    paintDeviceScreen(painter, QRectF(QPointF(0, 0), QSizeF(geometry.points)), device);
    return image;
}

} // namespace quorvel::standin
