/*
 * Checks BRect's arithmetic under the rule that right and bottom name the last pixel inside, so
 * Width() is one less than the pixels covered.
 */
#include <Rect.h>

#include <gtest/gtest.h>

TEST(Rect, EdgesAreInclusive)
{
    BRect rect(0, 0, 330, 140);
    EXPECT_EQ(rect.Width(), 330);
    EXPECT_EQ(rect.Height(), 140);
    EXPECT_TRUE(rect.Contains(BPoint(330, 140)));
    EXPECT_FALSE(rect.Contains(BPoint(331, 140)));
    EXPECT_TRUE(BRect(5, 5, 5, 5).IsValid()); // one pixel
    EXPECT_FALSE(BRect().IsValid());
}

TEST(Rect, OffsetToOriginKeepsTheSize)
{
    BRect rect(10, 175, 340, 315);
    rect.OffsetTo(B_ORIGIN);
    EXPECT_EQ(rect, BRect(0, 0, 330, 140));
}

TEST(Rect, IntersectionAndUnion)
{
    BRect a(0, 0, 10, 10);
    BRect b(5, 5, 20, 20);
    EXPECT_EQ(a & b, BRect(5, 5, 10, 10));
    EXPECT_EQ(a | b, BRect(0, 0, 20, 20));
    // The overlap would run from left 11 to right 10, which is empty.
    EXPECT_FALSE((a & BRect(11, 0, 12, 10)).IsValid());
    EXPECT_TRUE(a.Intersects(BRect(10, 10, 12, 12))); // sharing an edge pixel
    EXPECT_EQ(BRect() | a, a);
}
