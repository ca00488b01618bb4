/*
 * Checks rectangle arithmetic on inclusive pixel edges, from copying and intersecting to cutting
 * two overlapping rectangles into disjoint pieces. CompareRectEdges turns a pair into a four-bit
 * code; SubtractRect takes that code, rewrites its rectangle arguments and returns how many of
 * them now count as pieces. One test compares a hand-placed example of each of the 16 codes.
 * Another counts pixels over a small grid, so it checks the outcome without depending on where the
 * cuts fall.
 */
#include "platform/rect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Both edges belong to the rectangle: {0, 0, 0, 0} holds one pixel, while {0, 0, -1, -1} holds
// none.
bool Contains(const Rect& r, int x, int y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

TEST(Rect, BasicOperations) {
  Rect r;
  RectZero(r);
  EXPECT_TRUE(RectEquals(r, Rect{0, 0, 0, 0}));
  RectSet(r, 1, 2, 3, 4);
  Rect copy;
  RectCopy(copy, r);
  EXPECT_EQ(RectEquals(copy, r), 1);
  RectCopyFrom(copy, Rect{5, 6, 7, 8});
  EXPECT_EQ(RectEquals(copy, r), 0);

  Rect u{0, 0, -1, -1};
  RectUnion(u, Rect{10, 10, 20, 20});
  EXPECT_TRUE(RectEquals(u, Rect{0, 0, 20, 20}));  // the empty rectangle's corner counts

  Rect i{0, 0, 10, 10};
  IntersectRect(i, Rect{5, -5, 15, 7});
  // The larger left and top and the smaller right and bottom win: max(0, 5) = 5, max(0, -5) = 0,
  // min(10, 15) = 10, min(10, 7) = 7.
  EXPECT_TRUE(RectEquals(i, Rect{5, 0, 10, 7}));
  Rect apart{0, 0, 10, 10};
  IntersectRect(apart, Rect{20, 20, 30, 30});
  // With no common area the edges cross, here left 20 and right 10, so an inverted rectangle is
  // the sign of an empty intersection.
  EXPECT_TRUE(apart.right < apart.left);

  EXPECT_EQ(RectsOverlap(Rect{0, 0, 9, 9}, Rect{10, 0, 19, 9}), 0);  // touching edges
  EXPECT_EQ(RectsOverlap(Rect{0, 0, 10, 9}, Rect{10, 0, 19, 9}), 1);  // one shared column
  EXPECT_EQ(RectsOverlap(Rect{0, 0, 9, 9}, Rect{0, 10, 9, 19}), 0);

  // Each bit marks an edge of the first rectangle that is greater than the second's: 8 left, 4
  // top, 2 right, 1 bottom.
  EXPECT_EQ(CompareRectEdges(Rect{1, 1, 9, 9}, Rect{0, 0, 10, 10}), 8 | 4);
  EXPECT_EQ(CompareRectEdges(Rect{0, 0, 10, 10}, Rect{0, 0, 10, 10}), 0);  // equal is not greater
  EXPECT_EQ(CompareRectEdges(Rect{0, 0, 11, 11}, Rect{0, 0, 10, 10}), 2 | 1);
}

// Every code of the table, with A = {10, 10, 19, 19} and an existing
// rectangle E placed to give that code.
TEST(Rect, SubtractRectCases) {
  const Rect kEmpty{0, 0, -1, -1};
  struct Case {
    int code;
    Rect existing;
    int result;
    Rect existing_after;
    Rect added_after;
    Rect extra;  // kEmpty when none is made
  };
  const Rect a{10, 10, 19, 19};
  // In code 0, E covers A's corner up to 14,14: added keeps columns 10-14 below it and extra takes
  // columns 15-19 at full height. Codes 4, 8, 13 and 14 trim E instead and leave A whole. In code
  // 12, E lies inside A and grows to it. With result 1, added still holds A but is no piece.
  const Case cases[] = {
      {0, {5, 5, 14, 14}, 3, {5, 5, 14, 14}, {10, 15, 14, 19}, {15, 10, 19, 19}},
      {1, {5, 5, 14, 25}, 2, {5, 5, 14, 25}, {15, 10, 19, 19}, kEmpty},
      {2, {5, 5, 25, 14}, 2, {5, 5, 25, 14}, {10, 15, 19, 19}, kEmpty},
      {3, {5, 5, 25, 25}, 1, {5, 5, 25, 25}, a, kEmpty},
      {4, {5, 12, 14, 16}, 2, {5, 12, 9, 16}, a, kEmpty},
      {5, {5, 15, 14, 25}, 3, {5, 15, 14, 25}, {10, 10, 14, 14}, {15, 10, 19, 19}},
      {6, {5, 12, 25, 16}, 3, {5, 12, 25, 16}, {10, 17, 19, 19}, {10, 10, 19, 11}},
      {7, {5, 15, 25, 25}, 2, {5, 15, 25, 25}, {10, 10, 19, 14}, kEmpty},
      {8, {12, 5, 16, 14}, 2, {12, 5, 16, 9}, a, kEmpty},
      {9, {12, 5, 16, 25}, 3, {12, 5, 16, 25}, {17, 10, 19, 19}, {10, 10, 11, 19}},
      {10, {15, 5, 25, 14}, 3, {15, 5, 25, 14}, {15, 15, 19, 19}, {10, 10, 14, 19}},
      {11, {15, 5, 25, 25}, 2, {15, 5, 25, 25}, {10, 10, 14, 19}, kEmpty},
      {12, {12, 12, 16, 16}, 1, a, a, kEmpty},
      {13, {12, 12, 16, 25}, 2, {12, 20, 16, 25}, a, kEmpty},
      {14, {12, 12, 25, 16}, 2, {20, 12, 25, 16}, a, kEmpty},
      {15, {15, 15, 25, 25}, 3, {15, 15, 25, 25}, {15, 10, 19, 14}, {10, 10, 14, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Rect e = c.existing;
    Rect added = a;
    Rect extra = kEmpty;
    // Has to come before the call, because SubtractRect may overwrite e and added.
    ASSERT_EQ(CompareRectEdges(e, added), c.code);
    EXPECT_EQ(SubtractRect(e, added, extra, c.code | 0x30), c.result);  // high bits ignored
    EXPECT_TRUE(RectEquals(e, c.existing_after));
    EXPECT_TRUE(RectEquals(added, c.added_after));
    EXPECT_TRUE(RectEquals(extra, c.extra));
  }
  // Each entry is one less than SubtractRect's result for that code: code 0 returns 3 and counts
  // 2.
  const int pieces[16] = {2, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 2};
  for (int code = 0; code < 16; ++code) EXPECT_EQ(SubtractRectPieceCount(code), pieces[code]);
}

// For every pair of overlapping rectangles on a small grid, the pieces cover
// exactly the pixels of both rectangles, each once.
TEST(Rect, SubtractRectCoversBothRectanglesExactlyOnce) {
  // 15 column spans times 10 row spans give 150 rectangles, hence 22,500 ordered pairs, of which
  // 10,850 overlap.
  std::vector<Rect> rects;
  for (int l = 0; l < 5; ++l)
    for (int r = l; r < 5; ++r)
      for (int t = 0; t < 4; ++t)
        for (int b = t; b < 4; ++b) rects.push_back(Rect{l, t, r, b});
  int pairs = 0;
  for (const Rect& existing : rects)
    for (const Rect& added : rects) {
      if (!RectsOverlap(existing, added)) continue;
      ++pairs;
      Rect e = existing;
      Rect a = added;
      Rect x{0, 0, -1, -1};
      int result = SubtractRect(e, a, x, CompareRectEdges(existing, added));
      std::vector<Rect> pieces{e};
      // With result 1, a still holds a rectangle that e already covers, so pushing it would count
      // those pixels twice.
      if (result >= 2) pieces.push_back(a);
      if (result == 3) pieces.push_back(x);
      // The scan runs past the grid on all sides, so a piece that sticks out is caught too.
      for (int py = -1; py <= 5; ++py)
        for (int px = -1; px <= 6; ++px) {
          int covered = 0;
          for (const Rect& p : pieces) covered += Contains(p, px, py);
          int expected = Contains(existing, px, py) || Contains(added, px, py) ? 1 : 0;
          ASSERT_EQ(covered, expected) << "pixel " << px << "," << py << " code "
                                       << CompareRectEdges(existing, added);
        }
    }
  // Guards against an overlap check that rejects too much and leaves the loop little to verify.
  EXPECT_GT(pairs, 10000);
}

}  // namespace
