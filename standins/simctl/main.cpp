// xcrun: a stand-in for `xcrun simctl …` on Linux. See README.md.

#include "CommandTable.h"
#include "FaultInjection.h"
#include "InvocationLog.h"
#include "StandinState.h"

#include <cstdio>

using namespace quorvel::standin;

// Checks run from cheap to costly, and each has its own exit status: 64 for missing arguments or a
// bad fault setting, 72 for another utility, 1 when the state folder cannot be made.
int main(int argc, char** argv)
{
    Strings arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Text::validUtf8(argv[i]));

    if (arguments.empty()) {
        std::fprintf(stderr, "Usage: xcrun simctl <subcommand> …\n");
        return 64;
    }
    if (arguments[0] != "simctl") {
        std::fprintf(stderr, "xcrun: error: unable to find utility \"%s\", not a developer tool or in PATH\n",
                     arguments[0].c_str());
        return 72;
    }

    const StandinState state(StandinState::defaultHome());
    if (!state.ensureHome()) {
        std::fprintf(stderr, "The simulator stand-in cannot create its state folder %s.\n", state.home().c_str());
        return 1;
    }
    // Logged before any fault applies, so an invocation that is made to fail still leaves its
    // entry.
    InvocationLog::append(state.invocationLogPath(), arguments);

    const Strings rest = Text::from(arguments, 1);
    const auto fault = FaultInjection::fromEnvironment(FaultInjection::verbOf(rest));
    if (!fault) {
        std::fprintf(stderr, "%s\n", fault.error().c_str());
        return 64;
    }
    // An empty inner value means no fault. A fault for which apply gives no status lets the
    // command run.
    if (*fault) {
        if (const auto status = FaultInjection::apply(**fault))
            return *status;
    }
    return CommandTable::run(state, rest);
}
