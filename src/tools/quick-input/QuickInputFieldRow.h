#pragma once

#include "tools/quick-input/QuickInputField.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quorvel {

class ElidedLabel;

// One field of the selected profile on the panel: its kind's symbol, its label (with "this session"
// for a value kept in memory only), its value as the model shows it or "Not set", and Copy.
class QuickInputFieldRow : public QWidget {
    Q_OBJECT
public:
    struct State {
        std::optional<QString> displayValue; // none: "Not set"
        bool isCopying = false; // this field's copy runs
        bool canCopy = false;
    };

    QuickInputFieldRow(const QuickInputField& field, const State& state, std::function<void()> onCopy,
                       QWidget* parent = nullptr);

    const QUuid& fieldID() const { return m_fieldID; }
    QLabel* labelLine() const { return m_label; }
    // "this session", or null.
    QLabel* sessionTag() const { return m_sessionTag; }
    ElidedLabel* valueLine() const { return m_value; }
    // While this field's copy runs; null otherwise.
    QProgressBar* progress() const { return m_progress; }
    QPushButton* copyButton() const { return m_copy; }

private:
    QUuid m_fieldID;
    QLabel* m_label = nullptr;
    QLabel* m_sessionTag = nullptr;
    ElidedLabel* m_value = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_copy = nullptr;
};

} // namespace quorvel
