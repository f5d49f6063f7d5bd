#pragma once

namespace quorvel::DescriptorReserve {

// A few descriptors on /dev/null held from the start, with the lowest numbers. When the process
// runs out of descriptors (its limit lowered while it runs, say), the toolkit would abort the
// moment it needs one (a new thread's wake-up pipe): the reserve is then given up so that the
// toolkit can go on, and new children are refused until descriptors are back.

// Takes the reserve; call first thing, before the toolkit opens anything.
void claim(int count = 16);

// Whether `needed` more descriptors can be opened now. When they cannot, the reserve is released
// (once, with a warning) and false answered. A released reserve is taken back once there is room
// for it and `needed` more.
bool hasRoom(int needed = 1);

// Gives the reserve up (once, with a warning) when fewer than `needed` descriptors are left; for
// the moments before the toolkit may take some (drawing a window, starting a thread). Cheap enough
// to call per event: it never takes the reserve back.
void releaseWhenShort(int needed);

// Whether the reserve is held now.
bool isHeld();

} // namespace quorvel::DescriptorReserve
