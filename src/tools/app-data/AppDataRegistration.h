#pragma once

#include "panels/ToolRegistry.h"
#include "tools/AppDataModelLink.h"

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The App Data & Reset tool, built at launch: staging below the private temporary root; a run
// changes the apps the list shows.
void registerAppDataTool(ToolRegistry& registry, const ToolServices& services);
// Its steps, on what the environment calls of its model.
ToolRegistry::Steps<AppDataModelLink> appDataSteps();

} // namespace quorvel
