#pragma once

#include "tools/scenarios/ScenarioLibrary.h"
#include "ui-kit/QuorvelActionButton.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace quorvel {

class ScenariosViewModel;

// One entry of the library: a saved scenario with Edit, Duplicate, Delete and Run, or the
// read-only line of an item a newer version saved.
class ScenarioLibraryRowView : public QWidget {
    Q_OBJECT
public:
    ScenarioLibraryRowView(const ScenarioLibrary::Entry& entry, ScenariosViewModel& model, QWidget* parent = nullptr);

    // Follows the model's preparation, pending plan and run.
    void render();

    // "0 steps", "1 step", "2 steps".
    static QString stepCountText(qsizetype count);
    static QString unsupportedText(std::int64_t schemaVersion);

    const ScenarioLibrary::Entry& entry() const { return m_entry; }
    QLabel* nameLabel() const { return m_name; }
    // Present only for a scenario with an irreversible step.
    QLabel* warningLabel() const { return m_warning; }
    QLabel* stepCountLabel() const { return m_stepCount; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* duplicateButton() const { return m_duplicate; }
    QToolButton* deleteButton() const { return m_delete; }
    QuorvelActionButton* runButton() const { return m_run; }
    // Shown while this scenario is being prepared.
    QProgressBar* preparingIndicator() const { return m_preparing; }
    // The read-only sentence of an unreadable item.
    QLabel* unsupportedLabel() const { return m_unsupported; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePreparingIndicator();

    ScenarioLibrary::Entry m_entry;
    ScenariosViewModel& m_model;
    QLabel* m_name = nullptr;
    QLabel* m_warning = nullptr;
    QLabel* m_stepCount = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_duplicate = nullptr;
    QToolButton* m_delete = nullptr;
    QuorvelActionButton* m_run = nullptr;
    QProgressBar* m_preparing = nullptr;
    QLabel* m_unsupported = nullptr;
};

} // namespace quorvel
