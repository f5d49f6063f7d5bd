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
#include <QElapsedTimer>
#include <QThreadPool>

#include <csignal>
#include <cstdio>

namespace {

// Before the toolkit runs out of descriptors, the reserve goes to it: a new thread aborts the
// program without a descriptor for its wake-up. Threads follow from events of every kind (drawing
// into an image starts the toolkit's painting threads), so every event looks first; a look costs a
// few system calls, so between drawing and input it looks at most every few milliseconds.
class DescriptorCheckBeforeToolkitWork : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            // A click or a key may open a panel: room for its windows and threads, or no new children.
            quorvel::DescriptorReserve::hasRoom(8);
            m_sinceLastLook.start();
            break;
        case QEvent::Expose:
        case QEvent::UpdateRequest:
            quorvel::DescriptorReserve::releaseWhenShort(4);
            m_sinceLastLook.start();
            break;
        default:
            if (!m_sinceLastLook.isValid() || m_sinceLastLook.hasExpired(5)) {
                quorvel::DescriptorReserve::releaseWhenShort(4);
                m_sinceLastLook.start();
            }
            break;
        }
        return false;
    }

private:
    QElapsedTimer m_sinceLastLook;
};

} // namespace

int main(int argc, char** argv)
{
    // A write to a child's closed pipe is an EPIPE error, never a process-ending signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Low-numbered descriptors held back for the toolkit, for when the process runs out.
    quorvel::DescriptorReserve::claim();
    // Window contents go to the X server over the connection, not through shared memory: for each
    // new window buffer the server hands the process a descriptor, and one that arrives while none
    // is free is dropped, after which the toolkit waits for it for good. No check before drawing can
    // close that gap, as the answer comes later and other threads open descriptors meanwhile. Set
    // before any thread starts; the toolkit reads it once, as it connects.
    const bool sharedMemoryOffByUser = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!sharedMemoryOffByUser)
        qputenv("QT_XCB_NO_MITSHM", "1");
    // The docking needs the window list before the toolbar can show: its connection and first
    // readings are made while the toolkit starts.
    quorvel::X11WindowList::prepareShared();

    QApplication application(argc, argv);
    // What the program opens (a file manager, a browser) draws as it would have.
    if (!sharedMemoryOffByUser)
        qunsetenv("QT_XCB_NO_MITSHM");
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setQuitOnLastWindowClosed(false);
    DescriptorCheckBeforeToolkitWork descriptorCheck;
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
