/*
 * Maps each step to a stable identifier and to the word shown while it runs, and turns an
 * identifier back into its step. The reverse lookup compares against the forward mapping, so the
 * two cannot drift apart as long as a new step is added to both the switch and the array of all
 * steps.
 */
#include "tools/app-data/AppDataResetStep.h"

namespace quorvel {

QString rawValue(AppDataResetStep step)
{
    switch (step) {
    case AppDataResetStep::validateSource:
        return QStringLiteral("validateSource");
    case AppDataResetStep::stageInstalledBuild:
        return QStringLiteral("stageInstalledBuild");
    case AppDataResetStep::terminate:
        return QStringLiteral("terminate");
    case AppDataResetStep::uninstall:
        return QStringLiteral("uninstall");
    case AppDataResetStep::verifyRemoved:
        return QStringLiteral("verifyRemoved");
    case AppDataResetStep::install:
        return QStringLiteral("install");
    case AppDataResetStep::verifyInstalled:
        return QStringLiteral("verifyInstalled");
    case AppDataResetStep::resetPermissions:
        return QStringLiteral("resetPermissions");
    case AppDataResetStep::launch:
        return QStringLiteral("launch");
    }
    // Reached only by a value outside the enumeration, which yields a null string.
    return {};
}

std::optional<AppDataResetStep> appDataResetStepFromRawValue(const QString& text)
{
    // The match is exact and case-sensitive: "install" finds the install step after passing over
    // five others, while "Install" or an empty text finds none.
    for (AppDataResetStep step : allAppDataResetSteps)
        if (rawValue(step) == text)
            return step;
    return std::nullopt;
}

QString title(AppDataResetStep step)
{
    // Not reversible, since both preparation steps give the same word. A run that stages a copy
    // shows "Preparing" across two progress reports.
    switch (step) {
    case AppDataResetStep::validateSource:
    case AppDataResetStep::stageInstalledBuild:
        return QStringLiteral("Preparing");
    case AppDataResetStep::terminate:
        return QStringLiteral("Terminating");
    case AppDataResetStep::uninstall:
        return QStringLiteral("Removing app data");
    case AppDataResetStep::verifyRemoved:
        return QStringLiteral("Verifying removal");
    case AppDataResetStep::install:
        return QStringLiteral("Reinstalling");
    case AppDataResetStep::verifyInstalled:
        return QStringLiteral("Verifying");
    case AppDataResetStep::resetPermissions:
        return QStringLiteral("Resetting permissions");
    case AppDataResetStep::launch:
        return QStringLiteral("Launching");
    }
    return {};
}

} // namespace quorvel
