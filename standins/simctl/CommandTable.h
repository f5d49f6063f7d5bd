#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvel::standin {

struct Command {
    std::string verb;
    std::string usage; // the argument line after "simctl <verb>"
    std::string summary;
    int minArguments = 0;
    int maxArguments = 0; // -1: no limit
    std::optional<LockMode> lock; // none: the command reads no state, or locks for itself (spawn)
    CommandResult (*run)(const StandinState&, const Strings&) = nullptr;
};

// The verbs the stand-in answers, their usage lines and the lock each takes.
class CommandTable {
public:
    static const std::vector<Command>& commands();
    static const Command* find(const std::string& verb);
    static std::string usageText();
    static std::string usageOf(const Command& command);

    // Runs "simctl <verb> …" (the arguments after "simctl"); prints the output or the
    // diagnostics and returns the exit status.
    static int run(const StandinState& state, const Strings& arguments);
};

} // namespace quorvel::standin
