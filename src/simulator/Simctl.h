#pragma once

#include "simulator/ProcessRunner.h"

#include <QString>

namespace quorvel {

// The program every simctl command line starts: /usr/bin/xcrun, or the file named by
// QUORVEL_XCRUN (the stand-in in tests and in the run script).
QString simctlExecutable();

// The run closure the services use by default: ProcessRunner::run with its default options,
// cancelled through the caller's stop token.
ProcessRunClosure standardProcessRunClosure();

} // namespace quorvel
