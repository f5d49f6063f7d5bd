#include "FaultInjection.h"

#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace quorvel::standin {

QString FaultInjection::verbOf(const QStringList& arguments)
{
    // io <device> <operation> …: each operation fails in its own ways.
    if (arguments.value(0) == QLatin1String("io") && arguments.size() > 2)
        return QStringLiteral("io_") + arguments[2];
    return arguments.value(0);
}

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
        if (const QString carrying = carrier(fault->kind); !carrying.isEmpty() && carrying != verb) {
            return std::unexpected(
                QStringLiteral("The fault switch %1=%2 acts only on %3").arg(variable, value, carrying));
        }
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
        fault.text = rest.section(':', 1);
        return ok && fault.status >= 0 && fault.status <= 255 ? std::optional(fault) : std::nullopt;
    }
    if (kind == QLatin1String("delay")) {
        fault.kind = Fault::Kind::delay;
        fault.seconds = rest.toDouble(&ok);
        return ok && fault.seconds >= 0 ? std::optional(fault) : std::nullopt;
    }
    if (kind == QLatin1String("slow-finish")) {
        fault.kind = Fault::Kind::slowFinish;
        fault.seconds = rest.toDouble(&ok);
        return ok && fault.seconds >= 0 ? std::optional(fault) : std::nullopt;
    }
    if (kind == QLatin1String("signal")) {
        fault.kind = Fault::Kind::signal;
        fault.signalNumber = rest.toInt(&ok);
        return ok && fault.signalNumber > 0 && fault.signalNumber < NSIG ? std::optional(fault) : std::nullopt;
    }
    if (kind == QLatin1String("stdout")) {
        fault.kind = Fault::Kind::standardOutput;
        fault.text = rest;
        return fault;
    }
    static const struct {
        const char* name;
        Fault::Kind kind;
    } plainKinds[] = {
        {"hang", Fault::Kind::hang},
        {"garbage", Fault::Kind::garbage},
        {"altered", Fault::Kind::alteredPaste},
        {"no-file", Fault::Kind::noFile},
        {"not-image", Fault::Kind::notImage},
        {"never-starts", Fault::Kind::neverStarts},
        {"ignore-sigint", Fault::Kind::ignoresInterrupt},
        {"note-exit", Fault::Kind::noteThenExit},
    };
    for (const auto& plain : plainKinds) {
        if (value == QLatin1String(plain.name)) {
            fault.kind = plain.kind;
            return fault;
        }
    }
    return std::nullopt;
}

QString FaultInjection::carrier(Fault::Kind kind)
{
    switch (kind) {
    case Fault::Kind::alteredPaste:
        return QStringLiteral("pbpaste");
    case Fault::Kind::noFile:
    case Fault::Kind::notImage:
        return QStringLiteral("io_screenshot");
    case Fault::Kind::neverStarts:
    case Fault::Kind::ignoresInterrupt:
    case Fault::Kind::noteThenExit:
    case Fault::Kind::slowFinish:
        return QStringLiteral("io_recordVideo");
    default:
        return {};
    }
}

std::optional<Fault> FaultInjection::carriedFault(const QString& verb)
{
    const auto fault = fromEnvironment(verb);
    if (!fault || !*fault || carrier((*fault)->kind).isEmpty())
        return std::nullopt;
    return **fault;
}

std::optional<int> FaultInjection::apply(const Fault& fault)
{
    switch (fault.kind) {
    case Fault::Kind::exit:
        if (!fault.text.isEmpty()) {
            QByteArray text = fault.text.toUtf8();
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
    case Fault::Kind::standardOutput: {
        const QByteArray text = fault.text.toUtf8();
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        return 0;
    }
    default:
        return std::nullopt; // the command carries it out
    }
}

} // namespace quorvel::standin
