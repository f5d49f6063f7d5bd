// Where a window of ours opens beside the panels that stay above every window.
#include "ui-kit/WindowPlacement.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

const QRect screen(0, 0, 1280, 720);
constexpr int gap = 16;

struct PlacementCase {
    const char* name;
    QSize frame;
    QList<QRect> panels;
    QPoint expected;
};

const PlacementCase placementCases[] = {
    {"centred without panels", {460, 400}, {}, {410, 160}},
    {"centred when the toolbar is aside", {460, 400}, {{1100, 200, 48, 300}}, {410, 160}},
    // The toolbar in the middle: beside it, on the side nearer the centre.
    {"beside a toolbar in the middle", {460, 400}, {{620, 200, 48, 300}}, {620 - gap - 460, 160}},
    // Left of the toolbar lies the tool panel: right of the toolbar is the clear side.
    {"beside toolbar and tool panel", {460, 400}, {{600, 200, 48, 300}, {312, 200, 280, 400}}, {600 + 48 + gap, 160}},
    // A window as tall as the screen cannot go above or below: beside, kept inside the screen.
    {"full height beside the toolbar", {460, 720}, {{560, 300, 48, 200}}, {560 + 48 + gap, 0}},
    // Nowhere clear: centred, to be kept above the panels.
    {"nowhere clear", {1200, 700}, {{620, 200, 48, 300}}, {40, 10}},
};

TEST(WindowPlacementTest, OpensCentredOrNearestTheCentreClearOfThePanels)
{
    for (const PlacementCase& c : placementCases) {
        SCOPED_TRACE(c.name);
        const QPoint origin = WindowPlacement::clearSpot(c.frame, screen, c.panels, gap);
        EXPECT_EQ(origin, c.expected);
        EXPECT_TRUE(screen.contains(QRect(origin, c.frame)));
    }
}

} // namespace
} // namespace quorvel
