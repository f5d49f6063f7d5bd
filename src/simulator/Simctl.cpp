/*
 * Chooses the simctl launcher afresh on each call; an empty override counts as unset.
 */
#include "simulator/Simctl.h"

#include <QtGlobal>

namespace quorvel {

QString simctlExecutable()
{
    const QString overridden = qEnvironmentVariable("QUORVEL_XCRUN");
    return overridden.isEmpty() ? QStringLiteral("/usr/bin/xcrun") : overridden;
}

} // namespace quorvel
