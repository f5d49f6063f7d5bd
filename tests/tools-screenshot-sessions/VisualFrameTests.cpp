/*
 * Pins down the arithmetic of frame comparison, fingerprints and display masks on small pictures
 * whose results can be worked out by hand. Most cases start from a frame of one grey level, change
 * single pixels or blocks, and check what is counted, where the bounds lie or which bit is set.
 * Pixels are stored row by row, so the index of (x, y) is y × width + x in frames and masks alike.
 * The file tests then check that pictures reach these types with the expected size and values, and
 * that unusable input gives an empty result.
 */
#include "tools/screenshot-sessions/DisplayMask.h"
#include "tools/screenshot-sessions/VisualFrame.h"

#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <limits>

namespace quorvel {
namespace {

using test::TempDir;
using test::writeFile;

VisualFrame uniform(int width, int height, std::uint8_t level = 100)
{
    return VisualFrame{.width = width, .height = height,
                       .luma = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, level)};
}

// Works on a copy, so the base frame stays unchanged and calls can be nested to alter several
// pixels.
VisualFrame with(VisualFrame frame, int x, int y, std::uint8_t level)
{
    frame.luma[static_cast<std::size_t>(y) * frame.width + x] = level;
    return frame;
}

TEST(VisualFrameTest, statusBarInsetsInBothOrientations)
{
    // The values fit 6.5 % of a side, rounded: 160 gives 10.4 and so 10, 74 gives 4.81 and so 5.
    // Side insets appear when the frame is wider than high; a square counts as portrait.
    EXPECT_EQ(VisualFrame::statusBarInsets(74, 160), (StatusBarInsets{.top = 10, .left = 0, .right = 0}));
    EXPECT_EQ(VisualFrame::statusBarInsets(160, 74), (StatusBarInsets{.top = 5, .left = 10, .right = 10}));
    EXPECT_EQ(VisualFrame::statusBarInsets(100, 100), (StatusBarInsets{.top = 7, .left = 0, .right = 0})); // 6.5 rounds up
    EXPECT_EQ(VisualFrame::statusBarInsets(10, 10).top, 1); // 0.65
}

TEST(VisualFrameTest, identicalAndDifferentlySizedFrames)
{
    const VisualFrame a = uniform(74, 160);
    const FrameDifference same = a.difference(a);
    EXPECT_TRUE(same.isComparable);
    EXPECT_EQ(same.changedCount, 0);
    EXPECT_EQ(same.comparedCount, 74 * 150);
    EXPECT_FALSE(same.changedBounds);
    // Region bounds are inclusive, so this one spans 10 columns and rows 0 to 19. Rows 0 to 9 lie
    // under the status bar already, which leaves 10 × 10 pixels to take off.
    EXPECT_EQ(a.difference(a, CellRegion{.minX = 0, .minY = 0, .maxX = 9, .maxY = 19}).comparedCount, 74 * 150 - 10 * 10);

    const FrameDifference other = a.difference(uniform(160, 74));
    EXPECT_FALSE(other.isComparable);
    // The largest count makes a size mismatch look like a complete change to code that reads just
    // this field. The compared count is 0, so a fraction needs the isComparable check first.
    EXPECT_EQ(other.changedCount, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(other.comparedCount, 0);
    EXPECT_FALSE(other.changedBounds);
}

TEST(VisualFrameTest, theChangeThresholdIsFifteenLevelsEitherWay)
{
    const VisualFrame a = uniform(74, 160, 100);
    // A difference of 14 is ignored and one of 15 counts, whether the pixel gets lighter or darker
    // and whichever frame is asked.
    EXPECT_EQ(a.difference(with(a, 5, 50, 114)).changedCount, 0);
    EXPECT_EQ(a.difference(with(a, 5, 50, 86)).changedCount, 0);
    EXPECT_EQ(a.difference(with(a, 5, 50, 115)).changedCount, 1);
    EXPECT_EQ(a.difference(with(a, 5, 50, 85)).changedCount, 1);
    EXPECT_EQ(with(a, 5, 50, 85).difference(a).changedCount, 1);
}

TEST(VisualFrameTest, changesUnderTheStatusBarAndInTheLandscapeSidesAreNotCounted)
{
    const VisualFrame portrait = uniform(74, 160);
    // (73, 9) is the last pixel under the bar; (3, 10) below lies in the first row that counts.
    EXPECT_EQ(portrait.difference(with(with(portrait, 0, 0, 255), 73, 9, 255)).changedCount, 0);
    const FrameDifference belowBar = portrait.difference(with(with(portrait, 3, 10, 255), 70, 159, 255));
    EXPECT_EQ(belowBar.changedCount, 2);
    EXPECT_EQ(belowBar.changedBounds, (CellRegion{.minX = 3, .minY = 10, .maxX = 70, .maxY = 159}));

    const VisualFrame landscape = uniform(160, 74);
    // With insets of 10, 10 and 5, columns 0 to 9 and 150 to 159 and rows 0 to 4 are skipped. The
    // changed pixels lie on the edges of these strips, and (10, 5) and (149, 5) are the first ones
    // inside.
    VisualFrame sides = with(with(landscape, 0, 40, 255), 9, 40, 255);
    sides = with(with(sides, 150, 40, 255), 159, 73, 255);
    sides = with(sides, 80, 4, 255);
    EXPECT_EQ(landscape.difference(sides).changedCount, 0);
    EXPECT_EQ(landscape.difference(with(landscape, 10, 5, 255)).changedCount, 1);
    EXPECT_EQ(landscape.difference(with(landscape, 149, 5, 255)).changedCount, 1);
}

TEST(VisualFrameTest, excludedRegions)
{
    const VisualFrame a = uniform(74, 160);
    const VisualFrame b = with(with(a, 20, 30, 0), 40, 60, 0);
    // Covers (20, 30) with a margin of one, so (40, 60) is the one change left. A single pixel has
    // equal minimum and maximum bounds.
    const FrameDifference outside = a.difference(b, CellRegion{.minX = 19, .minY = 29, .maxX = 21, .maxY = 31});
    EXPECT_EQ(outside.changedCount, 1);
    EXPECT_EQ(outside.changedBounds, (CellRegion{.minX = 40, .minY = 60, .maxX = 40, .maxY = 60}));
    // The whole comparison area left out: comparable, nothing counted.
    const FrameDifference none = a.difference(b, CellRegion{.minX = 0, .minY = 0, .maxX = 73, .maxY = 159});
    EXPECT_TRUE(none.isComparable);
    EXPECT_EQ(none.comparedCount, 0);
    EXPECT_EQ(none.changedCount, 0);
}

TEST(VisualFrameTest, regionsGrowInsideTheFrame)
{
    // The minimum stops at 0 and the maximum at width − 1 and height − 1, here 73 and 159.
    EXPECT_EQ((CellRegion{.minX = 0, .minY = 0, .maxX = 2, .maxY = 2}.expanded(1, 74, 160)),
              (CellRegion{.minX = 0, .minY = 0, .maxX = 3, .maxY = 3}));
    EXPECT_EQ((CellRegion{.minX = 71, .minY = 157, .maxX = 73, .maxY = 159}.expanded(1, 74, 160)),
              (CellRegion{.minX = 70, .minY = 156, .maxX = 73, .maxY = 159}));
}

TEST(VisualFrameTest, fingerprintBitsFollowTheCellRowsFromTheLeastSignificant)
{
    // The grid has 9 × 8 cells, here of 10 × 10 pixels. Each cell but the last of a row is
    // compared with its right neighbour, giving 8 × 8 = 64 bits; equal cells leave the bit at 0.
    EXPECT_EQ(uniform(90, 80).perceptualFingerprint(), "0000000000000000");

    VisualFrame rising = uniform(90, 80);
    // The levels climb from 0 to 160 in steps of 20 from one cell column to the next, so every
    // comparison sets its bit.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 90; ++x)
            rising.luma[static_cast<std::size_t>(y) * 90 + x] = static_cast<std::uint8_t>(x / 10 * 20);
    EXPECT_EQ(rising.perceptualFingerprint(), "ffffffffffffffff");
    EXPECT_EQ(rising.cellMean(0, 0), 0);
    EXPECT_EQ(rising.cellMean(8, 7), 160);

    // Only cell (1, 0) brighter: bit 0 (cell 0 < cell 1) is set, bit 1 is not.
    VisualFrame first = uniform(90, 80);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            first = with(first, x, y, 200);
    EXPECT_EQ(first.perceptualFingerprint(), "0000000000000001");
    // Only cell (8, 7) brighter: bit 63.
    VisualFrame last = uniform(90, 80);
    for (int y = 70; y < 80; ++y)
        for (int x = 80; x < 90; ++x)
            last = with(last, x, y, 200);
    EXPECT_EQ(last.perceptualFingerprint(), "8000000000000000");
    // Cells of a frame narrower than the grid still hold a pixel each.
    EXPECT_EQ(uniform(4, 4).cellMean(8, 7), 100);
}

TEST(VisualFrameTest, framesAreGreyThumbnailsWithTheLongerSideAt160)
{
    QImage picture(390, 844, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    const auto frame = VisualFrame::fromImage(picture, VisualFrame::thumbnailSize);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->height, 160);
    EXPECT_EQ(frame->width, 73); // 73.9, as the scaler rounds it
    EXPECT_EQ(frame->luma.size(), 73u * 160u);
    // The grey level is taken from the frame itself, so the test asks for an even picture and does
    // not fix how red turns into grey.
    EXPECT_EQ(frame->difference(uniform(73, 160, frame->luma[0])).changedCount, 0);
    EXPECT_FALSE(VisualFrame::fromImage(QImage(), 160));

    // Transparent parts end up black, as the simulator tool's black mask leaves them.
    QImage clear(20, 20, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_EQ(VisualFrame::fromImage(clear, 160)->luma[0], 0);
}

TEST(VisualFrameTest, filesThatAreNoPicturesGiveNothing)
{
    TempDir temp;
    writeFile(temp.filePath("not.png"), "not a picture");
    EXPECT_FALSE(imagePixelSize(temp.filePath("not.png")));
    EXPECT_FALSE(VisualFrame::fromFile(temp.filePath("not.png"), 160));
    EXPECT_FALSE(VisualFrame::fromCapturedImage(temp.filePath("not.png"), std::nullopt, 160));
    EXPECT_FALSE(imagePixelSize(temp.filePath("missing.png")));

    // The picture is shown to be readable first, so the empty result below comes from the 10 × 10
    // mask and not from the file.
    QImage picture(390, 844, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(temp.filePath("screen.png")));
    EXPECT_EQ(imagePixelSize(temp.filePath("screen.png")), QSize(390, 844));
    // A mask of another size makes no comparison frame.
    EXPECT_FALSE(VisualFrame::fromCapturedImage(temp.filePath("screen.png"),
                                                DisplayMask::make(10, 10, std::vector<std::uint8_t>(100, 255)), 160));
}

TEST(DisplayMaskTest, onlyPixelsOutsideTheShapeAreDarkenedByTheirCoverage)
{
    // A side of 0 is refused, and so are three values for four pixels.
    EXPECT_FALSE(DisplayMask::make(0, 1, {}));
    EXPECT_FALSE(DisplayMask::make(2, 2, {255, 255, 255}));

    const auto opaque = DisplayMask::make(2, 2, {255, 255, 255, 255});
    ASSERT_TRUE(opaque);
    EXPECT_TRUE(opaque->outside.empty());
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 50));
    // An opaque mask has no outside pixels, so the colours pass through unchanged.
    EXPECT_EQ(opaque->apply(picture)->pixel(1, 1), picture.pixel(1, 1));

    const auto shaped = DisplayMask::make(2, 2, {0, 128, 255, 255});
    ASSERT_TRUE(shaped);
    // Partly covered pixels count as outside too: anything below 255 is listed, by its row-by-row
    // index.
    EXPECT_EQ(shaped->outside, (std::vector<int>{0, 1}));
    const auto masked = shaped->apply(picture);
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->pixel(0, 0), qRgb(0, 0, 0));
    // The other channels round down likewise: 100 × 128 / 255 = 50.2 and 50 × 128 / 255 = 25.1.
    EXPECT_EQ(masked->pixel(1, 0), qRgb(100, 50, 25)); // 200 × 128 / 255 = 100.39, rounded down
    EXPECT_EQ(masked->pixel(0, 1), qRgb(200, 100, 50));
    EXPECT_FALSE(shaped->apply(QImage(3, 2, QImage::Format_RGB32)));

    // A transparent capture pixel lands on black before the mask is applied.
    QImage clear(2, 2, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_EQ(opaque->apply(clear)->pixel(0, 1), qRgb(0, 0, 0));
}

TEST(DisplayMaskTest, theShapeIsReadFromAPicturesAlpha)
{
    TempDir temp;
    // All three pixels share one colour and differ in alpha alone, so a mask read from the colours
    // would not tell them apart.
    QImage shape(3, 1, QImage::Format_ARGB32);
    shape.setPixel(0, 0, qRgba(10, 20, 30, 0));
    shape.setPixel(1, 0, qRgba(10, 20, 30, 255));
    shape.setPixel(2, 0, qRgba(10, 20, 30, 255));
    ASSERT_TRUE(shape.save(temp.filePath("mask.png")));
    const auto mask = DisplayMask::fromFile(temp.filePath("mask.png"));
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->alpha, (std::vector<std::uint8_t>{0, 255, 255}));
    EXPECT_EQ(mask->outside, std::vector<int>{0});
    writeFile(temp.filePath("bad.png"), "x");
    EXPECT_FALSE(DisplayMask::fromFile(temp.filePath("bad.png")));
}

} // namespace
} // namespace quorvel
