#pragma once

#include "tools/workspaces/WorkspacePinnedAction.h"
#include "ui-kit/Theme.h"

#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quorvel {

// How the latest pinned run is worded under the pins.
struct WorkspacePinnedRunStatus {
    QString message;
    QString symbolName;
    NamedColor color = NamedColor::secondary;
    bool operator==(const WorkspacePinnedRunStatus&) const = default;
};

WorkspacePinnedRunStatus pinnedRunStatus(const QString& title, const CommandExecutionResult& result);

// The active workspace's pinned commands: one button each, the current target and the wording of
// the latest run. Holds no state; the list makes it afresh.
class WorkspacePinnedActionsView : public QWidget {
    Q_OBJECT
public:
    using RunAction = std::function<void(const WorkspacePinnedAction& pin)>;

    WorkspacePinnedActionsView(QList<WorkspacePinnedAction> pins, const QString& targetLine,
                               const std::optional<WorkspacePinnedActionRun>& lastRun, bool isRunning, RunAction onRun,
                               QWidget* parent = nullptr);

    // One per pin, in order.
    QList<QPushButton*> buttons() const { return m_buttons; }
    // The status line of the latest run; none without one.
    QLabel* statusLabel() const { return m_status; }

private:
    QList<QPushButton*> m_buttons;
    QLabel* m_status = nullptr;
};

} // namespace quorvel
