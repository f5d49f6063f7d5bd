#pragma once

#include "selection/SharedTargetSelection.h"

#include <QString>

#include <functional>

namespace quorvel {

// The live checks the inspector makes before every operation, asked anew at each call.

// Whether the simulator is among the booted devices of the shared device list.
std::function<bool()> simulatorBootedCheck(SharedTargetSelection& selection, QString simulatorUDID);

// Whether the app is installed on the simulator: among all apps of the shared app list (system
// apps and apps the list hides included), and only while that list is the simulator's.
std::function<bool()> appInstalledCheck(SharedTargetSelection& selection, QString simulatorUDID,
                                        QString bundleIdentifier);

} // namespace quorvel
