#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

#include <sys/stat.h>

namespace quorvel::test {

// What may stand where the program expects a small regular file: each would hang a plain read or
// fill memory with it.
struct HostileFile {
    const char* name;
    std::function<bool(const QString& path)> make;
};

inline const QList<HostileFile>& hostileFiles()
{
    static const QList<HostileFile> files{
        {"a named pipe", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to /dev/zero", [](const QString& path) { return QFile::link("/dev/zero", path); }},
        {"a folder", [](const QString& path) { return QDir().mkpath(path + "/inside"); }},
        {"a 2 GiB sparse file",
         [](const QString& path) {
             QFile huge(path);
             return huge.open(QIODevice::WriteOnly) && huge.resize(qint64(2) << 30);
         }},
    };
    return files;
}

} // namespace quorvel::test
