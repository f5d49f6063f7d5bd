#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace quorvel {

// One readable scenario as the command palette lists it.
struct ScenarioCommandSummary {
    QUuid id;
    QString name;
    // One of its steps resets an app's data.
    bool resetsAppData = false;
    bool operator==(const ScenarioCommandSummary&) const = default;
};

// What the tool's palette commands read and call of its model: the model implements it, tests put
// a fake in its place.
class ScenarioCommandsLink {
public:
    virtual ~ScenarioCommandsLink() = default;

    // The readable scenarios of the library, in stored order.
    virtual QList<ScenarioCommandSummary> commandScenarios() const = 0;
    // Starts the preflight and run of the scenario on the selected simulator in a task of its own
    // and returns at once; the Scenarios panel shows refusals, confirmations and results.
    virtual void runScenario(const QUuid& id) = 0;
};

} // namespace quorvel
