#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// Calls every tool folder's registration function, in the quit order the folders declare
// (quorvel_tool_registration in their CMakeLists.txt): the registry builds the models at launch,
// runs the quit steps in that order and ends the models in the reverse one. The build writes it.
void registerAllTools(ToolRegistry& registry, const ToolServices& services);

} // namespace quorvel
