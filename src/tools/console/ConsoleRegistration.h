#pragma once

#include "panels/ToolRegistry.h"
#include "tools/ConsoleModelLink.h"

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Console, built at launch: its stream service (a new log child per start, batches every
// 0.2 s), then its model. Leaving its screen or quitting stops a running stream.
void registerConsoleTool(ToolRegistry& registry, const ToolServices& services);
// Its steps, on what the environment calls of its model.
ToolRegistry::Steps<ConsoleModelLink> consoleSteps();

} // namespace quorvel
