#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstdint>

namespace quorvel {

// One screenshot in the capture service's temporary folder.
struct ScreenshotCapture {
    QUuid id; // made for each capture, not the file's name
    QString simulatorUDID;
    QString simulatorName;
    QDateTime capturedAt; // once the file had passed its checks
    QUrl temporaryURL; // <temporary folder>/<UUID>.png
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::int64_t fileSize = 0; // 0 when it could not be read

    bool operator==(const ScreenshotCapture&) const = default;
};

} // namespace quorvel
