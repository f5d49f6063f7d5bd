#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::standin {

// invocations.log: one JSON line per invocation, {"time", "pid", "argv"}, argv being the
// arguments after the program name ("simctl", "list", …). The pid is the caller's: the process that
// the program started, also when a server runs the call in a process of its own.
class InvocationLog {
public:
    static bool append(const QString& path, const QStringList& arguments);
};

} // namespace quorvel::standin
