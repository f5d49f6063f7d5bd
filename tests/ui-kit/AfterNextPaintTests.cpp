// Work put off until a widget's next paint runs a turn of the event loop after that paint, never
// before it; a widget that is not painted runs it all the same once the fallback has passed.
#include "ui-kit/AfterNextPaint.h"

#include "RunEventsUntil.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

TEST(AfterNextPaintTest, runsInATurnAfterThePaint)
{
    QWidget widget;
    widget.resize(120, 80);
    int runs = 0;
    struct Paints : QObject {
        const int* runs = nullptr;
        std::optional<int> runsAtFirstPaint;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !runsAtFirstPaint)
                runsAtFirstPaint = *runs;
            return false;
        }
    } paints;
    paints.runs = &runs;
    widget.installEventFilter(&paints);
    // A fallback that never comes first: only the paint can set it off.
    afterNextPaint(widget, [&] { ++runs; }, 24h);
    widget.show();
    WAIT_UNTIL(runs > 0);
    ASSERT_TRUE(paints.runsAtFirstPaint.has_value());
    EXPECT_EQ(*paints.runsAtFirstPaint, 0);
}

TEST(AfterNextPaintTest, aWidgetNotPaintedRunsItAfterTheFallback)
{
    QWidget hidden;
    bool ran = false;
    afterNextPaint(hidden, [&] { ran = true; }, 1ms);
    EXPECT_EVENTUALLY(ran);
}

} // namespace
} // namespace quorvel
