#pragma once

namespace quorvel {

// Return and Enter press the push or tool button that has the keyboard, as Space does, ahead of any
// Return shortcut of the editor around it and of a dialog's default button, in a confirmation too:
// the default answers Return only where no button has the keyboard. Check boxes, radio buttons and
// switches hold a setting: Return leaves them as they are and presses the default button of the
// form or dialog they lie in, as the desktop does. A menu opens with its chosen entry (checked in an
// exclusive group) highlighted, and one opened from the keyboard with none chosen with its first entry, so that
// Return chooses it. Space, too, stays with the button (any kind) that has the keyboard, ahead of a
// window's Space shortcut.
namespace ReturnKey {

// Once, at launch.
void useForApplication();

} // namespace ReturnKey
} // namespace quorvel
