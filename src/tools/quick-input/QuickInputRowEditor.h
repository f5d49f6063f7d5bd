#pragma once

#include "tools/quick-input/QuickInputField.h"

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace quorvel {

class QuickInputView;
class QuickInputViewModel;

// One row of the profile editor: the kind's symbol, the label, the options menu (Secret, Save
// Value, Move Up and Down, Remove Field), the value (masked for a secret the user has not
// revealed) and, for a value kept in memory only, a note saying so. Its texts write into the live
// draft through the panel's binding; its flags are those of the draft when it was built.
class QuickInputRowEditor : public QWidget {
    Q_OBJECT
public:
    struct Place {
        int number = 1; // the row's place in the editor, from 1
        bool isFirst = false;
        bool isLast = false;
        bool isRevealed = false;
    };

    QuickInputRowEditor(const QuickInputField& field, const Place& place, QuickInputViewModel& model,
                        QuickInputView& panel, QWidget* parent = nullptr);

    const QUuid& fieldID() const { return m_fieldID; }
    QLineEdit* labelField() const { return m_label; }
    QToolButton* optionsButton() const { return m_options; }
    QMenu* optionsMenu() const { return m_menu; }
    QAction* secretToggle() const { return m_secret; }
    QAction* saveValueToggle() const { return m_saveValue; }
    QAction* moveUpAction() const { return m_moveUp; }
    QAction* moveDownAction() const { return m_moveDown; }
    QAction* removeAction() const { return m_remove; }
    QLineEdit* valueField() const { return m_value; }
    // For a secret only.
    QToolButton* revealButton() const { return m_reveal; }
    // "Kept for this session only", for a value that is not saved.
    QLabel* sessionNote() const { return m_sessionNote; }

    // Shows the draft's texts where they differ from what the fields hold.
    void showTexts(const QString& label, const QString& value);

private:
    QUuid m_fieldID;
    QLineEdit* m_label = nullptr;
    QToolButton* m_options = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_secret = nullptr;
    QAction* m_saveValue = nullptr;
    QAction* m_moveUp = nullptr;
    QAction* m_moveDown = nullptr;
    QAction* m_remove = nullptr;
    QLineEdit* m_value = nullptr;
    QToolButton* m_reveal = nullptr;
    QLabel* m_sessionNote = nullptr;
};

} // namespace quorvel
