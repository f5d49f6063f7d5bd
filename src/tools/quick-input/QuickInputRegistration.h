#pragma once

#include <memory>

namespace quorvel {

class ToolRegistry;
struct ToolServices;
class QuickInputSecretStoring;

// The Quick Input tool, built at launch: its secrets in the given store, its copies through simctl
// with a time-out of their own, then the stored profiles and the selection.
void registerQuickInputTool(ToolRegistry& registry, const ToolServices& services,
                            std::shared_ptr<QuickInputSecretStoring> secrets);

} // namespace quorvel
