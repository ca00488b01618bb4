#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/float_context.h"
#include "layout/layout_unit.h"
#include "layout/line_builder.h"

namespace {

// A small unit with every property the builder looks at settable, recording
// where it was placed and how often it was released from a line.
class Fake : public BoundaryUnit {
 public:
  Fake(const char* name, int kind, int32_t w, int32_t h, int32_t b)
      : BoundaryUnit(kind), name(name), kind(kind), w(w), h(h), b(b) {}
  int GetDisplayKind() override { return kind; }
  int GetBreakFlags() override { return flags; }
  int GetClear() override { return clear; }
  int GetFloat() override { return side; }
  int GetLineAlign() override { return line_align; }
  int GetVerticalAlign() override { return valign; }
  int32_t GetMinWidth() override { return w; }
  int32_t GetMaxWidth() override { return w; }
  int32_t GetWidth() override { return w; }
  int32_t GetHeight() override { return h; }
  int32_t GetBaseline() override { return b; }
  int32_t GetMarginTop() override { return mt; }
  int32_t GetMarginBottom() override { return mb; }
  int32_t GetMarginLeft() override { return ml; }
  int32_t GetMarginRight() override { return mr; }
  int CanBreakBefore() override { return break_before; }
  int CanBreakAfter() override { return break_after; }
  void PlaceAt(int32_t px, int32_t py) override {
    x = px;
    y = py;
  }
  void ReleaseFromLine() override { ++released; }
  std::string name;
  int kind;
  int32_t w, h, b;
  int flags = 0, clear = 0, side = 0, line_align = 0, valign = kVAlignBaseline;
  int32_t mt = 0, mb = 0, ml = 0, mr = 0;
  int break_before = 1, break_after = 1;
  int32_t x = -1, y = -1;
  int released = 0;
};

// A word of text: 10 high with its baseline at 8.
std::unique_ptr<Fake> Word(const char* name, int32_t w) {
  return std::make_unique<Fake>(name, kDisplayText, w, 10, 8);
}

struct Builder {
  explicit Builder(int32_t width, int align = kLineAlignLeft, bool wrap = true) {
    floats.Init(0, width - 1);
    if (wrap)
      lb = std::make_unique<LineBuilder>(align);
    else
      lb = std::make_unique<NoWrapLineBuilder>(align);
    lb->SetContainingWidth(width);
    lb->SetFloatContext(&floats);
    lb->ResetLineBox();
  }
  void Add(Fake* u) { lb->AddItem(u, u->GetDisplayKind()); }
  void Open() { lb->AddItem(GetLineBreakUnit(), kDisplayLineBreakUnit); }
  void Close() { lb->AddItem(GetBlockBreakUnit(), kDisplayBlockBreakUnit); }
  FloatContext floats;
  std::unique_ptr<LineBuilder> lb;
};

class LineBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateBoundaryUnits(); }
  void TearDown() override { DestroyBoundaryUnits(); }
};

TEST_F(LineBuilderTest, WrapsWordsAtTheWidthAndAligns) {
  struct Case {
    int align;
    int32_t first_x;   // of the first line (three words, 10 left over)
    int32_t second_x;  // of the second (one word, 70 left over)
  } cases[] = {{kLineAlignLeft, 0, 0}, {kLineAlignCenter, 5, 35}, {kLineAlignRight, 10, 70}};
  for (const Case& c : cases) {
    Builder b(100, c.align);
    std::vector<std::unique_ptr<Fake>> words;
    for (int i = 0; i < 4; ++i) words.push_back(Word("w", 30));
    for (auto& w : words) b.Add(w.get());
    b.lb->FinishLine();
    EXPECT_EQ(words[0]->x, c.first_x);
    EXPECT_EQ(words[2]->x, c.first_x + 60);
    EXPECT_EQ(words[2]->y, 0);
    EXPECT_EQ(words[3]->x, c.second_x);
    EXPECT_EQ(words[3]->y, 10);
    EXPECT_EQ(b.lb->Y(), 20);
    for (auto& w : words) EXPECT_EQ(w->released, 1);
  }
}

