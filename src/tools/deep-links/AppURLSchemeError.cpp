/*
 * Maps each failure case to a fixed sentence for the user, and hands out simctl's own diagnostic
 * through a separate call.
 */
#include "tools/deep-links/AppURLSchemeError.h"

#include "platform/Overloaded.h"
#include "simulator/SimctlRunner.h"

namespace quorvel {

QString AppURLSchemeError::message() const
{
    using E = AppURLSchemeError;
    // With no catch-all lambda, a case added to the variant does not compile until it gets its
    // sentence here.
    return std::visit(
        Overloaded{
            [](const E::SimctlFailed&) { return QStringLiteral("Couldn't locate the app on the simulator."); },
            [](const E::AppNotInstalled&) {
                return QStringLiteral("The app is no longer installed on this simulator.");
            },
            [](const E::InvalidSimulator&) { return QStringLiteral("The simulator is no longer available."); },
            [](const E::InfoPlistMissing&) { return QStringLiteral("The app has no Info.plist."); },
            [](const E::InfoPlistUnreadable&) { return QStringLiteral("The app's Info.plist couldn't be read."); },
            [](const E::NotAnswering& e) { return notAnsweringText(e.after); },
        },
        value);
}

std::optional<QString> AppURLSchemeError::reason() const
{
    // A SimctlFailed with an empty reason still yields a present, empty string; only the other
    // cases give nullopt.
    if (const auto* failed = as<SimctlFailed>())
        return failed->reason;
    return std::nullopt;
}

} // namespace quorvel
