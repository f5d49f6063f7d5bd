#pragma once

// What a person sees wrong in a shown panel or in a window it opened, measured on the window as it
// renders: text that does not stand out from what is behind it, controls cut sideways or reached
// only by scrolling sideways, text cut short, light surfaces on the dark panel, a chosen segment
// that looks like the others, a disabled menu entry that looks enabled.

#include <QColor>
#include <QStringList>

class QImage;
class QWidget;

namespace quorvel::test::look {

// The WCAG contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// A widget as a failure names it: its class, its accessible or object name and its text.
QString describe(const QWidget* widget);

// The window drawn as it would show on the run script's mid-grey desktop.
QImage render(QWidget& window);

// Each fault in one line, naming the widget; nothing when the window is fine.
QStringList unreadableText(QWidget& window, const QImage& shown);
QStringList cutSideways(QWidget& window);
QStringList hiddenSideways(QWidget& window);
// What scrolls up and down is reached by the keyboard: the scrolled part takes it itself, or holds
// controls that do (it follows them), so that the keys scroll it.
QStringList scrolledOutOfReach(QWidget& window);
QStringList cutText(QWidget& window);
QStringList lightSurfaces(QWidget& window, const QImage& shown);
QStringList hiddenChoices(QWidget& window, const QImage& shown);
// A menu's entries: each enabled one readable, each disabled one drawn unlike the enabled ones, a
// destructive one in red.
QStringList menuEntries(QWidget& window, const QImage& shown);
// The parts of controls that are no text (a check box's box, a radio button's ring, a switch's
// track, a field's border) read at 3:1 against what is behind them.
QStringList faintControls(QWidget& window, const QImage& shown);
// Scroll bars: shown only with something to scroll, without arrow buttons, beside what they scroll.
QStringList idleScrollBars(QWidget& window);
// Destructive buttons: drawn in red, never the default button; a dialog's buttons carry no icon.
QStringList destructiveButtons(QWidget& window, const QImage& shown);

// Focus rings of the parts that scroll and take the keyboard themselves (an alert's long text):
// each shows a ring that reads at 3:1 against what is around it once Tab brings it the keyboard,
// round what it scrolls, with room between, not over its letters. Each is given the keyboard in
// turn; the keyboard goes back after.
QStringList scrolledTextRings(QWidget& window);

// Names that reorder themselves: text drawn right to left that holds no right-to-left letter (a
// direction override inside a name, shown as it is), and direction controls left in a tool tip or
// the window's title.
QStringList reversedText(QWidget& window);

// What the items of lists, trees and grids draw outside their own rectangle, each item drawn by its
// delegate on its own: there it would cover the rows around it (a name under many stacked marks).
QStringList drawnOutsideRows(QWidget& window);

// Search fields, one kind in every panel: the magnifying glass before the text, a clear button
// after it, the caption's font.
QStringList searchFields(QWidget& window);

// All of the above.
QStringList faults(QWidget& window);

// Writes the window as it shows to $QUORVEL_LOOK_IMAGES/<name>.png when that folder is set, to
// compare panels side by side.
void keepImage(QWidget& window, const QString& name);

} // namespace quorvel::test::look
