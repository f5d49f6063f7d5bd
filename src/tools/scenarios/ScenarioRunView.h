#pragma once

#include "tools/scenarios/ScenariosViewModel.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class ScenarioStepRowView;

// The running scenario: a progress indicator, "step N of M", Cancel while the run still offers it,
// and one row per step.
class ScenarioRunView : public QWidget {
    Q_OBJECT
public:
    ScenarioRunView(ScenariosViewModel& model, const ScenarioRunActivity& activity, QWidget* parent = nullptr);

    // Shows a fresh copy of the model's run.
    void setActivity(const ScenarioRunActivity& activity);

    // The step being run: the first running one, else the one after those finished, never past M.
    static qsizetype currentStepNumber(const QList<ScenarioStepResult>& stepResults);
    static QString headerText(const ScenarioRunActivity& activity);

    QLabel* headerLabel() const { return m_header; }
    QPushButton* cancelButton() const { return m_cancel; }
    const QList<ScenarioStepRowView*>& rows() const { return m_rows; }

private:
    ScenariosViewModel& m_model;
    QLabel* m_header = nullptr;
    QPushButton* m_cancel = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<ScenarioStepRowView*> m_rows;
};

} // namespace quorvel
