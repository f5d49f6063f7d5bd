#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Apps tool, built at launch: after an install or uninstall the shared app list follows.
void registerAppsTool(ToolRegistry& registry, const ToolServices& services);

} // namespace quorvel
