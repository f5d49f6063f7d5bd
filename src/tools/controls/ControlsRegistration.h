#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Controls tool: its model, built when first needed, keeps its settings in the standard defaults.
void registerControlsTool(ToolRegistry& registry, const ToolServices& services);

} // namespace quorvel
