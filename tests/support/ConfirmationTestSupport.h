#pragma once

// Return in a confirmation that deletes, resets, clears or replaces presses Cancel as the
// confirmation opens; once Tab has taken the focus to the destructive button, Return presses that
// button, as it presses the focused button everywhere.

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

// Return as each confirmation opens presses Cancel; once Tab has reached the destructive button of
// the first, Return presses that button, which then acts (the others would act alike: the key is
// the application's, not the tool's).
inline void expectReturnPressesTheFocusedButton(const std::vector<DestructiveConfirmation>& confirmations)
{
    const auto returnIn = [](const DestructiveConfirmation& confirmation, const QString& tabTo) {
        bool shown = false;
        confirmation.open([&](QMessageBox& box) {
            shown = true;
            EXPECT_EQ(defaultButtonTitle(box), QStringLiteral("Cancel"));
            EXPECT_EQ(pressReturn(box, tabTo), tabTo.isEmpty() ? QStringLiteral("Cancel") : tabTo);
        });
        EXPECT_TRUE(shown) << "the confirmation did not open";
    };
    for (const DestructiveConfirmation& confirmation : confirmations) {
        SCOPED_TRACE(confirmation.name + ", Return as it opens");
        returnIn(confirmation, {});
        // A span in which nothing may happen: Return chose Cancel, so no answer is on its way.
        const bool acted = runEventsUntil(confirmation.acted, 150);
        EXPECT_FALSE(acted) << "Return pressed " << confirmation.destructive.toStdString();
        if (acted)
            return; // what the rest would ask about may be gone
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (confirmations.empty())
        return;
    const DestructiveConfirmation& first = confirmations.front();
    SCOPED_TRACE(first.name + ", Return after Tab");
    returnIn(first, first.destructive);
    EXPECT_TRUE(eventually(first.acted, "the destructive action to run"))
        << "Return on the focused " << first.destructive.toStdString() << " did not press it";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace quorvel::test
