// BoxMetrics, ElementDisplay, TextStyle and the geometry records over an
// element whose style answers a test sets, and borders painted on a
// headless port and read back pixel by pixel.
#include "layout/box_metrics.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "document/html_element.h"
#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/display_element.h"
#include "layout/display_manager.h"
#include "layout/element_display.h"
#include "layout/font_cache.h"
#include "layout/render_context.h"
#include "layout/text_style.h"
#include "tests/layout/styled_element.h"
#include "tests/platform/headless_port.h"

namespace {


// Makes ElementDisplay usable without a layout tree: AdoptManager does nothing, and
// GetContainingWidth answers containing_, which a test sets before asking for offsets that depend
// on it.
class Display final : public ElementDisplay {
 public:
  explicit Display(HTMLElement* e) : ElementDisplay(e) {}
  void AdoptManager(DisplayElement*) override {}
  int32_t containing_ = 0;
  int32_t GetContainingWidth() override { return containing_; }
};

// Both tables are indexed by side as top, right, bottom, left, the numbering GetBorderWidth and
// GetBorderStyle also use. Keep them in step: PaintTest picks style and width with one index.
const int32_t kStyles[4] = {kCssBorderTopStyle, kCssBorderRightStyle, kCssBorderBottomStyle,
                            kCssBorderLeftStyle};
const int32_t kWidths[4] = {kCssBorderTopWidth, kCssBorderRightWidth, kCssBorderBottomWidth,
                            kCssBorderLeftWidth};

TEST(BoxMetrics, BorderWidthsFollowTheStyleKeywordsAndLimits) {
  // The style decides first: none gives 0 even with a 5 pixel width. Otherwise thin, medium and
  // thick give 1, 3 and 6, and a length is held between 0 and 255, so 300 becomes 255 and -4
  // becomes 0.
  struct Case {
    uint32_t style;
    int keyword;  // -1: a length
    int16_t pixels;
    int32_t want;
  } cases[] = {
      {kCssBorderStyleNone, -1, 5, 0},         {kCssBorderStyleSolid, kCssBorderWidthMedium, 0, 3},
      {kCssBorderStyleSolid, kCssBorderWidthThin, 0, 1}, {kCssBorderStyleRidge, kCssBorderWidthThick, 0, 6},
      {kCssBorderStyleSolid, -1, 300, 255},    {kCssBorderStyleSolid, -1, -4, 0},
      {kCssBorderStyleDotted, -1, 7, 7},
  };
  for (const Case& c : cases) {
    StyledElement e;
    e.Keyword(kCssBorderTopStyle, c.style);
    if (c.keyword >= 0)
      e.BorderKeyword(kCssBorderTopWidth, static_cast<uint32_t>(c.keyword));
    else
      e.BorderWidth(kCssBorderTopWidth, kCssUnitPx, c.pixels);
    BoxMetrics m;
    m.Init(&e, 200);
    EXPECT_EQ(m.GetBorderWidth(0), c.want) << c.style << " " << c.keyword << " " << c.pixels;
  }
}

TEST(BoxMetrics, StylesMapToTheInternalOnes) {
  // Indexed by keyword value. Several keywords share one internal style: 0, 1, 2 and 8 all become
  // 1.
  const int want[9] = {1, 1, 1, 4, 3, 0, 2, 5, 1};  // dashed .. solid
  for (uint32_t k = 0; k < 9; ++k) {
    StyledElement e;
    e.Keyword(kCssBorderLeftStyle, k);
    BoxMetrics m;
    m.Init(&e, 0);
    EXPECT_EQ(m.GetBorderStyle(3), want[k]) << k;
  }
}

TEST(BoxMetrics, EmWithoutAFontAndPercentDependence) {
  StyledElement e;
  e.Length(kCssMarginLeft, kCssUnitPercent, 10);
  e.Length(kCssMarginTop, kCssUnitEm, 2);
  e.Length(kCssPaddingTop, kCssUnitEx, 2);
  BoxMetrics m;
  // Percentages are taken of this 300, so the 10% left margin is 30. With no font to measure, an
  // em is 19 and an ex 9, which makes 2em 38 and 2ex 18.
  m.Init(&e, 300);
  EXPECT_EQ(m.GetEm(), 19);
  EXPECT_EQ(m.GetEx(), 9);
  // The flag is raised by reading a percentage, not by the element having one: it stays 0 through
  // the em and ex reads and turns 1 once GetMargin(3) resolves the 10%.
  EXPECT_EQ(m.IsPercentDependent(), 0);
  EXPECT_EQ(m.GetMargin(0), 38);
  EXPECT_EQ(m.GetPadding(0), 18);
  EXPECT_EQ(m.IsPercentDependent(), 0);
  EXPECT_EQ(m.GetMargin(3), 30);
  EXPECT_EQ(m.IsPercentDependent(), 1);
  EXPECT_EQ(m.ClearCache(), 1);
  EXPECT_EQ(m.IsPercentDependent(), 0);
}

TEST(BoxMetrics, HorizontalMarginsShareWhatIsLeft) {
  // With 200 available, two fixed margins are kept even though they leave space over. One auto
  // margin takes the rest: 200 - 100 - 10 = 90. Two autos halve it and the odd pixel goes right,
  // so 99 splits into 49 and 50. When the box is too wide, left is 0 and right takes the
  // shortfall, 200 - 250 = -50.
  struct Case {
    int left;  // -1 auto
    int right;
    int32_t width;
    int32_t want_left, want_right;
  } cases[] = {
      {10, 20, 100, 10, 20}, {10, -1, 100, 10, 90}, {-1, 20, 100, 80, 20},
      {-1, -1, 100, 50, 50}, {-1, -1, 250, 0, -50}, {-1, -1, 101, 49, 50},
  };
  for (const Case& c : cases) {
    StyledElement e;
    if (c.left < 0) e.Length(kCssMarginLeft, kCssUnitAuto, 0); else e.Length(kCssMarginLeft, kCssUnitPx, static_cast<int16_t>(c.left));
    if (c.right < 0) e.Length(kCssMarginRight, kCssUnitAuto, 0); else e.Length(kCssMarginRight, kCssUnitPx, static_cast<int16_t>(c.right));
    BoxMetrics m;
    m.Init(&e, 200);
    int32_t l = 0, r = 0;
    m.ComputeHorizontalMargins(&l, &r, c.width);
    EXPECT_EQ(l, c.want_left) << c.left << "," << c.right << "," << c.width;
    EXPECT_EQ(r, c.want_right) << c.left << "," << c.right << "," << c.width;
  }
}

TEST(ElementDisplay, StackingKeysByLayer) {
  StyledElement plain, absolute, floated, fixed, raised;
  absolute.Keyword(kCssPosition, kCssPositionAbsolute);
  absolute.Keyword(kCssZIndex, 0);
  floated.Keyword(kCssFloat, kCssFloatLeft);
  fixed.Keyword(kCssPosition, kCssPositionFixed);
  raised.Keyword(kCssZIndex, 100000);
  // The key is (z-index + 32767) * 4 plus a layer: 0 plain, 1 floated, 2 absolute, 3 fixed. The
  // factor 4 leaves room for the layers, so z-index outranks them. The raised element's 100000 is
  // cut to 32767 first.
  EXPECT_EQ(Display(&plain).GetStackingKey(), 131068);
  EXPECT_EQ(Display(&floated).GetStackingKey(), 131069);
  EXPECT_EQ(Display(&absolute).GetStackingKey(), 131070);
  EXPECT_EQ(Display(&fixed).GetStackingKey(), 131071);
  EXPECT_EQ(Display(&raised).GetStackingKey(), (32767 + 32767) * 4);
}

TEST(ElementDisplay, AnswersAreCachedUntilRefreshed) {
  StyledElement e;
  Display d(&e);
  // These questions fill the cache that RefreshAndTestChanged compares with later. GetStackingKey
  // also keeps the position it read, which PositionChanged relies on below.
  EXPECT_EQ(d.GetDisplayKind(), kDisplayAtomicInline);
  EXPECT_EQ(d.GetFloat(), kFloatNone);
  EXPECT_EQ(d.GetStackingKey(), 131068);
  e.Keyword(kCssDisplay, kCssDisplayNone);
  e.ResetLayoutCache();
  EXPECT_EQ(d.GetDisplayKind(), kDisplayAtomicInline);  // still the cached answer
  // Refreshing asks the element again and stores what it finds, so a second call with nothing
  // altered answers 0.
  EXPECT_EQ(d.RefreshAndTestChanged(), 1);
  EXPECT_EQ(d.GetDisplayKind(), kDisplayNone);
  EXPECT_EQ(d.RefreshAndTestChanged(), 0);
  e.Keyword(kCssFloat, kCssFloatRight);
  EXPECT_EQ(d.RefreshAndTestChanged(), 1);  // the float answer and the stacking key
  EXPECT_EQ(d.GetFloat(), kFloatRight);
  e.Keyword(kCssPosition, kCssPositionRelative);
  EXPECT_EQ(d.PositionChanged(), 1);  // cached when the stacking key was made
  EXPECT_EQ(d.GetPosition(), kPositionRelative);
  EXPECT_EQ(d.PositionChanged(), 0);
  Display fresh(&e);
  EXPECT_EQ(fresh.PositionChanged(), 0);  // never asked, nothing to compare
  e.Keyword(kCssPosition, kCssPositionStatic);
  EXPECT_EQ(d.PositionChanged(), 1);
}

TEST(ElementDisplay, OffsetLeftFromRightAndBorderWidths) {
  StyledElement e;
  e.width_ = 50;
  e.Length(kCssLeft, kCssUnitAuto, 0);
  e.Length(kCssRight, kCssUnitPx, 10);
  Display d(&e);
  d.containing_ = 300;
  // With left auto the offset is worked out from the other edge: 300 containing - 50 wide - 10
  // right = 240.
  EXPECT_EQ(d.GetOffsetLeft(), 240);
  e.Length(kCssLeft, kCssUnitPercent, 10);
  // A left value wins over right, which is still 10 pixels: 10% of 300 is 30.
  EXPECT_EQ(d.GetOffsetLeft(), 30);

  StyledElement b;
  Display bd(&b);
  EXPECT_EQ(bd.GetBorderWidth(0, 0, 19, 9, 4), 0);  // no style at all
  b.Keyword(kCssBorderTopStyle, kCssBorderStyleNone);
  b.BorderWidth(kCssBorderTopWidth, kCssUnitPx, 5);
  EXPECT_EQ(bd.GetBorderWidth(0, 0, 19, 9, 4), 0);
  b.Keyword(kCssBorderTopStyle, kCssBorderStyleSolid);
  EXPECT_EQ(bd.GetBorderWidth(0, 0, 19, 9, 4), 5);
  b.BorderKeyword(kCssBorderTopWidth, kCssBorderWidthThick);
  EXPECT_EQ(bd.GetBorderWidth(0, 0, 19, 9, 4), 6);
  b.Inherit(kCssBorderTopWidth);
  // The last argument is the answer for an inherited width, so 4 comes back in place of the 6 that
  // thick gave.
  EXPECT_EQ(bd.GetBorderWidth(0, 0, 19, 9, 4), 4);
  b.Inherit(kCssBorderTopStyle);
  EXPECT_EQ(bd.GetBorderWidth(0, 0, 19, 9, 0), 0);
}

TEST(DisplayGeometry, ProxyForwardsAllButItsOwnValueAndHoldsItsTarget) {
  const int32_t values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  DisplayGeometry* g = NewDisplayGeometry(Rect{1, 2, 30, 40}, values);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetKind(), 4);
  EXPECT_EQ(g->IsSame(g), 1);
  // 77 replaces the value at index 7, where the target has 8; indexes 6 and 8 are read through
  // from the target.
  DisplayProxy* p = new DisplayProxy(g, 77);
  g->Release();  // the proxy keeps it alive
  Rect r{};
  p->GetRect(&r);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(p->GetValue(6), 7);
  EXPECT_EQ(p->GetValue(7), 77);
  EXPECT_EQ(p->GetValue(8), 9);
  EXPECT_EQ(p->IsSame(g), 0);
  p->Release();
}

