/*
 * Ties the Console's stream service, model and view to the tool registry, and gives the registry
 * one stop action for both hiding and quitting.
 */
#include "tools/console/ConsoleRegistration.h"

#include "panels/ToolRegistry.h"
#include "tools/ToolServices.h"
#include "tools/console/ConsoleLogsView.h"
#include "tools/console/ConsoleLogsViewModel.h"
#include "tools/console/SimulatorLogStreamService.h"

namespace quorvel {

ToolRegistry::Steps<ConsoleModelLink> consoleSteps()
{
    // The check keeps a failed state and its error in place when no process runs, since
    // stopStream() sets the stopped state regardless.
    const auto stop = [](ConsoleModelLink& model) {
        if (model.hasRunningStream())
            model.stopStream();
    };
    return {.hidden = stop, .quit = stop};
}

void registerConsoleTool(ToolRegistry& registry, const ToolServices& services)
{
    // The stream service outlives the model: the registry ends its models before its entries.
    auto stream =
        std::make_shared<SimulatorLogStreamService>(services.run, SimulatorLogStreamService::standardFlushInterval);
    registry.add<ConsoleLogsViewModel>(
        EdgeTool::console,
        [&services, stream] {
            // The factory shares ownership of the stream but holds the services by reference, so
            // they must outlive it.
            return std::make_unique<ConsoleLogsViewModel>(services.selection, services.appDiscovery, *stream);
        },
        [pasteboard = services.pasteboard](ConsoleLogsViewModel& model, QWidget* parent) -> QWidget* {
            return new ConsoleLogsView(model, {.pasteboard = pasteboard}, parent);
        },
        ToolRegistry::stepsFor<ConsoleLogsViewModel>(consoleSteps()), ToolRegistry::Build::atLaunch);
}

} // namespace quorvel
