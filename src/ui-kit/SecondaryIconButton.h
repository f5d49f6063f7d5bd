#pragma once

#include "ui-kit/QuorvelActionButton.h"

#include <QToolButton>

#include <functional>

namespace quorvel {

// The borderless icon-only button; its label is both its tooltip and its accessible name.
class SecondaryIconButton : public QToolButton {
    Q_OBJECT
public:
    SecondaryIconButton(const QString& systemImage, const QString& label, QuorvelActionRole role,
                        std::function<void()> action, QWidget* parent = nullptr);

    QString systemImage() const { return m_systemImage; }
    QuorvelActionRole role() const { return m_role; }
    QColor symbolColor() const;

private:
    QString m_systemImage;
    QuorvelActionRole m_role;
    std::function<void()> m_action;
};

} // namespace quorvel
