#include "FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <array>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::standin::FileSystem {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool lstatOf(const QString& path, struct stat& info)
{
    return ::lstat(native(path).constData(), &info) == 0;
}

} // namespace

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    return writeAtomically(path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    const QString temporary = info.absolutePath() + "/." + info.fileName() + ".tmp-" + newUuid();
    QFile file(temporary);
    // The permissions apply as the file is created (less the umask), so it is never readable by others.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written || ::rename(native(temporary).constData(), native(path).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

std::optional<QByteArray> read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<nlohmann::ordered_json> readJson(const QString& path)
{
    const auto bytes = read(path);
    if (!bytes)
        return std::nullopt;
    auto value = nlohmann::ordered_json::parse(bytes->constData(), bytes->constData() + bytes->size(),
                                               nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

bool writeJson(const QString& path, const nlohmann::ordered_json& value)
{
    return writeAtomically(path, QByteArray::fromStdString(value.dump(2) + "\n"));
}

bool copyItem(const QString& source, const QString& target)
{
    struct stat info {};
    if (!lstatOf(source, info) || exists(target))
        return false;
    if (S_ISLNK(info.st_mode)) {
        std::array<char, 4096> buffer {};
        const auto length = ::readlink(native(source).constData(), buffer.data(), buffer.size() - 1);
        return length >= 0 && ::symlink(buffer.data(), native(target).constData()) == 0;
    }
    if (S_ISREG(info.st_mode))
        return QFile::copy(source, target);
    if (!S_ISDIR(info.st_mode) || !QDir().mkdir(target))
        return false;
    const auto names = QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                              | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!copyItem(source + "/" + name, target + "/" + name))
            return false;
    }
    return true;
}

bool copyItemAtomically(const QString& source, const QString& target)
{
    const QFileInfo info(target);
    const QString partial = info.absolutePath() + "/.partial-" + newUuid();
    if (copyItem(source, partial) && !exists(target)
        && ::rename(native(partial).constData(), native(target).constData()) == 0)
        return true;
    removeItem(partial);
    return false;
}

bool removeItem(const QString& path)
{
    struct stat info {};
    if (!lstatOf(path, info))
        return errno == ENOENT;
    if (S_ISDIR(info.st_mode))
        return QDir(path).removeRecursively();
    return ::unlink(native(path).constData()) == 0;
}

bool retireItem(const QString& path)
{
    if (!exists(path))
        return true;
    const QFileInfo info(path);
    const QString retired = info.absolutePath() + "/.retired-" + newUuid();
    if (::rename(native(path).constData(), native(retired).constData()) != 0)
        return false;
    removeItem(retired);
    return true;
}

bool makeFolder(const QString& path) { return QDir().mkpath(path); }

bool isDirectory(const QString& path)
{
    struct stat info {};
    return lstatOf(path, info) && S_ISDIR(info.st_mode);
}

bool exists(const QString& path)
{
    struct stat info {};
    return lstatOf(path, info);
}

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

bool isUuid(const QString& text)
{
    static const QString shape = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    if (text.size() != shape.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (shape[i] == '-' ? c != '-' : !hex)
            return false;
    }
    return true;
}

QString fileUrl(const QString& path, bool folder)
{
    static const QByteArray unreserved = "-._~/";
    QString url = "file://";
    for (const char byte : path.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || unreserved.contains(char(c)))
            url += QChar(c);
        else
            url += QString::asprintf("%%%02X", c);
    }
    if (folder && !url.endsWith('/'))
        url += '/';
    return url;
}

QString isoNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace quorvel::standin::FileSystem
