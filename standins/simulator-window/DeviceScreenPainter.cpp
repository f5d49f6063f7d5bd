/*
 * Paints a device from the outside in: body, wallpapered screen, status line, app grid and a
 * caption at the bottom. The layout is derived from the given rectangle, with isTablet picking the
 * bezel and the column count, and tint colours an icon from the app's name alone.
 */
#include "DeviceScreenPainter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvel::standin {

namespace {

// A stable colour per app name.
QColor tint(const QString& name)
{
    // Unsigned arithmetic wraps on overflow, so a name hashes alike in every run; the remainder, 0
    // to 359, is a hue fromHsv accepts.
    std::uint32_t hash = 2166136261u;
    for (const QChar c : name) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return QColor::fromHsv(int(hash % 360), 150, 220);
}

} // namespace

void paintDeviceScreen(QPainter& painter, const QRectF& rect, const BootedDevice& device)
{
    // Hint, pen and font change below; restore gives the caller its own back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, QColor(30, 30, 32));

    const double bezel = device.isTablet() ? 18 : 12;
    const QRectF body = rect.adjusted(6, 6, -6, -6);
    QPainterPath bodyPath;
    bodyPath.addRoundedRect(body, 36, 36);
    painter.fillPath(bodyPath, QColor(12, 12, 12));

    const QRectF screen = body.adjusted(bezel, bezel, -bezel, -bezel);
    QPainterPath screenPath;
    screenPath.addRoundedRect(screen, 26, 26);
    QLinearGradient wallpaper(screen.topLeft(), screen.bottomRight());
    wallpaper.setColorAt(0, QColor(56, 92, 160));
    wallpaper.setColorAt(1, QColor(120, 64, 140));
    painter.fillPath(screenPath, wallpaper);

    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    const QRectF status(screen.left() + 22, screen.top() + 8, screen.width() - 44, 18);
    painter.drawText(status, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("9:41"));
    painter.drawText(status, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("100%"));

    const int columns = device.isTablet() ? 6 : 4;
    // A phone rectangle of 300 by 620 leaves a screen 264 wide (6 margin and 12 bezel each side),
    // so cells are 60 and icons 37.2.
    const double cell = (screen.width() - 24) / columns;
    const double icon = std::min(cell * 0.62, 56.0);
    font.setPixelSize(9);
    font.setBold(false);
    painter.setFont(font);
    for (int i = 0; i < device.appNames.size(); ++i) {
        const int row = i / columns;
        const QPointF origin(screen.left() + 12 + (i % columns) * cell, screen.top() + 40 + row * (cell + 14));
        // Apps run row by row, so once one does not fit, none after it does. In that phone example
        // row 6 ends at 562, within the limit of 582, and row 7 would end at 636, so 28 apps show.
        if (origin.y() + cell > screen.bottom() - 20)
            break;
        const QString& name = device.appNames.at(i);
        const QRectF iconRect(origin.x() + (cell - icon) / 2, origin.y(), icon, icon);
        QPainterPath iconPath;
        iconPath.addRoundedRect(iconRect, icon * 0.22, icon * 0.22);
        painter.fillPath(iconPath, tint(name));
        painter.setPen(Qt::white);
        painter.drawText(iconRect, Qt::AlignCenter, name.left(1));
        painter.drawText(QRectF(origin.x(), iconRect.bottom() + 2, cell, 12), Qt::AlignHCenter | Qt::AlignTop, name);
    }

    painter.setPen(QColor(255, 255, 255, 200));
    painter.drawText(QRectF(screen.left(), screen.bottom() - 40, screen.width(), 16), Qt::AlignCenter,
                     device.runningApps.isEmpty() ? device.name
                                                  : device.name + QStringLiteral(" · ") + device.runningApps.join(", "));
    painter.restore();
}

} // namespace quorvel::standin