// Border painting, read back from the port's screen.
class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(headless_.port, nullptr);
    context_ = new RenderContext(headless_.port);
    // This reference is the fixture's own. TearDown calls Destroy while it is still held and gives
    // it up afterwards.
    context_->AddRef();
  }
  void TearDown() override {
    context_->Destroy();
    context_->Release();
  }
  // Expected colours pass through the context to get the port's own form, which is what Pixel
  // reads back.
  uint32_t Device(uint32_t rgb) { return context_->SetColour(rgb); }
  uint32_t Pixel(int x, int y) { return headless_.window->screen().GetPixel(x, y); }
  HeadlessPort headless_;
  RenderContext* context_ = nullptr;
};

TEST_F(PaintTest, EachStyleColoursItsSidesAndSplitsTheCorners) {
  const uint32_t colour = 0x3060C0;
  // C is the set colour, L its lighter and D its darker shade. Groove and ridge change shade
  // across the width: groove is dark at x = 10, light at 13, dark at 26 and light at 29, and ridge
  // is the reverse.
  struct Case {
    uint32_t keyword;
    // colours of: left outer, left inner, right inner, right outer,
    // top first row, top last row, bottom last row (bottom-most), bottom first (inner)
    char l_outer, l_inner, r_inner, r_outer, t_outer, t_inner, b_outer, b_inner;
  } cases[] = {
      {kCssBorderStyleSolid, 'C', 'C', 'C', 'C', 'C', 'C', 'C', 'C'},
      {kCssBorderStyleOutset, 'L', 'L', 'D', 'D', 'L', 'L', 'D', 'D'},
      {kCssBorderStyleInset, 'D', 'D', 'L', 'L', 'D', 'D', 'L', 'L'},
      {kCssBorderStyleGroove, 'D', 'L', 'D', 'L', 'D', 'L', 'L', 'D'},
      {kCssBorderStyleRidge, 'L', 'D', 'L', 'D', 'L', 'D', 'D', 'L'},
  };
  auto want = [&](char c) {
    return c == 'C' ? Device(colour) : c == 'L' ? context_->LightColour(colour) : context_->DarkColour(colour);
  };
  for (const Case& c : cases) {
    headless_.window->screen().Fill(0xFFFFFF);
    StyledElement e;
    for (int side = 0; side < 4; ++side) {
      e.Keyword(kStyles[side], c.keyword);
      e.BorderWidth(kWidths[side], kCssUnitPx, 4);
      e.Colour(side == 0 ? kCssBorderTopColor : side == 1 ? kCssBorderRightColor
                         : side == 2 ? kCssBorderBottomColor : kCssBorderLeftColor, colour);
    }
    BoxMetrics m;
    m.Init(&e, 100);
    // Right and bottom are inclusive, so the 4 pixel borders cover columns 10 to 13 and 26 to 29,
    // and column 30 is the first outside.
    Rect box{10, 10, 29, 29};  // 20 x 20
    m.PaintBorders(box, context_);
    const int mid = 20;
    EXPECT_EQ(Pixel(10, mid), want(c.l_outer)) << c.keyword;
    EXPECT_EQ(Pixel(13, mid), want(c.l_inner)) << c.keyword;
    EXPECT_EQ(Pixel(26, mid), want(c.r_inner)) << c.keyword;
    EXPECT_EQ(Pixel(29, mid), want(c.r_outer)) << c.keyword;
    EXPECT_EQ(Pixel(mid, 10), want(c.t_outer)) << c.keyword;
    EXPECT_EQ(Pixel(mid, 13), want(c.t_inner)) << c.keyword;
    EXPECT_EQ(Pixel(mid, 29), want(c.b_outer)) << c.keyword;
    EXPECT_EQ(Pixel(mid, 26), want(c.b_inner)) << c.keyword;
    // Corners split on the diagonal: the top-left corner pixel row 0 at
    // column 0 belongs to the left border, column 3 of row 3 to the top.
    EXPECT_EQ(Pixel(10, 10), want(c.l_outer)) << c.keyword;
    // Two columns in and one row down lies above the diagonal, so the top border owns this pixel,
    // still in its outer shade.
    EXPECT_EQ(Pixel(12, 11), want(c.t_outer)) << c.keyword;
    EXPECT_EQ(Pixel(30, mid), 0xFFFFFFu) << c.keyword;  // nothing outside
    EXPECT_EQ(Pixel(20, 20), 0xFFFFFFu) << c.keyword;   // nor inside
  }
}

