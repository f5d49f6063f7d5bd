/*
 * Answers the non-virtual lookups from whatever selection() returns at the moment of the call, so
 * nothing is cached here.
 */
#include "tools/CommandEnvironmentProviding.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorAppDiscoveryService.h"

namespace quorvel {

std::optional<QString> CommandEnvironmentProviding::selectedSimulatorUDID() const
{
    return selection().selectedSimulatorUDID();
}

std::optional<QString> CommandEnvironmentProviding::selectedBundleIdentifier() const
{
    return selection().selectedBundleIdentifier();
}

// Linear search by exact, case-sensitive identifier; the match is returned as a copy, independent
// of the list.
std::optional<SimulatorApp> CommandEnvironmentProviding::listedApp(const QString& bundleIdentifier) const
{
    for (const SimulatorApp& app : selection().appDiscovery().visibleApps())
        if (app.bundleIdentifier == bundleIdentifier)
            return app;
    return std::nullopt;
}

} // namespace quorvel
