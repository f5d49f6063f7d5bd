#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace quorvel {

// Where the keyboard goes when the control that has it starts work and is disabled, or goes away.
// Qt hands it to the next control in the chain (often a panel's Close, or a button of the next
// row), where the next Space acts. Instead the busy control keeps the keyboard while its work runs
// (no key acts on it meanwhile, and Tab goes on from it), or a control that shares its place (its
// Cancel) takes it until the work ends. A control that went away (hidden, or made anew) leaves the
// keyboard waiting in its window for a moment, and is followed by:
// - its copy made since (the same kind of control with the same object name, else the same name,
//   in the same row);
// - the rest of its row, when the row stays;
// - the neighbour row, when its row went away (the next, else the one before);
// - a control that shares its place (Stop after Record, Cancel while Transfer is busy);
// - else a control shown since in its place, else its nearest neighbour (in its row, then the
//   next stop, then the one before), never one in another list's rows. Its copy still takes the
//   keyboard from there when it shows later, until the person acts.
// A control still disabled once the program's work has ended is disabled for good: the keyboard
// goes to its nearest neighbour too. A destructive control never takes the keyboard so. Any move of
// the keyboard by the person, or by a view that places it itself, ends the wait.
namespace FocusReturn {

// Once, at launch.
void useForApplication();

// A window whose parts are made anew as it changes (a tool panel): the keyboard of a control that
// is hidden or made anew waits in it too, not only that of a busy one. Its focusNextPrevChild calls
// keepInWindow first.
void keepKeyboardIn(QWidget* window);
// Call it first from focusNextPrevChild. True when Qt is moving the keyboard off a control that is
// being disabled or was hidden while it had it: the busy control keeps the keyboard, or it waits in
// the window for the control that went. In a window that does not call it, a busy control takes
// the keyboard back once Qt has moved it.
bool keepInWindow(QWidget* window);
// Whether Qt is disabling the control right now, before it says so: the keyboard that leaves it
// then leaves by no one's Tab.
bool isBeingDisabled(const QWidget* control);

// The keyboard goes to `control` once it shows (or to its copy, made anew before it showed), and
// meanwhile waits in its window.
void handTo(QWidget* control);
// The keyboard goes to the row known by `key` in the window (made anew as the window's content is
// rebuilt now), on its first control that does no harm.
void handToRow(QWidget* window, const QString& key);

// A view placed the keyboard in `window` itself: whatever it waited for there, or had when it went
// behind another window, is forgotten. (A move
// of the keyboard ends the wait too, but Qt reports none in a window not yet active.)
void forget(const QWidget* window);

// The control the keyboard waits for in the window, or stays on while it is busy; none when it
// does not wait.
QWidget* waitingFor(const QWidget* window);

// Whether it is still placing the keyboard of its own accord: a look at what a window waits for is
// queued that no work holds back. A person's next key comes after it.
bool settling();

// A row of a list made of widgets, known by `key` (stable while the list is rebuilt: an id).
void markRow(QWidget* row, const QString& key);
// A row whose controls may all be unable to take the keyboard for good (its remove button alone, its
// moves disabled at the list's ends): the row itself is a Tab stop, marked as the keyboard's row
// while it has it, so that the keyboard of a neighbour row that goes lands on the row, never on
// its remove button.
void letRowTakeKeyboard(QWidget* row);
// A control the keyboard never falls to by itself: what it does deletes, discards or closes.
void markDestructive(QWidget* control);
// Whether work the program started is still under way (a simulator command, a read in the
// background); unset, a disabled control is always taken to be busy.
void setWorkUnderWay(std::function<bool()> probe);
// A control that cancels the work in flight (a progress banner's Cancel): while a busy control of
// its window keeps the keyboard, it takes the keyboard in that control's place, and hands it back
// as it goes.
void cancelsWork(QWidget* control);
bool cancelsWorkOf(const QWidget* control);
// Controls that stand in one place in turn, in the order they are preferred: while one of them is
// busy or gone, the first of the others that can take the keyboard takes it.
void sharePlace(const QList<QWidget*>& controls);

} // namespace FocusReturn
} // namespace quorvel
