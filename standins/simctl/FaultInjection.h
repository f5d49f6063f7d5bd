#pragma once

#include "Text.h"

#include <expected>
#include <optional>
#include <string>

namespace quorvel::standin {

// A failure forced by the environment, for tests that need a misbehaving tool.
struct Fault {
    enum class Kind {
        exit, delay, hang, garbage, signal, standardOutput,
        // Carried out by one command itself, in the middle of its work:
        alteredPaste,     // pbpaste
        noFile, notImage, // io … screenshot
        neverStarts, ignoresInterrupt, noteThenExit, slowFinish, // io … recordVideo
    };
    Kind kind = Kind::exit;
    int status = 0;      // exit
    std::string text;       // exit: for standard error; standardOutput: printed as it is
    double seconds = 0;  // delay, slowFinish
    int signalNumber = 0; // signal

    bool operator==(const Fault&) const = default;
};

// Sleeps that long, signals or not (a delay fault, a slow finish).
void sleepFor(double seconds);

// SIMCTL_STANDIN_FAULT_<VERB> (the verb upper-cased, "-" as "_") for one verb, else
// SIMCTL_STANDIN_FAULT for every verb. `io` has a verb per operation: io_screenshot,
// io_recordVideo. Values:
//   exit:<status>[:<stderr text>]  delay:<seconds>  hang  garbage  signal:<number>  stdout:<text>
//   altered (pbpaste)  no-file  not-image (io_screenshot)
//   never-starts  ignore-sigint  note-exit  slow-finish:<seconds> (io_recordVideo)
class FaultInjection {
public:
    // The verb whose switch acts on "simctl <arguments>" (the arguments after "simctl").
    static std::string verbOf(const Strings& arguments);
    static std::string variableName(const std::string& verb);
    // Nothing when no switch is set; an error text when a switch cannot be read or names a fault
    // that the verb does not carry out.
    static std::expected<std::optional<Fault>, std::string> fromEnvironment(const std::string& verb);
    static std::optional<Fault> parse(const std::string& value);
    // The verb that carries out a fault of this kind itself; empty for the faults that act before
    // any command runs.
    static std::string carrier(Fault::Kind kind);
    // The fault that the verb is to carry out itself, if its switch names one.
    static std::optional<Fault> carriedFault(const std::string& verb);
    // Carries a fault out before the command. An exit status means the invocation ends with it;
    // nothing means the command runs on (after a delay, or to carry the fault out itself).
    static std::optional<int> apply(const Fault& fault);
};

} // namespace quorvel::standin
