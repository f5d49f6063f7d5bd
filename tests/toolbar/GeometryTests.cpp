/*
 * Pins down the rectangle rules that layout code depends on: null differs from empty, maximum
 * edges lie outside, and negative sizes are normalized.
 */
#include "platform/Geometry.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Geometry, NullIsApartFromEmpty)
{
    const Rect empty(5, 5, 0, 10);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(Rect::null().isNull());
    EXPECT_TRUE(Rect::null().isEmpty());
    EXPECT_NE(Rect::null(), Rect::zero());
    EXPECT_EQ(Rect::null(), Rect::null());
    // Union ignores null but keeps an empty rectangle.
    EXPECT_EQ(Rect::null().united(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
    // The empty rectangle still counts through its position: it reaches down to y 15, so the
    // height grows to 15, while its x of 5 already lies within the width.
    EXPECT_EQ(Rect(0, 0, 10, 10).united(empty), Rect(0, 0, 10, 15));
    EXPECT_EQ(Rect::null().offsetBy(3, 3), Rect::null());
}

TEST(Geometry, ContainsExcludesMaximumEdges)
{
    const Rect r(0, 0, 10, 20);
    struct Case {
        Point p;
        bool inside;
    };
    for (const auto& c : {Case{{0, 0}, true}, Case{{9.99, 19.99}, true}, Case{{10, 5}, false}, Case{{5, 20}, false},
                          Case{{-0.01, 5}, false}})
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    // A rectangle with no width contains nothing, not even its own origin.
    EXPECT_FALSE(Rect(0, 0, 0, 10).contains({0, 0}));
}

TEST(Geometry, EdgesInsetsAndIntersections)
{
    const Rect negative(10, 10, -4, -6); // standardizes to (6, 4, 4, 6)
    EXPECT_EQ(negative.minX(), 6);
    EXPECT_EQ(negative.maxY(), 10);
    EXPECT_EQ(negative.midX(), 8);
    EXPECT_EQ(negative, Rect(6, 4, 4, 6));

    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(2, 3), Rect(2, 3, 6, 4));
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(-1, -1), Rect(-1, -1, 12, 12));
    // Taking 6 from both sides of a width of 10 would leave -2, which gives null and not a
    // negative size.
    EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(6, 0).isNull());

    const Rect a(0, 0, 10, 10);
    EXPECT_EQ(a.intersection(Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
    EXPECT_TRUE(a.intersection(Rect(20, 0, 5, 5)).isNull());
    // Sharing only the edge x = 10 gives a zero-width overlap: empty but not null, and not counted
    // as intersecting.
    const Rect touching = a.intersection(Rect(10, 0, 5, 5));
    EXPECT_FALSE(touching.isNull());
    EXPECT_TRUE(touching.isEmpty());
    EXPECT_FALSE(a.intersects(Rect(10, 0, 5, 5)));
    EXPECT_TRUE(a.intersection(Rect::null()).isNull());
}

} // namespace
} // namespace quorvel
