/*
 * Turns a push failure into the sentence the user reads, by visiting the variant with one overload
 * per case. A case added to PushErrorCases without an overload here does not compile.
 */
#include "tools/push-privacy/PushError.h"

namespace quorvel {

QString PushError::message() const
{
    struct Texts {
        QString operator()(const InvalidPayload& e) const { return e.message; }
        QString operator()(const SendFailed& e) const
        {
            // With an exit status of 1 and no error text this reads "Could not send notification:
            // simctl exited with status 1."
            return QStringLiteral("Could not send notification: ") + e.reason;
        }
        QString operator()(const NoSimulator&) const { return QStringLiteral("Select a booted simulator."); }
        QString operator()(const NoApp&) const
        {
            return QStringLiteral("Select an installed app for this simulator. Refresh apps if needed.");
        }
        QString operator()(const SimulatorStateUnknown& e) const { return e.reason; }
    };
    return std::visit(Texts{}, value);
}

} // namespace quorvel
