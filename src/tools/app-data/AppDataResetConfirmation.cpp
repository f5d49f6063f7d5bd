/*
 * Writes the text a user agrees to before a plan runs, without asking the simulator or the disk.
 * make() fills the lists by the plan's kind, source and options, and plainText() joins them in a
 * fixed order into one message, leaving the title and button text to the caller. The wording
 * promises what goes and what stays, so it has to change together with
 * AppDataResetPlan::stepsFor().
 */
#include "tools/app-data/AppDataResetConfirmation.h"
#include "platform/ShownName.h"

namespace quorvel {

namespace {

// An empty list gives an empty string, so a caller that puts a heading before the result has to
// check for that first, as plainText() does for the removed items.
QString bulleted(const QStringList& sentences)
{
    QStringList lines;
    for (const QString& sentence : sentences)
        lines << QStringLiteral("\u2022 ") + sentence;
    return lines.join(QLatin1Char('\n'));
}

// Trailing slashes go first, as a folder's URL may end in one: "/Build/Demo.app/" gives
// "Demo.app", not an empty name. The size check stops the loop at a bare "/", for which the result
// is empty. Without a slash lastIndexOf() is -1, so mid(0) returns the whole path.
QString lastPathComponent(const QUrl& url)
{
    QString path = url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

AppDataResetConfirmation AppDataResetConfirmation::make(const AppDataResetPlan& plan)
{
    // The confirmation's texts show the names: each as shown.
    const QString name = shownName(appDataAppName(plan.app));
    AppDataResetConfirmation confirmation;
    switch (plan.kind) {
    case AppDataResetKind::resetAppData:
        confirmation.title = QStringLiteral("Reset App Data for ") + name + QLatin1Char('?');
        confirmation.confirmButtonTitle =
            plan.relaunch ? QStringLiteral("Reset App Data & Relaunch") : QStringLiteral("Reset App Data");
        break;
    case AppDataResetKind::installOverExisting:
        confirmation.title = QStringLiteral("Install Over Existing ") + name + QLatin1Char('?');
        confirmation.confirmButtonTitle =
            plan.relaunch ? QStringLiteral("Install Over & Relaunch") : QStringLiteral("Install Over Existing");
        break;
    // The button reads the same with or without a relaunch here; the launch is told by a note
    // further down.
    case AppDataResetKind::completeInstall:
        confirmation.title = QStringLiteral("Install ") + name + QStringLiteral(" again?");
        confirmation.confirmButtonTitle = QStringLiteral("Retry Install");
        break;
    }
    confirmation.target = name + QStringLiteral(" (") + shownName(plan.app.bundleIdentifier) + QStringLiteral(") on ")
        + shownName(plan.simulatorName);

    // The other two kinds leave this list empty: an install-over keeps the data, and a completed
    // install starts after an earlier plan has already removed the app.
    if (plan.kind == AppDataResetKind::resetAppData)
        confirmation.removes << name
                + QStringLiteral("'s data container: Documents, Library (Application Support, Caches, Preferences "
                                 "and UserDefaults, and databases such as SwiftData or Core Data stored there) "
                                 "and tmp.");

    // The else branch serves both a reset and a completed install. The choice about permissions is
    // made there alone, because stepsFor() never puts a permission reset into an install-over.
    if (plan.kind == AppDataResetKind::installOverExisting) {
        confirmation.preserves << QStringLiteral("All app data: Documents, Library, UserDefaults and databases.")
                               << QStringLiteral("Keychain items, App Group data and privacy permissions.")
                               << QStringLiteral("Only the app bundle is replaced. If ") + name
                + QStringLiteral(" is running it is terminated.");
    } else {
        confirmation.preserves << QStringLiteral(
            "Keychain items. The Simulator keeps them across uninstall and reinstall.")
                               << QStringLiteral(
                                      "App Group data other apps use. It is kept while another installed app is in the "
                                      "same group; the Simulator itself deletes a group's data when its last app is "
                                      "removed. Quorvel never deletes it directly.");
        confirmation.preserves << (plan.resetPermissions
                                       ? QStringLiteral("Privacy permissions are reset for ") + name
                                           + QStringLiteral(" afterwards (simctl privacy reset).")
                                       : QStringLiteral("Privacy permissions are not reset by Quorvel. The Simulator "
                                                        "clears most on uninstall, but not reliably: a Photos grant "
                                                        "survived an immediate reinstall in some runs."));
    }
    // Added for each kind, so this list is never empty and plainText() can print its heading
    // without a check.
    confirmation.preserves << QStringLiteral("iCloud and other cloud state are not touched or verified. Other apps "
                                             "and other simulators are not affected.");

    // The source is looked at before the kind: a reset from a chosen .app gets this note, and the
    // note about copying the installed build is left for a reset without one.
    if (const QUrl* chosen = plan.source.chosenAppURL())
        confirmation.notes << name + QStringLiteral(" is installed from ") + lastPathComponent(*chosen)
                + QStringLiteral(", checked first: it is a Simulator build with bundle ID ") + plan.app.bundleIdentifier
                + QLatin1Char('.');
    else if (plan.kind == AppDataResetKind::resetAppData)
        confirmation.notes << name
                + QStringLiteral(" is reinstalled from a copy of the build installed now, taken before anything is "
                                 "removed.");
    if (plan.kind == AppDataResetKind::resetAppData)
        confirmation.notes << QStringLiteral("There is no rollback. If the reinstall fails the app stays removed and "
                                             "you can retry or choose another .app.");
    if (plan.relaunch)
        confirmation.notes << name + QStringLiteral(" is launched afterwards.");

    for (AppDataResetStep step : plan.steps) {
        // The qualifier is needed because the member named title hides the free function inside
        // this struct.
        const QString stepTitle = quorvel::title(step);
        // Steps that share a title are folded when they are neighbours, while a later return of
        // the title is kept: A, A, B, A becomes A, B, A.
        if (confirmation.steps.isEmpty() || confirmation.steps.last() != stepTitle)
            confirmation.steps << stepTitle;
    }
    return confirmation;
}

QString AppDataResetConfirmation::plainText() const
{
    QStringList blocks{target};
    if (!removes.isEmpty())
        blocks << QStringLiteral("Removed:\n") + bulleted(removes);
    blocks << QStringLiteral("Not removed:\n") + bulleted(preserves);
    // Appending the whole list makes each note a block of its own. An install-over from a chosen
    // .app with relaunch has two notes and nothing removed, so the message has five blocks:
    // target, "Not removed:", two notes and the steps.
    blocks << notes;
    blocks << QStringLiteral("Steps: ") + steps.join(QStringLiteral(" \u2192 ")) + QLatin1Char('.');
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace quorvel
