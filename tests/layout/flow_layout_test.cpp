/*
 * Checks flow layout with scripted boxes first and with real measured text at the end. A page owns
 * the boxes and a float context; its run feeds them through a list source and a line builder into
 * the flow code, which asks each box for its sizes and hands back a position. A block with
 * children re-enters the same code with the same float context, so floats of nested blocks act on
 * the page around them. Other tests call the width, height, cached state, notice and background
 * helpers directly, without a page. The text tests add a headless port, a render context and a
 * pinned font.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "layout/display_element.h"
#include "layout/font_cache.h"
#include "layout/font_word.h"
#include "layout/float_context.h"
#include "layout/flow_layout.h"
#include "layout/css_properties.h"
#include "layout/css_value.h"
#include "layout/layout_unit.h"
#include "layout/line_builder.h"
#include "layout/render_context.h"
#include "layout/text_run.h"
#include "port/gdi.h"
#include "tests/platform/headless_port.h"

namespace {

// A unit with every answer the flow looks at settable.  A block (kind 5)
// takes the width it is offered less its margins and lays out its own
// children, if any, through the same flow code.
class Unit : public BoundaryUnit {
 public:
  Unit(const char* name, int kind, int32_t w, int32_t h)
      : BoundaryUnit(kind), name(name), kind(kind), w(w), h(h) {}
  int GetDisplayKind() override { return kind; }
  int GetBreakFlags() override { return flags; }
  int GetClear() override { return clear; }
  int GetFloat() override { return side; }
  int GetPosition() override { return position; }
  int GetVerticalAlign() override { return kVAlignBaseline; }
  // A negative min_w means unset, and the minimum is then the full width, as for a word that
  // cannot be split.
  int32_t GetMinWidth() override { return min_w >= 0 ? min_w : w; }
  int32_t GetMaxWidth() override { return w; }
  int32_t GetWidth() override { return w; }
  int32_t GetHeight() override { return h; }
  // Four fifths of the height, so a word 10 high has its baseline at 8.
  int32_t GetBaseline() override { return h * 4 / 5; }
  int32_t GetMarginTop() override { return mt; }
  int32_t GetMarginBottom() override { return mb; }
  int32_t GetMarginLeft() override { return ml; }
  int32_t GetMarginRight() override { return mr; }
  int32_t GetBlockSpacing() override { return spacing; }
  int CanBreakBefore() override { return break_before; }
  int CanBreakAfter() override { return break_after; }
  // Widths follow the container only for blocks left on auto. With 240 offered and margins of 30
  // and 10 the block becomes 200 wide; margins larger than the offer give 0, not a negative width.
  void SetContainingWidth(int32_t cw, int32_t) override {
    if (kind == kDisplayBlock && block_width_auto) w = std::max(cw - ml - mr, 0);
  }
  // The count tells a box that was never placed from one placed at some position, which x and y
  // alone would not show clearly.
  void PlaceAt(int32_t px, int32_t py) override {
    x = px;
    y = py;
    ++placed;
  }
  // The flow chooses the position among the siblings; without a sibling to go before, the display
  // goes last.
  void AttachDisplay(DisplayElement* parent, DisplayElement* before) override {
    if (before)
      parent->InsertBefore(before, &display);
    else
      parent->AppendChild(&display);
  }
  void LayoutBlock(FloatContext* ctx) override;

  std::string name;
  int kind;
  int32_t w, h;
  int32_t min_w = -1;
  int flags = 0, clear = 0, side = 0, position = kPositionStatic;
  int32_t mt = 0, mb = 0, ml = 0, mr = 0, spacing = 0;
  int break_before = 1, break_after = 1;
  bool block_width_auto = true;
  int32_t x = -1, y = -1;
  int placed = 0;
  DisplayElement display;
  std::vector<LayoutUnit*> children;
};

class ListSource : public FlowUnitSource {
 public:
  // A source can be walked once, since the index never goes back. A test that measures the same
  // units again builds a new source.
  explicit ListSource(std::vector<LayoutUnit*> units) : units_(std::move(units)) {}
  LayoutUnit* Next() override { return i_ < units_.size() ? units_[i_++] : nullptr; }

 private:
  std::vector<LayoutUnit*> units_;
  size_t i_ = 0;
};

// Lays the children out as a block laid out by its parent: content height.
int32_t LayOut(std::vector<LayoutUnit*> units, FloatContext* ctx, DisplayElement* content) {
  ListSource source(std::move(units));
  LineBuilder lb(kLineAlignLeft);
  FlowChildren in;
  in.units = &source;
  in.builder = &lb;
  in.content = content;
  in.view_height = 268;
  return LayoutFlowChildren(in, ctx, 0, 0);
}

// A childless block keeps the height it was given. Otherwise its height becomes that of its
// content, laid out under its own display but in the caller's float context, which lets floats
// reach outside the block.
void Unit::LayoutBlock(FloatContext* ctx) {
  if (children.empty()) return;
  h = LayOut(children, ctx, &display);
}

struct Page {
  // The float context takes inclusive columns, so a page 240 wide runs from 0 to 239.
  explicit Page(int32_t width) { ctx.Init(0, width - 1); }
  Unit* Add(const char* name, int kind, int32_t w, int32_t h) {
    // Units are held by pointer so that their addresses stay put when the vector grows; child
    // lists, sources and display links keep raw pointers to them.
    units.push_back(std::make_unique<Unit>(name, kind, w, h));
    return units.back().get();
  }
  // The width starts at 0 because the block takes its real width from the container during layout.
  Unit* Block(const char* name, int32_t h) { return Add(name, kDisplayBlock, 0, h); }
  Unit* Word(const char* name, int32_t w) { return Add(name, kDisplayText, w, 10); }
  Unit* Float(const char* name, int side, int32_t w, int32_t h) {
    Unit* u = Add(name, kDisplayBlock, w, h);
    u->side = side;
    // Without this the float, being of block kind, would be stretched to the width it is offered.
    u->block_width_auto = false;
    return u;
  }
  int32_t Run(std::vector<LayoutUnit*> list) { return LayOut(std::move(list), &ctx, &content); }
  // Reads the order back from the display tree itself, matching nodes to units by address, so a
  // display that was left out or unlinked does not show up in the names.
  std::vector<std::string> ContentOrder() const {
    std::vector<std::string> names;
    for (DisplayElement* d = content.first_child(); d; d = d->next_sibling())
      for (auto& u : units)
        if (&u->display == d) names.push_back(u->name);
    return names;
  }
  FloatContext ctx;
  DisplayElement content;
  std::vector<std::unique_ptr<Unit>> units;
};

class FlowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateBoundaryUnits(); }
  void TearDown() override { DestroyBoundaryUnits(); }
};

TEST_F(FlowLayoutTest, BlockMarginsCollapseAndTheFirstKeepsItsOwn) {
  struct Case {
    int32_t first_mt, first_mb, second_mt, spacing;
    int32_t first_y, second_y, height;
  };
  const Case cases[] = {
      {5, 10, 20, 0, 5, 45, 65},   // 10 and 20 end 20 apart
      {5, 20, 10, 0, 5, 45, 65},   // the larger bottom margin wins
      {0, 10, 20, 30, 0, 50, 70},  // paragraph spacing wins over both
      {7, 0, 0, 0, 7, 27, 47},     // a first block keeps its own top margin
  };
  for (const Case& c : cases) {
    Page page(240);
    Unit* a = page.Block("a", 20);
    a->mt = c.first_mt;
    a->mb = c.first_mb;
    Unit* b = page.Block("b", 20);
    b->mt = c.second_mt;
    b->spacing = c.spacing;
    // In the first row a covers rows 5 to 24, the gap is max(10, 20) = 20, so b starts at 45 and
    // the flow ends at 45 + 20 = 65.
    EXPECT_EQ(page.Run({a, b}), c.height);
    EXPECT_EQ(a->y, c.first_y);
    EXPECT_EQ(b->y, c.second_y);
    EXPECT_EQ(a->x, 0);
    EXPECT_EQ(a->w, 240);
  }
}

TEST_F(FlowLayoutTest, AnEmptyBlockNeitherMovesTheNextNorPassesItsMargin) {
  Page page(240);
  Unit* a = page.Block("a", 20);
  a->mb = 10;
  Unit* empty = page.Block("empty", 0);
  empty->mb = 50;
  Unit* b = page.Block("b", 20);
  // The gap after a is its own margin of 10, so b starts at 20 + 10 = 30 and ends at 50. The
  // margin of 50 below the empty block counts for nothing.
  EXPECT_EQ(page.Run({a, empty, b}), 50);
  EXPECT_EQ(b->y, 30);
}

TEST_F(FlowLayoutTest, NegativeMarginsNeverPullPastTheBlockSpacing) {
  Page page(240);
  Unit* a = page.Block("a", 20);
  a->mb = -30;
  Unit* b = page.Block("b", 20);
  b->mt = -5;
  page.Run({a, b});
  EXPECT_EQ(b->y, 20);  // negative margins never pull below the block spacing
}

TEST_F(FlowLayoutTest, HorizontalMarginsNarrowTheBlock) {
  Page page(240);
  Unit* a = page.Block("a", 10);
  a->ml = 30;
  a->mr = 10;
  page.Run({a});
  EXPECT_EQ(a->x, 30);
  // 240 less the margins of 30 and 10.
  EXPECT_EQ(a->w, 200);
}

TEST_F(FlowLayoutTest, AFloatAtALineStartIsPlacedAtOnceAndOneInMidLineWaits) {
  Page page(240);
  Unit* f1 = page.Float("f1", kFloatLeft, 50, 30);
  Unit* w1 = page.Word("w1", 40);
  Unit* f2 = page.Float("f2", kFloatRight, 60, 15);
  Unit* w2 = page.Word("w2", 40);
  page.Run({f1, w1, f2, w2});
  EXPECT_EQ(f1->x, 0);
  EXPECT_EQ(f1->y, 0);
  // Neighbouring floats and lines share a column: a float 50 wide ends at column 49, and the line
  // may start there.
  EXPECT_GE(w1->x, 49);  // the line flows beside the first float
  EXPECT_EQ(w1->y, 0);
  EXPECT_EQ(w2->x, w1->x + 40);  // on the same line: the second float waited
  EXPECT_EQ(w2->y, 0);
  // The first line is 10 high, so the waiting float goes to row 10, and its 60 columns end at the
  // page's last column: 239 - 60 + 1 = 180.
  EXPECT_EQ(f2->y, 10);  // placed below the line it was met in
  EXPECT_EQ(f2->x, 240 - 60);
  // In-flow displays in document order, then the floats.
  EXPECT_EQ(page.ContentOrder(), (std::vector<std::string>{"w1", "w2", "f1", "f2"}));
}

TEST_F(FlowLayoutTest, ALineAfterABlockTakesItsEdgesAtTheRowItSitsOn) {
  // A float 25 high; a block 20 high with a 10 pixel bottom margin.  The
  // next line sits at row 30, below the float, so it takes the full width.
  Page page(240);
  Unit* f = page.Float("f", kFloatLeft, 100, 25);
  Unit* block = page.Block("block", 20);
  block->mb = 10;
  Unit* word = page.Word("word", 30);
  page.Run({f, block, word});
  // The float covers rows 0 to 24. Edges taken at row 20, before the margin is added, would still
  // find it there and push the word to the right.
  EXPECT_EQ(word->y, 30);
  EXPECT_EQ(word->x, 0);
}

TEST_F(FlowLayoutTest, FloatsBeyondTheWaitingRingAreStillPlaced) {
  Page page(800);
  std::vector<LayoutUnit*> list{page.Word("w", 10)};
  std::vector<Unit*> floats;
  // The waiting ring holds 29 floats, so 40 met in mid-line overflow it. They are narrow enough to
  // share one row of the page, at about 4 columns a step, so a lack of width does not move any of
  // them down.
  for (int i = 0; i < 40; ++i) {
    Unit* f = page.Float("f", kFloatLeft, 5, 5);
    floats.push_back(f);
    list.push_back(f);
  }
  list.push_back(page.Word("w2", 10));
  page.Run(list);
  for (Unit* f : floats) {
    EXPECT_GT(f->placed, 0);
    EXPECT_GE(f->y, 0);
  }
  // The first 29 waited for the end of the first line and lie side by side
  // on the row below it; the 30th found the ring full and came next.
  EXPECT_EQ(floats[0]->x, 0);
  // Strictly growing columns show that the floats which missed the ring still come after the ones
  // that waited, in document order.
  for (int i = 1; i < 40; ++i) EXPECT_GT(floats[i]->x, floats[i - 1]->x) << i;
  EXPECT_EQ(floats[28]->y, 10);
  EXPECT_EQ(floats[29]->y, 10);
}

TEST_F(FlowLayoutTest, ABlockDoesNotGrowAroundItsFloats) {
  Page page(240);
  Unit* outer = page.Block("outer", 0);
  Unit* f = page.Float("f", kFloatLeft, 50, 100);
  Unit* w = page.Word("w", 20);
  outer->children = {f, w};
  // The word alone gives the height of 10. The float covers rows 0 to 99 in the shared context, so
  // clearing it from the page leads to row 100.
  EXPECT_EQ(page.Run({outer}), 10);
  EXPECT_EQ(outer->h, 10);
  EXPECT_EQ(page.ctx.ClearBoth(0), 100);  // the float hangs out into the parent's context
}

TEST_F(FlowLayoutTest, APreviousLayoutsDisplaysLeaveTheContentNode) {
  Page page(240);
  Unit* a = page.Word("a", 10);
  Unit* b = page.Word("b", 10);
  page.Run({a, b});
  // Empties the float context for the second run; the content node is kept on purpose, since its
  // old children are what is tested.
  page.ctx.Init(0, 239);
  page.Run({b});
  EXPECT_EQ(page.ContentOrder(), (std::vector<std::string>{"b"}));
}

TEST_F(FlowLayoutTest, PositionedAndUndisplayedUnitsAreLeftOut) {
  Page page(240);
  Unit* a = page.Word("a", 10);
  Unit* absolute = page.Block("absolute", 50);
  absolute->position = kPositionAbsolute;
  Unit* fixed = page.Word("fixed", 10);
  fixed->position = kPositionFixed;
  Unit* none = page.Add("none", kDisplayNone, 10, 10);
  Unit* relative = page.Word("relative", 10);
  relative->position = kPositionRelative;
  EXPECT_EQ(page.Run({a, absolute, fixed, none, relative}), 10);
  EXPECT_EQ(absolute->placed + fixed->placed + none->placed, 0);
  // Directly after the first word, so the units left out took no width on the line either.
  EXPECT_EQ(relative->x, 10);
  EXPECT_EQ(page.ContentOrder(), (std::vector<std::string>{"a", "relative"}));
}

TEST_F(FlowLayoutTest, ANoWrapFlowKeepsItsLineWhole) {
  Page page(100);
  std::vector<LayoutUnit*> words;
  for (int i = 0; i < 5; ++i) words.push_back(page.Word("w", 40));
  ListSource source(words);
  // The first argument turns wrapping off. Five words of 40 need 200 columns on a page of 100, and
  // the last one still starts at 4 * 40 = 160 on the same line.
  std::unique_ptr<LineBuilder> lb(NewFlowLineBuilder(false, kLineAlignLeft));
  FlowChildren in;
  in.units = &source;
  in.builder = lb.get();
  in.content = &page.content;
  EXPECT_EQ(LayoutFlowChildren(in, &page.ctx, 0, 0), 10);
  EXPECT_EQ(static_cast<Unit*>(words[4])->x, 160);
}

TEST_F(FlowLayoutTest, WithoutABuilderNothingIsLaidOut) {
  Page page(240);
  Unit* a = page.Word("a", 10);
  ListSource source({a});
  FlowChildren in;
  in.units = &source;
  in.content = &page.content;
  // A missing builder is a handled case: the height is 0 and no unit is touched.
  EXPECT_EQ(LayoutFlowChildren(in, &page.ctx, 0, 0), 0);
  EXPECT_EQ(a->placed, 0);
}

TEST_F(FlowLayoutTest, MinimumWidthBreaksAfterSpacesAndHyphensUnlessNoWrap) {
  // "well-known words": pieces that end after the hyphen and the space.
  Page page(240);
  // Made afresh for each measurement. Breaks are allowed only after the first two pieces, because
  // the pieces refuse a break before themselves and the last also refuses one after.
  auto pieces = [&] {
    Unit* a = page.Word("well-", 30);
    a->break_before = 0;
    Unit* b = page.Word("known ", 40);
    b->break_before = 0;
    Unit* c = page.Word("words", 35);
    c->break_after = 0;
    return std::vector<LayoutUnit*>{a, b, c};
  };
  FlowEdges edges{3, 0, 4, 0};
  {
    ListSource s(pieces());
    // With breaks allowed, the widest single piece decides: 40, plus the horizontal edges 3 + 4.
    EXPECT_EQ(ComputeFlowMinWidth(&s, true, nullptr, -1, edges), 40 + 7);
  }
  {
    ListSource s(pieces());
    // With wrapping off the pieces add up: 30 + 40 + 35 = 105, plus 7.
    EXPECT_EQ(ComputeFlowMinWidth(&s, false, nullptr, -1, edges), 105 + 7);
  }
  {
    ListSource s(pieces());
    // The width of 90 passed here is above the widest piece and decides the result; the edges are
    // still added. The other calls pass -1 to leave it to the content.
    EXPECT_EQ(ComputeFlowMinWidth(&s, true, nullptr, 90, edges), 90 + 7);
  }
  // No source gives -1, which cannot be mistaken for a measured width, and the edges are not added
  // to it.
  EXPECT_EQ(ComputeFlowMinWidth(nullptr, true, nullptr, -1, edges), -1);
}

TEST_F(FlowLayoutTest, MinimumWidthOfANoWrapRegionIsItsWholeText) {
  Page page(240);
  Unit* a = page.Word("a ", 20);
  Unit* b = page.Word("b ", 20);
  Unit* c = page.Word("c", 20);
  // a, open, b, c, close: b and c stay together.
  std::vector<LayoutUnit*> list{a, GetLineBreakUnit(), b, c, GetBlockBreakUnit()};
  struct Src : FlowUnitSource {
    std::vector<LayoutUnit*> l;
    size_t i = 0;
    LayoutUnit* Next() override { return i < l.size() ? l[i++] : nullptr; }
  } src;
  src.l = list;
  // The first word alone needs 20, while the two inside the region cannot be parted and need 20 +
  // 20.
  EXPECT_EQ(ComputeFlowMinWidth(&src, true, nullptr, -1, FlowEdges{}), 40);
}

TEST_F(FlowLayoutTest, PreferredWidthTakesTheWidestLineAndFloatsBesideIt) {
  Page page(240);
  Unit* f = page.Float("f", kFloatLeft, 50, 10);
  Unit* a = page.Word("a", 100);
  // Forces a line end, so the two words are measured as separate lines instead of 220 together.
  a->flags = kBreakAfter;
  Unit* b = page.Word("b", 120);
  FlowEdges edges{2, 0, 2, 0};
  {
    ListSource s({f, a, b});
    // The float stands beside both lines: 50 + 100 = 150 and 50 + 120 = 170. The wider one wins
    // and the edges add 4.
    EXPECT_EQ(ComputeFlowPreferredWidth(&s, nullptr, INT32_MAX, edges), 50 + 120 + 4);
  }
  {
    // Clearing the float leaves the second line alone.
    b->clear = kClearLeft;
    ListSource s({f, a, b});
    // Now the second line counts as 120 without the float, so the first line's 150 is the widest.
    EXPECT_EQ(ComputeFlowPreferredWidth(&s, nullptr, INT32_MAX, edges), 150 + 4);
    b->clear = 0;
  }
  {
    // The walk stops at the first line past the limit, without edges.
    ListSource s({f, a, b});
    EXPECT_EQ(ComputeFlowPreferredWidth(&s, nullptr, 120, edges), 150);
  }
}

class Widths : public FlowWidthSource {
 public:
  int32_t MinWidth() override { return min; }
  int32_t AbsoluteWidth() override { return absolute; }
  // Imitates a walk that stops early: past the limit it answers limit + 1, which says "too wide"
  // without the true width. The counter shows whether the cache was used.
  int32_t ComputePreferred(int32_t limit) override {
    ++computed;
    return full > limit ? limit + 1 : full;
  }
  int32_t min = 30, absolute = -1, full = 300;
  int computed = 0;
};

// The first call stores 101 and marks it as cut. That is enough to answer a limit of 50, but a
// limit of 1000 needs the true width, so it is computed again. The full 300 then serves larger
// limits too, which leaves two computations in total.
TEST_F(FlowLayoutTest, ACutPreferredWidthIsReusedForSmallerLimits) {
  FlowState state;
  Widths w;
  EXPECT_EQ(CachedPreferredWidth(&state, &w, 100), 101);
  EXPECT_TRUE(state.Has(kFlowPreferredCut));
  EXPECT_EQ(CachedPreferredWidth(&state, &w, 50), 101);
  EXPECT_EQ(w.computed, 1);
  EXPECT_EQ(CachedPreferredWidth(&state, &w, 1000), 300);
  EXPECT_FALSE(state.Has(kFlowPreferredCut));
  EXPECT_EQ(CachedPreferredWidth(&state, &w, 2000), 300);
  EXPECT_EQ(w.computed, 2);
  // A fresh state is needed, as the one above would answer from its cached 300. The absolute width
  // of 20 replaces the preferred one and is then raised to the minimum of 30.
  FlowState fixed;
  w.absolute = 20;
  EXPECT_EQ(CachedPreferredWidth(&fixed, &w, 10), 30);  // never below the minimum
}

// For an auto width in the flow the margins come off the containing width and the result stops at
// 0: 240 - 20 = 220, but 240 - 300 gives 0. A floating box takes the smaller of its preferred 120
// and what is available, so 80 when only 100 - 20 is left. An auto width on an absolutely
// positioned box gives 0 here.
TEST_F(FlowLayoutTest, BoxWidthFromCssWidthMarginsAndFloating) {
  Widths w;
  w.full = 120;
  struct Case {
    bool width_auto;
    int32_t width;
    int position;
    bool floating;
    int32_t margins;
    int32_t cw;
    int32_t expected;
  };
  const Case cases[] = {
      {true, 0, kPositionStatic, false, 20, 240, 220},
      {true, 0, kPositionStatic, false, 300, 240, 0},
      {true, 0, kPositionRelative, true, 20, 240, 120},   // min(preferred, available)
      {true, 0, kPositionStatic, true, 20, 100, 80},
      {true, 0, kPositionStatic, true, 300, 240, 0},
      {true, 0, kPositionAbsolute, false, 0, 240, 0},
      {false, 100, kPositionStatic, false, 20, 240, 110},  // plus borders and paddings
  };
  for (const Case& c : cases) {
    FlowWidthInput in;
    in.width_auto = c.width_auto;
    in.width = c.width;
    in.position = c.position;
    in.floating = c.floating;
    in.margins = c.margins;
    // Added only to a width set in CSS, giving 100 + 10 = 110. The auto cases expect 220, 120 and
    // 80, with no borders or paddings in them.
    in.borders_paddings = 10;
    EXPECT_EQ(ComputeFlowBoxWidth(in, c.cw, &w), c.expected) << c.cw << " " << c.margins;
  }
}

class Sink : public FlowNoticeSink {
 public:
  void SendToAncestor(int32_t code) override { codes.push_back(code); }
  std::vector<int32_t> codes;
};

TEST_F(FlowLayoutTest, NotesTellTheAncestorOnceUntilTheNextLayout) {
  FlowState state;
  Sink sink;
  EXPECT_TRUE(state.NeedsLayout());
  state.NoteAnswersChanged(&sink);  // set at construction: no notice
  EXPECT_TRUE(sink.codes.empty());
  state.LayoutDone();
  EXPECT_FALSE(state.NeedsLayout());
  state.flags |= kFlowMinValid | kFlowPreferredValid;
  // The first call finds both widths valid and the state fresh, so it sends its four notices. The
  // second finds the flags already changed and stays silent.
  state.NoteAllStale(&sink);
  state.NoteAllStale(&sink);
  EXPECT_EQ(sink.codes, (std::vector<int32_t>{8, 15, 12, 11}));
  EXPECT_TRUE(state.NeedsLayout());
  state.flags |= kFlowLayoutInProgress;
  // The stale flags are still set, but a layout in progress hides them, so the flow is not asked
  // to start a second layout inside the first.
  EXPECT_FALSE(state.NeedsLayout());
}

// Each case starts from a finished layout with both widths cached and compares the complete flag
// word. A width bit in the expected value therefore means that the cached width survives the
// notice, and a missing one means it was dropped.
TEST_F(FlowLayoutTest, NoticesSetTheFlagsTheirSourceCallsFor) {
  struct Case {
    FlowNotice notice;
    uint16_t flags;  // set after a layout with both widths cached
  };
  auto element = [](int32_t code) {
    FlowNotice n;
    n.kind = kNoticeElementChanged;
    n.code = code;
    n.from_element = true;
    return n;
  };
  auto child = [](int32_t code, int position) {
    FlowNotice n;
    n.kind = kNoticeBoxChanged;
    n.code = code;
    n.child_position = n.old_position = position;
    n.child_kind = n.old_kind = kDisplayBlock;
    return n;
  };
  const uint16_t widths = kFlowMinValid | kFlowPreferredValid;
  // A child that is not displayed cannot affect the flow, so even a size change leaves the flags
  // as they were.
  FlowNotice hidden_child = child(kFlowNoticeSizeChanged, kPositionStatic);
  hidden_child.child_displayed = false;
  FlowNotice none_to_none = child(kFlowNoticeAnswersChanged, kPositionStatic);
  none_to_none.old_kind = none_to_none.child_kind = kDisplayNone;
  // The child leaves the flow and joins the positioned boxes, so both sets become stale although
  // its new position alone would concern just one.
  FlowNotice moved = child(kFlowNoticeAnswersChanged, kPositionAbsolute);
  moved.old_position = kPositionStatic;
  FlowNotice style = child(19, kPositionStatic);
  style.kind = kNoticeAncestorDisplay;
  const Case cases[] = {
      {element(kChangeChildAdded), kFlowContentStale | kFlowPositionedStale},
      {element(kChangeStyle), kFlowAnswersChanged | widths},
      {child(kFlowNoticeSizeChanged, kPositionStatic), kFlowContentStale},
      {child(kFlowNoticeContentStale, kPositionAbsolute), kFlowPositionedStale | widths},
      {child(kFlowNoticeSizeChanged, kPositionRelative), kFlowContentStale | kFlowPositionedStale},
      {hidden_child, widths},
      {none_to_none, widths},
      {moved, kFlowContentStale | kFlowPositionedStale | widths},
      {child(kFlowNoticePreferredDropped, kPositionStatic), kFlowMinValid},
      {child(kFlowNoticeMinDropped, kPositionStatic), kFlowPreferredValid},
      {style, kFlowContentStale | kFlowAnswersChanged},
  };
  for (const Case& c : cases) {
    FlowState state;
    state.LayoutDone();
    state.flags |= widths;
    // There is no ancestor to tell here; the flags are updated all the same.
    ApplyFlowNotice(&state, c.notice, nullptr);
    EXPECT_EQ(state.flags, c.flags) << c.notice.kind << "," << c.notice.code;
  }
}

TEST_F(FlowLayoutTest, HeightsFromCssHeightAndContent) {
  bool is_auto = false;
  CssLength px{kCssUnitPx, 40, 0};
  CssLength pct{kCssUnitPercent, 50, 0};
  CssLength em{kCssUnitEm, 2, 0};
  EXPECT_EQ(FlowSpecifiedHeight(px, 268, 15, &is_auto), 40);
  EXPECT_FALSE(is_auto);
  // The percentage is not resolved for a height: it counts as auto and returns 0, although a width
  // percentage below does resolve, 50% of 240 to 120.
  EXPECT_EQ(FlowSpecifiedHeight(pct, 268, 15, &is_auto), 0);
  EXPECT_TRUE(is_auto);
  EXPECT_EQ(FlowSpecifiedHeight(em, 268, 0, &is_auto), 38);  // 19 without a font
  EXPECT_EQ(FlowAbsoluteWidth(px), 40);
  EXPECT_EQ(FlowAbsoluteWidth(pct), -1);
  EXPECT_EQ(FlowCssWidth(pct, 240, 15), 120);
  FlowEdges e{1, 2, 3, 4};
  // Only the second and fourth edges are vertical: 40 + 2 + 4 = 46. With an auto height the
  // content's 99 takes the place of the 40, giving 105.
  EXPECT_EQ(FlowBoxHeight(e, 40, false, 99), 46);
  EXPECT_EQ(FlowBoxHeight(e, 0, true, 99), 105);
}

TEST_F(FlowLayoutTest, ABoxLaidOutOnItsOwnGrowsAroundItsFloats) {
  Page page(240);
  Unit* f = page.Float("f", kFloatLeft, 50, 100);
  Unit* w = page.Word("w", 20);
  ListSource source({f, w});
  LineBuilder lb(kLineAlignLeft);
  FlowChildren in;
  in.units = &source;
  in.builder = &lb;
  in.content = &page.content;
  FlowEdges edges{5, 5, 5, 5};
  // Unlike a nested block, which would report just the word's 10 rows, this one returns the
  // float's 100. The top and bottom edges are not part of the result.
  EXPECT_EQ(RelayoutFlow(in, edges, 240), 100);
  EXPECT_EQ(f->x, 5);
  EXPECT_EQ(f->y, 5);
  // The content starts at column 5, so the float covers columns 5 to 54 and the word may share its
  // last one.
  EXPECT_GE(w->x, 54);
}

TEST_F(FlowLayoutTest, BackgroundImagesTileOrSitInsideTheBox) {
  // Right and bottom are inclusive, and the image is 16 x 16. A percentage applies to the room
  // left over: 50% gives (100 - 16) / 2 = 42 across and (50 - 16) / 2 = 17 down, so the tile
  // starts at 52, 37.
  const Rect box{10, 20, 109, 69};  // 100 x 50
  const CssLength zero{kCssUnitPx, 0, 0};
  const CssLength five{kCssUnitPx, 5, 0};
  const CssLength half{kCssUnitPercent, 50, 0};
  const CssLength all{kCssUnitPercent, 100, 0};
  struct Case {
    CssLength x, y;
    int repeat;
    bool fixed;
    bool drawn;
    Rect area;
    int32_t tile_x, tile_y;
  };
  const Case cases[] = {
      {zero, zero, kCssRepeatNoRepeat, false, true, {10, 20, 25, 35}, 10, 20},
      {five, five, kCssRepeatNoRepeat, false, true, {15, 25, 30, 40}, 15, 25},
      {half, half, kCssRepeatNoRepeat, false, true, {52, 37, 67, 52}, 52, 37},   // centred
      {all, all, kCssRepeatNoRepeat, false, true, {94, 54, 109, 69}, 94, 54},    // far corner
      {five, five, kCssRepeatRepeatX, false, true, {10, 25, 109, 40}, 15, 25},  // a band
      {five, five, kCssRepeatRepeatY, false, true, {15, 20, 30, 69}, 15, 25},   // a column
      {five, five, kCssRepeatRepeat, false, true, {10, 20, 109, 69}, 15, 25},
      {zero, zero, kCssRepeatNoRepeat, true, true, {10, 20, 20, 20}, 5, 5},      // from the view at 5 5
      {CssLength{kCssUnitPx, 500, 0}, zero, kCssRepeatNoRepeat, false, false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    FlowBackgroundTiling t{};
    // The area is clipped to the box while the tile origin is not. The fixed case starts its tile
    // at 5, 5, covering up to 20, 20, and only columns 10 to 20 of row 20 lie inside the box.
    bool drawn = PlaceFlowBackground(box, 16, 16, c.x, c.y, 10, c.repeat, c.fixed, 5, 5, &t);
    EXPECT_EQ(drawn, c.drawn) << (&c - cases);
    if (!drawn) continue;
    EXPECT_EQ(t.area.left, c.area.left);
    EXPECT_EQ(t.area.top, c.area.top);
    EXPECT_EQ(t.area.right, c.area.right);
    EXPECT_EQ(t.area.bottom, c.area.bottom);
    EXPECT_EQ(t.x, c.tile_x);
    EXPECT_EQ(t.y, c.tile_y);
  }
}

TEST_F(FlowLayoutTest, ContentOffsetForCellAlignment) {
  FlowEdges e{0, 2, 0, 2};
  // The edges take 4 of the 100 rows and the content 20, leaving 76: half of it for middle, the
  // whole for bottom. When the content is taller than the box, the offset stops at 0.
  EXPECT_EQ(FlowContentOffset(100, 20, e, kVAlignMiddle), 38);
  EXPECT_EQ(FlowContentOffset(100, 20, e, kVAlignBottom), 76);
  EXPECT_EQ(FlowContentOffset(100, 20, e, kVAlignTop), 0);
  EXPECT_EQ(FlowContentOffset(10, 20, e, kVAlignMiddle), 0);
}

// Each nested block adds another round of recursion through LayoutBlock, so the depth of the
// document would otherwise decide how much stack is used.
TEST_F(FlowLayoutTest, DeeplyNestedBlocksStayBounded) {
  Page page(240);
  std::vector<Unit*> chain;
  for (int i = 0; i < 10000; ++i) chain.push_back(page.Block("div", 0));
  for (int i = 0; i + 1 < 10000; ++i) chain[i]->children = {chain[i + 1]};
  Unit* word = page.Word("w", 10);
  chain.back()->children = {word};
  // Ten thousand levels end without exhausting the stack: the levels past
  // the limit are not laid out.
  EXPECT_EQ(page.Run({chain[0]}), 0);
  EXPECT_GT(chain[kMaxFlowDepth - 2]->placed, 0);
  EXPECT_EQ(chain[kMaxFlowDepth]->placed, 0);
  EXPECT_EQ(word->placed, 0);
  // Within the limit the innermost text is laid out.
  Page shallow(240);
  std::vector<Unit*> levels;
  for (int i = 0; i < 200; ++i) levels.push_back(shallow.Block("div", 0));
  for (int i = 0; i + 1 < 200; ++i) levels[i]->children = {levels[i + 1]};
  levels.back()->children = {shallow.Word("w", 10)};
  EXPECT_EQ(shallow.Run({levels[0]}), 10);
}


// Real text in a DejaVu face pinned to its file, measured by the port.
class FlowTextTest : public FlowLayoutTest {
 protected:
  // The context and the font cache both work on the port, so the port is checked before they are
  // made. The font record is borrowed from the cache and stays usable while the cache lives.
  void SetUp() override {
    FlowLayoutTest::SetUp();
    GdiPinFontFile("Helvetica", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_NE(port_.port, nullptr);
    context_ = new RenderContext(port_.port);
    context_->AddRef();
    cache_ = std::make_unique<FontCache>(port_.port);
    ObjectReference* ref = cache_->GetFont(SetFontWordSize(0, 10));
    ASSERT_NE(ref, nullptr);
    font_ = static_cast<const FontRecord*>(ref->GetTarget());
  }
  void TearDown() override {
    // Torn down in reverse order of use: the text sources refer to the font and the context, the
    // cache owns the font, and the port is a member that outlives this function.
    sources_.clear();
    cache_.reset();
    context_->Destroy();
    context_->Release();
    GdiPinFontFile("Helvetica", "");
    FreeLineNodePool();
    FlowLayoutTest::TearDown();
  }
  // The source stays in sources_, which owns the run handed back. Its index there is what
  // CheckRuns takes, so the order of calls matters.
  TextRun* Text(const std::u16string& text) {
    sources_.push_back(std::make_unique<TextRunSource>(text.data(), static_cast<int32_t>(text.size()),
                                                       context_, font_));
    return sources_.back()->FirstRun();
  }
  // The runs of every text, in text order: each keeps document order, no
  // two lines overlap, and none reaches past [left, right] unless it has
  // no break inside.
  // Runs are placed in their block's coordinates: one check per block.
  void CheckRuns(size_t first_source, size_t end_source, int32_t left, int32_t right) {
    // The lowest possible values let the first run pass the order and overlap checks without a
    // special case.
    int32_t line_y = INT32_MIN, line_bottom = INT32_MIN, last_x = INT32_MIN;
    for (size_t i = first_source; i < end_source; ++i) {
      sources_[i]->ForEachRun([&](TextRun* run) {
        if (!run->placed() || run->length() == 0) return;
        // A new row starts a new line. It must begin at or below the tallest run seen so far, and
        // the column order starts over.
        if (run->y() != line_y) {
          EXPECT_GE(run->y(), line_bottom) << "lines overlap";
          line_y = run->y();
          last_x = INT32_MIN;
        }
        EXPECT_GT(run->x(), last_x) << "runs out of order";
        last_x = run->x();
        line_bottom = std::max(line_bottom, run->y() + run->GetHeight());
        if (run->HasInnerBreak()) {
          EXPECT_GE(run->x(), left);
          EXPECT_LE(run->x() + run->GetWidth() - 1, right);
        }
      });
    }
  }
  HeadlessPort port_;
  RenderContext* context_ = nullptr;
  std::unique_ptr<FontCache> cache_;
  const FontRecord* font_ = nullptr;
  std::vector<std::unique_ptr<TextRunSource>> sources_;
};

// Counts how often it is asked, so a test can tell a remembered colour from a fresh lookup.
class Colour : public FlowColourSource {
 public:
  explicit Colour(uint32_t c) : colour(c) {}
  uint32_t BackgroundColour() override {
    ++asked;
    return colour;
  }
  uint32_t colour;
  int asked = 0;
};

TEST_F(FlowTextTest, TheBackgroundColourFillsTheBoxAndIsAskedOnce) {
  GdiSurface& screen = port_.window->screen();
  FlowState state;
  Colour red(0xFF0000);
  const Rect box{10, 10, 29, 19};
  PaintFlowBackgroundColour(&state, &red, context_, box);
  PaintFlowBackgroundColour(&state, &red, context_, box);
  // The second paint takes the colour remembered in the flow state.
  EXPECT_EQ(red.asked, 1);
  uint32_t painted = screen.GetPixel(10, 10);
  EXPECT_NE(painted, screen.GetPixel(9, 10));  // still white outside
  EXPECT_EQ(screen.GetPixel(29, 19), painted);
  // The box's right edge is inclusive: column 29 is painted and column 30 is not.
  EXPECT_EQ(screen.GetPixel(30, 19), screen.GetPixel(9, 10));
  // None: nothing is drawn.
  FlowState clear;
  Colour none(0xFF000000u);
  PaintFlowBackgroundColour(&clear, &none, context_, Rect{40, 10, 49, 19});
  EXPECT_EQ(screen.GetPixel(45, 15), screen.GetPixel(9, 10));
  // Forgotten after a style change: asked again.
  ForgetFlowBackground(&state);
  PaintFlowBackgroundColour(&state, &red, context_, box);
  EXPECT_EQ(red.asked, 2);
}

TEST_F(FlowTextTest, ParagraphsAroundAFloatKeepOrderAndStayInsideTheirBox) {
  for (int32_t width : {240, 800}) {
    Page page(width);
    std::u16string words;
    for (int i = 0; i < 60; ++i) words += u"flowing words wrap-around ";
    Unit* p1 = page.Block("p1", 0);
    p1->mb = 10;
    p1->children = {Text(words)};
    Unit* f = page.Float("f", kFloatLeft, 80, 60);
    Unit* p2 = page.Block("p2", 0);
    p2->mt = 10;
    p2->children = {Text(words), Text(u"unbreakable" + std::u16string(80, u'x'))};
    int32_t height = page.Run({p1, f, p2});
    EXPECT_GT(height, 0);
    // The margins of 10 below and 10 above collapse into one gap of 10, and the float between the
    // paragraphs adds nothing to it.
    EXPECT_EQ(p2->y, p1->y + p1->h + 10);
    // Source 0 belongs to the first paragraph, sources 1 and 2 to the second. They are checked
    // apart because rows start again at 0 in each block.
    CheckRuns(0, 1, 0, width - 1);
    CheckRuns(1, 3, 0, width - 1);
    // Beside the float the lines of the second paragraph start to its right.
    int beside = 0;
    for (size_t i = 1; i < 3; ++i)
      sources_[i]->ForEachRun([&](TextRun* run) {
        // Runs are placed relative to their paragraph and the float relative to the page, so the
        // paragraph's row is added before comparing. Columns need no shift, as the paragraph
        // starts at column 0.
        int32_t y = run->y() + p2->y;
        if (run->placed() && run->length() > 0 && y >= f->y && y < f->y + f->h) {
          EXPECT_GE(run->x(), f->x + f->w - 1);
          ++beside;
        }
      });
    // Without this the test would pass even if no line had landed beside the float.
    EXPECT_GT(beside, 0);
    // The next width counts its sources from 0 again.
    sources_.clear();
  }
}

TEST_F(FlowTextTest, AMegabyteOfWordsOrOneWordEndsBounded) {
  std::u16string words;
  while (words.size() < (1u << 20)) words += u"lorem ipsum dolor ";
  // About a million characters with no place to break, so the whole word must stay on one line
  // however far it overflows the page.
  std::u16string word(1u << 20, u'w');
  for (const std::u16string* text : {&words, &word}) {
    Page page(240);
    Unit* p = page.Block("p", 0);
    p->children = {Text(*text)};
    auto start = std::chrono::steady_clock::now();
    int32_t height = page.Run({p});
    // Some 25,000 lines of words; one line for the single word.
    if (text == &words)
      EXPECT_GT(height, 200000);
    else
      EXPECT_EQ(height, p->h);
    EXPECT_GT(height, 0);
    // A generous limit meant to catch work that grows with the square of the text length, not
    // small differences in speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // For the single word the column limits do not apply, since its run has no break inside; the
    // order and overlap checks still do.
    CheckRuns(0, 1, 0, 239);
    sources_.clear();
  }
}

}  // namespace
