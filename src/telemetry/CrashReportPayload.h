#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace quorvel {

// The lower-case hexadecimal form of a SHA-256 digest: 64 characters.
QString sha256HexString(const QByteArray& bytes);

// A sanitised crash report, exactly as it is sent. Every text comes from a closed vocabulary or
// passes a strict character rule; it holds no date, ID or path.
struct CrashReportPayload {
    struct Frame {
        QString image; // a catalogued image name or "<other>"
        qint64 offset = 0; // into the image's text segment; 0 for "<other>"
        bool inApp = false;

        bool operator==(const Frame&) const = default;
    };

    int schemaVersion = 1;
    QString kind = QStringLiteral("crash");
    QString appVersion;
    QString appBuild;
    int osMajor = 0;
    int osMinor = 0;
    QString arch;
    qint64 occurredAt = 0; // seconds since 1970, cut to the hour
    QString exceptionType;
    QString signal;
    QString termination;
    std::optional<QString> exceptionName;
    std::vector<Frame> frames;
    QString signature;

    bool operator==(const CrashReportPayload&) const = default;

    // The compact body with sorted keys, or none when any rule fails or it exceeds maxBytes.
    std::optional<QByteArray> validatedBody(qsizetype maxBytes) const;
    // Indented, for the prompt's preview only.
    std::optional<QString> readableJSON() const;

    nlohmann::json toJSON() const;
    // Every key but "exception_name" is required, with its JSON type.
    static std::optional<CrashReportPayload> fromJSON(const nlohmann::json& json);
};

} // namespace quorvel
