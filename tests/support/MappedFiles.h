#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace quorvel::test {

// The files a running process has mapped (its libraries among them), by name.
inline QStringList mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0)
            names.append(QFileInfo(QString::fromLocal8Bit(line.mid(path))).fileName());
    }
    names.removeDuplicates();
    return names;
}

} // namespace quorvel::test
