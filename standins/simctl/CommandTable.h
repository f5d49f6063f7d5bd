#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel::standin {

struct Command {
    QString verb;
    QString usage; // the argument line after "simctl <verb>"
    QString summary;
    int minArguments = 0;
    int maxArguments = 0; // -1: no limit
    std::optional<LockMode> lock; // none: the command reads no state, or locks for itself (spawn)
    CommandResult (*run)(const StandinState&, const QStringList&) = nullptr;
};

// The verbs the stand-in answers, their usage lines and the lock each takes.
class CommandTable {
public:
    static const std::vector<Command>& commands();
    static const Command* find(const QString& verb);
    static QString usageText();
    static QString usageOf(const Command& command);

    // Runs "simctl <verb> …" (the arguments after "simctl"); prints the output or the
    // diagnostics and returns the exit status.
    static int run(const StandinState& state, const QStringList& arguments);
};

} // namespace quorvel::standin
