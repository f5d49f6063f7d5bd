#pragma once

class QWidget;

namespace quorvel {

// Controls made anew inside a widget that stays (a picker redrawn after a choice) join the end of
// their window's Tab chain: these put them back in the holder's place and keep the keyboard on them.
namespace TabPlace {

// Whether the keyboard is inside `holder` now: ask before its old controls are hidden.
bool holdsKeyboard(const QWidget* holder);
// Moves `rebuilt` (and the controls inside it) to just after the last Tab stop before `holder`.
// With `focus`, the keyboard goes to `rebuilt`'s first Tab stop.
void restore(QWidget* holder, QWidget* rebuilt, bool focus);

} // namespace TabPlace
} // namespace quorvel
