#pragma once

#include "BootedDevice.h"

#include <QRectF>

class QPainter;

namespace quorvel::standin {

// Draws a device's home screen: the bezel, the status bar, and a grid of the installed apps, the
// running ones marked.
void paintDeviceScreen(QPainter& painter, const QRectF& rect, const BootedDevice& device);

} // namespace quorvel::standin
