#pragma once

class QWidget;

namespace quorvel {

// Marks a top-level window as one of Quorvel's panels.
void markAsPanel(QWidget* window);

// From now on, every menu opened from a panel (and every submenu of such a menu) takes the panel
// palette as it is polished for its first showing: the panels are dark whatever the desktop's
// appearance, and Qt would draw their menus in the application's palette. Installs itself once.
void themeMenusOpenedFromPanels();

} // namespace quorvel
