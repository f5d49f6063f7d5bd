#pragma once

#include "tools/scenarios/ScenariosViewModel.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class ScenarioStepComposerView;
class SectionHeader;

// One step of the draft: its number, its title and the move and remove controls.
class ScenarioEditorStepRow : public QWidget {
    Q_OBJECT
public:
    QLabel* numberLabel() const { return m_number; }
    QLabel* titleLabel() const { return m_title; }
    // Absent on the first row, the last row and a single one.
    QPushButton* moveUpButton() const { return m_up; }
    QPushButton* moveDownButton() const { return m_down; }
    QPushButton* removeButton() const { return m_remove; }

private:
    friend class ScenarioEditorView;
    explicit ScenarioEditorStepRow(QWidget* parent) : QWidget(parent) { }

    QLabel* m_number = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_remove = nullptr;
};

// The form of the model's draft: name, description, the numbered steps with their moves and
// removal, the composer that appends a step, Cancel and Save. Every change goes into the model's
// draft; only Save reaches the library.
class ScenarioEditorView : public QWidget {
    Q_OBJECT
public:
    ScenarioEditorView(ScenariosViewModel& model, const ScenarioDefinition& draft, QWidget* parent = nullptr);

    // Shows a fresh copy of the model's draft.
    void setDraft(const ScenarioDefinition& draft);

    // "1 step", otherwise "N steps".
    static QString stepCountText(qsizetype count);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* descriptionField() const { return m_description; }
    SectionHeader* stepsHeader() const { return m_stepsHeader; }
    QLabel* stepCountLabel() const { return m_stepCount; }
    // "No steps yet. Add one below." while the draft has none.
    QLabel* emptyStepsLabel() const { return m_emptySteps; }
    const QList<ScenarioEditorStepRow*>& stepRows() const { return m_rows; }
    ScenarioStepComposerView* composer() const { return m_composer; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }

private:
    void renderSteps();
    // Edits the model's draft in place; nothing once the model holds none.
    void edit(const std::function<void(ScenarioDefinition&)>& change);
    void move(qsizetype index, qsizetype offset);

    ScenariosViewModel& m_model;
    ScenarioDefinition m_draft;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_description = nullptr;
    SectionHeader* m_stepsHeader = nullptr;
    QLabel* m_stepCount = nullptr;
    QLabel* m_emptySteps = nullptr;
    QVBoxLayout* m_stepsLayout = nullptr;
    QList<ScenarioEditorStepRow*> m_rows;
    ScenarioStepComposerView* m_composer = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace quorvel
