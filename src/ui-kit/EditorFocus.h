#pragma once

#include <functional>

class QKeySequence;
class QShortcut;
class QWidget;

namespace quorvel {

// Where the keyboard goes when an editor opens inside a panel and when it closes again.
namespace EditorFocus {

// The editor's first field takes the keyboard, its caret after the text it was filled with, so
// that typing adds to the old value rather than going before it or nowhere.
void enter(QWidget* field);
// Whether the keyboard is in the widget or one of its children, or waits for one of them.
bool holds(const QWidget* widget);

// A key that acts wherever the keyboard is in the editor (Escape cancels, Return saves). A list or
// menu open in the editor takes its keys first: Escape there closes the list, Return chooses in it.
QShortcut* key(QWidget* editor, const QKeySequence& sequence, std::function<void()> action);
// Popups take Escape, Return and Enter before any shortcut of the window below them. Once, at
// launch; key() does it too.
void useForApplication();

} // namespace EditorFocus
} // namespace quorvel
