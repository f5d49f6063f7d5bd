#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Push and Privacy & Permissions tools, each with its model built when first needed.
void registerPushPrivacyTools(ToolRegistry& registry, const ToolServices& services);

} // namespace quorvel
