#pragma once

#include "RunEventsUntil.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>

#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::test {

// What may stand where the launch reads a file of its own: none of it may block the read or
// fill the memory. The oversized file holds `content` (something that would otherwise be read
// as valid), padded with spaces to one byte past `limit`.
struct HostileItem {
    const char* what;
    std::function<bool(const QString& path)> make;
};

inline QList<HostileItem> hostileItems(qint64 limit, const QByteArray& content)
{
    const auto native = [](const QString& path) {
        return QFile::encodeName(path);
    };
    return {
        {"a pipe",
         [=](const QString& path) {
             return ::mkfifo(native(path).constData(), 0600) == 0;
         }},
        {"a link to /dev/zero",
         [=](const QString& path) {
             return ::symlink("/dev/zero", native(path).constData()) == 0;
         }},
        {"a folder",
         [](const QString& path) {
             return QDir().mkdir(path);
         }},
        {"an oversized file",
         [=](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
                 && file.write(QByteArray(limit + 1 - content.size(), ' ')) == limit + 1 - content.size();
         }},
    };
}

// Runs `read` on a thread of its own and answers whether it came back before the hang deadline.
// One that still waits then, on a pipe with no writer, is let go (each pipe below `folder` gets a
// writer that leaves at once, which reads as the end of the file), so that the test ends with a
// failure rather than hanging.
inline bool readsWithoutWaiting(const QString& folder, const std::function<void()>& read)
{
    std::future<void> done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::milliseconds(hangDeadlineMs())) == std::future_status::ready) {
        done.get();
        return true;
    }
    do {
        QDirIterator pipes(folder, QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (pipes.hasNext()) {
            struct stat status { };
            const QByteArray path = QFile::encodeName(pipes.next());
            if (::lstat(path.constData(), &status) == 0 && S_ISFIFO(status.st_mode)) {
                const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    ::close(writer);
            }
        }
    } while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
    done.get();
    return false;
}

} // namespace quorvel::test
