/*
 * Turns an error value into the sentence the user reads. std::visit picks the lambda whose
 * parameter type matches the case held, and the lambda returns either a fixed text or one with a
 * field of the case worked in. Nothing is changed or looked up, so the same value gives the same
 * text each time.
 */
#include "tools/files/FileBridgeError.h"

#include "platform/Overloaded.h"
#include "platform/ShownName.h"

namespace quorvel {

QString FileBridgeError::message() const
{
    using E = FileBridgeError;
    // There is no catch-all lambda, so an alternative added to Case without a lambda here fails to
    // compile. std::visit also needs every lambda to return the same type.
    return std::visit(
        Overloaded{
            [](const E::SimulatorNoLongerBooted&) {
                // The udid stays out of the text. The paths of SourceFileUnavailable and
                // DestinationUnavailable are left out likewise, so callers may leave those fields
                // empty without spoiling the sentence.
                return QStringLiteral("The selected simulator is no longer booted.");
            },
            [](const E::AppNotInstalled& c) {
                return c.bundleIdentifier + QStringLiteral(" isn't installed on this simulator.");
            },
            [](const E::ContainerUnavailable& c) {
                return QStringLiteral("Couldn't resolve a data container for ") + c.bundleIdentifier
                    + QStringLiteral(".");
            },
            [](const E::SourceFileUnavailable&) { return QStringLiteral("The source file is no longer available."); },
            [](const E::DestinationUnavailable&) {
                return QStringLiteral("The destination folder couldn't be created or accessed.");
            },
            [](const E::CopyFailed& c) { return QStringLiteral("Copy failed: ") + c.reason; },
            [](const E::MediaTypeUnsupported& c) {
                // The file name goes through shownName first, while bundle identifiers and reasons
                // are put in as they are.
                return shownName(c.filename) + QStringLiteral(" isn't a supported photo or video type.");
            },
            [](const E::SimctlFailed& c) { return QStringLiteral("simctl failed: ") + c.reason; },
            [](const E::OperationUnsupported& c) { return c.reason; },
            [](const E::FolderContainsUnsupportedItem& c) {
                return QStringLiteral("The folder contains a symbolic link or special file (") + c.relativePath
                    + QStringLiteral("). Links are never followed, so nothing was copied.");
            },
            [](const E::NoBootedSimulator&) { return QStringLiteral("No simulator is booted."); },
            [](const E::MultipleSimulatorsNeedSelection&) {
                return QStringLiteral("Multiple simulators are booted \u2014 choose one.");
            },
            [](const E::AppNotSelected&) { return QStringLiteral("Choose an app first."); },
            [](const E::DocumentHandlerUnavailable&) {
                return QStringLiteral("No app installed on this simulator can open this file type.");
            },
            [](const E::SourceNotAccessibleToSimulator&) {
                return QStringLiteral("The simulator couldn't read the file. The system blocked access to its location.");
            },
            [](const E::OperationCancelled&) { return QStringLiteral("Cancelled."); },
            [](const E::VerificationFailed&) {
                return QStringLiteral("The copy didn't match the original file and was discarded.");
            },
            [](const E::DeliveryUnconfirmed&) {
                // Worded so that the user looks before retrying: the document may have arrived
                // after all, and sending again could open it twice.
                return QStringLiteral("The simulator didn't confirm in time. iOS may still show it \u2014 check the "
                                      "simulator before sending again.");
            },
            [](const E::ContainerMoved&) {
                return QStringLiteral("The app's data container moved \u2014 nothing was copied. Try again.");
            },
        },
        value);
}

} // namespace quorvel
