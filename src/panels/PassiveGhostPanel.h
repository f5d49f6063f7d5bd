#pragma once

#include "panels/PanelSettings.h"

#include <QWidget>

#include <memory>

namespace quorvel {

// The panel of the Quick Actions removal ghost: shown above everything, never takes the keyboard
// or the mouse.
class PassiveGhostPanel : public QWidget {
    Q_OBJECT
public:
    explicit PassiveGhostPanel(QWidget* parent = nullptr);
};

std::unique_ptr<PassiveGhostPanel> makeRemovalGhostPanel(Point ghostOrigin, PanelPresentation presentation);

} // namespace quorvel
