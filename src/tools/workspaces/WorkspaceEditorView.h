#pragma once

#include "tools/CommandEntry.h"
#include "tools/workspaces/Workspace.h"

#include <QList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class WorkspaceEnvironmentProviding;
class WorkspacesViewModel;

// The form that makes or changes a workspace. Every control writes one field of the model's draft
// in place (nothing while there is none); Save hands the draft to the model, Cancel drops it.
// The form follows the draft, the store, the selection, the device list, the location presets and
// the scenario library, and keeps a copy of the draft it last saw for reads while there is none.
class WorkspaceEditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype candidateLimit = 40;

    WorkspaceEditorView(WorkspaceEnvironmentProviding& environment, WorkspacesViewModel& model, Workspace draft,
                        QWidget* parent = nullptr);

    // The commands offered for pinning: the catalogue's first 40 without a search, every match
    // in rank order with one.
    static QList<CommandEntry> actionCandidates(const QList<CommandEntry>& catalog, const QString& search);

    // The form's actions, as its controls run them.
    void useCurrentSimulator();
    void useCurrentApp();
    void addDashboardTool(EdgeTool tool);
    void moveDashboardToolUp(EdgeTool tool);
    void moveDashboardToolDown(EdgeTool tool);
    void removeDashboardTool(EdgeTool tool);
    void togglePinnedAction(const CommandActionID& id, bool isPinned);
    void cancelEditing();

    QLabel* titleLabel() const { return m_title; }
    QLineEdit* nameField() const { return m_name; }
    QLabel* simulatorLabel() const { return m_simulator; }
    QLabel* appLabel() const { return m_app; }
    QComboBox* initialToolPicker() const { return m_initialTool; }
    QLabel* initialToolNote() const { return m_initialToolNote; }
    QToolButton* addToolMenuButton() const { return m_addTool; }
    QLabel* emptyDashboardNote() const { return m_emptyDashboardNote; }
    QComboBox* appearancePicker() const { return m_appearance; }
    QComboBox* locationPicker() const { return m_location; }
    QComboBox* scenarioPicker() const { return m_scenario; }
    QLabel* pinCounter() const { return m_counter; }
    QLineEdit* searchField() const { return m_search; }
    QLineEdit* notesField() const { return m_notes; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    // One per shown dashboard tool, in order.
    QWidget* dashboardRows() const { return m_dashboardRows; }
    // One button per candidate, in order; its accessible name is the command's title.
    QList<QPushButton*> candidateButtons() const { return m_candidateButtons; }

private:
    // Reads follow the model's draft, or the copy while there is none.
    const Workspace& shown() const;
    // Writes one change into the model's draft; dropped without one.
    void change(const std::function<void(Workspace&)>& edit);
    void render();
    void showInitialToolNote(bool shown);
    void renderDashboard();
    void renderCandidates();

    WorkspaceEnvironmentProviding& m_environment;
    WorkspacesViewModel& m_model;
    Workspace m_copy;

    QLabel* m_title = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_simulator = nullptr;
    QLabel* m_app = nullptr;
    QComboBox* m_initialTool = nullptr;
    QLabel* m_initialToolNote = nullptr;
    QToolButton* m_addTool = nullptr;
    QLabel* m_emptyDashboardNote = nullptr;
    QVBoxLayout* m_dashboardSlot = nullptr;
    QWidget* m_dashboardRows = nullptr;
    QComboBox* m_appearance = nullptr;
    QComboBox* m_location = nullptr;
    QComboBox* m_scenario = nullptr;
    QLabel* m_counter = nullptr;
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_candidateSlot = nullptr;
    QWidget* m_candidateRows = nullptr;
    QList<QPushButton*> m_candidateButtons;
    QLineEdit* m_notes = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace quorvel
