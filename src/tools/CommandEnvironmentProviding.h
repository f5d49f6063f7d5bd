#pragma once

#include "simulator/SimulatorApp.h"
#include "toolbar/EdgeTool.h"

#include <QString>

#include <optional>

namespace quorvel {

class SharedTargetSelection;
class SimulatorDiscoveryService;
class ToolRegistry;

// How commands reach the application: the shared selection, the tool-opening operation and the
// registry whose tools added their commands. The application's environment is the one
// implementation; tests build one over real models. A tool's commands reach its model through
// what the tool captured when it added them. Main thread only.
class CommandEnvironmentProviding {
public:
    virtual ~CommandEnvironmentProviding() = default;

    virtual SharedTargetSelection& selection() const = 0;
    virtual SimulatorDiscoveryService& simulatorDiscovery() const = 0;
    // The tool whose panel is open.
    virtual std::optional<EdgeTool> expandedTool() const = 0;
    // Opens the tool's panel, or closes it when it is the open one; a toolbar tile does the same.
    virtual void toggleTool(EdgeTool tool) = 0;
    // Whether a screen recording runs; the palette's Open Recording row says so.
    virtual bool isRecordingActive() const { return false; }
    // The registry the tools added their commands to; without one only the palette's own are listed.
    virtual const ToolRegistry* toolRegistry() const { return nullptr; }

    std::optional<QString> selectedSimulatorUDID() const;
    std::optional<QString> selectedBundleIdentifier() const;
    // The current record of an app among the visible apps of the shared list.
    std::optional<SimulatorApp> listedApp(const QString& bundleIdentifier) const;
};

} // namespace quorvel
