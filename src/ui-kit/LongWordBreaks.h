#pragma once

class QLabel;

namespace quorvel {

// A label wraps only between words, so a word wider than `room` (a name with no space in it) would
// run past its edge: such a word may break after any of its characters instead. In rich text the
// markup stays as written and an entity stays whole. A screen reader reads the text as written, also
// once the label is given another text; broken again at another room, it starts from the text as
// written.
void breakLongWords(QLabel* label, int room);
// Whether the label was given another text since breakLongWords last looked at it.
bool givenAnotherText(const QLabel& label);
// The width of the label's widest word, which no line of it can be narrower than.
int widestWord(const QLabel& label);

} // namespace quorvel
