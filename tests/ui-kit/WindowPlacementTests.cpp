// Where a window of ours opens beside the toolbar and the other panels that stay above every window.
#include "ui-kit/WindowPlacement.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

const QRect screen(0, 0, 1280, 720);
constexpr int gap = 16;

struct PlacementCase {
    const char* name;
    QSize frame;
    QRect toolbar;
    QList<QRect> otherPanels;
    QRect expected;
};

// Opened centred, as the prompts and the About box ask.
QRect centred(const QSize& frame, const QRect& available)
{
    return QRect(available.topLeft()
                     + QPoint((available.width() - frame.width()) / 2, (available.height() - frame.height()) / 2),
                 frame);
}

TEST(WindowPlacementTest, OpensCentredOrNearestTheCentreClearOfThePanels)
{
    const PlacementCase cases[] = {
        {"centred without panels", {460, 400}, {}, {}, {410, 160, 460, 400}},
        {"centred when the toolbar is aside", {460, 400}, {1100, 200, 48, 300}, {}, {410, 160, 460, 400}},
        // The toolbar in the middle: beside it, on the side nearer the centre.
        {"beside a toolbar in the middle", {460, 400}, {620, 200, 48, 300}, {}, {620 - gap - 460, 160, 460, 400}},
        // Left of the toolbar lies the tool panel: right of the toolbar is the clear side.
        {"beside toolbar and tool panel",
         {460, 400},
         {600, 200, 48, 300},
         {{312, 200, 280, 400}},
         {600 + 48 + gap, 160, 460, 400}},
        // A window as tall as the screen cannot go above or below: beside, kept inside the screen.
        {"full height beside the toolbar", {460, 720}, {560, 300, 48, 200}, {}, {560 + 48 + gap, 0, 460, 720}},
        // Wider than either side: as wide as the roomier side, never under the toolbar.
        {"wider than the room beside the toolbar", {1200, 700}, {620, 200, 48, 300}, {}, {0, 10, 620 - gap, 700}},
        // No spot clear of the tool panel: clear of the toolbar all the same, over the tool panel.
        {"over the tool panel rather than under the toolbar",
         {600, 600},
         {600, 60, 48, 600},
         {{664, 0, 616, 720}},
         {600 + 48 + gap, 60, 600, 600}},
        // Larger than the screen: the screen's size at most.
        {"larger than the screen", {1400, 900}, {}, {}, {0, 0, 1280, 720}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QRect> panels = c.otherPanels;
        if (!c.toolbar.isNull())
            panels << c.toolbar;
        EXPECT_EQ(WindowPlacement::fittedFrame(centred(c.frame, screen), screen, c.toolbar, panels, gap), c.expected);
    }
}

TEST(WindowPlacementTest, ASheetStaysWhereItIsUnlessTheToolbarCoversIt)
{
    const QRect toolbar(620, 200, 48, 300);
    const struct {
        const char* name;
        QRect wanted;
        QRect expected;
    } cases[] = {
        {"clear of the toolbar: where it is", {700, 100, 400, 300}, {700, 100, 400, 300}},
        {"under the toolbar: the nearest side", {560, 100, 400, 300}, {684, 100, 400, 300}},
        {"past the screen's edge: pulled in", {1100, 600, 400, 300}, {880, 420, 400, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::fittedFrame(c.wanted, screen, toolbar, {}, gap), c.expected);
    }
}

// Every window of ours on every screen from 720 × 450 to 2560 × 1440 (Qt's units), the toolbar at
// either edge or in the middle: inside the screen, clear of the toolbar, as large as it asks where
// a side of the toolbar holds it.
TEST(WindowPlacementTest, EveryWindowFitsBesideTheToolbarOnEveryScreen)
{
    const QSize screens[] = {{720, 450}, {1024, 600}, {1280, 720}, {1440, 900}, {1920, 1080}, {2560, 1440}};
    const struct {
        const char* name;
        QSize frame;
    } windows[] = {
        {"consent", {494, 900}},     {"crash prompt", {484, 420}},    {"About", {320, 180}},
        {"message box", {380, 200}}, {"software update", {464, 320}}, {"data inspector sheet", {724, 508}},
        {"gallery", {760, 628}},     {"preview", {564, 508}},
    };
    for (const QSize& size : screens) {
        // A top bar takes the screen's first 24 pixels.
        const QRect available(0, 24, size.width(), size.height() - 24);
        const int toolbarHeight = std::min(600, available.height());
        const int toolbarTop = available.top() + (available.height() - toolbarHeight) / 2;
        const QRect toolbars[] = {
            {0, toolbarTop, 48, toolbarHeight},
            {size.width() / 2 - 24, toolbarTop, 48, toolbarHeight},
            {size.width() - 48, toolbarTop, 48, toolbarHeight},
        };
        for (const QRect& toolbar : toolbars) {
            for (const auto& window : windows) {
                SCOPED_TRACE(testing::Message() << window.name << " on " << size.width() << "x" << size.height()
                                                << ", toolbar at x " << toolbar.x());
                const QRect wanted = centred(window.frame, available);
                const QRect frame = WindowPlacement::fittedFrame(wanted, available, toolbar, {toolbar}, gap);
                EXPECT_TRUE(available.contains(frame))
                    << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
                EXPECT_FALSE(frame.intersects(toolbar)) << frame.x() << " " << frame.width();
                const int widestSide = std::max(toolbar.left() - gap, available.right() - toolbar.right() - gap);
                const bool roomBeside =
                    window.frame.width() <= widestSide && window.frame.height() <= available.height();
                if (roomBeside)
                    EXPECT_EQ(frame.size(), window.frame);
                else
                    EXPECT_EQ(frame.width(), std::min(window.frame.width(), widestSide));
            }
        }
    }
}

} // namespace
} // namespace quorvel
