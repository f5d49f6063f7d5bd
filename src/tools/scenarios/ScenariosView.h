#pragma once

#include "simulator/SimulatorDevice.h"
#include "tools/scenarios/ScenarioEditorView.h"
#include "tools/scenarios/ScenarioLibraryRowView.h"
#include "tools/scenarios/ScenarioResultSummaryView.h"
#include "tools/scenarios/ScenarioRunView.h"
#include "tools/scenarios/ScenariosViewModel.h"

#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>

#include <optional>

class QVBoxLayout;

namespace quorvel {

class AppPicker;
class SimulatorPicker;

// The Scenarios tool's panel: the target pickers, then the library, the editor while a draft is
// open or the run while one runs, then the last preparation's issues, the last run's result and
// the last refusal; and the run and delete confirmations. Everything is read from the model.
class ScenariosView : public QScrollArea {
    Q_OBJECT
public:
    ScenariosView(ScenariosViewModel& model, SharedTargetSelection& selection, QWidget* parent = nullptr);

    // The confirmation's texts for the pending plan; "Run Scenario" and "Run" without one.
    struct RunConfirmationTexts {
        QString title;
        QString message;
        QString confirmButton;
        bool operator==(const RunConfirmationTexts&) const = default;
    };
    static RunConfirmationTexts runConfirmationTexts(const std::optional<ScenarioExecutionPlan>& plan);

    ScenariosViewModel& model() const { return m_model; }
    SimulatorPicker* simulatorPicker() const { return m_simulatorPicker; }
    AppPicker* appPicker() const { return m_appPicker; }
    // The main area: exactly one of these is present.
    ScenarioEditorView* editor() const { return m_editor; }
    ScenarioRunView* runView() const { return m_runView; }
    QWidget* librarySection() const { return m_librarySection; }
    // Inside the library section.
    QPushButton* newScenarioButton() const { return m_newScenario; }
    QLabel* emptyLibraryLabel() const { return m_emptyLibrary; }
    // Above the main area while the library file cannot be read.
    QLabel* loadProblemLabel() const { return m_loadProblem; }
    const QList<QPointer<ScenarioLibraryRowView>>& rows() const { return m_rows; }
    // Below the main area, while shown.
    QWidget* issuesBox() const { return m_issues; }
    QList<QLabel*> issueLines() const;
    ScenarioResultSummaryView* resultSummary() const { return m_result; }
    QLabel* refusalLabel() const { return m_refusal; }
    QPushButton* refusalDismissButton() const { return m_refusalDismiss; }
    QLabel* saveFailureLabel() const { return m_saveFailure; }
    // The dialogs while they are open.
    QMessageBox* runConfirmation() const { return m_runBox; }
    QMessageBox* deleteConfirmation() const { return m_deleteBox; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void renderMain();
    void buildLibrary();
    void dropLibrary();
    void renderRows();
    void renderIssues();
    void renderResult();
    void renderRefusal();
    void renderSaveFailure();
    void syncRunConfirmation();
    void syncDeleteConfirmation();
    void bootedDevicesChanged();

    ScenariosViewModel& m_model;
    SharedTargetSelection& m_selection;
    QVBoxLayout* m_column = nullptr;
    SimulatorPicker* m_simulatorPicker = nullptr;
    AppPicker* m_appPicker = nullptr;
    QWidget* m_mainHost = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    QPointer<ScenarioEditorView> m_editor;
    QUuid m_draftScenario; // the scenario the editor shows, saved or new
    QUuid m_runScenario; // the scenario of the run shown, whose Run has the keyboard back
    QPointer<ScenarioRunView> m_runView;
    QPointer<QWidget> m_librarySection;
    // Inside m_librarySection: forgotten with it.
    QPointer<QPushButton> m_newScenario;
    QPointer<QLabel> m_emptyLibrary;
    QLabel* m_loadProblem = nullptr;
    QList<QPointer<ScenarioLibraryRowView>> m_rows;
    QPointer<QWidget> m_issues;
    QPointer<ScenarioResultSummaryView> m_result;
    QPointer<QWidget> m_refusalLine;
    QLabel* m_refusal = nullptr;
    QPushButton* m_refusalDismiss = nullptr;
    QPointer<QWidget> m_saveFailureLine;
    QLabel* m_saveFailure = nullptr;
    QPointer<QMessageBox> m_runBox;
    QUuid m_runBoxPlanID;
    QPointer<QMessageBox> m_deleteBox;
    QUuid m_deleteBoxID;
    bool m_actingOnDialog = false;
    std::optional<QList<SimulatorDevice>> m_lastBooted;
};

} // namespace quorvel