TEST_F(LineBuilderTest, AWordWiderThanTheLineOverflowsFromTheLeftEdge) {
  for (int align : {kLineAlignLeft, kLineAlignCenter, kLineAlignRight}) {
    Builder b(100, align);
    auto big = Word("big", 150);
    b.Add(big.get());
    EXPECT_EQ(b.lb->RemainingWidth(), -50);
    b.lb->FinishLine();
    EXPECT_EQ(big->x, 0);
    EXPECT_EQ(big->y, 0);
  }
}

TEST_F(LineBuilderTest, UnitLineAlignOverridesTheBuilders) {
  Builder b(100, kLineAlignLeft);
  auto w = Word("w", 20);
  w->line_align = kLineAlignRight;
  b.Add(w.get());
  b.lb->FinishLine();
  EXPECT_EQ(w->x, 80);
}

TEST(VerticalOffset, EveryRow) {
  // Line top 100, baseline row 130, bottom row 140, text ascent 8, descent 2;
  // the unit is 20 high with its baseline at 15.
  struct Case {
    int v;
    int32_t a, d, want;
  } cases[] = {
      {kVAlignBaseline, 8, 2, 115},   {kVAlignMiddle, 8, 2, 130 + (2 - 20 - 8) / 2},
      {kVAlignMiddle, 0, 0, 110},     {kVAlignTextBottom, 8, 2, 112},
      {kVAlignTextTop, 8, 2, 122},    {kVAlignTop, 8, 2, 100},
      {kVAlignBottom, 8, 2, 120},     {kVAlignSub, 8, 2, 120},
      {kVAlignSuper, 8, 2, 120},
  };
  for (const Case& c : cases) EXPECT_EQ(VerticalOffset(c.v, 20, 15, 100, 130, 140, c.a, c.d), c.want) << c.v;
  // Halves truncate toward zero.
  EXPECT_EQ(VerticalOffset(kVAlignMiddle, 21, 0, 0, 0, 0, 0, 0), -10);
}

TEST_F(LineBuilderTest, MeasureLineMaximaWithTextAndAnImage) {
  // A word (10 high, baseline 8) beside an image 30 high whose baseline is its
  // bottom, for every vertical alignment; and the image alone.
  struct Case {
    int v;
    bool with_text;
    int32_t baseline, height, image_top, text_top;
  } cases[] = {
      {kVAlignBaseline, true, 30, 32, 0, 22}, {kVAlignMiddle, true, 18, 30, 0, 10},
      {kVAlignTextBottom, true, 28, 30, 0, 20}, {kVAlignTextTop, true, 8, 30, 0, 0},
      {kVAlignTop, true, 8, 30, 0, 0},        {kVAlignBottom, true, 8, 30, 0, 0},
      {kVAlignSuper, true, 8, 30, 0, 0},      {kVAlignMiddle, false, 15, 30, 0, -1},
      {kVAlignBaseline, false, 30, 30, 0, -1},
  };
  for (const Case& c : cases) {
    Builder b(200);
    auto text = Word("t", 20);
    Fake image("img", kDisplayAtomicInline, 30, 30, 30);
    image.valign = c.v;
    if (c.with_text) b.Add(text.get());
    b.Add(&image);
    LineMeasure m = b.lb->MeasureLine();
    EXPECT_EQ(m.baseline, c.baseline) << c.v << c.with_text;
    EXPECT_EQ(m.height, c.height) << c.v << c.with_text;
    b.lb->FinishLine();
    EXPECT_EQ(image.y, c.image_top) << c.v;
    if (c.with_text) {
      EXPECT_EQ(text->y, c.text_top) << c.v;
    }
    EXPECT_EQ(b.lb->Y(), c.height);
  }
}

TEST_F(LineBuilderTest, LineBreakHeights) {
  {
    // A BR alone gives its line its height.
    Builder b(100);
    Fake br("br", kDisplayLineBreak, 0, 10, 8);
    br.flags = kBreakAfter;
    b.Add(&br);
    EXPECT_TRUE(b.lb->IsEmpty());
    EXPECT_EQ(b.lb->Y(), 10);
  }
  {
    // A BR after text adds no height, however high its font.
    Builder b(100);
    auto w = Word("w", 20);
    Fake br("br", kDisplayLineBreak, 0, 40, 0);
    br.flags = kBreakAfter;
    b.Add(w.get());
    b.Add(&br);
    EXPECT_EQ(b.lb->Y(), 10);
  }
}

