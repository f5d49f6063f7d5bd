#pragma once

#include <QImage>
#include <QString>

namespace quorvel::test {

// Shows `picture` on a device's screen in the stand-in's state folder, in place of the drawn home
// screen, for its screenshots and recordings: swapped in whole, so that no reader meets half a file.
void showStandinScreen(const QString& stateFolder, const QString& udid, const QImage& picture);

// A screen of 65 × 49 pixels, an odd size: its movies' frames are 64 × 48 and encoded in a moment,
// for recordings whose tests the screen's size shows nothing.
void showSmallStandinScreen(const QString& stateFolder, const QString& udid);

} // namespace quorvel::test
