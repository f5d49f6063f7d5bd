#pragma once

#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class QuickInputFieldRow;
class QuickInputProfileEditor;
class QuickInputViewModel;
class SimulatorPicker;

// The Quick Input tool's panel: the target simulator, then the profile editor while a draft is
// open, the empty state while there are no profiles, or else the selected profile's values with
// Copy, the outcome line, the clear row and the "How it works" note. Everything it does is a call
// into the model; it keeps only whether the delete confirmation shows and which secrets the editor
// shows in clear.
class QuickInputView : public QWidget {
    Q_OBJECT
public:
    enum class RowText { label, value };

    explicit QuickInputView(QuickInputViewModel& model, QWidget* parent = nullptr);
    ~QuickInputView() override;

    QuickInputViewModel& model() const { return m_model; }

    // What is on screen, for whoever needs to look (tests, mostly); null while not shown.
    SimulatorPicker* simulatorPicker() const { return m_simulatorPicker; }
    QWidget* emptyState() const;
    QPushButton* emptyStateNewProfileButton() const;
    QToolButton* profileMenuButton() const;
    QMenu* profileMenu() const;
    QPushButton* editButton() const;
    QToolButton* deleteButton() const;
    // "No Quick Input profile selected" or the note of a profile without fields.
    QLabel* fieldsMessage() const;
    QList<QuickInputFieldRow*> fieldRows() const;
    QLabel* outcomeLabel() const;
    // The outcome line's symbol; empty without one.
    QString outcomeSymbol() const;
    QToolButton* dismissButton() const;
    QPushButton* clearButton() const;
    QProgressBar* clearProgress() const;
    QuickInputProfileEditor* editor() const;
    QMessageBox* deleteConfirmation() const { return m_confirmation; }

    // Whether the delete confirmation shows.
    bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool show);

    // Secret fields whose value the editor shows in clear; emptied whenever the editor closes.
    const QSet<QUuid>& revealed() const { return m_revealed; }
    void toggleRevealed(const QUuid& fieldID);

    // The editor's binding to one text of a row of the live draft: the first row with that field
    // id; empty, and a write dropped, when there is no draft or no such row.
    QString rowText(const QUuid& fieldID, RowText which) const;
    void setRowText(const QUuid& fieldID, RowText which, const QString& text);

signals:
    void revealedChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Content { none, editor, empty, profile };

    void render();
    QWidget* makeEmptyState();
    QWidget* makeProfileView();
    QWidget* makeProfileRow(QWidget* parent);
    QWidget* makeOutcomeLine(QWidget* parent);
    QWidget* makeClearRow(QWidget* parent);
    QWidget* makeNote(QWidget* parent);
    void renderConfirmation();
    void bootedDevicesChanged();

    QuickInputViewModel& m_model;
    SimulatorPicker* m_simulatorPicker = nullptr;
    QLabel* m_profilesNotice = nullptr;
    QVBoxLayout* m_slot = nullptr;
    QPointer<QWidget> m_content;
    Content m_contentKind = Content::none;
    QPointer<QuickInputProfileEditor> m_editor;

    // Parts of the profile view and the empty state, valid while m_content holds them.
    QPushButton* m_newProfile = nullptr;
    QToolButton* m_profileMenuButton = nullptr;
    QMenu* m_profileMenu = nullptr;
    QPushButton* m_edit = nullptr;
    bool m_editorFromEdit = false; // the open editor came from Edit, which has the keyboard back
    QToolButton* m_delete = nullptr;
    QLabel* m_fieldsMessage = nullptr;
    QList<QuickInputFieldRow*> m_fieldRows;
    QLabel* m_outcomeLabel = nullptr;
    QString m_outcomeSymbol;
    QToolButton* m_dismiss = nullptr;
    QPushButton* m_clear = nullptr;
    QProgressBar* m_clearProgress = nullptr;

    bool m_confirmDelete = false;
    // The keyboard was on the profile's Delete when the deletion was confirmed: the content that
    // follows places it.
    bool m_deletingByKeyboard = false;
    QPointer<QMessageBox> m_confirmation;
    QSet<QUuid> m_revealed;
    bool m_hadDraft = false;
    QList<SimulatorDevice> m_lastBooted;
};

} // namespace quorvel
