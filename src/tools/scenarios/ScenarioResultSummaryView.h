/*
 * Declares the view of a finished run, with accessors that expose its parts and static helpers
 * that need no widget.
 */
#pragma once

#include "tools/scenarios/ScenarioResult.h"
#include "tools/scenarios/ScenarioStepRowView.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quorvel {

// The last finished run: the overall outcome's symbol, the summary sentence, Dismiss and one row
// per step.
class ScenarioResultSummaryView : public QWidget {
    Q_OBJECT
public:
    ScenarioResultSummaryView(const ScenarioResult& result, std::function<void()> onDismiss, QWidget* parent = nullptr);

    static ScenarioOutcomeLook look(ScenarioOverallOutcome outcome);
    static QString headerText(const ScenarioResult& result);

    const ScenarioResult& result() const { return m_result; }
    QString symbolName() const { return m_look.symbol; }
    QLabel* headerLabel() const { return m_header; }
    QPushButton* dismissButton() const { return m_dismiss; }
    const QList<ScenarioStepRowView*>& rows() const { return m_rows; }

private:
    // A copy, so the view doesn't depend on the caller's result staying alive.
    ScenarioResult m_result;
    ScenarioOutcomeLook m_look;
    QLabel* m_header = nullptr;
    QPushButton* m_dismiss = nullptr;
    // Child widgets of this view, freed by Qt along with it; the list itself doesn't own them.
    QList<ScenarioStepRowView*> m_rows;
};

} // namespace quorvel
