#pragma once

class QWidget;

namespace quorvel {

// Where the keyboard goes when an editor opens inside a panel and when it closes again.
namespace EditorFocus {

// The editor's first field takes the keyboard, its caret after the text it was filled with, so
// that typing adds to the old value rather than going before it or nowhere.
void enter(QWidget* field);
// Whether the keyboard is in the widget or one of its children, or waits for one of them.
bool holds(const QWidget* widget);

} // namespace EditorFocus
} // namespace quorvel