TEST_F(LineBuilderTest, LineBreakClearGoesBelowFloatsPlacedAtTheEndOfItsLine) {
  struct Case {
    int clear;
    int32_t want_y;
  } cases[] = {{kClearNone, 10}, {kClearLeft, 60}, {kClearRight, 30}, {kClearBoth, 60}};
  for (const Case& c : cases) {
    Builder b(200);
    Fake right("r", kDisplayAtomicInline, 10, 30, 30);
    right.side = kFloatRight;
    b.floats.PlaceRightFloatHere(&right, 0);  // rows 0-29
    auto w = Word("w", 20);
    b.Add(w.get());
    Fake left("l", kDisplayAtomicInline, 20, 50, 50);
    left.side = kFloatLeft;
    EXPECT_EQ(b.floats.DeferFloat(&left), 1);  // met in the middle of the line
    Fake br("br", kDisplayLineBreak, 0, 10, 8);
    br.flags = kBreakAfter;
    br.clear = c.clear;
    b.Add(&br);
    EXPECT_EQ(left.y, 10);  // below the line
    EXPECT_EQ(left.x, 0);
    EXPECT_EQ(b.lb->Y(), c.want_y) << c.clear;
  }
}

TEST_F(LineBuilderTest, MarginsShiftTheLineAndLeaveAPendingGap) {
  Builder b(200);
  Fake img("img", kDisplayAtomicInline, 20, 20, 20);
  img.mt = 6;
  img.mb = 5;
  img.ml = 3;
  auto w = Word("w", 10);
  b.Add(&img);
  b.Add(w.get());
  b.lb->FinishLine();
  EXPECT_EQ(img.y, 6);   // its top margin reached above the line
  EXPECT_EQ(img.x, 3);
  EXPECT_EQ(w->x, 23);
  // The line is 22 high (the word's descent below the image's baseline):
  // it ends at row 28 and the image's bottom margin reaches 3 rows further.
  EXPECT_EQ(b.lb->Y(), 28);
  EXPECT_EQ(b.lb->PendingGap(), 3);
  auto next = Word("n", 10);
  b.Add(next.get());
  b.lb->FinishLine();
  EXPECT_EQ(next->y, 31);  // the bottom margin kept free
  EXPECT_EQ(b.lb->PendingGap(), 0);
  // A block's bottom margin set by the owner works the same way.
  b.lb->SetPendingGap(7);
  auto after = Word("a", 10);
  b.Add(after.get());
  b.lb->FinishLine();
  EXPECT_EQ(after->y, 41 + 7);
}

TEST_F(LineBuilderTest, NoWrapRegionsAreNotBrokenInside) {
  Builder b(100);
  std::vector<std::unique_ptr<Fake>> u;
  for (const char* n : {"A", "B", "C", "D", "E"}) u.push_back(Word(n, 40));
  b.Add(u[0].get());
  b.Open();
  EXPECT_EQ(b.floats.NoWrapDepth, 1);
  b.Open();  // nested regions only count
  b.Add(u[1].get());
  b.Add(u[2].get());
  b.Add(u[3].get());
  b.Close();
  b.Close();
  EXPECT_EQ(b.floats.NoWrapDepth, 0);
  b.Close();  // a close without an open is ignored
  EXPECT_EQ(b.floats.NoWrapDepth, 0);
  b.Add(u[4].get());
  b.lb->FinishLine();
  // A | B C D (overflowing) | E: the line broke before the region's first
  // unit and after its last, never inside.
  int32_t want[][2] = {{0, 0}, {0, 10}, {40, 10}, {80, 10}, {0, 20}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(u[i]->x, want[i][0]) << u[i]->name;
    EXPECT_EQ(u[i]->y, want[i][1]) << u[i]->name;
  }
}

TEST_F(LineBuilderTest, UnitsThatCannotBreakStayTogether) {
  // "ab" "cd" with no break between them move to the next line together.
  Builder b(100);
  auto a = Word("a", 50), x = Word("x", 20), y = Word("y", 40);
  x->break_after = 0;
  y->break_before = 0;
  b.Add(a.get());
  b.Add(x.get());
  b.Add(y.get());
  b.lb->FinishLine();
  EXPECT_EQ(a->y, 0);
  EXPECT_EQ(x->x, 0);
  EXPECT_EQ(x->y, 10);
  EXPECT_EQ(y->x, 20);
  EXPECT_EQ(y->y, 10);
}

