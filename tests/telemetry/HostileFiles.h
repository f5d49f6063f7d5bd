#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <functional>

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

} // namespace quorvel::test
