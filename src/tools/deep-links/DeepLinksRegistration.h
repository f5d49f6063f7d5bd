#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Open URL tool: its model, built when first needed, starts with its stored recents and favourites.
void registerDeepLinksTool(ToolRegistry& registry, const ToolServices& services);

} // namespace quorvel
