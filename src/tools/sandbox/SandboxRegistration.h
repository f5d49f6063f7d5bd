#pragma once

#include "tools/sandbox/SandboxInspection.h"

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Sandbox browser: its model, built when first needed, and its panel, whose file inspector
// makeInspector makes.
void registerSandboxTool(ToolRegistry& registry, const ToolServices& services, SandboxInspectorFactory makeInspector);

} // namespace quorvel
