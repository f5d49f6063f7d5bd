#pragma once

class QAbstractButton;

namespace quorvel {

// Draws a checkable button as one segment of a segmented control, in its palette's colours: the
// chosen segment filled with the highlight and its title in the highlighted text, the others on
// the button colour. The button keeps its type, size and behaviour; assistive technology reads it as
// a radio button, one choice of the set.
void paintAsSegment(QAbstractButton* button);

} // namespace quorvel
