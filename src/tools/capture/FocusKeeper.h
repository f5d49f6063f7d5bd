#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace quorvel {

// Keeps the keyboard where it was while a capture panel re-renders. Qt hands the focus of a control
// that is disabled or hidden to the next one in the chain (a capture's own button to "Save to",
// where Space then opens a folder chooser); here it waits on `holder`, which takes no keys, and
// goes back when the control can take it again. Controls that stand in one place in turn (Record,
// Stop, Record Again) pass it on to whichever of them shows.
class FocusKeeper {
public:
    FocusKeeper(QWidget& holder, QList<QWidget*> onePlace = {});

    // The panel's focused widget, to hand to settle() after a render; null when the focus is elsewhere.
    QWidget* focused() const;
    void settle(QWidget* focusedBefore);

private:
    bool inPanel(const QWidget* widget) const;
    bool takesFocus(const QWidget* widget) const;
    // The control to give the focus to in place of `widget`; null for none.
    QWidget* standIn(QWidget* widget) const;

    QWidget& m_holder;
    QList<QPointer<QWidget>> m_onePlace;
    QPointer<QWidget> m_waiting;
};

} // namespace quorvel
