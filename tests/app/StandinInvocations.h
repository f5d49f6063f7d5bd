#pragma once

// What the program itself asked the simulator stand-in, read from the stand-in's invocation log
// (one JSON line per invocation: {"time", "pid", "argv"}).

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cerrno>
#include <csignal>

namespace quorvel::test {

// Whether the program has read a device list and waits for no other answer: `simctl list devices`
// was asked, and every invocation asked has ended and been reaped, which the program does once it
// has read the answer.
inline bool standinIsIdleAfterADeviceList(const QString& standinHome)
{
    QFile log(standinHome + QStringLiteral("/invocations.log"));
    if (!log.open(QIODevice::ReadOnly))
        return false;
    bool listed = false;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject invocation = QJsonDocument::fromJson(line).object();
        if (invocation.isEmpty())
            continue; // the last line may not be whole yet
        const auto pid = pid_t(invocation.value(QStringLiteral("pid")).toInteger());
        if (pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH))
            return false;
        const QJsonArray arguments = invocation.value(QStringLiteral("argv")).toArray();
        listed =
            listed || (arguments.contains(QStringLiteral("list")) && arguments.contains(QStringLiteral("devices")));
    }
    return listed;
}

} // namespace quorvel::test