TEST_F(LineBuilderTest, BreakFlagsEndLines) {
  Builder b(1000);
  auto a = Word("a", 10), before = Word("before", 10), after = Word("after", 10), c = Word("c", 10);
  before->flags = kBreakBefore;
  after->flags = kBreakAfter;
  for (Fake* u : {a.get(), before.get(), after.get(), c.get()}) b.Add(u);
  b.lb->FinishLine();
  EXPECT_EQ(a->y, 0);
  EXPECT_EQ(before->y, 10);
  EXPECT_EQ(after->y, 10);
  EXPECT_EQ(c->y, 20);
}

TEST_F(LineBuilderTest, FloatsNarrowLinesAndOnlyTablesStayBesideThem) {
  for (int kind : {kDisplayAtomicInline, kDisplayTable}) {
    Builder b(100);
    Fake f("f", kDisplayAtomicInline, 80, 50, 50);
    b.floats.PlaceLeftFloatHere(&f, 0);  // rows 0-49, last column 79
    b.lb->ResetLineBox();
    EXPECT_EQ(b.lb->LeftEdge(), 79);
    EXPECT_EQ(b.lb->LineWidth(), 21);
    Fake u("u", kind, 50, 10, 10);
    b.Add(&u);
    b.lb->FinishLine();
    if (kind == kDisplayTable) {
      EXPECT_EQ(u.y, 0);
      EXPECT_EQ(u.x, 79);
    } else {
      EXPECT_EQ(u.y, 50);
      EXPECT_EQ(u.x, 0);
    }
  }
}

TEST_F(LineBuilderTest, ClearanceOnArrival) {
  struct Case {
    int clear;
    int32_t want_y;
  } cases[] = {{kClearNone, 0}, {kClearLeft, 50}, {kClearRight, 0}, {kClearBoth, 50}};
  for (const Case& c : cases) {
    Builder b(200);
    Fake f("f", kDisplayAtomicInline, 20, 50, 50);
    b.floats.PlaceLeftFloatHere(&f, 0);
    b.lb->ResetLineBox();
    auto a = Word("a", 10), u = Word("u", 10);
    u->clear = c.clear;
    b.Add(a.get());
    b.Add(u.get());
    b.lb->FinishLine();
    EXPECT_EQ(a->y, 0);
    EXPECT_EQ(u->y, c.want_y) << c.clear;
  }
}

TEST_F(LineBuilderTest, NoWrapBuilderNeverWraps) {
  Builder b(100, kLineAlignCenter, false);
  std::vector<std::unique_ptr<Fake>> u;
  for (int i = 0; i < 5; ++i) u.push_back(Word("w", 40));
  b.Open();  // boundary units mean nothing here
  for (auto& w : u) b.Add(w.get());
  b.Close();
  u[4]->flags = kBreakAfter;
  auto next = Word("n", 10);
  b.Add(next.get());
  b.lb->FinishLine();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(u[i]->x, 40 * i);  // overflowing centred line starts at the left
    EXPECT_EQ(u[i]->y, 0);
  }
  EXPECT_EQ(next->y, 0);
  EXPECT_EQ(b.floats.NoWrapDepth, 0);
}

TEST_F(LineBuilderTest, NodesAreRecycledAndUnitsLeftOnALineAreReleased) {
  FreeLineNodePool();
  auto a = Word("a", 10), c = Word("c", 10);
  {
    Builder b(100);
    b.Add(a.get());
    b.Add(c.get());
    EXPECT_EQ(LineNodePoolSize(), 0);
  }
  EXPECT_EQ(a->released, 1);
  EXPECT_EQ(c->released, 1);
  EXPECT_EQ(LineNodePoolSize(), 2);
  {
    Builder b(100);
    b.Add(a.get());
    EXPECT_EQ(LineNodePoolSize(), 1);
    b.lb->FinishLine();
  }
  EXPECT_EQ(LineNodePoolSize(), 2);
  FreeLineNodePool();
  EXPECT_EQ(LineNodePoolSize(), 0);
}

}  // namespace
