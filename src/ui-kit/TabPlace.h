#pragma once

#include <QList>

class QWidget;

namespace quorvel {

// Controls made anew inside a widget that stays (a picker redrawn after a choice) join the end of
// their window's Tab chain: these put them back in the holder's place and keep the keyboard on them.
namespace TabPlace {

// Moves `rebuilt` (and the controls inside it) to just after `holder` in the chain. With `focus`
// (whether the keyboard was in the holder, asked before its old controls were hidden), the keyboard
// goes to `rebuilt`'s first Tab stop.
void restore(QWidget* holder, QWidget* rebuilt, bool focus);

// The window's Tab stops as a reader meets them: rows from the top, each from its leading side.
// Parts of a panel are made anew as it changes, and Qt's chain would put them after the rest.
// The stops of a group come together, in reading order among themselves, where the group stands.
QList<QWidget*> stopsInReadingOrder(QWidget* window);
// The same with `also` among them where it stands, shown or not, enabled or not.
QList<QWidget*> stopsInReadingOrder(QWidget* window, QWidget* also);
// Makes `container` a group of Tab stops (a card beside another): Tab goes through all of its
// controls before the ones beside it.
void markGroup(QWidget* container);
// Moves the keyboard to the next (or previous) stop in reading order from the one that has it;
// false when the keyboard is not on one of the window's stops.
bool moveInReadingOrder(QWidget* window, bool next);

} // namespace TabPlace
} // namespace quorvel
