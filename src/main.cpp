#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignalNotifier.h"
#include "platform/BackgroundWork.h"
#include "platform/DescriptorReserve.h"
#include "platform/UserDefaults.h"
#include "platform/X11WindowList.h"
#include "process/ProcessRunner.h"

#include <QApplication>
#include <QDBusConnection>
#include <QThreadPool>

#include <csignal>
#include <cstdio>

namespace {

// A click or a key may open a panel, whose window and threads need descriptors: when too few are
// left, the reserve goes to the toolkit first.
class DescriptorCheckOnInput : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
            quorvel::DescriptorReserve::hasRoom(8);
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // A write to a child's closed pipe is an EPIPE error, never a process-ending signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Low-numbered descriptors held back for the toolkit, for when the process runs out.
    quorvel::DescriptorReserve::claim();
    // The docking needs the window list before the toolbar can show: its connection and first
    // readings are made while the toolkit starts.
    quorvel::X11WindowList::prepareShared();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setQuitOnLastWindowClosed(false);
    DescriptorCheckOnInput descriptorCheck;
    application.installEventFilter(&descriptorCheck);

    // One copy per settings file: a second one asks the first to show itself and ends.
    quorvel::SingleInstance instance(quorvel::SingleInstance::keyFor(quorvel::UserDefaults::defaultFilePath()));
    if (!instance.claim()) {
        if (instance.askRunningCopyToShow())
            return 0;
        std::fputs("Another copy of Quorvel is running but not answering.\n", stderr);
        return 1;
    }

    // The accessibility bridge connects to the session bus while the toolbar is built, waiting on
    // the bus for most of a millisecond; connecting here, off the main thread, takes that wait out
    // of the launch. The status item uses the same connection.
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });

    quorvel::AppDelegate delegate;
    QObject::connect(&instance, &quorvel::SingleInstance::showRequested, &delegate,
                     &quorvel::AppDelegate::showRequestedByAnotherCopy);
    // Reads that only the user would have seen stop first; the termination sequence follows.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &quorvel::BackgroundWork::beginQuitting);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     &quorvel::AppDelegate::applicationWillTerminate);
    quorvel::TerminationSignalNotifier terminationSignals;
    QObject::connect(&terminationSignals, &quorvel::TerminationSignalNotifier::terminationRequested, &application,
                     &QCoreApplication::quit);

    // Launching finishes before the event loop first runs, as the loop's first turn would only
    // delay the toolbar.
    delegate.applicationDidFinishLaunching();
    const int status = application.exec();
    // The termination sequence has asked every child to stop; what still runs goes now.
    quorvel::ProcessRunner::killAllChildren();
    return quorvel::BackgroundWork::endQuitting(status);
}
