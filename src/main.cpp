#include "app/AppDelegate.h"
#include "app/TerminationSignalNotifier.h"
#include "process/ProcessRunner.h"

#include <QApplication>
#include <QTimer>

#include <csignal>

int main(int argc, char** argv)
{
    // A write to a child's closed pipe is an EPIPE error, never a process-ending signal.
    std::signal(SIGPIPE, SIG_IGN);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setQuitOnLastWindowClosed(false);

    quorvel::AppDelegate delegate;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     &quorvel::AppDelegate::applicationWillTerminate);
    quorvel::TerminationSignalNotifier terminationSignals;
    QObject::connect(&terminationSignals, &quorvel::TerminationSignalNotifier::terminationRequested, &application,
                     &QCoreApplication::quit);

    // Launching finishes once the event loop runs.
    QTimer::singleShot(0, &delegate, &quorvel::AppDelegate::applicationDidFinishLaunching);
    const int status = application.exec();
    // The termination sequence has asked every child to stop; what still runs goes now.
    quorvel::ProcessRunner::killAllChildren();
    return status;
}
