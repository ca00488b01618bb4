#include <gtest/gtest.h>

#include <vector>

#include "layout/float_context.h"
#include "layout/layout_unit.h"

namespace {

// A fixed-size box that records where it was placed.
class Box : public BoundaryUnit {
 public:
  Box(int32_t w, int32_t h, int side = kFloatLeft) : BoundaryUnit(kDisplayAtomicInline), w(w), h(h), side(side) {}
  int GetDisplayKind() override { return kind; }
  int GetFloat() override { return side; }
  int GetClear() override { return clear; }
  int32_t GetWidth() override { return w; }
  int32_t GetHeight() override { return h; }
  int32_t GetMarginTop() override { return mt; }
  int32_t GetMarginBottom() override { return mb; }
  int32_t GetMarginLeft() override { return ml; }
  int32_t GetMarginRight() override { return mr; }
  void PlaceAt(int32_t px, int32_t py) override {
    x = px;
    y = py;
  }
  int32_t w, h;
  int side;
  int kind = kDisplayAtomicInline;
  int clear = kClearNone;
  int32_t mt = 0, mb = 0, ml = 0, mr = 0;
  int32_t x = -100, y = -100;
};

TEST(FloatContext, TwoLeftFloatsSideBySideShareTheFirstOnesLastColumn) {
  FloatContext fc;
  fc.Init(0, 239);
  Box a(50, 20), b(30, 10);
  fc.PlaceLeftFloatHere(&a, 0);
  fc.PlaceLeftFloatHere(&b, 0);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(b.x, 49);  // the first float's last column
  EXPECT_EQ(b.y, 0);
  EXPECT_EQ(fc.LeftEdgeAt(0), 78);
  EXPECT_EQ(fc.LeftEdgeAt(10), 49);  // only the first float is beside row 10
  EXPECT_EQ(fc.LeftEdgeAt(20), 0);
  EXPECT_EQ(fc.LeftFloatsBottom(), 19);
}

TEST(FloatContext, RightFloatsAndMargins) {
  FloatContext fc;
  fc.Init(0, 239);
  Box r(40, 10, kFloatRight);
  r.ml = 3;
  r.mr = 2;
  r.mt = 4;
  fc.PlaceRightFloatHere(&r, 0);
  EXPECT_EQ(r.x, 239 - 40 - 2 + 1);
  EXPECT_EQ(r.y, 4);
  EXPECT_EQ(fc.RightEdgeAt(0), 198 - 3);
  EXPECT_EQ(fc.RightFloatsBottom(), 13);
  EXPECT_EQ(fc.RightEdgeAt(14), 239);
}

TEST(FloatContext, RightFloatWiderThanTheRootGoesToColumnZero) {
  FloatContext fc;
  fc.Init(0, 99);
  Box r(300, 10, kFloatRight);
  fc.PlaceRightFloatHere(&r, 0);
  EXPECT_EQ(r.x, 0);
}

TEST(FloatContext, Clears) {
  struct Case {
    bool left, right;
    int32_t y, want_left, want_right, want_both;
  } cases[] = {
      {false, false, 0, 1, 1, 1},  // no floats still moves row 0 to 1
      {false, false, 5, 5, 5, 5},
      {true, false, 0, 20, 1, 20},
      {false, true, 3, 3, 31, 31},
      {true, true, 25, 25, 31, 31},
  };
  for (const Case& c : cases) {
    FloatContext fc;
    fc.Init(0, 239);
    Box l(10, 20), r(10, 31, kFloatRight);
    if (c.left) fc.PlaceLeftFloatHere(&l, 0);
    if (c.right) fc.PlaceRightFloatHere(&r, 0);
    EXPECT_EQ(fc.ClearLeft(c.y), c.want_left) << c.left << c.right << c.y;
    EXPECT_EQ(fc.ClearRight(c.y), c.want_right) << c.left << c.right << c.y;
    EXPECT_EQ(fc.ClearBoth(c.y), c.want_both) << c.left << c.right << c.y;
    Box u(1, 1);
    u.clear = kClearBoth;
    EXPECT_EQ(fc.ClearFor(&u, c.y), c.want_both);
    u.clear = kClearNone;
    EXPECT_EQ(fc.ClearFor(&u, c.y), c.y);
  }
}

TEST(FloatContext, NextYWithWidthOverStackedFloats) {
  FloatContext fc;
  fc.Init(0, 199);
  Box a(150, 10), b(100, 30), c(20, 50, kFloatRight);
  fc.PlaceLeftFloatHere(&a, 0);   // rows 0-9, edge 149
  fc.PlaceLeftFloatHere(&b, 10);  // rows 10-39, edge 99
  fc.PlaceRightFloatHere(&c, 0);  // rows 0-49... placed beside a
  struct Case {
    int32_t y, width, want;
  } cases[] = {
      {0, 10, 0},     // fits beside both
      {0, 60, 10},    // below the wide float, beside the narrower one
      {0, 150, 40},   // below both left floats, still beside the right one
      {0, 190, 50},   // below everything it meets
      {0, 1000, 50},  // fits nowhere: the row below the lowest float met
      {45, 1000, 50},
      {60, 1000, 60},
  };
  for (const Case& k : cases) EXPECT_EQ(fc.NextYWithWidth(k.y, k.width), k.want) << k.y << " " << k.width;
  EXPECT_EQ(c.y, 0);
}

TEST(FloatContext, OffsetsAndInsets) {
  FloatContext fc;
  fc.Init(0, 239);
  Box a(50, 20);
  fc.PlaceLeftFloatHere(&a, 0);
  fc.EnterBlock(10, 5);  // a nested block at root (10, 5)
  fc.Inset(10, 10);
  EXPECT_EQ(fc.LeftBase(), 0);
  EXPECT_EQ(fc.RightBase(), 219);
  EXPECT_EQ(fc.LeftEdgeAt(0), 39);  // root column 49 is local 39
  EXPECT_EQ(fc.LeftFloatsBottom(), 14);
  EXPECT_EQ(fc.ClearLeft(0), 15);
  Box b(10, 10);
  fc.PlaceLeftFloatHere(&b, 0);
  EXPECT_EQ(b.x, 39);
  EXPECT_EQ(b.y, 0);
  fc.Outset(10, 10);
  fc.LeaveBlock(10, 5);
  EXPECT_EQ(fc.LeftEdgeAt(5), 58);
}

TEST(FloatContext, PendingRingHoldsTwentyNineAndPlacesOldestFirst) {
  FloatContext fc;
  fc.Init(0, 10000);
  std::vector<Box> boxes(31, Box(10, 10));
  int queued = 0;
  for (Box& b : boxes) queued += fc.DeferFloat(&b);
  EXPECT_EQ(queued, 29);
  EXPECT_EQ(fc.PendingCount(), 29);
  fc.PlacePending(7);
  EXPECT_EQ(fc.PendingCount(), 0);
  for (int i = 0; i < 29; ++i) {
    EXPECT_EQ(boxes[i].y, 7);
    EXPECT_EQ(boxes[i].x, i * 9);  // each starts on the last column of the one before
  }
  EXPECT_EQ(boxes[29].y, -100);  // never placed
  // The ring wraps and is usable again.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(fc.DeferFloat(&boxes[i]), 1);
    fc.PlacePending(100 + round * 20);
  }
  EXPECT_EQ(fc.PendingCount(), 0);
}

TEST(FloatContext, PendingFloatsUseTheOffsetsTheyWereMetWith) {
  FloatContext fc;
  fc.Init(0, 239);
  Box a(20, 10), none(5, 5, kFloatNone);
  fc.EnterBlock(30, 40);
  fc.DeferFloat(&a);
  fc.DeferFloat(&none);
  fc.LeaveBlock(30, 40);
  fc.PlacePending(50);  // root row 50
  EXPECT_EQ(a.x, -30);  // root column 0 in the nested block's coordinates
  EXPECT_EQ(a.y, 10);
  EXPECT_EQ(none.y, -100);  // not a float: dropped
}

TEST(FloatContext, TablesAreNotMovedBelowFloats) {
  FloatContext fc;
  fc.Init(0, 99);
  Box a(90, 10), t(50, 10), plain(50, 10);
  t.kind = kDisplayTable;
  fc.PlaceLeftFloatHere(&a, 0);
  fc.PlaceLeftFloatHere(&t, 0);
  EXPECT_EQ(t.y, 0);
  fc.PlaceLeftFloatHere(&plain, 0);
  EXPECT_EQ(plain.y, 10);
}

}  // namespace
