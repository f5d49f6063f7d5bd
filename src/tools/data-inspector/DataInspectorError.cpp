/*
 * Turns an error case into the sentence the user reads, by visiting the variant with one lambda
 * for each case. No lambda is generic, so a case added to the variant without a sentence here does
 * not compile. Cases with a payload join it to fixed text, except ReadOnly, whose payload is the
 * whole message.
 */
#include "tools/data-inspector/DataInspectorError.h"

#include "platform/Overloaded.h"

namespace quorvel {

QString DataInspectorError::message() const
{
    using E = DataInspectorError;
    // std::visit has one result type, so each lambda has to return the same type, here QString.
    return std::visit(
        Overloaded{
            [](const E::AppNotInstalled& e) {
                return e.bundleIdentifier + QStringLiteral(" isn't installed on this simulator.");
            },
            [](const E::ContainerUnavailable& e) {
                // The full stop comes after the payload: "com.example.app" gives "Couldn't resolve
                // a data container for com.example.app."
                return QStringLiteral("Couldn't resolve a data container for ") + e.bundleIdentifier + u'.';
            },
            [](const E::MalformedPlist& e) {
                // The reason ends the sentence and no full stop is added, so "unexpected end"
                // gives "This property list couldn't be parsed: unexpected end".
                return QStringLiteral("This property list couldn't be parsed: ") + e.reason;
            },
            [](const E::MalformedJSON& e) { return QStringLiteral("This JSON couldn't be parsed: ") + e.reason; },
            [](const E::SQLiteOpenFailed& e) { return QStringLiteral("Couldn't open this database: ") + e.reason; },
            [](const E::SQLiteQueryFailed& e) { return QStringLiteral("Query failed: ") + e.reason; },
            [](const E::ReadOnly& e) { return e.reason; },
            [](const E::ValidationFailed& e) { return QStringLiteral("Couldn't save: ") + e.reason; },
            [](const E::ReplaceFailed& e) { return QStringLiteral("Save failed: ") + e.reason; },
            [](const E::StaleTarget&) {
                // inspectorError() falls back to this case for sandbox errors it does not tell
                // apart, so the sentence names simulator, app and container together.
                return QStringLiteral("The simulator, app, or container changed \u2014 reopen this item.");
            },
            [](const E::SimulatorNotBooted&) { return QStringLiteral("The selected simulator is no longer booted."); },
            [](const E::ContainerChanged&) {
                return QStringLiteral("The app's data container changed (reinstall or reset) \u2014 reopen this item.");
            },
            [](const E::ItemNotFound&) { return QStringLiteral("That item is no longer there."); },
            [](const E::PathEscapesContainer&) { return QStringLiteral("That path is outside the app's sandbox."); },
            [](const E::ExternalSymlinkBlocked&) {
                return QStringLiteral("That symbolic link points outside the app's sandbox and can't be opened.");
            },
            [](const E::UnsupportedFormat&) {
                return QStringLiteral(
                    "This file isn't a format Quorvel can inspect. Use Quick Look or Export instead.");
            },
            [](const E::FileTooLarge&) {
                // The 64 is written out here and not taken from maximumInspectedFileSize, so a
                // change of that limit has to be made in this text too.
                return QStringLiteral("This file is larger than the 64 MiB Quorvel can inspect. Use Quick Look or "
                                      "Export instead.");
            },
            [](const E::SQLiteBusy&) {
                return QStringLiteral("The database is locked by another process. Try again.");
            },
            [](const E::TerminationRequired&) { return QStringLiteral("Terminate the app before editing this file."); },
            [](const E::StaleData&) {
                return QStringLiteral(
                    "This file changed on disk since it was loaded \u2014 reload to see the current content.");
            },
            [](const E::Cancelled&) { return QStringLiteral("Cancelled."); },
            [](const E::MutationInProgress&) {
                return QStringLiteral(
                    "Another operation (Reset App Data or a running scenario) is in progress on this simulator.");
            },
        },
        value);
}

} // namespace quorvel
