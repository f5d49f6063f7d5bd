#pragma once

class QWidget;

namespace quorvel::ControlTab {

// Ctrl+Tab (Ctrl+Shift+Tab back) moves the keyboard on from `control` as Tab does, as Control-Tab
// leaves any control on the Mac: for a control that keeps Tab, or Ctrl+Tab, for itself (a text
// editor types a tab, a grid would walk its cells).
void leaves(QWidget* control);

} // namespace quorvel::ControlTab
