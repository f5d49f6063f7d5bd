/*
 * Turns a prepared plan into the texts a user confirms before a run, and answers whether
 * confirmation is needed at all. ScenarioConfirmation::make() walks the plan once, numbering the
 * steps and asking warning() for a note on each; destructiveSummary() then joins the pieces into
 * one message. Nothing here runs a step or changes the plan.
 */
#include "tools/scenarios/ScenarioExecutionPlan.h"

#include "tools/app-data/AppDataResetConfirmation.h"

namespace quorvel {

namespace {

// A missing and an empty display name are treated alike, and the bundle identifier stands in for
// both.
QString appName(const SimulatorApp& app)
{
    if (app.displayName && !app.displayName->isEmpty())
        return *app.displayName;
    return app.bundleIdentifier;
}

const QString dash = QStringLiteral(" \u2014 ");

// Returns the note for one step, or an empty string when it needs none. prefix is the finished
// step line, such as "2. " and the title, so a note carries the same number as its step. Kinds not
// picked out by a test above the last return get the state change text: status bar, location,
// terminate and launch.
QString warning(const QString& prefix, const ScenarioPlanStep& step, qsizetype number)
{
    const QString stateChange = dash + QStringLiteral("changes simulator state; resettable to a known default, not restored automatically.");
    const QString unverifiable = dash
        + QStringLiteral("Quorvel can only confirm the command was accepted, not what the app did with it. Cannot be un-sent.");
    const ScenarioStepKind& kind = step.kind;
    if (kind.is<ScenarioStepKind::SetAppearance>() || kind.is<ScenarioStepKind::SetContentSize>())
        return {};
    // Only the exact text "reset" counts as resettable; grant, revoke or any other stored text
    // gets the stronger warning.
    if (const auto* privacy = kind.as<ScenarioStepKind::PrivacyAction>())
        return prefix + (privacy->actionName == u"reset" ? stateChange : unverifiable);
    if (kind.is<ScenarioStepKind::OpenDeepLink>() || kind.is<ScenarioStepKind::SendPush>())
        return prefix + unverifiable;
    if (kind.is<ScenarioStepKind::RunLocationRoute>() || kind.is<ScenarioStepKind::ResetAppData>()) {
        if (const auto* reset = step.resolved.as<ScenarioResolvedStep::ResetAppData>()) {
            // A reset takes its wording from its own plan, so the line is rebuilt from the number
            // instead of using prefix. chop(1) drops the title's last character so that the dash
            // can follow.
            QString title = AppDataResetConfirmation::make(reset->plan).title;
            title.chop(1);
            return QString::number(number) + QStringLiteral(". ") + title + dash
                + QStringLiteral("irreversible once the app is removed. No rollback.");
        }
        return prefix + dash + QStringLiteral("no supported way to undo or verify completion.");
    }
    return prefix + stateChange;
}

} // namespace

QString ScenarioExecutionPlan::targetLine() const
{
    if (!app)
        return simulatorName;
    return appName(*app) + QStringLiteral(" (") + app->bundleIdentifier + QStringLiteral(") on ") + simulatorName;
}

// False for a plan without steps, and true as soon as one step is of another kind than those two.
bool ScenarioExecutionPlan::requiresConfirmation() const
{
    return std::any_of(steps.begin(), steps.end(), [](const ScenarioPlanStep& step) {
        return !step.kind.is<ScenarioStepKind::SetAppearance>() && !step.kind.is<ScenarioStepKind::SetContentSize>();
    });
}

std::optional<QUuid> ScenarioExecutionPlan::firstResetStepID() const
{
    for (const ScenarioPlanStep& step : steps)
        if (step.resolved.is<ScenarioResolvedStep::ResetAppData>())
            return step.id;
    return std::nullopt;
}

ScenarioConfirmation ScenarioConfirmation::make(const ScenarioExecutionPlan& plan)
{
    ScenarioConfirmation confirmation{
        .title = QStringLiteral("Run \u201C") + plan.scenarioName + QStringLiteral("\u201D?"),
        .confirmButtonTitle = QStringLiteral("Run Scenario"),
        .target = plan.targetLine(),
        .stepLines = {},
        .destructiveNotes = {},
        .note = QStringLiteral("This is not a transaction: steps run in order, and a failure stops the ones after it. "
                               "Nothing already applied is rolled back."),
    };
    // Raised before use, so numbering starts at 1. With an appearance step followed by a push,
    // there are two step lines but a single note, and it begins with "2.".
    qsizetype number = 0;
    for (const ScenarioPlanStep& step : plan.steps) {
        ++number;
        const QString line = QString::number(number) + QStringLiteral(". ") + step.kind.title();
        confirmation.stepLines.append(line);
        if (QString note = warning(line, step, number); !note.isEmpty())
            confirmation.destructiveNotes.append(note);
    }
    return confirmation;
}

QString ScenarioConfirmation::destructiveSummary() const
{
    // The warnings block is left out altogether when there are no notes, so no bare heading
    // appears.
    QStringList blocks{target, QStringLiteral("Steps:\n") + stepLines.join(u'\n')};
    if (!destructiveNotes.isEmpty())
        blocks.append(QStringLiteral("Irreversible or unverifiable:\n") + destructiveNotes.join(u'\n'));
    blocks.append(note);
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace quorvel
