#pragma once

#include "tools/user-defaults/UserDefaultsEditableKind.h"
#include "tools/user-defaults/UserDefaultsEntry.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace quorvel {

class ClampedTextLabel;
class ElidedLabel;
class SwitchToggle;
class UserDefaultsKindBadge;
class UserDefaultsView;

// What a row shows, worked out by the panel at every render.
struct UserDefaultsRowState {
    UserDefaultsEntry entry;
    bool isFavorite = false;
    bool isEditing = false; // the inline editor is open (only for an editable, non-Boolean kind)
    bool isExpanded = false; // the read-only contents are shown
    bool canChange = false; // the change condition: loaded, current and no change running
    QString editText; // the editor's text when it opens
    int editGeneration = 0; // a new number refills an open editor from editText
    bool operator==(const UserDefaultsRowState&) const = default;
};

// The widget form of one preference of the key list, for the row being edited or expanded (the
// list paints every other row): the star, the key over its preview, the kind badge, a switch for
// a Boolean, and below them the inline editor or the expanded contents. Its context menu holds
// Copy Key, Copy Value, Edit Value, the favourite item and Delete Key…. Every action goes to the
// panel, which owns the editing state.
class UserDefaultsRow : public QWidget {
    Q_OBJECT
public:
    UserDefaultsRow(UserDefaultsView& view, UserDefaultsRowState state, QWidget* parent = nullptr);

    const UserDefaultsRowState& state() const { return m_state; }
    void setState(UserDefaultsRowState state);
    const QString& key() const { return m_state.entry.key; }
    std::optional<UserDefaultsEditableKind> kind() const { return editableKind(m_state.entry.value); }

    QToolButton* starButton() const { return m_star; }
    ElidedLabel* keyLabel() const { return m_key; }
    // Absent for a Boolean.
    ClampedTextLabel* previewLabel() const { return m_preview; }
    UserDefaultsKindBadge* badge() const { return m_badge; }
    // Only for a Boolean.
    SwitchToggle* switchToggle() const { return m_switch; }
    // While editing: the field (a line edit, or a growing text edit for a string), the parse
    // message, Cancel and Save.
    QWidget* editorField() const { return m_field; }
    QLabel* editorMessage() const { return m_message; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }
    // While expanded: the listing of the contents.
    QLabel* expandedContents() const { return m_expanded; }
    QWidget* topLine() const { return m_topLine; }

    // The row's context menu as it would open now (the panel's); the caller owns it.
    QMenu* makeContextMenu(QWidget* parent = nullptr);
    // A single click on the top line.
    void clickTopLine();
    // The editor's text as typed.
    QString editorText() const;

    // "(empty key)" for the empty key.
    static QString shownKey(const QString& key);
    static QString starToolTip(bool isFavorite);
    static QString starAccessibleName(const QString& key, bool isFavorite);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void renderTopLine();
    void renderBelow(bool refillEditor);
    void openEditor();
    void closeEditor();
    void validateEditor();
    void save();

    UserDefaultsView& m_view;
    UserDefaultsRowState m_state;
    QWidget* m_topLine = nullptr;
    QToolButton* m_star = nullptr;
    ElidedLabel* m_key = nullptr;
    ClampedTextLabel* m_preview = nullptr;
    UserDefaultsKindBadge* m_badge = nullptr;
    SwitchToggle* m_switch = nullptr;
    QPointer<QWidget> m_editor;
    QWidget* m_field = nullptr;
    QLineEdit* m_lineField = nullptr;
    QPlainTextEdit* m_textField = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    int m_editorGeneration = -1;
    QPointer<QLabel> m_expanded;
    QPoint m_pressPosition;
    bool m_pressed = false;
};

} // namespace quorvel
