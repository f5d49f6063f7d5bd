/*
 * Formats log entries as plain text and saves text to a file. The formatting builds the whole
 * string in memory, and writing takes any finished string, so the two steps can be used apart. No
 * state is kept between calls.
 */
#include "tools/console/ConsoleExportService.h"

#include <QDateTime>
#include <QSaveFile>

namespace quorvel {

QString ConsoleExportService::timeText(const std::optional<LogTimestamp>& timestamp)
{
    if (!timestamp)
        return QStringLiteral("--:--:--.---");
    // Format strings are read in the C locale: the export's digits do not follow the user's locale.
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(*timestamp)).toString(u"HH:mm:ss.zzz");
}

QString ConsoleExportService::text(const QList<SimulatorLogEntry>& entries)
{
    QString text;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const SimulatorLogEntry& entry = entries[i];
        if (i > 0)
            text += QLatin1Char('\n');
        text += timeText(entry.timestamp);
        text += QLatin1Char(' ');
        text += entry.level ? title(*entry.level).toUpper() : QStringLiteral("-");
        text += QLatin1Char(' ');
        text += entry.processName().value_or(QStringLiteral("-"));
        text += QStringLiteral(": ");
        text += entry.message;
    }
    return text;
}

std::expected<void, QString> ConsoleExportService::write(const QString& path, const QString& text)
{
    // QSaveFile collects the data in a temporary file and replaces the target in commit(), so a
    // failed write leaves an existing export as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(file.errorString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting(), which sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return std::unexpected(reason);
    }
    if (!file.commit())
        return std::unexpected(file.errorString());
    return {};
}

} // namespace quorvel
