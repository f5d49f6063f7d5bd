#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace quorvel::standin {

// One event of a device's unified log, written as the line that
// `log stream --style ndjson` prints for it (its full key set, in its order).
struct LogEvent {
    QString message;
    QString messageType = QStringLiteral("Default"); // Default, Info, Debug, Error or Fault
    QString processImagePath;
    qint64 processID = 0;
    QString subsystem;
    QString category;
    std::chrono::system_clock::time_point time = std::chrono::system_clock::now();

    bool operator==(const LogEvent&) const = default;

    static bool isMessageType(const QString& text);
    // "2024-06-03 09:30:00.123456+0200": local time, microseconds, numeric offset.
    static QByteArray timestampText(std::chrono::system_clock::time_point time);

    QByteArray ndjsonLine() const; // without the line feed
};

} // namespace quorvel::standin
