#pragma once

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"
#include "simulator/SimulatorDevice.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "toolbar/WorkspaceDashboardPresentation.h"
#include "tools/CommandEnvironmentProviding.h"

#include <QList>

namespace quorvel {

class LocationSimulatorViewModel;
class ScenariosViewModel;
class SimulatorControlsViewModel;

// What workspace opening, resolution and restore read and call on the application, beyond what
// commands do: the device list, the scenario library, the runner of temporary services and
// the dashboard, and the tool models a restore drives. The application's environment is the one implementation. Main thread only.
class WorkspaceEnvironmentProviding : public CommandEnvironmentProviding {
public:
    // Every discovered simulator, in every state, in list order.
    virtual QList<SimulatorDevice> simulatorDevices() const { return simulatorDiscovery().devices(); }
    virtual ScenariosViewModel& scenarios() const = 0;
    virtual LocationSimulatorViewModel& locationSimulator() const = 0;
    virtual SimulatorControlsViewModel& simulatorControls() const = 0;
    // The closure every service of the environment runs simctl through, with its time-out.
    virtual const SimctlRunner& defaultRun() const = 0;
    // Opens the Workspaces tool on the dashboard of these tools.
    virtual void showWorkspaceDashboard(const WorkspaceDashboardPresentation& presentation) = 0;
    // Leaves an open workspace dashboard; the Workspaces tool stays open on its list.
    virtual void closeWorkspaceDashboard() = 0;
};

} // namespace quorvel
