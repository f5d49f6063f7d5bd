/*
 * Turns the case a SandboxError holds into the sentence the user reads, and picks out the cases
 * that mean there is no target to work on, without changing the error.
 */
#include "simulator/SandboxError.h"

#include "platform/Overloaded.h"
#include "simulator/SimctlRunner.h"

namespace quorvel {

QString SandboxError::message() const
{
    // The set needs a lambda for each alternative of the variant, so a case added to
    // SandboxErrorCases does not compile until it has its sentence here. UnsupportedItem and
    // SimulatorStateUnknown show their reason as it stands, so their creator has to supply a whole
    // sentence, such as "Folders can't be replaced."; the cases with a "failed:" prefix need just
    // the cause.
    return std::visit(
        Overloaded{
            [](const AppNotInstalled& e) {
                return e.bundleIdentifier + QStringLiteral(" isn't installed on this simulator.");
            },
            [](const ContainerUnavailable& e) {
                return QStringLiteral("Couldn't resolve a data container for ") + e.bundleIdentifier + QLatin1Char('.');
            },
            [](const ItemNotFound&) { return QStringLiteral("That item is no longer there."); },
            [](const PathEscapesContainer&) { return QStringLiteral("That path is outside the app's sandbox."); },
            [](const ExternalSymlinkBlocked&) {
                return QStringLiteral("That symbolic link points outside the app's sandbox and can't be opened.");
            },
            [](const DestinationExists& e) { return e.name + QStringLiteral(" already exists."); },
            [](const InvalidName& e) { return QLatin1Char('"') + e.name + QStringLiteral("\" isn't a valid name."); },
            [](const RootProtected& e) { return e.name + QStringLiteral(" can't be deleted."); },
            [](const RenameFailed& e) { return QStringLiteral("Rename failed: ") + e.reason; },
            [](const DeleteFailed& e) { return QStringLiteral("Delete failed: ") + e.reason; },
            [](const ImportFailed& e) { return QStringLiteral("Import failed: ") + e.reason; },
            [](const ExportFailed& e) { return QStringLiteral("Export failed: ") + e.reason; },
            [](const ReplaceFailed& e) { return QStringLiteral("Replace failed: ") + e.reason; },
            [](const UnsupportedItem& e) { return e.reason; },
            [](const NoSimulatorSelected&) { return QStringLiteral("Select a simulator first."); },
            [](const SimulatorNotBooted&) { return QStringLiteral("The selected simulator is no longer booted."); },
            [](const NoAppSelected&) { return QStringLiteral("Select an app to browse its sandbox."); },
            [](const StaleSession&) {
                return QStringLiteral("The simulator, app, or container changed \u2014 refresh and try again.");
            },
            [](const SimulatorStateUnknown& e) { return e.reason; },
            [](const NotAnswering& e) { return notAnsweringText(e.after); },
        },
        value);
}

// ContainerUnavailable, StaleSession and NotAnswering are not in the list and give false, like the
// failed operations. A new case also gives false until it is added here, and the compiler does not
// ask for it as it does in message().
bool SandboxError::isUnavailability() const
{
    return is<AppNotInstalled>() || is<NoSimulatorSelected>() || is<SimulatorNotBooted>() || is<NoAppSelected>()
        || is<SimulatorStateUnknown>();
}

} // namespace quorvel
