#pragma once

#include <QAccessible>

class QAbstractButton;
class QAbstractScrollArea;
class QObject;

namespace quorvel {

// What assistive technology reads of the program's buttons and windows, app-wide once installed:
// - every button without a menu offers Press, and a checkable one Toggle as well, and both do what
//   its click does (Qt's own Toggle only flips the checked state, so a handler of the click never
//   runs, and a checkable button offers no Press);
// - a checkable button reports its check state, and reads as a radio button when it is one choice
//   of an exclusive set;
// - a window of our own (a panel, the toolbar) reads as a window, not as a bare filler;
// - a symbol drawn from the icon font reads as an image, never as its glyph's text.
// Idempotent; Theme::useForApplication installs it, and the pieces that rely on it install it too.
void installAccessibleControls();

// Reads the button with this role instead of the one its kind gives: a radio button for one choice
// of a set (a segment), a plain button with a check state for a tile whose selection shows.
void setAccessibleRole(QAbstractButton* button, QAccessible::Role role);

// Reads the scroll area with the widgets it places beside its viewport (a status band), which
// Qt's own reading of a scroll area leaves out.
void readWithOwnChildren(QAbstractScrollArea* area);

} // namespace quorvel
