#pragma once

// What a screen reader gets wrong in a shown window, read in process through QAccessible as the
// AT-SPI bridge reads it: a control without a name, a symbol's glyph read as text, a role that is
// not what the control does (a toggle or a disclosure read as a check box), a state that is not
// what it shows, a checkable button a screen reader cannot press, a window read as a bare filler,
// a shown control or text the reader never reaches, and actions that do nothing.

#include <QAccessible>
#include <QStringList>

class QWidget;

namespace quorvel::test::accessible {

// Each fault in one line, naming the control; nothing when the window reads well. Besides the
// above: two controls or two rows of a list read alike (a row's button named without its row), a
// text the window draws that its reader does not read (a row's value, a label's line, a statistic
// beside its caption), a caption and its value read by one name, a picker named after its choice or
// not reading it, a control that can be checked whose off state goes unread, a name not made safe to
// show. What is read is what Qt's AT-SPI bridge hands a screen reader: a name, a description, a Text
// interface's text, a Value interface's number, and a role and states of those the bridge knows.
QStringList faults(QWidget& window);

// The names and descriptions that hold a direction control or a control character, as a name from
// outside shown as it is would: each in one line, naming the control.
QStringList unsafeNames(QWidget& window);

// Does what a screen reader does with the window's controls that it can undo: Press and ShowMenu on
// every button with a menu and every combo box must open it (it is closed again), Toggle on every
// checkable control that is no choice of a set must flip what it shows and reads (and is done
// again, to flip it back); a menu must read the entries it shows checked as checked, and open on the
// one it shows chosen of its set. Each fault in one line, naming the control and the action.
QStringList actionFaults(QWidget& window);

// Hands the keyboard to each of the window's Tab stops in turn, as Tab does, and reads what a
// screen reader is told has it (the focused widget's interface, as Qt reports it): each must have a
// name, a button must read as a control, and nothing else in the program's shown windows may read as
// focused beside it and what holds it. Each fault in one line, naming the stop.
QStringList focusFaults(QWidget& window);

// The first shown interface below the window with this role whose name is `name`, or starts with it
// when `prefix` is set; null when there is none.
QAccessibleInterface* find(QWidget& window, QAccessible::Role role, const QString& name, bool prefix = false);

// A line naming the interface for a failure.
QString describe(QAccessibleInterface* interface);

} // namespace quorvel::test::accessible
