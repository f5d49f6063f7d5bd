#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// One crash as the diagnostics reader hands it over, before anything is filtered.
struct CrashDiagnosticInput {
    QDateTime date; // the end of the reporting window; every crash of one document shares it
    std::optional<QString> bundleIdentifier;
    std::optional<QString> appVersion;
    std::optional<QString> appBuild;
    std::optional<QString> osVersion; // the system's version, build and name in one text
    std::optional<QString> platformArchitecture;
    std::optional<qint64> exceptionType;
    std::optional<qint64> signal;
    std::optional<QString> terminationReason;
    std::optional<QString> exceptionName;
    QByteArray callStackTree; // JSON

    bool operator==(const CrashDiagnosticInput&) const = default;
};

// One delivery of crash diagnostics.
struct CrashDiagnosticBatch {
    QList<CrashDiagnosticInput> inputs;
};

} // namespace quorvel
