/*
 * Turns a screenshot failure into the text the user reads: message() gives the main sentence and
 * detail() an optional second one. Diagnostic text from simctl stays out of both unless the error
 * marks it as meant for the user.
 */
#include "tools/capture/ScreenshotError.h"

#include "platform/Overloaded.h"

namespace quorvel {

QString ScreenshotError::message() const
{
    using E = ScreenshotError;
    // There is no catch-all, so a new case does not compile until it has a sentence here.
    // SaveFailed appends its reason: "disk full" gives "Save failed: disk full".
    return std::visit(
        Overloaded{
            [](const E::SimctlFailed&) { return QStringLiteral("Screenshot capture failed."); },
            [](const E::SaveFailed& c) { return QStringLiteral("Save failed: ") + c.reason; },
            [](const E::NoSimulatorSelected&) { return QStringLiteral("Select a simulator first."); },
            [](const E::SimulatorNotBooted&) { return QStringLiteral("The selected simulator is no longer booted."); },
            [](const E::CaptureAlreadyInProgress&) { return QStringLiteral("A capture is already in progress."); },
            [](const E::TemporaryLocationUnavailable&) {
                return QStringLiteral("Couldn't prepare a temporary location for the screenshot.");
            },
            [](const E::OutputMissing&) { return QStringLiteral("The screenshot wasn't created."); },
            [](const E::InvalidImage&) { return QStringLiteral("The captured image couldn't be read."); },
            [](const E::ClipboardFailed&) { return QStringLiteral("Couldn't copy the screenshot to the clipboard."); },
            [](const E::DestinationUnavailable&) {
                return QStringLiteral("The screenshot folder is unavailable. Choose another folder.");
            },
            [](const E::RevealUnavailable&) { return QStringLiteral("Save the screenshot first."); },
            [](const E::SimulatorStateUnknown& c) { return c.reason; },
        },
        value);
}

std::optional<QString> ScreenshotError::detail() const
{
    // The flag is off by default, so simctl's raw output stays hidden.
    if (const auto* failed = as<SimctlFailed>(); failed && failed->reasonIsForTheUser)
        return failed->reason;
    // An empty reason counts as no detail, which spares the panel a blank line.
    if (const auto* unavailable = as<TemporaryLocationUnavailable>(); unavailable && !unavailable->reason.isEmpty())
        return unavailable->reason;
    return std::nullopt;
}

} // namespace quorvel
