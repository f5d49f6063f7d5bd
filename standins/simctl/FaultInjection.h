#pragma once

#include <QString>

#include <expected>
#include <optional>

namespace quorvel::standin {

// A failure forced by the environment, for tests that need a misbehaving tool.
struct Fault {
    enum class Kind { exit, delay, hang, garbage, signal };
    Kind kind = Kind::exit;
    int status = 0;      // exit
    QString stderrText;  // exit
    double seconds = 0;  // delay
    int signalNumber = 0; // signal

    bool operator==(const Fault&) const = default;
};

// SIMCTL_STANDIN_FAULT_<VERB> (the verb upper-cased, "-" as "_") for one verb, else
// SIMCTL_STANDIN_FAULT for every verb. Values:
//   exit:<status>[:<stderr text>]  delay:<seconds>  hang  garbage  signal:<number>
class FaultInjection {
public:
    static QString variableName(const QString& verb);
    // Nothing when no switch is set; an error text when a switch cannot be read.
    static std::expected<std::optional<Fault>, QString> fromEnvironment(const QString& verb);
    static std::optional<Fault> parse(const QString& value);
    // Carries the fault out. An exit status means the invocation ends with it; nothing means
    // the command runs on (after a delay).
    static std::optional<int> apply(const Fault& fault);
};

} // namespace quorvel::standin
