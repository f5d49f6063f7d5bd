/*
 * Turns each case of a Quick Input error into the one sentence shown to the user. A visitor picks
 * the wording from the case held and fills in the label, simulator name or reason stored in it.
 * Simulator names go through shownName first, while reasons are inserted as they came, so whoever
 * builds the error must supply readable text.
 */
#include "tools/quick-input/QuickInputError.h"

#include "platform/Overloaded.h"
#include "platform/ShownName.h"

namespace quorvel {

namespace {

const QString dash = QStringLiteral(" \u2014 ");

} // namespace

QString QuickInputError::message() const
{
    using E = QuickInputError;
    // The visitor has a lambda for each alternative of the variant, so adding a case without its
    // message fails to compile instead of showing nothing.
    return std::visit(
        Overloaded{
            [](const E::FieldMissing& e) {
                // The kind's title is lowered to sit inside the sentence: email gives "No email
                // field in this profile", and OTP gives "No otp field in this profile".
                return QStringLiteral("No ") + title(e.kind).toLower() + QStringLiteral(" field in this profile");
            },
            [](const E::NotConfigured& e) {
                // The label may be the user's own text and is lowered too, so "Work Email" reads
                // "No work email configured".
                return QStringLiteral("No ") + e.label.toLower() + QStringLiteral(" configured");
            },
            [](const E::SecretUnavailable& e) {
                // An empty reason adds nothing, not even the full stop: "Password unavailable"
                // against "Password unavailable. " followed by the reason.
                const QString why = e.reason.isEmpty() ? QString() : QStringLiteral(". ") + e.reason;
                return e.label + QStringLiteral(" unavailable") + why;
            },
            [](const E::CopyFailed& e) {
                return QStringLiteral("Couldn't copy to ") + shownName(e.simulatorName) + QStringLiteral(": ")
                    + e.reason;
            },
            [](const E::DeliveryUnverified& e) {
                return QStringLiteral("Couldn't copy ") + e.label + QStringLiteral(" to ") + shownName(e.simulatorName)
                    + dash + QStringLiteral("Quorvel couldn't verify that ") + shownName(e.simulatorName)
                    + QStringLiteral("'s clipboard received it.");
            },
            [](const E::ClearFailed& e) {
                return QStringLiteral("Couldn't clear ") + shownName(e.simulatorName) + QStringLiteral("'s clipboard: ")
                    + e.reason;
            },
            [](const E::MacClipboardWriteFailed& e) {
                return QStringLiteral("Couldn't copy ") + e.label + QStringLiteral(" to ") + shownName(e.simulatorName)
                    + dash
                    + QStringLiteral(
                           "it didn't arrive directly, and Quorvel couldn't use your computer's clipboard to retry.");
            },
            [](const E::SaveFailed& e) { return QStringLiteral("Couldn't save the profile: ") + e.reason; },
            [](const E::NoProfileSelected&) { return QStringLiteral("No Quick Input profile selected"); },
            [](const E::NoSimulatorSelected&) { return QStringLiteral("No Simulator selected"); },
            [](const E::SimulatorUnavailable&) { return QStringLiteral("Selected Simulator unavailable"); },
            [](const E::NothingToClear&) { return QStringLiteral("Nothing Quorvel copied is waiting to be cleared"); },
            [](const E::Busy&) { return QStringLiteral("Another Quick Input action is still running"); },
            [](const E::SimulatorStateUnknown& e) { return e.reason; },
        },
        value);
}

} // namespace quorvel
