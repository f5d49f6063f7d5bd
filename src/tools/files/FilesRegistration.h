#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Files tool: its model over the shared selection, built when first needed, and its panel.
void registerFilesTool(ToolRegistry& registry, const ToolServices& services);

} // namespace quorvel
