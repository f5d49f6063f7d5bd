#include "simulator/Simctl.h"

#include <QtGlobal>

namespace quorvel {

QString simctlExecutable()
{
    const QString overridden = qEnvironmentVariable("QUORVEL_XCRUN");
    return overridden.isEmpty() ? QStringLiteral("/usr/bin/xcrun") : overridden;
}

ProcessRunClosure standardProcessRunClosure()
{
    return [](const QString& executable, const QStringList& arguments,
              std::stop_token stop) -> QCoro::Task<ProcessRunner::Result> {
        ProcessRunner::Options options;
        options.stop = std::move(stop);
        return ProcessRunner::run(executable, arguments, std::move(options));
    };
}

} // namespace quorvel
