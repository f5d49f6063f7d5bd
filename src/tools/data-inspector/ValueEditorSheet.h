#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

// The "Edit Value" sheet: one text field for a new scalar value, with Cancel and Apply. It never
// writes anything itself; the inspector view reads the field and decides (DataInspectorView).
class ValueEditorSheet : public QDialog {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& text)> onTextChange{};
        std::function<void()> onApply{};
        std::function<void()> onCancel{};
    };

    static constexpr int width = 320;

    ValueEditorSheet(Actions actions, QWidget* parent = nullptr);

    // Opens (window-modal) with the field holding `text`, naming the key whose value it edits.
    void present(const QString& text, const QString& key = {});

    QLabel* keyLabel() const { return m_key; }
    QLineEdit* field() const { return m_field; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    // Escape and the window's close button cancel.
    void reject() override;

private:
    Actions m_actions;
    QLabel* m_key = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace quorvel
