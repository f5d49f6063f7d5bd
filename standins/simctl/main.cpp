// xcrun: a stand-in for `xcrun simctl …` on Linux. See README.md.

#include "CommandTable.h"
#include "FaultInjection.h"
#include "InvocationLog.h"
#include "StandinServer.h"
#include "StandinState.h"
#include "client/ServerProtocol.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>

using namespace quorvel::standin;

namespace {

int answer(int argc, char** argv)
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

} // namespace

int main(int argc, char** argv)
{
    // Started under the server's name, it answers the client's calls until its starter ends.
    const char* name = std::strrchr(argv[0], '/');
    if (std::strcmp(name ? name + 1 : argv[0], STANDIN_SERVER_NAME) == 0) {
        if (argc != 2) {
            std::fprintf(stderr, "usage: %s <name>\n", STANDIN_SERVER_NAME);
            return 64;
        }
        return StandinServer::serve(argv, answer);
    }
    return answer(argc, argv);
}
