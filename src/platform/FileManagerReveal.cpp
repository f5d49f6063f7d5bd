/*
 * Asks the desktop to show an item, falling back in steps. A reveal goes over the session bus
 * first; without a bus, or when the reply is an error, the enclosing folder is opened through the
 * desktop's URL handler. If that fails too, the shared RevealProblems object emits failed(), so
 * listeners must connect before the request.
 */
#include "platform/FileManagerReveal.h"

#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quorvel {
namespace {

void openEnclosingFolder(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return;
    qCWarning(platformLog) << "could not open the folder" << folder;
    emit RevealProblems::shared().failed(path, RevealProblems::message(path));
}

} // namespace

RevealProblems& RevealProblems::shared()
{
    // Never deleted, so the reference stays valid even while other static objects are destroyed at
    // exit.
    static RevealProblems* const problems = new RevealProblems;
    return *problems;
}

QString RevealProblems::message(const QString& path)
{
    return QStringLiteral("No file manager could show it; it is in ") + QFileInfo(path).absolutePath()
        + QLatin1Char('.');
}

void openFolderInFileManager(const QString& folder)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return;
    qCWarning(platformLog) << "could not open the folder" << folder;
    emit RevealProblems::shared().failed(folder, RevealProblems::message(folder));
}

void revealInFileManager(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openEnclosingFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, left empty here. Full encoding makes a
    // space in the path `%20`, as a URI needs.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager that is slow to start must not hold up the panel.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    // The path is captured by value, since the reply arrives after this function has returned.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<> reply = *finished;
        if (reply.isError()) {
            qCInfo(platformLog) << "no file manager selected the item:" << reply.error().message();
            openEnclosingFolder(path);
        }
        // Deleted later, not at once, because the watcher is still emitting this signal.
        finished->deleteLater();
    });
}

} // namespace quorvel

#include "moc_FileManagerReveal.cpp"
