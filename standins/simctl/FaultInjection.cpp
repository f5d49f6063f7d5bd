#include "FaultInjection.h"

#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace quorvel::standin {

QString FaultInjection::variableName(const QString& verb)
{
    QString name = verb.toUpper();
    name.replace('-', '_');
    return QStringLiteral("SIMCTL_STANDIN_FAULT_") + name;
}

std::expected<std::optional<Fault>, QString> FaultInjection::fromEnvironment(const QString& verb)
{
    for (const QString& variable : {variableName(verb), QStringLiteral("SIMCTL_STANDIN_FAULT")}) {
        if (verb.isEmpty() && variable != QLatin1String("SIMCTL_STANDIN_FAULT"))
            continue;
        if (!qEnvironmentVariableIsSet(variable.toLatin1().constData()))
            continue;
        const QString value = qEnvironmentVariable(variable.toLatin1().constData());
        if (value.isEmpty())
            continue;
        const auto fault = parse(value);
        if (!fault)
            return std::unexpected(QStringLiteral("Cannot read the fault switch %1=%2").arg(variable, value));
        return fault;
    }
    return std::optional<Fault> {};
}

std::optional<Fault> FaultInjection::parse(const QString& value)
{
    Fault fault;
    const QString kind = value.section(':', 0, 0);
    const QString rest = value.section(':', 1);
    bool ok = false;
    if (kind == QLatin1String("exit")) {
        fault.kind = Fault::Kind::exit;
        fault.status = rest.section(':', 0, 0).toInt(&ok);
        fault.stderrText = rest.section(':', 1);
        return ok && fault.status >= 0 && fault.status <= 255 ? std::optional(fault) : std::nullopt;
    }
    if (kind == QLatin1String("delay")) {
        fault.kind = Fault::Kind::delay;
        fault.seconds = rest.toDouble(&ok);
        return ok && fault.seconds >= 0 ? std::optional(fault) : std::nullopt;
    }
    if (kind == QLatin1String("signal")) {
        fault.kind = Fault::Kind::signal;
        fault.signalNumber = rest.toInt(&ok);
        return ok && fault.signalNumber > 0 && fault.signalNumber < NSIG ? std::optional(fault) : std::nullopt;
    }
    if (value == QLatin1String("hang")) {
        fault.kind = Fault::Kind::hang;
        return fault;
    }
    if (value == QLatin1String("garbage")) {
        fault.kind = Fault::Kind::garbage;
        return fault;
    }
    return std::nullopt;
}

std::optional<int> FaultInjection::apply(const Fault& fault)
{
    switch (fault.kind) {
    case Fault::Kind::exit:
        if (!fault.stderrText.isEmpty()) {
            QByteArray text = fault.stderrText.toUtf8();
            if (!text.endsWith('\n'))
                text += '\n';
            std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
        }
        return fault.status;
    case Fault::Kind::delay:
        QThread::usleep(static_cast<unsigned long>(fault.seconds * 1e6));
        return std::nullopt;
    case Fault::Kind::hang:
        for (;;)
            ::pause(); // until a signal ends the process
    case Fault::Kind::garbage: {
        // Neither JSON nor any property-list format: a NUL, invalid UTF-8 and unbalanced brackets.
        static const char bytes[] = "\x89\x00\xff\xfe{\"devices\": [<<garbage>>\n";
        std::fwrite(bytes, 1, sizeof(bytes) - 1, stdout);
        return 0;
    }
    case Fault::Kind::signal:
        std::fflush(nullptr);
        std::signal(fault.signalNumber, SIG_DFL);
        ::raise(fault.signalNumber);
        return 128 + fault.signalNumber; // a signal whose default is to be ignored
    }
    return std::nullopt;
}

} // namespace quorvel::standin
