// xcrun: a stand-in for `xcrun simctl …` on Linux. See README.md.

#include "CommandTable.h"
#include "FaultInjection.h"
#include "InvocationLog.h"
#include "StandinState.h"

#include <QString>
#include <QStringList>

#include <cstdio>

using namespace quorvel::standin;

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    if (arguments.isEmpty()) {
        std::fprintf(stderr, "Usage: xcrun simctl <subcommand> …\n");
        return 64;
    }
    if (arguments[0] != QLatin1String("simctl")) {
        const QString tool = arguments.value(0);
        std::fprintf(stderr, "xcrun: error: unable to find utility \"%s\", not a developer tool or in PATH\n",
                     tool.toLocal8Bit().constData());
        return 72;
    }

    const StandinState state(StandinState::defaultHome());
    if (!state.ensureHome()) {
        std::fprintf(stderr, "The simulator stand-in cannot create its state folder %s.\n",
                     state.home().toLocal8Bit().constData());
        return 1;
    }
    InvocationLog::append(state.invocationLogPath(), arguments);

    const auto fault = FaultInjection::fromEnvironment(FaultInjection::verbOf(arguments.mid(1)));
    if (!fault) {
        std::fprintf(stderr, "%s\n", fault.error().toLocal8Bit().constData());
        return 64;
    }
    if (*fault) {
        if (const auto status = FaultInjection::apply(**fault))
            return *status;
    }
    return CommandTable::run(state, arguments.mid(1));
}
