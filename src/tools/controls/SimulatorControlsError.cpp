/*
 * Turns each failure case into one sentence for the user. Some cases have fixed wording, while
 * others pass on the text they carry.
 */
#include "tools/controls/SimulatorControlsError.h"

#include "platform/Overloaded.h"

namespace quorvel {

QString SimulatorControlsError::message() const
{
    using E = SimulatorControlsError;
    return std::visit(
        Overloaded{
            [](const E::SimctlFailed& e) {
                // Status 3 with reason "no device" reads "Simulator command failed (exit 3): no
                // device". Without a status the bracketed part is left out, so a status of 0 would
                // still be shown.
                QString text = QStringLiteral("Simulator command failed");
                if (e.status)
                    text += QStringLiteral(" (exit ") + QString::number(*e.status) + QLatin1Char(')');
                return text + QStringLiteral(": ") + e.reason;
            },
            [](const E::InvalidStatusBarValue& e) { return e.message; },
            [](const E::NoSimulatorSelected&) { return QStringLiteral("Choose a booted simulator."); },
            [](const E::SimulatorNotBooted&) {
                return QStringLiteral("The selected simulator is no longer booted. Choose a simulator explicitly.");
            },
            [](const E::PersistenceFailed&) { return QStringLiteral("Could not save the status bar draft."); },
            [](const E::EmptyStatusBarOverride&) {
                return QStringLiteral("Set at least one status bar field before applying.");
            },
            [](const E::SimulatorStateUnknown& c) { return c.reason; },
        },
        value);
}

} // namespace quorvel
