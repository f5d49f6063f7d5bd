#pragma once

class QAbstractItemView;

namespace quorvel {

// Makes assistive technology read the view as Qt's own reading does (a table's cells under their
// column headers, a tree's cells under its header, a list's rows in the one column it shows), numbered as the view numbers them
// in its focus events, but with a cell read as focused only while the view has the keyboard: Qt's
// reading keeps the current cell focused once the keyboard has gone elsewhere, so that two objects
// read as focused at once. For a table, a list, or a tree whose rows do not fold (a tree's folded
// rows are no grid). Call it once the view is made.
void installAccessibleGrid(QAbstractItemView* view);

} // namespace quorvel
