#pragma once

#include <QAccessible>

class QAbstractButton;
class QAbstractItemView;
class QAbstractScrollArea;
class QLabel;
class QObject;

namespace quorvel {

// What assistive technology reads of the program's buttons and windows, app-wide once installed:
// - every button offers Press, and a checkable one Toggle as well, and both do what its click does
//   (Qt's own Toggle only flips the checked state, so a handler of the click never runs, and a
//   checkable button offers no Press);
// - a button with a menu offers Press and ShowMenu, and both open the menu where its click does
//   (Qt's own ShowMenu does nothing for a button whose click opens the menu);
// - a checkable button reports its check state: one choice of an exclusive set reads as a radio
//   button, a toggle or a switch as a check box (Qt's AT-SPI bridge has no toggle button, and
//   drops the "checkable" state, so that an unchecked button with a check state reads as a plain
//   one), a tile whose selection shows as the button it is set to read as;
// - a button cut away by what holds it (scrolled out of a masked band) reads as off the screen;
// - a window of our own (a panel, the toolbar) reads as a window, not as a bare filler;
// - a symbol drawn from the icon font reads as an image, never as its glyph's text, whenever the
//   label took its glyph;
// - a scroll bar is named after what it scrolls, a combo box after what it sets (Qt's own reading
//   names it after the entry it shows), and the list it opens after it too; the entry a combo box
//   shows is its description and its text, which the AT-SPI bridge hands over, and a label named
//   apart from what it shows (a statistic by its caption) reads what it shows as its description;
// - a file chooser of Qt's own, whoever made it, names its pickers once it shows (FileChooser);
// - a control that kept the keyboard under a menu is told as focused again once the menu closes.
// Idempotent; Theme::useForApplication installs it, and the pieces that rely on it install it too.
void installAccessibleControls();

// Tells assistive technology of the list's current entry once the list has the keyboard: a list
// opened in a pop-up is announced after its entry, which a screen reader would leave as the last
// word, and the entry a person is on goes unsaid. Queued: the pop-up's own announcements come first.
void announceCurrentEntry(QAbstractItemView* list);

// Tells assistive technology now that the list's current entry has the keyboard, numbered as the
// list's reading numbers it; nothing when the list has no current entry.
void tellCurrentEntry(QAbstractItemView* list);

// Reads the button with this role instead of the one its kind gives: a radio button for one choice
// of a set (a segment), a plain button with a check state for a tile whose selection shows.
void setAccessibleRole(QAbstractButton* button, QAccessible::Role role);

// Reads the checkable button as a disclosure: a button whose checked state folds out what it
// titles, read as expanded or collapsed rather than as checked.
void readAsDisclosure(QAbstractButton* button);

// Reads a caption and the value it names (a statistic beside its label) as one object: the value is
// named by the caption and reads what it shows after that name; the caption, the value's buddy,
// is left out, so that a screen reader does not meet the name twice, once without its value. For a
// caption without "&" (a buddy's label takes it as a shortcut mark).
void readAsCaptionOf(QLabel* caption, QLabel* value);

// Reads the scroll area with the widgets it places beside its viewport (a status band), which
// Qt's own reading of a scroll area leaves out.
void readWithOwnChildren(QAbstractScrollArea* area);

} // namespace quorvel
