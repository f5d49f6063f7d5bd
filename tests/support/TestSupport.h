#pragma once

#include "RunEventsUntil.h"

#include <QString>
#include <QTemporaryDir>

#include <QCoroTask>


#include <QStringList>

#include <QElapsedTimer>

#include <algorithm>
#include <limits>
#include <optional>
#include <ostream>

#include <csignal>

#include <sys/resource.h>
#include <sys/types.h>

// Readable failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(", ").toStdString() << ']';
}

namespace quorvel::test {

// The simulator stand-in's demo set: its booted iPhone and iPad, its shut-down iPhone, two of its apps.
namespace demo {
inline const QString phone = QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-0000000000A1");
inline const QString pad = QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-0000000000A2");
inline const QString shutDownPhone = QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-0000000000A3"); // iPhone SE
inline const QString notes = QStringLiteral("com.example.Notes");
inline const QString shop = QStringLiteral("com.example.Shop");
} // namespace demo

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Files of this process grow to at most `bytes` while it lives (SIGXFSZ ignored): a write that
// reaches past the limit writes what fits (a short write, as a disk that fills up gives), the next
// one fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit small = m_old;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_handler)(int);
};

// Runs a coroutine to completion on the test's event loop.
template <typename T>
auto await(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

// Runs a coroutine on the test's event loop until it ends or the hang deadline passes: its result,
// or nothing when it never ended.
template <typename T>
std::optional<T> awaitUnlessHung(QCoro::Task<T>&& task)
{
    if (!runEventsUntil([&] { return task.isReady(); }))
        return std::nullopt;
    return QCoro::waitFor(std::move(task));
}

// A temporary folder that fails the test loudly when it cannot be made.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Left on disk, for reading after a failure.
    void keep() { m_dir.setAutoRemove(false); }

protected:
    explicit TempDir(const QString& templatePath);

private:
    QTemporaryDir m_dir;
};

// A temporary folder with room below it for local sockets, whose whole path holds at most 107
// bytes: in the temporary folder while its path is short, in /tmp when it is not.
class SocketTempDir : public TempDir {
public:
    SocketTempDir();
};

// Gone or a zombie: either way the process runs no more.
bool processEnded(pid_t pid);

// Writes bytes to a file, creating its parent folders.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// The permission bits of a path, not following a link; 0xFFFF when there is nothing to read.
unsigned modeOf(const QString& path);

} // namespace quorvel::test
