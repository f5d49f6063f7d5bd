#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::standin {

// invocations.log: one JSON line per invocation, {"time", "pid", "argv"}, argv being the
// arguments after the program name ("simctl", "list", …).
class InvocationLog {
public:
    static bool append(const QString& path, const QStringList& arguments);
};

} // namespace quorvel::standin
