#pragma once

#include "tools/quick-input/QuickInputFieldKind.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <tuple>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QShortcut;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class QuickInputRowEditor;
class QuickInputView;
class QuickInputViewModel;

// The Quick Input panel's content while a draft is open: the profile's name, one row editor per
// field, Add Field, a note, Cancel (Escape) and Save (Return), and the failure of the last save.
// It keeps nothing of its own: it follows the model's draft, and redraws its rows only when their
// set, order, flags or the revealed secrets change, so typing is never interrupted.
class QuickInputProfileEditor : public QWidget {
    Q_OBJECT
public:
    QuickInputProfileEditor(QuickInputViewModel& model, QuickInputView& panel, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QList<QuickInputRowEditor*> rowEditors() const { return m_rows; }
    QToolButton* addFieldButton() const { return m_addField; }
    QMenu* addFieldMenu() const { return m_addFieldMenu; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }
    // While a save runs; null otherwise.
    QProgressBar* saveProgress() const;
    // The failed outcome's message; null while there is none.
    QLabel* failureLabel() const;
    QShortcut* cancelShortcut() const { return m_cancelShortcut; }
    QShortcut* saveShortcut() const { return m_saveShortcut; }

    // Follows the model's draft and state.
    void render();

private:
    using RowShape = std::tuple<QUuid, QuickInputFieldKind, bool, bool, bool>;

    void save();
    void cancel();
    std::vector<RowShape> rowShapes() const;

    QuickInputViewModel& m_model;
    QuickInputView& m_panel;
    QLineEdit* m_name = nullptr;
    QVBoxLayout* m_rowSlot = nullptr;
    QPointer<QWidget> m_rowContent;
    QList<QuickInputRowEditor*> m_rows;
    std::vector<RowShape> m_shownShapes;
    QToolButton* m_addField = nullptr;
    QMenu* m_addFieldMenu = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    QProgressBar* m_saveProgress = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_failureLabel = nullptr;
    QShortcut* m_cancelShortcut = nullptr;
    QShortcut* m_saveShortcut = nullptr;
    QShortcut* m_saveEnterShortcut = nullptr;
};

} // namespace quorvel
