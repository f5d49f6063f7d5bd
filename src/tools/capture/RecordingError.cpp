/*
 * Turns a recording error into the text shown for it. message() picks one sentence by the
 * alternative the variant holds, and detail() adds the underlying reason for the one case that
 * offers it separately.
 */
#include "tools/capture/RecordingError.h"

#include "platform/Overloaded.h"

namespace quorvel {

QString RecordingError::message() const
{
    using E = RecordingError;
    // There is no catch-all handler, so a new alternative does not compile until it has a sentence
    // here. std::visit also needs the same return type from every handler. Most sentences are
    // fixed, and SaveFailed appends its reason: "disk full" reads "Save failed: disk full".
    // SimulatorStateUnknown has no wording of its own, so its reason must be a complete sentence.
    return std::visit(
        Overloaded{
            [](const E::LaunchFailed&) { return QStringLiteral("Couldn't start recording."); },
            [](const E::UnexpectedProcessExit&) { return QStringLiteral("The recording stopped unexpectedly."); },
            [](const E::InvalidMovie&) { return QStringLiteral("The recording couldn't be read."); },
            [](const E::SaveFailed& c) { return QStringLiteral("Save failed: ") + c.reason; },
            [](const E::NoSimulatorSelected&) { return QStringLiteral("Select a simulator first."); },
            [](const E::SimulatorNotBooted&) { return QStringLiteral("The selected simulator is no longer booted."); },
            [](const E::RecordingAlreadyInProgress&) { return QStringLiteral("A recording is already in progress."); },
            [](const E::TemporaryLocationUnavailable&) {
                return QStringLiteral("Couldn't prepare a temporary location for the recording.");
            },
            [](const E::SimulatorRecordingResourceBusy&) {
                return QStringLiteral("The simulator is already recording (possibly outside Quorvel). Wait for it to "
                                      "finish, or use a different simulator.");
            },
            [](const E::StartHandshakeTimedOut&) {
                return QStringLiteral("The simulator didn't confirm the recording started.");
            },
            [](const E::GracefulStopTimedOut&) {
                return QStringLiteral("The simulator didn't finish stopping the recording.");
            },
            [](const E::MissingMovie&) { return QStringLiteral("The recording wasn't created."); },
            [](const E::StaleTarget&) {
                return QStringLiteral("The simulator or session changed \u2014 recording state is no longer valid.");
            },
            [](const E::Cancelled&) { return QStringLiteral("Cancelled."); },
            [](const E::ClipboardFailed&) { return QStringLiteral("Couldn't copy the recording to the clipboard."); },
            [](const E::DestinationUnavailable&) {
                return QStringLiteral("The movies folder is unavailable. Choose another folder.");
            },
            [](const E::RevealUnavailable&) { return QStringLiteral("Save the recording first."); },
            [](const E::SimulatorStateUnknown& c) { return c.reason; },
        },
        value);
}

// Only TemporaryLocationUnavailable yields a detail. The reason that validation stores in
// InvalidMovie appears neither here nor in message().
std::optional<QString> RecordingError::detail() const
{
    // An empty reason counts as none, so a caller that gets a value always has text to show.
    if (const auto* unavailable = as<TemporaryLocationUnavailable>(); unavailable && !unavailable->reason.isEmpty())
        return unavailable->reason;
    return std::nullopt;
}

} // namespace quorvel
