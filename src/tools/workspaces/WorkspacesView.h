#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>

#include <optional>
#include <utility>

class QLabel;
class QVBoxLayout;

namespace quorvel {

class CommandPaletteViewModel;
class WorkspaceEditorView;
class WorkspaceEnvironmentProviding;
class WorkspacesViewModel;

// The Workspaces tool: the saved workspaces as rows, the active one's pinned commands under its
// row and the buttons that start a new one; the editor in their place while the model holds a
// draft. It asks before a deletion and reports a failed save. Everything it shows comes from the
// model and the environment; its one state of its own is the workspace it is opening.
class WorkspacesView : public QScrollArea {
    Q_OBJECT
public:
    WorkspacesView(WorkspacesViewModel& model, WorkspaceEnvironmentProviding& environment,
                   CommandPaletteViewModel& palette, QWidget* parent = nullptr);
    ~WorkspacesView() override;

    const std::optional<QUuid>& openingID() const { return m_openingID; }
    // Present while the model holds a draft.
    WorkspaceEditorView* editor() const { return m_editor; }
    // The list's part: header, load problem, rows or empty state; hidden while editing.
    QWidget* list() const { return m_list; }
    // The open confirmation and alert; none while closed.
    QMessageBox* deleteDialog() const { return m_deleteDialog; }
    QMessageBox* saveAlert() const { return m_saveAlert; }

    // Opens the workspace as a row's Open does, and ends when the open has.
    void open(const QUuid& id);

    // The line the list shows while the store refuses to save; none otherwise.
    static std::optional<QString> loadProblemMessage(const WorkspacesViewModel& model);

private:
    void render();
    void renderList();
    void followDeleteRequest();
    void followOperationError();

    WorkspacesViewModel& m_model;
    WorkspaceEnvironmentProviding& m_environment;
    CommandPaletteViewModel& m_palette;
    std::optional<QUuid> m_openingID;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_list = nullptr;
    WorkspaceEditorView* m_editor = nullptr;
    // The row of the saved workspace the editor changes; empty for a new one.
    QString m_editedRow;
    QPointer<QWidget> m_newButton;
    QPointer<QWidget> m_fromCurrentButton;
    // Which of the two opened the editor: the keyboard goes back to it.
    bool m_editorFromCurrent = false;
    // The row and control the keyboard was on while that control was disabled, and where it went.
    std::optional<std::pair<QString, QString>> m_keyboardWanted;
    QPointer<QWidget> m_keyboardStandIn;
    QPointer<QMessageBox> m_deleteDialog;
    QPointer<QMessageBox> m_saveAlert;
};

} // namespace quorvel
