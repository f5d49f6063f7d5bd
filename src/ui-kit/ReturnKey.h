#pragma once

namespace quorvel {

// Return and Enter press the push or tool button that has the keyboard, as Space does, ahead of any
// Return shortcut of the editor around it and of a dialog's default button: the default answers
// Return only where no button has the keyboard. Check boxes and radio buttons leave Return to the
// default, as the desktop does; so does every other button of a confirmation that defaults to
// Cancel, and a dialog's button that deletes: only Space or a click presses those. A menu opened
// from the keyboard opens with its first entry highlighted, so that Return chooses it. Space, too,
// stays with the button (any kind) that has the keyboard, ahead of a window's Space shortcut.
namespace ReturnKey {

// Once, at launch.
void useForApplication();

} // namespace ReturnKey
} // namespace quorvel
