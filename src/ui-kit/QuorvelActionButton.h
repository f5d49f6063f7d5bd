#pragma once

#include <QPushButton>

#include <functional>
#include <optional>

namespace quorvel {

enum class QuorvelActionRole { primary, secondary, destructive };

// The text button of the tool panels; its look follows its role and its enabled state.
class QuorvelActionButton : public QPushButton {
    Q_OBJECT
public:
    QuorvelActionButton(const QString& title, std::optional<QString> systemImage, QuorvelActionRole role,
                        std::function<void()> action, QWidget* parent = nullptr);

    QuorvelActionRole role() const { return m_role; }
    std::optional<QString> systemImage() const { return m_systemImage; }
    // The colour the label is drawn in now.
    QColor labelColor() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();

    std::optional<QString> m_systemImage;
    QuorvelActionRole m_role;
    std::function<void()> m_action;
    bool m_applyingLook = false;
};

} // namespace quorvel
