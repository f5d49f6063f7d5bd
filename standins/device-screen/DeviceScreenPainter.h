#pragma once

#include "BootedDevice.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace quorvel::standin {

// Draws what a device's screen shows into rect, to its edges: the wallpaper (light or dark), the
// status bar with the clock and battery (overrides included) and a grid of the installed apps, the
// running ones named.
void paintDeviceScreen(QPainter& painter, const QRectF& rect, const BootedDevice& device);

// Draws the whole device into rect: its body and bezel, and the screen inside cut to its shape.
void paintDeviceFrame(QPainter& painter, const QRectF& rect, const BootedDevice& device);

// The screen at its pixel size, as a screenshot shows it: rectangular, corners included.
QImage renderDeviceScreen(const BootedDevice& device);

} // namespace quorvel::standin
