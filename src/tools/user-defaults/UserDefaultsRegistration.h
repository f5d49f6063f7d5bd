#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The UserDefaults editor: its model, built when first needed, runs `defaults` with 20 s and holds
// the shared gate for its changes.
void registerUserDefaultsTool(ToolRegistry& registry, const ToolServices& services);

} // namespace quorvel
