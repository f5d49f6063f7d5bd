/*
 * File and process helpers for tests: temporary folders, whole-file reads and writes, permission
 * bits and a check for ended processes. Folders and file contents report failure by throwing,
 * while the two queries answer with a value.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include <sys/stat.h>

namespace quorvel::test {

TempDir::TempDir()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

TempDir::TempDir(const QString& templatePath) : m_dir(templatePath)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

namespace {

QString socketFolderTemplate()
{
    // Leaves more than half of a socket path's 107 bytes to what the test puts below it.
    constexpr qsizetype longestBase = 40;
    // Measured in encoded bytes, as the socket limit is. A base of 40 plus the suffix's 15 makes
    // 55, which leaves 52 of the 107.
    const QString base = QDir::tempPath();
    return (QFile::encodeName(base).size() <= longestBase ? base : QStringLiteral("/tmp"))
        + QStringLiteral("/sockets-XXXXXX");
}

} // namespace

SocketTempDir::SocketTempDir() : TempDir(socketFolderTemplate()) { }

bool processEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // The process name stands in parentheses and may itself hold spaces or a ')', so the state is
    // sought after the last one: "42 (a) b) Z 1" gives Z.
    const QByteArray line = stat.readAll();
    const qsizetype paren = line.lastIndexOf(')');
    return paren < 0 || line.mid(paren + 2, 1) == "Z";
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

unsigned modeOf(const QString& path)
{
    // The failure value 0xFFFF lies above the 07777 mask, so no real mode can equal it.
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0xFFFF;
    return info.st_mode & 07777;
}

} // namespace quorvel::test
