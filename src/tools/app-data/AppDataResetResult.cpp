/*
 * Sorts a finished run into one of four outcomes and words that outcome for the user. The outcome
 * is derived on demand from the error, the change flags and the completed steps, and the wording
 * then branches on it, so both read the same record and neither alters it. Reordering the tests
 * that pick the outcome therefore also changes which text appears.
 */
#include "tools/app-data/AppDataResetResult.h"

namespace quorvel {

AppDataResetDisposition AppDataResetResult::disposition() const
{
    if (!error)
        return AppDataResetDisposition::succeeded;
    // Tested before cancellation, so a cancelled run that had already changed something counts as
    // changed. A completion starts with dataRemoved set, so even its earliest failure lands here.
    if (dataRemoved || removalUnconfirmed || completedSteps.contains(AppDataResetStep::install))
        return AppDataResetDisposition::failedAfterChange;
    if (error->is<AppDataResetError::OperationCancelled>())
        return AppDataResetDisposition::cancelledBeforeChange;
    return AppDataResetDisposition::failedBeforeChange;
}

QString AppDataResetResult::summary() const
{
    const QString name = appDataAppName(plan.app);
    const QString description = error ? error->message() : QString();
    // Opening for the messages about permissions and launching. Those steps come after the install
    // check, so the main work can be stated as done there.
    const QString done = plan.kind == AppDataResetKind::resetAppData
        ? QStringLiteral("App data was reset and ") + name + QStringLiteral(" was reinstalled")
        : name + QStringLiteral(" was installed");

    switch (disposition()) {
    case AppDataResetDisposition::succeeded:
        switch (plan.kind) {
        case AppDataResetKind::resetAppData:
            return QStringLiteral("Reset app data for ") + name
                + (launched ? QStringLiteral(" and relaunched it.") : QStringLiteral(". It was reinstalled."))
                + QStringLiteral(" Keychain items and shared App Group data were not reset.");
        case AppDataResetKind::installOverExisting:
            return QStringLiteral("Installed over ") + name
                + (launched ? QStringLiteral(" and relaunched it.") : QStringLiteral("."))
                + QStringLiteral(" Its data was kept.");
        case AppDataResetKind::completeInstall:
            return QStringLiteral("Installed ") + name + QStringLiteral(" again.")
                + (launched ? QStringLiteral(" It was launched.") : QString());
        }
        return {};
    case AppDataResetDisposition::cancelledBeforeChange:
        return QStringLiteral("Cancelled before anything was removed.");
    case AppDataResetDisposition::failedBeforeChange: {
        QString text = description;
        // Some error messages already end with this assurance; the test keeps the text from giving
        // it twice.
        if (!description.endsWith(QLatin1String("Nothing was changed.")))
            text += QStringLiteral(" No app data was removed.");
        if (completedSteps.contains(AppDataResetStep::terminate))
            text += QLatin1Char(' ') + name + QStringLiteral(" was stopped.");
        return text;
    }
    case AppDataResetDisposition::failedAfterChange:
        // Uncertainty goes first: the later branches state as fact whether the app is there.
        if (removalUnconfirmed)
            return description + QStringLiteral(" It is unknown whether ") + name
                + QStringLiteral(" and its data were removed. Refresh the app list to see.");
        if (dataRemoved && !appInstalled)
            return QStringLiteral("App data was removed, but ") + name + QStringLiteral(" is not installed now. ")
                + description + QStringLiteral(" Nothing was rolled back.");
        if (failedStep == AppDataResetStep::resetPermissions)
            return done + QStringLiteral(", but permissions were not reset. ") + description;
        if (failedStep == AppDataResetStep::launch) {
            if (error->is<AppDataResetError::OperationCancelled>())
                return done + QStringLiteral("; launching was cancelled.");
            return done + QStringLiteral(", but it could not be launched. ") + description;
        }
        // Reached, for example, when an install over an existing app completes its install step
        // but the check after it returns an error: dataRemoved is still false, and the failed step
        // is neither permissions nor launch.
        return description + QStringLiteral(" The operation had already changed ") + name
            + QStringLiteral(", and nothing was rolled back.");
    }
    return {};
}

} // namespace quorvel
