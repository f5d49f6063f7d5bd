/*
 * Maps each failure of the tool to the sentence the user reads, and hands out the simctl
 * diagnostic separately so that the two do not mix.
 */
#include "tools/deep-links/DeepLinkError.h"

#include "platform/Overloaded.h"

namespace quorvel {

// There is no catch-all handler, so a new case in the variant does not compile until it gets a
// sentence here. SimulatorStateUnknown is the one case that brings its own text; SimctlFailed
// shows a fixed sentence and leaves its reason to reason().
QString DeepLinkError::message() const
{
    using E = DeepLinkError;
    return std::visit(
        Overloaded{
            [](const E::SimctlFailed&) { return QStringLiteral("Couldn't send the URL to the simulator."); },
            [](const E::EmptyURL&) { return QStringLiteral("Enter a URL first."); },
            [](const E::MissingScheme&) {
                return QStringLiteral("The URL needs a scheme, like myapp:// or https://.");
            },
            [](const E::MalformedURL&) { return QStringLiteral("That doesn't look like a valid URL."); },
            [](const E::NoSimulatorSelected&) { return QStringLiteral("Select a simulator first."); },
            [](const E::SimulatorNotBooted&) { return QStringLiteral("The selected simulator is no longer booted."); },
            [](const E::OpenAlreadyInProgress&) { return QStringLiteral("A deep link is already opening."); },
            [](const E::NoHandler&) {
                return QStringLiteral("No app on the simulator is registered to handle this URL.");
            },
            [](const E::PersistenceFailed&) { return QStringLiteral("Couldn't save your recents or favorites."); },
            [](const E::ClipboardFailed&) { return QStringLiteral("Couldn't copy the URL to the clipboard."); },
            [](const E::SimulatorStateUnknown& c) { return c.reason; },
        },
        value);
}

std::optional<QString> DeepLinkError::reason() const
{
    // An empty diagnostic is still returned as a value; nothing means another case.
    if (const auto* failed = as<SimctlFailed>())
        return failed->reason;
    return std::nullopt;
}

} // namespace quorvel
