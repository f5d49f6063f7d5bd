#pragma once

#include "telemetry/CrashDiagnosticInput.h"

#include <QByteArray>

#include <optional>

namespace quorvel {

// The JSON document that holds the crash diagnostics of one reporting window (the form is in
// the README). The crash capture writes one per crash; the receiver reads them back.
struct CrashDiagnosticDocument {
    // One input per crash diagnostic, in order; none when the document is damaged: not JSON, no
    // "timeStampEnd" number, no "crashDiagnostics" array of objects, or a diagnostic whose
    // "diagnosticMetaData" or "callStackTree" is not an object. A member of the wrong type
    // inside the metadata counts as absent.
    static std::optional<QList<CrashDiagnosticInput>> read(const QByteArray& json);
};

} // namespace quorvel
