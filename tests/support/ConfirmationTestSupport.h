#pragma once

// Return in a confirmation that deletes, resets, clears or replaces must press Cancel: as the
// confirmation opens, and also once Tab has taken the focus to the destructive button.

#include "RunEventsUntil.h"
#include "TestSupport.h"

#include "ui-kit/ReturnKey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvel::test {

// The button Return presses in a shown dialog: its default push button; "" when there is none.
inline QString defaultButtonTitle(const QDialog& dialog)
{
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isDefault() && button->isVisible())
            return button->text();
    return {};
}

// Presses Return in a shown confirmation as a person would, on what has the keyboard focus, and
// says which button that pressed; "" when none. With `tabTo`, the focus first moves to the button
// of that title, as Tab would take it there.
inline QString pressReturn(QMessageBox& box, const QString& tabTo = {})
{
    // As in the program: Return reaches what has the keyboard in the confirmation, in front, and
    // the program's key handling sees it first.
    ReturnKey::useForApplication();
    QApplication::setActiveWindow(&box);
    QCoreApplication::processEvents();
    if (!tabTo.isEmpty()) {
        for (QAbstractButton* button : box.buttons())
            if (button->text() == tabTo)
                button->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    const QAbstractButton* clicked = box.clickedButton();
    return clicked ? clicked->text() : QString();
}

// One confirmation of a tool, opened through its view.
struct DestructiveConfirmation {
    std::string name;
    QString destructive; // the title of the button that acts
    // Opens the confirmation and hands it, shown, to `whileShown`.
    std::function<void(const std::function<void(QMessageBox&)>& whileShown)> open;
    std::function<bool()> acted; // whether the destructive action ran
};

// Each confirmation twice: Return as it opens, then Return once Tab has reached its destructive button.
inline void expectReturnCancels(const std::vector<DestructiveConfirmation>& confirmations)
{
    for (const DestructiveConfirmation& confirmation : confirmations) {
        for (const QString& tabTo : {QString(), confirmation.destructive}) {
            SCOPED_TRACE(confirmation.name + (tabTo.isEmpty() ? ", Return as it opens" : ", Return after Tab"));
            bool shown = false;
            confirmation.open([&](QMessageBox& box) {
                shown = true;
                EXPECT_EQ(defaultButtonTitle(box), QStringLiteral("Cancel"));
                EXPECT_EQ(pressReturn(box, tabTo), QStringLiteral("Cancel"));
            });
            EXPECT_TRUE(shown) << "the confirmation did not open";
            // A span in which nothing may happen: Return chose Cancel, so no answer is on its way.
            const bool acted = runEventsUntil(confirmation.acted, 150);
            EXPECT_FALSE(acted) << "Return pressed " << confirmation.destructive.toStdString();
            if (acted)
                return; // what the rest would ask about may be gone
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

} // namespace quorvel::test
