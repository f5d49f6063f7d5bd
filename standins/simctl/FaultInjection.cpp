/*
 * Makes a command misbehave on request, as set in environment variables. verbOf names the command,
 * fromEnvironment finds the switch for it and parse turns the value into a Fault. General faults,
 * such as an exit status, a delay or a signal, are carried out by apply. The others belong to a
 * single command, named by carrier, which gets them through carriedFault and acts on them itself.
 */
#include "FaultInjection.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <unistd.h>

namespace quorvel::standin {

void sleepFor(double seconds)
{
    // Split into whole seconds and nanoseconds: 1.5 gives 1,500,000 microseconds, hence 1 s and
    // 500,000,000 ns.
    const auto micros = static_cast<unsigned long>(seconds * 1e6);
    struct timespec pause {static_cast<time_t>(micros / 1'000'000), static_cast<long>(micros % 1'000'000) * 1000};
    // nanosleep writes the time still left into its second argument, so after an interrupting
    // signal the loop sleeps only the remainder.
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// "io <device> recordVideo" gives "io_recordVideo", the spelling carrier uses. An io command
// without an operation stays "io".
std::string FaultInjection::verbOf(const Strings& arguments)
{
    // io <device> <operation> …: each operation fails in its own ways.
    if (Text::valueAt(arguments, 0) == "io" && arguments.size() > 2)
        return "io_" + arguments[2];
    return Text::valueAt(arguments, 0);
}

std::string FaultInjection::variableName(const std::string& verb)
{
    std::string name = Text::upper(verb);
    // Hyphens are not allowed in shell variable names, so "standin-demo" reads
    // SIMCTL_STANDIN_FAULT_STANDIN_DEMO.
    std::replace(name.begin(), name.end(), '-', '_');
    return "SIMCTL_STANDIN_FAULT_" + name;
}

std::expected<std::optional<Fault>, std::string> FaultInjection::fromEnvironment(const std::string& verb)
{
    // The command's own variable comes before the general one. The first that is set and not empty
    // decides: if its value is bad, the result is an error, not a fall back to the other.
    for (const std::string& variable : {variableName(verb), std::string("SIMCTL_STANDIN_FAULT")}) {
        // Without a verb the first name would end in a bare underscore, so only the general
        // variable is read.
        if (verb.empty() && variable != "SIMCTL_STANDIN_FAULT")
            continue;
        const char* set = std::getenv(variable.c_str());
        if (!set || !*set)
            continue;
        const std::string value = Text::validUtf8(set);
        const auto fault = parse(value);
        if (!fault)
            return std::unexpected("Cannot read the fault switch " + variable + "=" + value);
        // A fault that only one command can carry out is an error on any other, so it cannot be
        // set and silently do nothing: "altered" on list is reported as acting only on pbpaste.
        if (const std::string carrying = carrier(fault->kind); !carrying.empty() && carrying != verb)
            return std::unexpected("The fault switch " + variable + "=" + value + " acts only on " + carrying);
        return fault;
    }
    // Success with an empty optional means that no fault is set, as distinct from the error text
    // above.
    return std::optional<Fault> {};
}

namespace {

std::optional<int> toInt(std::string_view text)
{
    const auto value = Text::toInteger(text);
    // The range is checked before narrowing; otherwise 4294967297 could turn into 1 and pass as a
    // valid status.
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(*value);
}

} // namespace

std::optional<Fault> FaultInjection::parse(const std::string& value)
{
    Fault fault;
    // Both views point into value, which outlives them here; text that the Fault keeps is copied
    // into its own string.
    const std::string_view kind = Text::before(value, ':');
    const std::string_view rest = Text::after(value, ':');
    if (kind == "exit") {
        fault.kind = Fault::Kind::exit;
        const auto status = toInt(Text::before(rest, ':'));
        fault.status = status.value_or(0);
        fault.text = Text::after(rest, ':');
        // "exit:3:No such app" gives status 3 and that message. The 0 from value_or never counts
        // as a parsed number, since status itself is tested first. A real 0 is allowed and ends
        // the command as if it had succeeded.
        return status && fault.status >= 0 && fault.status <= 255 ? std::optional(fault) : std::nullopt;
    }
    if (kind == "delay" || kind == "slow-finish") {
        fault.kind = kind == "delay" ? Fault::Kind::delay : Fault::Kind::slowFinish;
        const auto seconds = Text::toDouble(rest);
        fault.seconds = seconds.value_or(0);
        return seconds && fault.seconds >= 0 ? std::optional(fault) : std::nullopt;
    }
    if (kind == "signal") {
        fault.kind = Fault::Kind::signal;
        const auto number = toInt(rest);
        fault.signalNumber = number.value_or(0);
        // Signal 0 is refused because raising it only tests and sends nothing.
        return number && fault.signalNumber > 0 && fault.signalNumber < NSIG ? std::optional(fault) : std::nullopt;
    }
    if (kind == "stdout") {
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
        // Compares the whole value, not just kind, so "hang:5" is refused instead of losing its
        // argument.
        if (value == plain.name) {
            fault.kind = plain.kind;
            return fault;
        }
    }
    return std::nullopt;
}

// An empty result means that any command may have the fault. Keep this in step with apply: a kind
// that neither handles is accepted everywhere and has no effect.
std::string FaultInjection::carrier(Fault::Kind kind)
{
    switch (kind) {
    case Fault::Kind::alteredPaste:
        return "pbpaste";
    case Fault::Kind::noFile:
    case Fault::Kind::notImage:
        return "io_screenshot";
    case Fault::Kind::neverStarts:
    case Fault::Kind::ignoresInterrupt:
    case Fault::Kind::noteThenExit:
    case Fault::Kind::slowFinish:
        return "io_recordVideo";
    default:
        return {};
    }
}

std::optional<Fault> FaultInjection::carriedFault(const std::string& verb)
{
    const auto fault = fromEnvironment(verb);
    // The error case is tested first, as *fault may only be read on success. An unreadable switch,
    // no switch and a general fault all give nullopt here.
    if (!fault || !*fault || carrier((*fault)->kind).empty())
        return std::nullopt;
    return **fault;
}

// A returned number is the exit status to end with in place of the command's work; nullopt means
// the command goes on, as it does after a delay.
std::optional<int> FaultInjection::apply(const Fault& fault)
{
    switch (fault.kind) {
    case Fault::Kind::exit:
        if (!fault.text.empty()) {
            std::string text = fault.text;
            if (!text.ends_with('\n'))
                text += '\n';
            std::fwrite(text.data(), 1, text.size(), stderr);
        }
        return fault.status;
    case Fault::Kind::delay:
        sleepFor(fault.seconds);
        return std::nullopt;
    case Fault::Kind::hang:
        // pause returns after each handled signal, so the loop is needed to keep hanging.
        for (;;)
            ::pause(); // until a signal ends the process
    case Fault::Kind::garbage: {
        // Neither JSON nor any property-list format: a NUL, invalid UTF-8 and unbalanced brackets.
        static const char bytes[] = "\x89\x00\xff\xfe{\"devices\": [<<garbage>>\n";
        // The length comes from the array because the NUL inside would end a string write early;
        // the - 1 leaves out the terminator.
        std::fwrite(bytes, 1, sizeof(bytes) - 1, stdout);
        return 0;
    }
    case Fault::Kind::signal:
        // Death by signal does not flush stdio buffers, so pending output is written first. The
        // default action is then restored, so that a handler or an ignored setting does not
        // swallow the signal.
        std::fflush(nullptr);
        std::signal(fault.signalNumber, SIG_DFL);
        ::raise(fault.signalNumber);
        return 128 + fault.signalNumber; // a signal whose default is to be ignored
    case Fault::Kind::standardOutput: {
        std::fwrite(fault.text.data(), 1, fault.text.size(), stdout);
        return 0;
    }
    default:
        return std::nullopt; // the command carries it out
    }
}

} // namespace quorvel::standin