TEST_F(PaintTest, TextStylesCompareAndDrawTheirDecoration) {
  FontCache fonts(headless_.port);
  ObjectReference* font = fonts.GetFont(kDefaultFontWord);
  ASSERT_NE(font, nullptr);
  TextStyleFactory factory(context_);
  // The background 0xFF000000 stands for none: the style is not opaque and reports 0 as its
  // background. c differs from a in its background alone.
  TextStyle* a = factory.Create(font, 0x000000, 0xFF000000u, kCssDecorationUnderline, 5);
  TextStyle* b = factory.Create(font, 0x000000, 0xFF000000u, kCssDecorationUnderline, 5);
  TextStyle* c = factory.Create(font, 0x000000, 0x00FF00, kCssDecorationUnderline, 5);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->Equals(b), 1);
  EXPECT_EQ(a->Equals(c), 0);
  EXPECT_EQ(a->Equals(nullptr), 0);
  EXPECT_EQ(a->IsOpaque(), 0);
  EXPECT_EQ(a->GetBackgroundColour(), 0u);
  EXPECT_EQ(c->IsOpaque(), 1);
  EXPECT_EQ(TextStyleFactory(nullptr).Create(font, 0, 0, 2, 5), nullptr);
  headless_.window->screen().Fill(0xFFFFFF);
  Rect rect{5, 5, 60, 25};
  a->DrawTextInRect(rect, nullptr, 0, context_);  // decoration only
  const FontRecord* record = a->GetFont();
  // The line lies one row below the top plus the ascent. It spans the whole rect even with no
  // text, so column 60 is painted and 61 is not.
  int underline = 5 + record->ascent + 1;
  EXPECT_EQ(Pixel(5, underline), Device(0));
  EXPECT_EQ(Pixel(60, underline), Device(0));
  EXPECT_EQ(Pixel(61, underline), 0xFFFFFFu);
  EXPECT_EQ(Pixel(30, underline - 1), 0xFFFFFFu);
  a->Release();
  b->Release();
  c->Release();
}

