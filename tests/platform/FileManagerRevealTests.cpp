// Revealing a container: the file manager's ShowItems over a private session bus, and the folder
// opened instead when no file manager answers; opening a folder itself.
#include "RunEventsUntil.h"
#include "TestSupport.h"

#include "platform/FileManagerReveal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Stands in for the desktop's file manager on the bus. The class info gives the exported slots the
// interface name that callers address; without it Qt would derive a name from the class and the
// call would not match.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public slots:
    // The second argument is unused but has to stay, since D-Bus finds the slot by its argument
    // types, here a string list and a string.
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// Receives what would have gone to the desktop's default handler.
class OpenedURLs : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    // The fixture names this slot in a string when it installs the handler, so renaming it would
    // break only at run time, not when compiling.
    void open(const QUrl& url) { urls << url; }
};

// Gives each test a bus daemon of its own and catches file URLs before they reach the desktop, so
// what a test sees depends only on whether it registers a file manager and whether it keeps the
// URL handler.
class FileManagerReveal : public ::testing::Test {
protected:
    QProcess daemon;
    QString address;
    OpenedURLs opened;

    void SetUp() override
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // Without forking, the daemon stays this process's child and can be ended in TearDown. It
        // prints its address to standard output, which is how the test learns it.
        daemon.start(program, {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted());
        ASSERT_TRUE(quorvel::test::runEventsUntil([&] { return daemon.canReadLine(); }));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        // Before anything in this process asks for the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    }

    // gtest calls this even when SetUp skipped the test, so the daemon may never have started,
    // hence the check of its state. The handler is taken out because it points to a member of this
    // fixture, which is about to be destroyed.
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished();
        }
    }
};

} // namespace

TEST_F(FileManagerReveal, AsksTheFileManagerToSelectTheItem)
{
    FakeFileManager fileManager;
    // A second, named connection makes the fake a separate peer on the bus, so the call really
    // travels through the daemon.
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("fileManager"));
    // The object is registered before the service name, so that no caller can find the name while
    // there is nothing behind it.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    const auto watchers = [] { return qApp->findChildren<QDBusPendingCallWatcher*>(Qt::FindDirectChildrenOnly); };
    // Watchers already parented to the application are noted first, so that the one left by the
    // call below can be told apart from them.
    const QList<QDBusPendingCallWatcher*> before = watchers();
    quorvel::revealInFileManager(QStringLiteral("/tmp/My Apps/Notes.app"));
    // The call's answer is handled by the watcher it leaves with the application; once that has
    // seen the answer, a fallback would have opened the folder.
    QList<QDBusPendingCallWatcher*> added = watchers();
    added.removeIf([&](QDBusPendingCallWatcher* watcher) { return before.contains(watcher); });
    ASSERT_EQ(added.size(), 1);
    bool answered = false;
    // Qt runs slots in the order they were connected, so this flag is set after the handlers that
    // the call attached itself. Checking for opened folders any earlier could miss a late
    // fallback.
    QObject::connect(added.front(), &QDBusPendingCallWatcher::finished, [&] { answered = true; });
    ASSERT_TRUE(quorvel::test::runEventsUntil([&] { return !fileManager.shown.isEmpty(); }));
    // The path arrives as an encoded file URI, with the space as %20.
    EXPECT_EQ(fileManager.shown, QStringList{"file:///tmp/My%20Apps/Notes.app"});
    ASSERT_TRUE(quorvel::test::eventually([&] { return answered; }, "the file manager's answer"));
    EXPECT_TRUE(opened.urls.isEmpty());
    // A named connection stays open until it is disconnected by name, even after the local object
    // is gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("fileManager"));
}

TEST_F(FileManagerReveal, OpensTheEnclosingFolderWhenNoFileManagerAnswers)
{
    quorvel::revealInFileManager(QStringLiteral("/tmp/My Apps/Notes.app"));
    // That nobody owns the service name is learnt only from the bus's reply, so the fallback comes
    // later and events have to run for it.
    ASSERT_TRUE(quorvel::test::runEventsUntil([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile("/tmp/My Apps")});
}

TEST_F(FileManagerReveal, SaysSoWhenNeitherAFileManagerNorTheFolderOpens)
{
    // Nothing takes the folder either: the offscreen platform opens no URL.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QStringList told;
    // The problem reporter is shared and outlives this test, while the lambda refers to a local
    // list, so the connection is kept in order to be cut before that list goes.
    const QMetaObject::Connection listening =
        QObject::connect(&quorvel::RevealProblems::shared(), &quorvel::RevealProblems::failed,
                         [&](const QString& path, const QString& message) { told << path << message; });
    quorvel::revealInFileManager(QStringLiteral("/tmp/My Apps/Notes.app"));
    ASSERT_TRUE(quorvel::test::runEventsUntil([&] { return !told.isEmpty(); }));
    QObject::disconnect(listening);
    // The signal carries the item's full path, while the message names the folder around it.
    EXPECT_EQ(told, QStringList({"/tmp/My Apps/Notes.app", "No file manager could show it; it is in /tmp/My Apps."}));
}

TEST_F(FileManagerReveal, OpensAFolderItselfAndSaysSoWhenNothingOpensIt)
{
    QStringList told;
    const QMetaObject::Connection listening =
        QObject::connect(&quorvel::RevealProblems::shared(), &quorvel::RevealProblems::failed,
                         [&](const QString& path, const QString& message) { told << path << message; });
    quorvel::openFolderInFileManager(QStringLiteral("/tmp/My Apps/Data"));
    // No events are run in between: opening a folder directly does its work, and reports its
    // failure, before it returns.
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile("/tmp/My Apps/Data")});
    EXPECT_TRUE(told.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    quorvel::openFolderInFileManager(QStringLiteral("/tmp/My Apps/Data"));
    QObject::disconnect(listening);
    // The message gives the place where the folder lies, its parent, and not the folder itself.
    EXPECT_EQ(told, QStringList({"/tmp/My Apps/Data", "No file manager could show it; it is in /tmp/My Apps."}));
}

#include "FileManagerRevealTests.moc"
