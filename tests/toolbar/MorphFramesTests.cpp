// The islands' morph frame by frame, stepped through the springs it runs: the tool symbols stay on
// the black island in every frame, the collapse control shows in every frame, and once the morph is
// done the tiles are what the pointer finds.

#include "FakeToolbarEnvironment.h"
#include "ViewTestSupport.h"

#include "toolbar/DynamicIslandPanel.h"
#include "toolbar/EdgeToolTile.h"
#include "toolbar/EdgeToolbarColumn.h"
#include "toolbar/SplitIslandPanel.h"
#include "toolbar/SplitIslandShape.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quorvel::test {
namespace {

QImage frameOf(QWidget& panel)
{
    return panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels drawn where the island is not (its smoothed edge and the split island's shadow aside):
// on the desktop they show as symbols floating beside the island.
int drawnOutside(const QImage& frame, const QPainterPath& island)
{
    QImage area(frame.size(), QImage::Format_ARGB32_Premultiplied);
    area.fill(Qt::transparent);
    QPainter painter(&area);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(island, Qt::white);
    painter.strokePath(island, QPen(Qt::white, 4));
    painter.end();
    int outside = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (qAlpha(frame.pixel(x, y)) > 16 && qAlpha(area.pixel(x, y)) == 0)
                ++outside;
        }
    }
    return outside;
}

bool isLight(QRgb pixel)
{
    return qAlpha(pixel) > 128 && qGray(pixel) > 150;
}

// Every light pixel the control draws of its own (its chevron, its dot) is light in the frame.
::testing::AssertionResult controlShows(const QImage& frame, QWidget* control)
{
    if (!control || !control->isVisible())
        return ::testing::AssertionFailure() << "no control shown";
    const QImage own = control->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QPoint at = control->mapTo(control->window(), QPoint(0, 0));
    int drawn = 0, missing = 0;
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
            if (!isLight(own.pixel(x, y)))
                continue;
            ++drawn;
            const QPoint there = at + QPoint(x, y);
            if (!frame.rect().contains(there) || !isLight(frame.pixel(there)))
                ++missing;
        }
    }
    if (drawn > 0 && missing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << missing << " of the control's " << drawn << " light pixels missing";
}

// Holds the panel's running animations and steps them together, 60 frames a second, to their
// ends, checking each frame (the first included).
void stepFrames(QWidget& panel, const std::string& phase, const std::function<void(const std::string&)>& check)
{
    QList<QPointer<QVariantAnimation>> held;
    int longest = 0;
    for (QVariantAnimation* animation : panel.findChildren<QVariantAnimation*>()) {
        if (animation->state() != QAbstractAnimation::Running)
            continue;
        animation->pause();
        held << animation;
        longest = std::max(longest, animation->duration());
    }
    for (int t = 0;; t = std::min(t + 16, longest)) {
        for (const QPointer<QVariantAnimation>& animation : std::as_const(held)) {
            if (animation && animation->state() != QAbstractAnimation::Stopped)
                animation->setCurrentTime(std::min(t, animation->duration()));
        }
        settle();
        check(phase + " at " + std::to_string(t) + " ms");
        if (t == longest)
            break;
    }
}

// Every tile of the column is what the pointer finds at its centre.
void expectTilesUnderThePointer(QWidget& panel, EdgeToolbarColumn* column)
{
    ASSERT_NE(column, nullptr);
    ASSERT_FALSE(column->tiles().isEmpty());
    for (EdgeToolTile* tile : column->tiles()) {
        const QPoint centre = tile->mapTo(&panel, tile->rect().center());
        EXPECT_EQ(panel.childAt(centre), tile) << rawValue(tile->tool()).toStdString();
    }
}

class MorphFramesTest : public ::testing::Test {
protected:
    FakeToolbarEnvironment environment{EdgeToolbarPresentation::dynamicIsland,
                                       {},
                                       {EdgeTool::files, EdgeTool::apps, EdgeTool::screenshot, EdgeTool::location,
                                        EdgeTool::console, EdgeTool::settings}};
    EdgeToolbarState& state = environment.toolbarState();
    EdgeToolbarMorph& morph = state.morph();

    void SetUp() override
    {
        environment.reduceMotion = false;
        environment.setExpanded(false);
    }
};

TEST_F(MorphFramesTest, TheDynamicIslandDrawsOnlyOnItsPillAndKeepsItsToggle)
{
    DynamicIslandPanel panel(environment, state);
    panel.resize(60, 420);
    panel.show();
    settle();
    const auto onThePill = [&](const std::string& when) {
        EXPECT_EQ(drawnOutside(frameOf(panel), panel.backgroundShape()), 0) << when;
    };

    // Opening: the host grows at once, the pill follows its spring.
    morph.transition(EdgeToolbarMorph::Kind::dynamicIsland, true, true, false);
    while (environment.scheduler.runNext())
        stepFrames(panel, "opening", onThePill);
    ASSERT_TRUE(state.isMorphExpanded());
    expectTilesUnderThePointer(panel, panel.column());

    // Closing: the pill shrinks around the toggle, which shows from the first frame to the last.
    morph.transition(EdgeToolbarMorph::Kind::dynamicIsland, false, true, false);
    do {
        stepFrames(panel, "closing", [&](const std::string& when) {
            const QImage frame = frameOf(panel);
            EXPECT_EQ(drawnOutside(frame, panel.backgroundShape()), 0) << when;
            EXPECT_TRUE(controlShows(frame, panel.toggle())) << when;
        });
    } while (environment.scheduler.runNext());
    EXPECT_FALSE(morph.hostExpanded());
}

TEST_F(MorphFramesTest, TheSplitIslandDrawsOnlyOnItsOutlineAndKeepsItsHandle)
{
    state.setPreferredStyle(EdgeToolbarPresentation::splitIsland);
    environment.setExpanded(false);
    SplitIslandPanel panel(environment, state);
    panel.resize(104, 420);
    panel.show();
    settle();
    const auto check = [&](const std::string& when) {
        const QImage frame = frameOf(panel);
        const QPainterPath outline = SplitIslandShape{panel.drawnProgress(), panel.hubEdge(), panel.bubbleHeight()}.path(
            QRectF(0, 0, panel.width(), panel.height()));
        EXPECT_EQ(drawnOutside(frame, outline), 0) << when;
        EXPECT_TRUE(controlShows(frame, panel.anchorControl())) << when;
    };

    // Opening: stretching, splitting, then the bubble grows and the column shows.
    morph.transition(EdgeToolbarMorph::Kind::splitIsland, true, true, false);
    while (environment.scheduler.runNext())
        stepFrames(panel, "opening to phase " + std::to_string(int(morph.visual())), check);
    ASSERT_TRUE(state.isMorphExpanded());
    expectTilesUnderThePointer(panel, panel.column());

    // Closing, phase by phase, back into the hub.
    morph.transition(EdgeToolbarMorph::Kind::splitIsland, false, true, false);
    do {
        stepFrames(panel, "closing to phase " + std::to_string(int(morph.visual())), check);
    } while (environment.scheduler.runNext());
    EXPECT_FALSE(morph.hostExpanded());
}

} // namespace
} // namespace quorvel::test
