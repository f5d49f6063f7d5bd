#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>

namespace quorvel::standin {

// Exit statuses that are not derived from an error code.
inline constexpr int kUsageExitStatus = 64;          // EX_USAGE
inline constexpr int kInvalidArgumentExitStatus = 164; // "Invalid device: …" and its kin

// One failure as the real tool reports it on standard error: optional plain headline lines,
// then "An error was encountered processing the command (domain=…, code=…):" with its
// description, then optionally "Underlying error (domain=…, code=…):" with tab-indented lines.
struct SimctlFailure {
    int exitStatus = 1;
    QStringList headline;
    QString domain; // empty: no domain block
    qint64 code = 0;
    QStringList description;
    QString underlyingDomain; // empty: no underlying block
    qint64 underlyingCode = 0;
    QStringList underlyingDescription;

    bool operator==(const SimctlFailure&) const = default;
};

// What a command prints on standard output, or why it failed.
using CommandResult = std::expected<QByteArray, SimctlFailure>;

class Diagnostics {
public:
    static QByteArray format(const SimctlFailure& failure);

    // A domain error; the exit status is the code's low byte, as the real tool's is
    // (code 405 exits 149, code 115 exits 115).
    static SimctlFailure error(const QString& domain, qint64 code, QStringList description);
    static SimctlFailure error(const QString& domain, qint64 code, QStringList description,
                               const QString& underlyingDomain, qint64 underlyingCode,
                               QStringList underlyingDescription);
    static SimctlFailure plain(int exitStatus, QStringList lines);

    static SimctlFailure usage(const QString& message, const QString& usageText);
    static SimctlFailure invalidDevice(const QString& argument);
    static SimctlFailure noBootedDevice();
    static SimctlFailure lockFailure(const QString& home);
    // "Unable to <action> in current state: <state>" (CoreSimulator code 405, exit 149).
    static SimctlFailure invalidState(const QString& action, const QString& state);
    // A POSIX error, such as a missing file (code 2).
    static SimctlFailure posix(int code, QStringList description);

    static int exitStatusForCode(qint64 code);
};

} // namespace quorvel::standin
