#pragma once

#include "tools/scenarios/ScenarioExecutionPlan.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvel {

// Why a step failed; the sentence shown for it.
struct ScenarioStepError {
    QString message;
    bool operator==(const ScenarioStepError&) const = default;
};

struct ScenarioStepOutcome {
    enum class Kind { pending, running, succeeded, partial, failed, notRun, cancelled };
    Kind kind = Kind::pending;
    QString text; // the summary of succeeded and partial, the message of failed; empty otherwise

    static ScenarioStepOutcome pending() { return {Kind::pending, {}}; }
    static ScenarioStepOutcome running() { return {Kind::running, {}}; }
    static ScenarioStepOutcome succeeded(QString summary) { return {Kind::succeeded, std::move(summary)}; }
    static ScenarioStepOutcome partial(QString summary) { return {Kind::partial, std::move(summary)}; }
    static ScenarioStepOutcome failed(ScenarioStepError error) { return {Kind::failed, std::move(error.message)}; }
    static ScenarioStepOutcome notRun() { return {Kind::notRun, {}}; }
    static ScenarioStepOutcome cancelled() { return {Kind::cancelled, {}}; }

    bool operator==(const ScenarioStepOutcome&) const = default;
};

struct ScenarioStepResult {
    QUuid id; // the plan step's
    QString title;
    std::optional<QDateTime> startedAt;
    std::optional<double> duration; // seconds
    ScenarioStepOutcome outcome;
    bool operator==(const ScenarioStepResult&) const = default;
};

enum class ScenarioOverallOutcome { succeeded, partial, failed, cancelled };

// What one run did, step by step; nothing is rolled back, so it says what was done, what failed
// and what never ran.
struct ScenarioResult {
    ScenarioExecutionPlan plan;
    QList<ScenarioStepResult> stepResults;

    qsizetype succeededCount() const { return count(ScenarioStepOutcome::Kind::succeeded); }
    qsizetype partialCount() const { return count(ScenarioStepOutcome::Kind::partial); }
    qsizetype failedCount() const { return count(ScenarioStepOutcome::Kind::failed); }
    qsizetype cancelledCount() const { return count(ScenarioStepOutcome::Kind::cancelled); }
    qsizetype notRunCount() const { return count(ScenarioStepOutcome::Kind::notRun); }

    // "2 succeeded, 1 failed, 1 not run.", or "No steps ran.".
    QString summary() const;
    ScenarioOverallOutcome overallOutcome() const;

private:
    qsizetype count(ScenarioStepOutcome::Kind kind) const;
};

} // namespace quorvel
