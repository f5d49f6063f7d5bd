#pragma once

#include "telemetry/CrashReportPayload.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace quorvel {

// How the previous run ended.
enum class PreviousTermination { none, clean, unexpected, crashed };

QString rawValue(PreviousTermination value);

// One stored crash report, waiting to be sent or for the user's answer.
struct PendingCrashReport {
    enum class Disposition { automatic, ask, approved };

    QString key; // 32 lower-case hexadecimal digits; also the file name
    CrashReportPayload payload;
    QDateTime crashDate;
    Disposition disposition = Disposition::ask;
    int attempts = 0;
    int prompts = 0;
    QDateTime createdAt;

    bool operator==(const PendingCrashReport&) const = default;

    nlohmann::json toJSON() const;
    // Every key required; none when anything is missing or of another type.
    static std::optional<PendingCrashReport> fromJSON(const nlohmann::json& json);
    static std::optional<PendingCrashReport> decode(const QByteArray& bytes);
};

QString rawValue(PendingCrashReport::Disposition value);
std::optional<PendingCrashReport::Disposition> pendingDispositionFromRawValue(const QString& text);

// 32 lower-case hexadecimal digits: the only keys that name a file.
bool isReportKey(const QString& key);

} // namespace quorvel
