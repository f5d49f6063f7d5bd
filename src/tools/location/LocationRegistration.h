#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Location tool: its point-mode model, built when first needed, holds its routes model.
void registerLocationTool(ToolRegistry& registry, const ToolServices& services);

} // namespace quorvel
