/*
 * Turns each clipboard failure into one sentence for display; SimulatorPasteboardFailure asks
 * whichever error it holds for its own.
 */
#include "tools/quick-input/SimulatorPasteboardError.h"

namespace quorvel {

QString SimulatorPasteboardError::message() const
{
    if (const auto* failed = as<CommandFailed>())
        return failed->message;
    if (const auto* failed = as<VerificationFailed>())
        return failed->message;
    if (is<InvalidTarget>())
        return QStringLiteral("No Simulator was given.");
    if (is<WriteNotAccepted>())
        return QStringLiteral("The Simulator didn't accept the clipboard write.");
    // ClearNotAccepted is the one case left here; a case added to the variant would also get this
    // text.
    return QStringLiteral("The Simulator's clipboard didn't empty.");
}

QString SimulatorPasteboardFailure::message() const
{
    return std::visit([](const auto& failure) { return failure.message(); }, value);
}

} // namespace quorvel
