// A program that starts one child through the runner, tells its pid on standard error and then
// waits, so that a test can kill this program and watch what becomes of the child.
#include "process/ProcessRunner.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    const QString program = arguments.takeFirst();
    auto running = quorvel::ProcessRunner::run(program, arguments, {.onLaunch = [](std::int32_t pid) {
                                                   std::fprintf(stderr, "%d\n", int(pid));
                                                   std::fflush(stderr);
                                               }});
    return application.exec();
}
