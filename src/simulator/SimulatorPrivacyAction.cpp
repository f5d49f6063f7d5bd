/*
 * Turns a privacy action into simctl's verb or a button word, and a verb back into an action.
 */
#include "simulator/SimulatorPrivacyAction.h"

namespace quorvel {

QString rawValue(SimulatorPrivacyAction action)
{
    switch (action) {
    case SimulatorPrivacyAction::grant:
        return QStringLiteral("grant");
    case SimulatorPrivacyAction::revoke:
        return QStringLiteral("revoke");
    case SimulatorPrivacyAction::reset:
        return QStringLiteral("reset");
    }
    // Reached only by a value outside the three enumerators, since each case returns.
    return {};
}

std::optional<SimulatorPrivacyAction> simulatorPrivacyActionFromRawValue(const QString& text)
{
    // Searches through rawValue, so both directions share one spelling. The comparison is
    // case-sensitive: "grant" is found, "Grant" is not.
    for (SimulatorPrivacyAction action : allSimulatorPrivacyActions)
        if (rawValue(action) == text)
            return action;
    return std::nullopt;
}

QString title(SimulatorPrivacyAction action)
{
    switch (action) {
    case SimulatorPrivacyAction::grant:
        return QStringLiteral("Grant");
    case SimulatorPrivacyAction::revoke:
        return QStringLiteral("Revoke");
    case SimulatorPrivacyAction::reset:
        return QStringLiteral("Reset");
    }
    return {};
}

} // namespace quorvel
