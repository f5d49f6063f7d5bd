/*
 * Gives the texts for changes that were not made, taking the error's own message where the outcome
 * carries one.
 */
#include "tools/controls/SimulatorControlsOperationState.h"

namespace quorvel {

QString SimulatorControlsOutcome::refusedWhileBusyMessage()
{
    return QStringLiteral("Another simulator control change is still running. Try again when it has finished.");
}

std::optional<QString> SimulatorControlsOutcome::failureMessage() const
{
    if (is<RefusedWhileBusy>())
        return refusedWhileBusyMessage();
    if (const auto* unavailable = as<Unavailable>())
        return unavailable->error.message();
    if (const auto* failed = as<Failed>())
        return failed->error.message();
    // Only Done is left here, so an empty result means success.
    return std::nullopt;
}

} // namespace quorvel
