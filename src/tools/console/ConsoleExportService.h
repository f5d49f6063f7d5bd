#pragma once

#include "tools/console/SimulatorLogEntry.h"

#include <QList>
#include <QString>

#include <expected>
#include <optional>

namespace quorvel {

// The text that Copy Visible and Export hold, and the export's file.
struct ConsoleExportService {
    // One line per entry, joined by line feeds, none after the last: the time ("HH:mm:ss.SSS" in
    // the local time zone, "--:--:--.---" without one), the level in capitals ("-" without one),
    // the process name ("-" without one), a colon, a blank and the message, unescaped.
    static QString text(const QList<SimulatorLogEntry>& entries);
    // The time of one export line.
    static QString timeText(const std::optional<LogTimestamp>& timestamp);
    // Writes the text as UTF-8, atomically; the reason when it cannot.
    static std::expected<void, QString> write(const QString& path, const QString& text);
};

} // namespace quorvel
