/*
 * Builds the sentence the user reads for a failed privacy change. The stored case picks one
 * overload of a local visitor, and the details that case carries are put into the text.
 */
#include "simulator/SimulatorPrivacyError.h"

namespace quorvel {

QString SimulatorPrivacyError::message() const
{
    using E = SimulatorPrivacyError;
    // There is no catch-all overload, so a case added to the variant without a text here stops the
    // build.
    struct Texts {
        QString operator()(const E::AppNotInstalled& e) const
        {
            return e.bundleIdentifier + QStringLiteral(" is not installed on this simulator.");
        }
        QString operator()(const E::UnsupportedService& e) const
        {
            return QStringLiteral("Xcode's simctl doesn't list a \u201C") + e.name
                + QStringLiteral("\u201D privacy service.");
        }
        QString operator()(const E::UnsupportedAction& e) const
        {
            // Both titles are the words shown in the interface, not simctl's: grant with all reads
            // "Grant isn't supported for All Permissions. Use Reset to clear it instead."
            return title(e.action) + QStringLiteral(" isn't supported for ") + title(e.service)
                + QStringLiteral(". Use Reset to clear it instead.");
        }
        QString operator()(const E::ProcessLaunchFailure& e) const
        {
            // The reason may also say that a signal ended the child, as runCommand reports that
            // under this case too.
            return QStringLiteral("Couldn't run simctl: ") + e.reason;
        }
        QString operator()(const E::ProcessFailure& e) const
        {
            return QStringLiteral("simctl privacy failed (exit ") + QString::number(e.status) + QStringLiteral("): ")
                + e.reason;
        }
        QString operator()(const E::SimulatorNotSelected&) const
        {
            return QStringLiteral("Choose a booted simulator.");
        }
        QString operator()(const E::SimulatorNotBooted&) const
        {
            return QStringLiteral("The selected simulator is not booted.");
        }
        QString operator()(const E::AppNotSelected&) const { return QStringLiteral("Choose an installed app."); }
        QString operator()(const E::InvalidBundleIdentifier&) const
        {
            return QStringLiteral("That bundle identifier isn't valid.");
        }
        QString operator()(const E::PrivacyStateNotInspectable&) const
        {
            return QStringLiteral("Current authorization state isn't exposed by supported Simulator tooling.");
        }
        QString operator()(const E::OperationCancelled&) const
        {
            // The same case is returned before the change is started and while it runs, so the
            // text can promise neither outcome.
            return QStringLiteral("Cancelled. The change may or may not have been applied.");
        }
        // Shown as it stands: the reason must already be a whole sentence for the user.
        QString operator()(const E::SimulatorStateUnknown& e) const { return e.reason; }
    };
    return std::visit(Texts{}, value);
}

} // namespace quorvel
