#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Sandbox browser: its model, built when first needed, and its panel, whose file inspector
// the SandboxInspectorFactory among the services' extras makes.
void registerSandboxTool(ToolRegistry& registry, const ToolServices& services);

} // namespace quorvel
