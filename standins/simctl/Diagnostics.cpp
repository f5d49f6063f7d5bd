#include "Diagnostics.h"

#include <cstring>

namespace quorvel::standin {

QByteArray Diagnostics::format(const SimctlFailure& failure)
{
    QString text;
    for (const QString& line : failure.headline)
        text += line + "\n";
    if (!failure.domain.isEmpty()) {
        text += QStringLiteral("An error was encountered processing the command (domain=%1, code=%2):\n")
                    .arg(failure.domain)
                    .arg(failure.code);
        for (const QString& line : failure.description)
            text += line + "\n";
    }
    if (!failure.underlyingDomain.isEmpty()) {
        text += QStringLiteral("Underlying error (domain=%1, code=%2):\n")
                    .arg(failure.underlyingDomain)
                    .arg(failure.underlyingCode);
        for (const QString& line : failure.underlyingDescription)
            text += "\t" + line + "\n";
    }
    return text.toUtf8();
}

int Diagnostics::exitStatusForCode(qint64 code)
{
    const int status = static_cast<int>(static_cast<quint64>(code) & 0xFF);
    return status == 0 ? 1 : status;
}

SimctlFailure Diagnostics::error(const QString& domain, qint64 code, QStringList description)
{
    SimctlFailure failure;
    failure.exitStatus = exitStatusForCode(code);
    failure.domain = domain;
    failure.code = code;
    failure.description = std::move(description);
    return failure;
}

SimctlFailure Diagnostics::error(const QString& domain, qint64 code, QStringList description,
                                 const QString& underlyingDomain, qint64 underlyingCode,
                                 QStringList underlyingDescription)
{
    SimctlFailure failure = error(domain, code, std::move(description));
    failure.underlyingDomain = underlyingDomain;
    failure.underlyingCode = underlyingCode;
    failure.underlyingDescription = std::move(underlyingDescription);
    return failure;
}

SimctlFailure Diagnostics::plain(int exitStatus, QStringList lines)
{
    SimctlFailure failure;
    failure.exitStatus = exitStatus;
    failure.headline = std::move(lines);
    return failure;
}

SimctlFailure Diagnostics::usage(const QString& message, const QString& usageText)
{
    QStringList lines;
    if (!message.isEmpty())
        lines << message;
    lines << usageText.trimmed().split('\n');
    return plain(kUsageExitStatus, lines);
}

SimctlFailure Diagnostics::invalidDevice(const QString& argument)
{
    return plain(kInvalidArgumentExitStatus, {QStringLiteral("Invalid device: %1").arg(argument)});
}

SimctlFailure Diagnostics::noBootedDevice()
{
    return plain(exitStatusForCode(405), {QStringLiteral("No devices are booted.")});
}

SimctlFailure Diagnostics::lockFailure(const QString& home)
{
    return plain(1, {QStringLiteral("The simulator stand-in could not lock its state folder %1.").arg(home)});
}

SimctlFailure Diagnostics::invalidState(const QString& action, const QString& state)
{
    return error(QStringLiteral("com.apple.CoreSimulator.SimError"), 405,
                 {QStringLiteral("Unable to %1 in current state: %2").arg(action, state)});
}

SimctlFailure Diagnostics::posix(int code, QStringList description)
{
    return error(QStringLiteral("NSPOSIXErrorDomain"), code, std::move(description),
                 QStringLiteral("NSPOSIXErrorDomain"), code,
                 {QStringLiteral("The operation couldn’t be completed. %1")
                      .arg(QString::fromLocal8Bit(std::strerror(code)))});
}

} // namespace quorvel::standin
