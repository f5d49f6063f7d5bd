#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quorvel {

// One step of a reset, reinstall or install-over. The declaration order is the only order in which
// steps ever run; the raw value is the case name.
enum class AppDataResetStep {
    validateSource,
    stageInstalledBuild,
    terminate,
    uninstall,
    verifyRemoved,
    install,
    verifyInstalled,
    resetPermissions,
    launch,
};

inline constexpr std::array<AppDataResetStep, 9> allAppDataResetSteps{
    AppDataResetStep::validateSource,  AppDataResetStep::stageInstalledBuild, AppDataResetStep::terminate,
    AppDataResetStep::uninstall,       AppDataResetStep::verifyRemoved,       AppDataResetStep::install,
    AppDataResetStep::verifyInstalled, AppDataResetStep::resetPermissions,    AppDataResetStep::launch,
};

QString rawValue(AppDataResetStep step);
std::optional<AppDataResetStep> appDataResetStepFromRawValue(const QString& text);
// The progress word: "Preparing" for both preparation steps, then "Terminating", "Removing app data",
// "Verifying removal", "Reinstalling", "Verifying", "Resetting permissions", "Launching".
QString title(AppDataResetStep step);

} // namespace quorvel
