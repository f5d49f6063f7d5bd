#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Scenarios tool, built at launch: the library file, the preflight, the executor on the
// default runner with the App Data tool's staging, and the model with a run gate of its own
// beside the shared one.
void registerScenariosTool(ToolRegistry& registry, const ToolServices& services);

} // namespace quorvel
