#include "app/SingleInstance.h"

#include "app/AppLog.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr char showRequest[] = "show\n";
constexpr char acknowledgement[] = "ok\n";

} // namespace

SingleInstance::SingleInstance(const QString& key, QString runtimeFolder, QObject* parent) : QObject(parent)
{
    if (runtimeFolder.isEmpty())
        runtimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtimeFolder.isEmpty())
        runtimeFolder = QDir::tempPath();
    m_base = runtimeFolder + QLatin1Char('/') + key;
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket
    if (m_lock >= 0)
        ::close(m_lock); // and the lock goes with the descriptor
}

QString SingleInstance::keyFor(const QString& settingsFilePath)
{
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(settingsFilePath)), QCryptographicHash::Sha256);
    return QStringLiteral("quorvel-") + QString::fromLatin1(digest.toHex().left(16));
}

bool SingleInstance::claim()
{
    QDir().mkpath(QFileInfo(m_base).absolutePath());
    m_lock = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lock < 0) {
        // Without a lock nothing can be told; better two copies than none.
        qCWarning(appLog).noquote() << QStringLiteral("The lock %1 could not be opened: %2.")
                                           .arg(lockPath(), QString::fromLocal8Bit(std::strerror(errno)));
        return true;
    }
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        m_lock = -1;
        return false;
    }

    // We are the first: a socket still there was left by a copy that died.
    QLocalServer::removeServer(socketPath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::answer);
    if (!m_server->listen(socketPath())) {
        qCWarning(appLog).noquote()
            << QStringLiteral("Later copies cannot reach this one: %1").arg(m_server->errorString());
        m_server.reset();
    }
    return true;
}

void SingleInstance::answer()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine();
            if (request == showRequest) {
                socket->write(acknowledgement);
                socket->flush();
                emit showRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::askRunningCopyToShow(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(showRequest);
            if (socket.waitForBytesWritten(int(deadline.remainingTime()))) {
                while (!socket.canReadLine() && socket.waitForReadyRead(int(deadline.remainingTime()))) { }
                return socket.readLine() == acknowledgement;
            }
        }
        // The first copy may hold the lock but not listen yet.
        QThread::msleep(50);
    }
    return false;
}

} // namespace quorvel
