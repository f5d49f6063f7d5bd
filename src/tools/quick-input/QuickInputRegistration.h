#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Quick Input tool, built at launch: its secrets in the QuickInputSecretStoring among the
// services' extras, its copies through simctl with a time-out of their own, then the stored
// profiles and the selection.
void registerQuickInputTool(ToolRegistry& registry, const ToolServices& services);

} // namespace quorvel
