#pragma once

#include <QColor>

class QAction;
class QPalette;
class QPushButton;
class QWidget;

namespace quorvel::PanelStyle {

// An action that destroys data looks one way wherever it is, a push button or a menu entry: its
// title in red. Confirmations' buttons with the destructive role are drawn so without being marked.
// A button marked so is never the default button: Return presses it only when it has the keyboard.
void markDestructive(QPushButton* button);
void markDestructive(QAction* action);
bool isDestructive(const QWidget* button);
bool isDestructive(const QAction* action);
// The red of a destructive title, light enough to read on a button's face and on a menu.
QColor destructiveInk(const QPalette& palette);

// The parts of a control that are no text (a check box's box, a radio button's ring, a field's
// border, a switch's track) read at 3:1 against the panel: the outline of an empty one, and the
// accent of a chosen one.
QColor controlOutline(const QPalette& palette);
QColor controlAccent(const QPalette& palette);

// How thick a scroll bar is: a thin bar with no arrow buttons.
int scrollBarExtent();

// The gap between a drop-down button's title and its chevron.
inline constexpr int chevronGap = 4;

// Makes the application's style draw all of the above and give tool tips the panel's colours, over
// the focus ring's style. Once, at launch, after FocusRing::useForApplication.
void useForApplication();

} // namespace quorvel::PanelStyle
