#pragma once

// What a screen reader gets wrong in a shown window, read in process through QAccessible as the
// AT-SPI bridge reads it: a control without a name, a symbol's glyph read as text, a role that is
// not what the control does, a state that is not what it shows, a checkable button a screen reader
// cannot press, a window read as a bare filler, a shown control or text the reader never reaches.

#include <QAccessible>
#include <QStringList>

class QWidget;

namespace quorvel::test::accessible {

// Each fault in one line, naming the control; nothing when the window reads well.
QStringList faults(QWidget& window);

// The first shown interface below the window with this role whose name is `name`, or starts with it
// when `prefix` is set; null when there is none.
QAccessibleInterface* find(QWidget& window, QAccessible::Role role, const QString& name, bool prefix = false);

// A line naming the interface for a failure.
QString describe(QAccessibleInterface* interface);

} // namespace quorvel::test::accessible
