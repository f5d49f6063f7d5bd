#include "app/SingleInstance.h"

#include "app/AppLog.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr char showRequest[] = "show\n";
constexpr char acknowledgement[] = "ok\n";
// Longer than any request; a client that sends more without a line end is not one of us.
constexpr qsizetype longestRequest = 64;
// A client that connects and says nothing is let go after this.
constexpr int silentClientLimitMs = 5000;
// The first and the longest pause of listening while descriptors run short.
constexpr int firstRetryMs = 100;
constexpr int longestRetryMs = 5000;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Never a truncated path: the kernel would quietly use a different file.
std::optional<sockaddr_un> instanceSocketAddress(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || encoded.size() >= qsizetype(sizeof address.sun_path) || encoded.contains('\0'))
        return std::nullopt;
    std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
    return address;
}

QString socketPathTooLong(const QString& path)
{
    return QStringLiteral("the socket path %1 is longer than the %2 bytes a local socket allows")
        .arg(path)
        .arg(sizeof(sockaddr_un::sun_path) - 1);
}

// Waits for `events` on `fd` until `deadline`; false when the time ran out or the wait failed.
bool waitForSocket(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

// One accepted client: its request is read as it arrives, so a slow one never holds up the
// event loop. The descriptor closes with the object.
class InstanceClient : public QSocketNotifier {
public:
    explicit InstanceClient(int fd, QObject* parent) : QSocketNotifier(fd, QSocketNotifier::Read, parent) { }
    ~InstanceClient() override
    {
        setEnabled(false);
        ::close(int(socket()));
    }

    // The request line once it is complete; empty while it is not; nullopt when the client is
    // to be let go unanswered (closed, failed or talking nonsense).
    std::optional<QByteArray> readRequest()
    {
        char chunk[longestRequest];
        for (;;) {
            const ssize_t count = ::recv(int(socket()), chunk, sizeof chunk, MSG_DONTWAIT);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return QByteArray();
            if (count <= 0)
                return std::nullopt;
            m_received.append(chunk, count);
            const qsizetype end = m_received.indexOf('\n');
            if (end >= 0)
                return m_received.left(end + 1);
            if (m_received.size() > longestRequest)
                return std::nullopt;
        }
    }

private:
    QByteArray m_received;
};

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
    if (m_listener >= 0) {
        delete m_listening;
        ::close(m_listener);
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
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
                                           .arg(lockPath(), systemError(errno));
        return true;
    }
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        m_lock = -1;
        return false;
    }
    listen();
    return true;
}

bool SingleInstance::listen()
{
    const auto fail = [](const QString& why) {
        qCWarning(appLog).noquote() << QStringLiteral("Later copies cannot reach this one: %1").arg(why);
        return false;
    };
    const QString path = socketPath();
    const std::optional<sockaddr_un> address = instanceSocketAddress(path);
    if (!address)
        return fail(socketPathTooLong(path));
    const QByteArray encoded = QFile::encodeName(path);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(systemError(errno));
    // We hold the lock, so a socket still there was left by a copy that died.
    if (::unlink(encoded.constData()) != 0 && errno != ENOENT) {
        const int error = errno;
        ::close(fd);
        return fail(QStringLiteral("%1: %2").arg(path, systemError(error)));
    }
    // Bound but not yet listening refuses every connection, so the mode is narrowed before anyone
    // else can get in.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(QStringLiteral("%1: %2").arg(path, systemError(error)));
    }
    if (::chmod(encoded.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(encoded.constData());
        return fail(QStringLiteral("%1: %2").arg(path, systemError(error)));
    }
    m_listener = fd;
    m_listening = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listening, &QSocketNotifier::activated, this, &SingleInstance::answer);
    return true;
}

void SingleInstance::answer()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED)
                continue;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
                pauseListening(error);
            return; // none left, or none to be had now; the notifier tells when there is
        }
        if (m_retryMs != 0) {
            m_retryMs = 0;
            qCInfo(appLog) << "Later copies can be answered again.";
        }
        auto* client = new InstanceClient(fd, this);
        QTimer::singleShot(silentClientLimitMs, client, [client] { client->deleteLater(); });
        connect(client, &QSocketNotifier::activated, this, [this, client] {
            const std::optional<QByteArray> request = client->readRequest();
            if (request && request->isEmpty())
                return;
            const bool show = request == QByteArray(showRequest);
            if (show)
                ::send(int(client->socket()), acknowledgement, sizeof acknowledgement - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
            client->setEnabled(false);
            client->deleteLater();
            if (show)
                emit showRequested();
        });
    }
}

void SingleInstance::pauseListening(int error)
{
    if (m_retryMs == 0)
        qCWarning(appLog).noquote() << QStringLiteral("Later copies cannot be answered for now: %1. Trying again.")
                                           .arg(systemError(error));
    m_retryMs = std::clamp(m_retryMs * 2, firstRetryMs, longestRetryMs);
    m_listening->setEnabled(false);
    QTimer::singleShot(m_retryMs, m_listening, [this] {
        m_listening->setEnabled(true);
        answer();
    });
}

bool SingleInstance::isListening() const
{
    return m_listening && m_listening->isEnabled();
}

bool SingleInstance::askRunningCopyToShow(int timeoutMs)
{
    const std::optional<sockaddr_un> address = instanceSocketAddress(socketPath());
    if (!address) {
        qCWarning(appLog).noquote() << QStringLiteral("The running copy cannot be reached: %1")
                                           .arg(socketPathTooLong(socketPath()));
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
        if (!connected && errno == EINPROGRESS && waitForSocket(fd, POLLOUT, deadline)) {
            int error = 0;
            socklen_t size = sizeof error;
            connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        if (connected
            && ::send(fd, showRequest, sizeof showRequest - 1, MSG_NOSIGNAL) == qsizetype(sizeof showRequest - 1)) {
            QByteArray reply;
            char chunk[16];
            while (!reply.contains('\n') && waitForSocket(fd, POLLIN, deadline)) {
                const ssize_t count = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                    continue;
                if (count <= 0)
                    break;
                reply.append(chunk, count);
            }
            ::close(fd);
            return reply.left(reply.indexOf('\n') + 1) == acknowledgement;
        }
        ::close(fd);
        // The first copy may hold the lock but not listen yet.
        QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, 50)));
    }
    return false;
}

} // namespace quorvel

#include "moc_SingleInstance.cpp"
