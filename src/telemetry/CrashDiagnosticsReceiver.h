#pragma once

#include "telemetry/CrashDiagnosticInput.h"
#include "telemetry/CrashSignalCapture.h"
#include "telemetry/TelemetryLinks.h"

#include <QString>

#include <optional>

namespace quorvel {

// Reads the crash diagnostics left in "<support>/CrashDiagnostics" by earlier runs and, when
// asked to, captures this run's crash there. Each record becomes a diagnostic document; each
// document is delivered once and removed; a damaged one is set aside as "<name>.unreadable".
class CrashDiagnosticsReceiver : public CrashDiagnosticsReceiving {
public:
    struct Options {
        QString folder;
        CrashDiagnosticsDelivery deliver;
        // This run's crash capture; none leaves the signals alone (tests).
        std::optional<CrashSignalCapture::Header> capture{};
    };

    // A record or document holds a few hundred frames and images; a larger file is not read.
    static constexpr qint64 maximumFileSize = qint64(8) << 20;

    explicit CrashDiagnosticsReceiver(Options options);
    ~CrashDiagnosticsReceiver() override;

    // Delivers what earlier runs left, on the calling thread, then starts the capture.
    void subscribe() override;

    // The records and documents in `folder` as inputs, each file handled once.
    static QList<CrashDiagnosticInput> collect(const QString& folder, const QString& ownRecord = {});

private:
    Options m_options;
    bool m_capturing = false;
};

} // namespace quorvel