// An element whose display a test places in a view.
class BoxedElement : public HTMLElementContainer {
 public:
  BoxedElement() : HTMLElementContainer(nullptr, nullptr) {}
  // Ignores its argument and answers null until a test sets display_, which is how an element
  // without a box is modelled.
  DisplayElement* GetDisplay(int) override { return display_; }
  DisplayElement* display_ = nullptr;
};

TEST(ElementGeometry, BoxesBoundsAndViewPositions) {
  DisplayManager view;
  view.SetRect(Rect{0, 0, 239, 267});
  DisplayElement page;
  page.SetRect(Rect{0, 0, 239, 999});
  DisplayElement box;
  box.SetRect(Rect{10, 220, 59, 239});
  page.AppendChild(&box);
  view.SetContent(&page);
  view.SetViewRect(Rect{0, 100, 239, 367});

  BoxedElement parent;
  BoxedElement* child = new BoxedElement();
  parent.AppendChild(child);
  Rect r{};
  EXPECT_EQ(parent.GetBoundingRect(&r, 0), -1);  // nobody has a display yet
  // Starting at 7 lets the zeros below prove that GetElementViewPosition writes its results even
  // for an element without a display.
  int32_t x = 7, y = 7;
  EXPECT_EQ(parent.GetBoxOrigin(&x, &y), -1);
  GetElementViewPosition(child, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  child->display_ = &box;
  EXPECT_EQ(child->GetBoxWidth(), 50);
  EXPECT_EQ(child->GetBoxHeight(), 20);
  EXPECT_EQ(child->GetBoxLeft(), 10);
  EXPECT_EQ(child->GetBoxTop(), 220);
  int32_t ox = 0, oy = 0;
  page.GetChildOrigin(&box, &ox, &oy);
  EXPECT_EQ(parent.GetBoxOrigin(&x, &y), 0);  // the first display below it
  EXPECT_EQ(x, ox);
  EXPECT_EQ(y, oy);
  EXPECT_EQ(parent.GetBoundingRect(&r, 0), 0);
  EXPECT_EQ(r.left, ox);
  EXPECT_EQ(r.bottom - r.top + 1, 20);
  EXPECT_EQ(parent.GetBoundingRect(&r, 1), -1);
  GetElementViewPosition(child, &x, &y);
  EXPECT_EQ(x, ox);
  EXPECT_EQ(y, oy - 100);  // less what the view has scrolled
  GetElementOffset(child, &x, &y);
  EXPECT_EQ(x, ox);
  // Locals are destroyed in reverse order, box before page and page before view, so both links are
  // cut here while each end still exists.
  view.SetContent(nullptr);
  page.RemoveChild(&box);
}

}  // namespace
