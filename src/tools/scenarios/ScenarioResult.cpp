/*
 * Tallies a run's step results by outcome kind and boils them down to one sentence and one overall
 * verdict. Steps still pending or running fall in none of the tallies.
 */
#include "tools/scenarios/ScenarioResult.h"

namespace quorvel {

qsizetype ScenarioResult::count(ScenarioStepOutcome::Kind kind) const
{
    return std::count_if(stepResults.begin(), stepResults.end(),
                         [kind](const ScenarioStepResult& result) { return result.outcome.kind == kind; });
}

QString ScenarioResult::summary() const
{
    QStringList parts;
    auto add = [&](qsizetype n, const char* words) {
        if (n > 0)
            parts.append(QString::number(n) + u' ' + QLatin1String(words));
    };
    add(succeededCount(), "succeeded");
    add(partialCount(), "partially completed");
    add(failedCount(), "failed");
    add(cancelledCount(), "cancelled");
    add(notRunCount(), "not run");
    if (parts.isEmpty())
        return QStringLiteral("No steps ran.");
    return parts.join(QStringLiteral(", ")) + u'.';
}

// A failure outranks a cancellation, and either one becomes partial once a step succeeded or
// partly completed: 2 succeeded and 1 failed gives partial, 1 failed and 3 not run gives failed.
// Steps not run don't affect the verdict.
ScenarioOverallOutcome ScenarioResult::overallOutcome() const
{
    const bool progress = succeededCount() > 0 || partialCount() > 0;
    if (failedCount() > 0)
        return progress ? ScenarioOverallOutcome::partial : ScenarioOverallOutcome::failed;
    if (cancelledCount() > 0)
        return progress ? ScenarioOverallOutcome::partial : ScenarioOverallOutcome::cancelled;
    return partialCount() > 0 ? ScenarioOverallOutcome::partial : ScenarioOverallOutcome::succeeded;
}

} // namespace quorvel
