#pragma once

class QScrollArea;
class QWidget;

namespace quorvel {

// What may move a scrolling panel under the pointer, and what may not.

// A list, stepper or slider inside a scrolling panel takes the mouse wheel only once it has the
// keyboard focus; until then the wheel scrolls the panel, so that scrolling past the control does
// not change its value. A click or Tab still gives it the focus.
void takeWheelOnlyWhenFocused(QWidget* control);

// Whether the keyboard focus in `area`'s window is being handed on from a control that was just
// disabled (the button pressed, now waiting for its work). A scroll area's focusNextPrevChild then
// passes the focus on without scrolling to where it lands: only Tab scrolls the panel.
bool focusLeavesADisabledControl(const QWidget& area);

// A panel's scroll area is no Tab stop of its own (it would show no ring): Tab goes to the controls
// inside, and the area scrolls to the one that Tab or Backtab hands the keyboard to, wherever the
// keyboard came from. Every scroll area (once one panel has called this) also scrolls to the control
// the program hands the keyboard to (an editor's field, what takes the place of a control that
// went), and keeps the control with the keyboard in view as the content around it grows or shrinks.
// A click scrolls nothing, nor does the focus passed on from a control that was just disabled.
void passTabToContent(QScrollArea& area);

// The program placed the keyboard on `control` where no focus event tells it so (a panel that
// opens gives its first field the keyboard as its window becomes active): each scroll area holding
// it scrolls the least that shows it once its column is laid out, from the top a panel opens on,
// and keeps it in view while the parts around it settle, until the person acts.
void followPlacedKeyboard(QWidget* control);

// A status, progress or result line that has just appeared because of the user's action: the scroll
// area it lies in scrolls it into view once the column holding it is laid out, with the control
// that has the keyboard where both fit (else the line, from its top). Nothing while the line is not
// shown in a window (a panel being built shows its top first).
void bringIntoView(QWidget* shown);

} // namespace quorvel
