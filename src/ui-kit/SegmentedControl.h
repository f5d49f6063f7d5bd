#pragma once

class QAbstractButton;

namespace quorvel {

// Draws a checkable button as one segment of a segmented control, in its palette's colours: the
// chosen segment filled with the highlight and its title in the highlighted text, the others on
// the button colour. The button keeps its type, size and behaviour; assistive technology reads it as
// a radio button, one choice of the set. In an exclusive set the chosen segment is the set's one
// Tab stop, as the checked radio button of a group is.
void paintAsSegment(QAbstractButton* button);

} // namespace quorvel
