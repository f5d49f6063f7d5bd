#pragma once

#include <QString>

namespace quorvel {

// The program every simctl command line starts: /usr/bin/xcrun, or the file named by
// QUORVEL_XCRUN (the stand-in in tests and in the run script).
QString simctlExecutable();

} // namespace quorvel
