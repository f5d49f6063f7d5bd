/*
 * Builds checks that can be kept and called later. Each closure owns its copy of the identifiers
 * and reads the shared lists when called, so its answer can change from one call to the next.
 */
#include "tools/data-inspector/DataInspectorTargetChecks.h"

#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QPointer>

#include <algorithm>

namespace quorvel {

std::function<bool()> simulatorBootedCheck(SharedTargetSelection& selection, QString simulatorUDID)
{
    // The QPointer turns null when the selection is destroyed, so a check that outlives it answers
    // false and does not touch a dead object.
    return [selection = QPointer<SharedTargetSelection>(&selection), udid = std::move(simulatorUDID)] {
        if (!selection)
            return false;
        const QList<SimulatorDevice> booted = selection->simulatorDiscovery().bootedDevices();
        return std::any_of(booted.begin(), booted.end(),
                           [&](const SimulatorDevice& device) { return device.udid == udid; });
    };
}

std::function<bool()> appInstalledCheck(SharedTargetSelection& selection, QString simulatorUDID,
                                        QString bundleIdentifier)
{
    return [selection = QPointer<SharedTargetSelection>(&selection), udid = std::move(simulatorUDID),
            bundleIdentifier = std::move(bundleIdentifier)] {
        if (!selection)
            return false;
        const SimulatorAppDiscoveryService& apps = selection->appDiscovery();
        // The list may be another simulator's; without this test, an app installed there would
        // count as installed here.
        if (apps.loadedForUDID() != udid)
            return false;
        return std::any_of(apps.apps().begin(), apps.apps().end(),
                           [&](const SimulatorApp& app) { return app.bundleIdentifier == bundleIdentifier; });
    };
}

} // namespace quorvel
