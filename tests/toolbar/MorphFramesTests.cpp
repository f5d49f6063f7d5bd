// The frames of the toolbar's morph, one drawn progress at a time: whatever the spring has reached,
// the tool symbols stay on the black island and the collapse control stays drawn.

#include "FakeToolbarEnvironment.h"
#include "ViewTestSupport.h"

#include "toolbar/DynamicIslandPanel.h"
#include "toolbar/EdgeToolbarColumn.h"
#include "toolbar/SplitIslandPanel.h"
#include "toolbar/SplitIslandShape.h"
#include "toolbar/ToolbarAnimator.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <sstream>

namespace quorvel::test {
namespace {

// Where the island is black, widened by two pixels for the edge's smoothing.
QImage islandArea(const QSize& size, const QPainterPath& island)
{
    QImage area(size, QImage::Format_ARGB32_Premultiplied);
    area.fill(Qt::transparent);
    QPainter painter(&area);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(island, Qt::white);
    painter.strokePath(island, QPen(Qt::white, 4));
    return area;
}

// Pixels drawn where the island is not: the desktop would show them.
int drawnOutside(const QImage& frame, const QImage& area)
{
    int outside = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (qAlpha(frame.pixel(x, y)) > 16 && qAlpha(area.pixel(x, y)) == 0)
                ++outside;
        }
    }
    return outside;
}

// Light pixels (a white symbol) inside the rectangle.
int lightPixels(const QImage& frame, const QRect& rect)
{
    int light = 0;
    for (int y = std::max(0, rect.top()); y <= std::min(frame.height() - 1, rect.bottom()); ++y) {
        for (int x = std::max(0, rect.left()); x <= std::min(frame.width() - 1, rect.right()); ++x) {
            const QRgb pixel = frame.pixel(x, y);
            if (qAlpha(pixel) > 128 && qGray(pixel) > 150)
                ++light;
        }
    }
    return light;
}

// The control is drawn in the frame: its white symbol shows wherever the control draws it.
::testing::AssertionResult controlShows(const QImage& frame, QWidget* control)
{
    if (!control || !control->isVisible())
        return ::testing::AssertionFailure() << "no control shown";
    const QImage own = control->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QPoint at = control->mapTo(control->window(), QPoint(0, 0));
    int drawn = 0, missing = 0;
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
            if (lightPixels(own, QRect(x, y, 1, 1)) == 0)
                continue;
            ++drawn;
            if (lightPixels(frame, QRect(at.x() + x, at.y() + y, 1, 1)) == 0)
                ++missing;
        }
    }
    if (drawn > 0 && missing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << missing << " of the control's " << drawn << " light pixels missing";
}

void step(QWidget& panel, const char* animator, double value)
{
    auto* found = panel.findChild<ToolbarAnimator*>(QString::fromLatin1(animator));
    ASSERT_NE(found, nullptr) << animator;
    found->animateTo(value, std::nullopt);
    settle();
}

// The spring's values, overshoot included, as both presentations reach them.
const double springValues[] = {0.0, 0.02, 0.05, 0.1, 0.2, 0.35, 0.5, 0.7, 0.9, 1.0, 1.08};

class MorphFramesTest : public ::testing::Test {
protected:
    FakeToolbarEnvironment environment{EdgeToolbarPresentation::dynamicIsland,
                                       {},
                                       {EdgeTool::files, EdgeTool::apps, EdgeTool::screenshot, EdgeTool::location,
                                        EdgeTool::console, EdgeTool::settings}};

    void SetUp() override
    {
        environment.reduceMotion = false;
        environment.setExpanded(false);
    }
};

TEST_F(MorphFramesTest, theDynamicIslandKeepsItsSymbolsInThePillAndItsToggleDrawn)
{
    DynamicIslandPanel panel(environment, environment.toolbarState());
    panel.resize(60, 420);
    panel.show();
    settle();
    EdgeToolbarMorph& morph = environment.toolbarState().morph();

    const auto island = [&] { return panel.backgroundShape(); };

    // Opening: the host grows, then the pill follows the spring.
    morph.transition(EdgeToolbarMorph::Kind::dynamicIsland, true, true, false);
    environment.scheduler.runNext();
    settle();
    ASSERT_TRUE(environment.toolbarState().isMorphExpanded());
    for (const double value : springValues) {
        step(panel, "islandExpansion", value);
        const QImage frame = panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(drawnOutside(frame, islandArea(frame.size(), island())), 0) << "opening at " << value;
    }

    // Closing: the pill shrinks around the toggle, which shows from the first frame on.
    morph.transition(EdgeToolbarMorph::Kind::dynamicIsland, false, true, false);
    settle();
    for (auto it = std::rbegin(springValues); it != std::rend(springValues); ++it) {
        step(panel, "islandExpansion", *it);
        const QImage frame = panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(drawnOutside(frame, islandArea(frame.size(), island())), 0) << "closing at " << *it;
        EXPECT_TRUE(controlShows(frame, panel.toggle())) << "closing at " << *it;
    }
}

TEST_F(MorphFramesTest, theSplitIslandKeepsItsSymbolsInTheBubbleAndItsHandleDrawn)
{
    EdgeToolbarState& state = environment.toolbarState();
    state.setPreferredStyle(EdgeToolbarPresentation::splitIsland);
    SplitIslandPanel panel(environment, state);
    panel.resize(104, 420);
    panel.show();
    settle();
    EdgeToolbarMorph& morph = state.morph();
    const auto island = [&] {
        return SplitIslandShape{panel.drawnProgress(), panel.anchorControl()->geometry().x() == 0
                                    ? HorizontalEdge::leading
                                    : HorizontalEdge::trailing,
                                SplitIslandGeometry::bubbleHeight(state.toolColumnHeight())}
            .path(QRectF(0, 0, panel.width(), panel.height()));
    };
    const auto check = [&](const std::string& when) {
        const QImage frame = panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(drawnOutside(frame, islandArea(frame.size(), island())), 0) << when;
        EXPECT_TRUE(controlShows(frame, panel.anchorControl())) << when;
    };

    // Opening: stretching, splitting, then the bubble grows and the column shows.
    morph.transition(EdgeToolbarMorph::Kind::splitIsland, true, true, false);
    while (environment.scheduler.runNext() && !state.isMorphExpanded())
        settle();
    settle();
    ASSERT_TRUE(state.isMorphExpanded());
    for (const double value : springValues) {
        step(panel, "islandProgress", 2 + value);
        step(panel, "columnReveal", value);
        std::ostringstream when;
        when << "opening at " << value;
        check(when.str());
    }

    // Closing, phase by phase, back into the hub.
    morph.transition(EdgeToolbarMorph::Kind::splitIsland, false, true, false);
    settle();
    for (const double progress : {3.0, 2.8, 2.5, 2.2, 2.0, 1.6, 1.2, 1.0, 0.6, 0.3, 0.0}) {
        step(panel, "islandProgress", progress);
        step(panel, "columnReveal", std::clamp(progress - 2, 0.0, 1.0));
        std::ostringstream when;
        when << "closing at " << progress;
        check(when.str());
    }
}

} // namespace
} // namespace quorvel::test
