#pragma once

namespace quorvel {

// A control disabled while it holds the keyboard (a button busy with what it started) sends the
// keyboard on to the next control, as Qt does; when it is enabled again and the keyboard is still
// where it went, the keyboard comes back. Otherwise a second Space presses the neighbour.
namespace FocusReturn {

// Once, at launch.
void useForApplication();

} // namespace FocusReturn
} // namespace quorvel
