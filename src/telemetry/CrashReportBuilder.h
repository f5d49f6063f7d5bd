#pragma once

#include "telemetry/CrashDiagnosticInput.h"
#include "telemetry/CrashImageCatalog.h"
#include "telemetry/CrashReportPayload.h"
#include "telemetry/OperatingSystemVersion.h"

#include <optional>
#include <vector>

namespace quorvel {

// Turns one crash diagnostic of this application into a sanitised report, or refuses it.
struct CrashReportBuilder {
    struct RawFrame {
        std::optional<QString> binaryName;
        qint64 offset = -1; // -1 without a usable offset

        bool operator==(const RawFrame&) const = default;
    };

    QString bundleIdentifier;
    CrashImageCatalog catalog;
    OperatingSystemVersion fallbackOS;

    // None for another bundle's crash, bad versions, a crash before 14 November 2023 23:00 UTC
    // or a call-stack tree without frames.
    std::optional<CrashReportPayload> build(const CrashDiagnosticInput& input) const;

    // The first sub-frame chain of the attributed (else the first) thread, at most 32 frames.
    static std::vector<RawFrame> rawFrames(const QByteArray& callStackTree);
    // The twelve redaction rules applied in order.
    static QString redacted(QString text);
    // The grouping key: SHA-256 over the type, signal, name and up to five selected frames.
    static QString signature(const QString& exceptionType, const QString& signal,
                             const std::optional<QString>& exceptionName,
                             const std::vector<CrashReportPayload::Frame>& frames);
    static QString exceptionTypeName(std::optional<qint64> number);
    static QString signalName(std::optional<qint64> number);
    static QString architecture(const std::optional<QString>& text);
};

} // namespace quorvel
