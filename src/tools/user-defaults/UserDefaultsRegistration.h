#pragma once

#include "process/ProcessRunner.h"

#include <optional>

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The UserDefaults editor: its model, built when first needed, runs `defaults` with 20 s and holds
// the shared gate for its changes. run: its runner, which feeds `defaults import` its property
// list; the live one when absent.
void registerUserDefaultsTool(ToolRegistry& registry, const ToolServices& services,
                              std::optional<ProcessRunWithInputClosure> run);

} // namespace quorvel
