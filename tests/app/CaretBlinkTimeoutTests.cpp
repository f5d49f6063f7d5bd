// The caret stops blinking a while after the last key, as GNOME's text fields do, and blinks
// again at once on the next key press, click or change of focus.

#include "app/CaretBlinkTimeout.h"

#include "RunEventsUntil.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorvel {
namespace {

TEST(CaretBlinkTimeout, TheCaretStandsStillAfterTheTimeoutUntilTheUserDoesSomething)
{
    QStyleHints* hints = QGuiApplication::styleHints();
    // Read before the timeout exists, as the value that each input and the end of the scope must
    // bring back.
    const int flashTime = hints->cursorFlashTime();
    ASSERT_GT(flashTime, 0) << "the platform does not blink";
    QLineEdit field;
    field.show();
    struct Input {
        const char* name;
        std::function<std::unique_ptr<QEvent>()> make;
    };
    const Input inputs[] = {
        {"key press",
         [] {
             // Shift types no text, so the key press alone has to restart the blinking.
             return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
         }},
        {"click",
         [] {
             return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2),
                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
         }},
        {"focus",
         [] {
             return std::make_unique<QFocusEvent>(QEvent::FocusIn, Qt::TabFocusReason);
         }},
    };
    {
        // The inner scope destroys the timeout before the last check, which expects the original
        // flash time back although the caret was standing still.
        CaretBlinkTimeout timeout(std::chrono::milliseconds(1));
        WAIT_UNTIL(timeout.hasStoppedBlinking());
        EXPECT_EQ(hints->cursorFlashTime(), 0);
        // Each round starts with the caret stopped, thanks to the wait before the loop and the one
        // that ends each round.
        for (const Input& input : inputs) {
            const std::unique_ptr<QEvent> event = input.make();
            // sendEvent delivers before it returns and the event loop does not run before the
            // checks, so the 1 ms timeout cannot stop the caret again in between.
            QCoreApplication::sendEvent(&field, event.get());
            EXPECT_FALSE(timeout.hasStoppedBlinking()) << input.name;
            EXPECT_EQ(hints->cursorFlashTime(), flashTime) << input.name;
            WAIT_UNTIL(timeout.hasStoppedBlinking());
            EXPECT_EQ(hints->cursorFlashTime(), 0) << input.name;
        }
    }
    EXPECT_EQ(hints->cursorFlashTime(), flashTime);
}

} // namespace
} // namespace quorvel
