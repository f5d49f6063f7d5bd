/*
 * Translates failures of the simulator services into the tool's own cases, and each case into text
 * for the user. The from() overloads look first at the error's case, where that says more than the
 * step does, and otherwise leave the choice to fromDescription(), which goes by the step that
 * failed. message() later builds the sentence from the fields of the case, so wording is decided
 * there and not at the point of failure. A case added to either variant needs its own lambda in
 * the matching visitor, or std::visit does not compile.
 */
#include "tools/app-data/AppDataResetError.h"

#include "platform/Overloaded.h"

#include "simulator/SimulatorPrivacyError.h"

#include "simulator/SimulatorAppError.h"

namespace quorvel {

namespace {

using E = AppDataResetError;

// Goes straight after a reason, hence the leading space. No punctuation is added between them, so
// the reason brings its own full stop: "disk full." becomes "disk full. Nothing was changed."
const QString nothingChanged = QStringLiteral(" Nothing was changed.");

} // namespace

// Gives a phrase without capital or full stop, as the InvalidAppBundle message puts text on both
// sides. A minimum of "17.0" ends up as "That .app can't be installed: it needs iOS 17.0 or later.
// Nothing was changed."
QString InvalidAppBundleReason::message() const
{
    return std::visit(
        Overloaded{
            [](const RequiresNewerOS& c) {
                return QStringLiteral("it needs iOS ") + c.minimum + QStringLiteral(" or later");
            },
            [](const NotAnAppFolder&) { return QStringLiteral("it isn't a folder ending in .app"); },
            [](const NoReadableInfoPlist&) { return QStringLiteral("it has no readable Info.plist"); },
            [](const NoBundleIdentifier&) { return QStringLiteral("its Info.plist has no bundle identifier"); },
            [](const NotASimulatorBuild&) { return QStringLiteral("it isn't built for the iOS Simulator"); },
        },
        value);
}

QString AppDataResetError::message() const
{
    return std::visit(
        Overloaded{
            [](const SystemAppUnsupported& c) {
                return c.bundleIdentifier
                    + QStringLiteral(" is a system app. Quorvel won't reset or reinstall system apps.");
            },
            [](const AppNotInstalled& c) {
                return c.bundleIdentifier + QStringLiteral(" is not installed on this simulator.");
            },
            [](const InvalidAppBundle& c) {
                return QStringLiteral("That .app can't be installed: ") + c.reason.message()
                    + QStringLiteral(". Nothing was changed.");
            },
            [](const BundleIdentifierMismatch& c) {
                return QStringLiteral("That .app is ") + c.found + QStringLiteral(", not ") + c.expected
                    + QStringLiteral(". Nothing was changed.");
            },
            [](const StagingFailure& c) {
                // Staging and terminating come before uninstall and install in stepsFor(), which
                // is what lets these two messages promise that nothing changed. The uninstall and
                // install failures make no such promise, and a reordering of the steps would have
                // to revisit this.
                return QStringLiteral("Couldn't prepare a copy of the installed app: ") + c.reason + nothingChanged;
            },
            [](const TerminateFailure& c) {
                return QStringLiteral("Couldn't terminate the app: ") + c.reason + nothingChanged;
            },
            [](const UninstallFailure& c) { return QStringLiteral("Couldn't remove the app: ") + c.reason; },
            [](const InstallFailure& c) { return QStringLiteral("Couldn't install the app: ") + c.reason; },
            [](const VerificationFailure& c) {
                // verifyRemoved alone selects the first wording; a failure carrying another step
                // is told as an install that could not be confirmed.
                return (c.step == AppDataResetStep::verifyRemoved
                            ? QStringLiteral("The simulator did not remove the app: ")
                            : QStringLiteral("The app could not be confirmed as installed: "))
                    + c.reason;
            },
            [](const PermissionResetFailure& c) { return QStringLiteral("Couldn't reset permissions: ") + c.reason; },
            [](const LaunchFailureAfterReset& c) { return QStringLiteral("Couldn't launch the app: ") + c.reason; },
            [](const LaunchFailure& c) { return QStringLiteral("Couldn't launch the app: ") + c.reason; },
            [](const PartialReset& c) {
                // The title is lowercased because it stands in the middle of the sentence.
                const QString step = title(c.failedStep).toLower();
                return c.dataRemoved
                    ? QStringLiteral("App data was removed, but ") + step + QStringLiteral(" did not complete.")
                    : QStringLiteral("The operation stopped at ") + step + QLatin1Char('.');
            },
            [](const SimulatorNotSelected&) { return QStringLiteral("Choose a booted simulator."); },
            [](const SimulatorNotBooted&) { return QStringLiteral("The selected simulator is not booted."); },
            [](const AppNotSelected&) { return QStringLiteral("Choose an installed app."); },
            [](const InstallSourceRequired&) { return QStringLiteral("Choose the built .app to install."); },
            [](const InstallSourceMissing&) {
                return QStringLiteral("The .app to install is missing. Nothing was changed.");
            },
            [](const OperationCancelled&) { return QStringLiteral("Cancelled."); },
            [](const OperationInProgress&) {
                return QStringLiteral("Another change to this simulator is in progress.");
            },
            [](const StaleTarget&) {
                return QStringLiteral("The selected simulator or app changed. Nothing was changed.");
            },
            [](const SimulatorStateUnknown& c) { return c.reason; },
        },
        value);
}

// The step is ignored, since the error already says what failed. With this overload a caller can
// pass any of the three error types in the same way.
AppDataResetError AppDataResetError::from(const AppDataResetError& error, AppDataResetStep)
{
    return error;
}

// The order matters: cases that name a cause are taken first, whatever the step, and the step
// decides for the rest. Without this, a cancel during uninstall would be reported as a failure to
// remove the app.
AppDataResetError AppDataResetError::from(const SimulatorAppError& error, AppDataResetStep step)
{
    using S = SimulatorAppError;
    if (const auto* notInstalled = error.as<S::AppNotInstalled>())
        return E::AppNotInstalled{notInstalled->bundleIdentifier};
    if (const auto* notAllowed = error.as<S::UninstallNotAllowed>())
        return E::SystemAppUnsupported{notAllowed->bundleIdentifier};
    // Whatever step was running: the simulator still lists the app.
    if (error.is<S::UninstallNotConfirmed>())
        return E::VerificationFailure{AppDataResetStep::verifyRemoved, QStringLiteral("it is still installed")};
    if (error.is<S::NoSimulatorSelected>())
        return E::SimulatorNotSelected{};
    if (error.is<S::SimulatorNotBooted>())
        return E::SimulatorNotBooted{};
    if (error.is<S::Cancelled>())
        return E::OperationCancelled{};
    // The same two errors mean different things by step. At install, a reset has already removed
    // the app, so they become an InstallFailure; InvalidAppBundle would tell the user that nothing
    // was changed. At another step, InstallNotAnAppBundle becomes InvalidAppBundle with
    // NoReadableInfoPlist.
    if (error.is<S::InstallSourceInvalid>() || error.is<S::InstallNotAnAppBundle>()) {
        if (step == AppDataResetStep::install)
            return E::InstallFailure{error.message()};
        if (error.is<S::InstallSourceInvalid>())
            return E::InvalidAppBundle{InvalidAppBundleReason::NotAnAppFolder{}};
        return E::InvalidAppBundle{InvalidAppBundleReason::NoReadableInfoPlist{}};
    }
    return fromDescription(error.message(), step);
}

// No case is singled out here, so the step alone decides: at resetPermissions the result is a
// PermissionResetFailure with the service's message as its reason.
AppDataResetError AppDataResetError::from(const SimulatorPrivacyError& error, AppDataResetStep step)
{
    return fromDescription(error.message(), step);
}

AppDataResetError AppDataResetError::fromDescription(const QString& description, AppDataResetStep step)
{
    switch (step) {
    case AppDataResetStep::validateSource:
    case AppDataResetStep::stageInstalledBuild:
        return E::StagingFailure{description};
    case AppDataResetStep::terminate:
        return E::TerminateFailure{description};
    case AppDataResetStep::uninstall:
    // A check that could not be carried out counts as a failed uninstall. An app found to be still
    // installed arrives as UninstallNotConfirmed and has become a VerificationFailure before this
    // point.
    case AppDataResetStep::verifyRemoved:
        return E::UninstallFailure{description};
    case AppDataResetStep::install:
        return E::InstallFailure{description};
    case AppDataResetStep::verifyInstalled:
        return E::VerificationFailure{AppDataResetStep::verifyInstalled, description};
    case AppDataResetStep::resetPermissions:
        return E::PermissionResetFailure{description};
    case AppDataResetStep::launch:
        return E::LaunchFailureAfterReset{description};
    }
    // Takes a step value that no label above names, as each path has to return an error.
    return E::StagingFailure{description};
}

} // namespace quorvel
