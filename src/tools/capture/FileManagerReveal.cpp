/*
 * Asks the desktop's file manager over D-Bus to show a file, and falls back to opening the folder
 * that holds it. The fallback runs at once when there is no session bus, or later, when the call
 * comes back as an error.
 */
#include "tools/capture/FileManagerReveal.h"

#include "tools/capture/CaptureLog.h"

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

void openFolder(const QString& path)
{
    // For "/home/me/Movies/a.mov" this opens "/home/me/Movies".
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

void revealInFileManager(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The method takes URIs, not paths, so a space in the name goes out as "%20".
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager in this very process (a test's) must be able to answer.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    // The path is captured by value, since the caller's string may be gone when the answer
    // arrives.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path] {
        watcher->deleteLater();
        if (watcher->isError()) {
            qCInfo(captureLog) << "No file manager showed the file:" << watcher->error().message();
            openFolder(path);
        }
    });
}

} // namespace quorvel
