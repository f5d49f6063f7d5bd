#pragma once

#include "Text.h"

#include <string>

namespace quorvel::standin {

// invocations.log: one JSON line per invocation, {"time", "pid", "argv"}, argv being the
// arguments after the program name ("simctl", "list", …).
class InvocationLog {
public:
    static bool append(const std::string& path, const Strings& arguments);
};

} // namespace quorvel::standin
