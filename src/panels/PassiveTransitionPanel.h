#pragma once

#include "panels/PanelSettings.h"

#include <QWidget>

#include <memory>

namespace quorvel {

// The panel of the Quick Actions transition shell: floating, never takes the keyboard or the mouse.
class PassiveTransitionPanel : public QWidget {
    Q_OBJECT
public:
    explicit PassiveTransitionPanel(QWidget* parent = nullptr);
};

std::unique_ptr<PassiveTransitionPanel> makeTransitionPanel(const Rect& shellFrame, PanelPresentation presentation);

} // namespace quorvel
