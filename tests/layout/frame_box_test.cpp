// The boxes of frames: IFRAME sizes, the scroll-bar mode and insets of frame
// views, frameset cells laid out from rows and cols, the laid-out flag and
// its notices, hidden frames, focus and event routing, and borders drawn.
#include "layout/frame_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/engine_event.h"
#include "document/html_elements.h"
#include "document/html_names.h"
#include "layout/render_context.h"
#include "tests/document/tree_test_support.h"
#include "tests/platform/headless_port.h"

namespace {

// Walks the elements after root in document order, so root itself is never returned. The skip
// count goes down only on elements of the wanted type, because the type test comes first: skip 1
// returns the second match. Running out of elements gives null.
HTMLElement* FindFirst(HTMLElement* root, int32_t type, int32_t skip = 0) {
  for (HTMLElement* e = root->GetFirstChild(); e; e = e->GetNextInPreOrder()) {
    if (e->GetElementType() == type && skip-- == 0) return e;
  }
  return nullptr;
}

// Skip is a zero-based index over all FRAMEs in document order, nested ones included. The cast
// relies on the type that FindFirst has matched, and a null result stays null.
HTMLFrameElement* Frame(HTMLDocument* document, int32_t skip = 0) {
  HTMLElement* e = FindFirst(document->GetBody(), kElementFrame, skip);
  return static_cast<HTMLFrameElement*>(e);
}

HTMLIFrameElement* IFrame(HTMLDocument* document) {
  return static_cast<HTMLIFrameElement*>(FindFirst(document->GetBody(), kElementIFrame));
}

HTMLFrameSetElement* Frameset(HTMLDocument* document, int32_t skip = 0) {
  return static_cast<HTMLFrameSetElement*>(FindFirst(document->GetBody(), kElementFrameSet, skip));
}

// Writes left, top, width and height. Rectangles include their right and bottom edges, hence the +
// 1: 0, 0, 199, 99 reads as "0 0 200 100", and an empty width has its right edge one less than its
// left.
std::string RectText(const Rect& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left + 1) + " " + std::to_string(r.bottom - r.top + 1);
}

// A missing attribute gives 300 by 150, and a percentage is taken from the containing block, so
// 50% of 240 is 120. A percentage width also drops the minimum width to 0, while a fixed or
// default width is its own minimum.
TEST(FrameBoxTest, IFrameSizesFromItsAttributesAndTheContainingBlock) {
  struct Case {
    const char* page;
    int32_t containing_width;
    int32_t containing_height;
    int32_t width;
    int32_t height;
    int32_t min_width;
  };
  // In the last row 99999999% of 30000 is 29,999,999,700, too much for 32 bits, so the width stops
  // at 2147483647 instead of wrapping.
  const Case cases[] = {
      {"<p><iframe></iframe>", 240, 400, 300, 150, 300},
      {"<p><iframe width=120 height=40></iframe>", 240, 400, 120, 40, 120},
      {"<p><iframe width=50%></iframe>", 240, 400, 120, 150, 0},
      {"<p><iframe height=50%></iframe>", 240, 200, 300, 100, 300},
      // No containing height yet: the default height.
      {"<p><iframe height=50%></iframe>", 240, -1, 300, 150, 300},
      {"<p><iframe width=100% height=25%></iframe>", 180, 80, 180, 20, 0},
      {"<p><iframe width=0 height=0></iframe>", 240, 400, 0, 0, 0},
      // Absurd percentages stay within the edge arithmetic.
      {"<p><iframe width=99999999%></iframe>", 30000, 400, 2147483647, 150, 0},
  };
  for (const Case& c : cases) {
    HTMLDocument document;
    WritePage(&document, {c.page});
    HTMLIFrameElement* element = IFrame(&document);
    ASSERT_NE(element, nullptr) << c.page;
    LayoutUnit* unit = element->GetLayoutUnit();
    // The cast below is right only if the layout unit is a separate box and not the element
    // itself.
    ASSERT_NE(unit, static_cast<LayoutUnit*>(element)) << c.page;
    auto* box = static_cast<IFrameBox*>(unit);
    EXPECT_EQ(element->GetDisplay(0), box->AsDisplay());
    box->SetContainingWidth(c.containing_width, c.containing_width);
    // A row with -1 never calls the setter, which leaves the box without a containing height.
    if (c.containing_height >= 0) box->SetContainingHeight(c.containing_height);
    EXPECT_EQ(box->GetWidth(), c.width) << c.page;
    EXPECT_EQ(box->GetHeight(), c.height) << c.page;
    EXPECT_EQ(box->GetMinWidth(), c.min_width) << c.page;
    // The maximum is compared with the same column as the minimum, so it is 0 for percentage
    // widths as well.
    EXPECT_EQ(box->GetMaxWidth(), c.min_width) << c.page;
    int32_t intrinsic = 0;
    // The intrinsic width stays 300 on every page, whatever its width attribute says.
    EXPECT_EQ(box->GetIntrinsicWidth(&intrinsic, 10, 0), 1);
    EXPECT_EQ(intrinsic, 300);
    // Neither result depends on the page: the first call gives the default height of 150, and the
    // second gives back the 77 passed in.
    EXPECT_EQ(box->LayoutContent(300, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0), 150);
    EXPECT_EQ(box->LayoutContent(300, 77, 0, 0, 0, 0, 0, 0, 0, 0, 0), 77);
  }
}

TEST(FrameBoxTest, IFrameTakesChangedAttributes) {
  HTMLDocument document;
  WritePage(&document, {"<p><iframe></iframe>"});
  HTMLIFrameElement* element = IFrame(&document);
  // The box is fetched once, before the changes, so the later checks prove that an existing box
  // picks up new attributes and need not be fetched again.
  FrameBox* box = element->GetFrameBox(1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetWidth(), 300);
  EXPECT_EQ(box->GetFloat(), kFloatNone);
  element->SetAttribute(kAttrWidth, u"90", &document, 1);
  element->SetAttribute(kAttrHeight, u"45", &document, 1);
  element->SetAttribute(kAttrAlign, u"right", &document, 1);
  element->SetAttribute(kAttrBorder, u"4", &document, 1);
  EXPECT_EQ(box->GetWidth(), 90);
  EXPECT_EQ(box->GetHeight(), 45);
  EXPECT_EQ(box->GetFloat(), kFloatRight);
  Rect insets{};
  box->GetInsets(&insets);
  EXPECT_EQ(insets.left, 4);
  // The border of 4 is taken off both sides, so 82 of the 90 pixels are left for the view.
  EXPECT_EQ(box->GetViewRect().right - box->GetViewRect().left + 1, 90 - 8);
}

TEST(FrameBoxTest, ScrollingAttributeGivesTheScrollBarMode) {
  struct Case {
    const char* scrolling;
    uint8_t mode;
  };
  // The keywords match in either case. A missing or unknown value means automatic scroll bars.
  const Case cases[] = {
      {" scrolling=yes", kScrollBarsBoth}, {" scrolling=YES", kScrollBarsBoth},
      {" scrolling=no", kScrollBarsNone},  {" scrolling=No", kScrollBarsNone},
      {" scrolling=auto", kScrollBarsAuto}, {" scrolling=sometimes", kScrollBarsAuto},
      {"", kScrollBarsAuto},
  };
  for (const Case& c : cases) {
    HTMLDocument document;
    WritePage(&document, {std::string("<frameset><frame") + c.scrolling + "></frameset>"});
    HTMLFrameElement* element = Frame(&document);
    ASSERT_NE(element, nullptr) << c.scrolling;
    FrameBox* box = element->GetFrameBox(1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetScrollBarMode(), c.mode) << c.scrolling;
  }
  // A later change reaches the box through the element's notice.
  HTMLDocument document;
  WritePage(&document, {"<frameset><frame scrolling=no></frameset>"});
  // Fetched before the attribute changes, so the mode read afterwards comes from the same box.
  FrameBox* box = Frame(&document)->GetFrameBox(1);
  Frame(&document)->SetAttribute(kAttrScrolling, u"Yes", &document, 1);
  EXPECT_EQ(box->GetScrollBarMode(), kScrollBarsBoth);
}

TEST(FrameBoxTest, InsetsAreBordersAndPaddingsAndTheViewLiesInside) {
  struct Case {
    const char* page;
    int32_t element_type;
    int32_t inset;
  };
  // A FRAME in a frameset has a border of 1 unless the frameset turns it off, and a FRAME outside
  // one has none. An IFRAME has 2 by default, its border attribute changes that, and frameborder=0
  // removes it.
  const Case cases[] = {
      {"<frameset><frame frameborder=1></frameset>", kElementFrame, 1},
      {"<frameset><frame></frameset>", kElementFrame, 1},
      {"<frameset frameborder=no><frame></frameset>", kElementFrame, 0},
      {"<frame>", kElementFrame, 0},
      {"<p><iframe></iframe>", kElementIFrame, 2},
      {"<p><iframe border=5></iframe>", kElementIFrame, 5},
      {"<p><iframe frameborder=0></iframe>", kElementIFrame, 0},
  };
  // Insets larger than the box leave an empty inner view, never a negative
  // one; negative paddings count as none.
  struct Oversized {
    const char* page;
    Rect insets;
  };
  // The rectangle here holds four insets, not edges. Border and padding ask for 190 on the left
  // and 390 at the top of a box of 100 by 60. Left and top take what there is, 100 and 60, and
  // nothing remains for right and bottom.
  const Oversized oversized[] = {
      {"<p><iframe border=90 style=\"padding:300px 100px\"></iframe>", Rect{100, 60, 0, 0}},
      {"<p><iframe border=0 style=\"padding:-20px\"></iframe>", Rect{0, 0, 0, 0}},
  };
  for (const Oversized& c : oversized) {
    HTMLDocument document;
    WritePage(&document, {c.page});
    FrameBox* box = IFrame(&document)->GetFrameBox(1);
    box->SetSize(100, 60);
    Rect insets{};
    box->GetInsets(&insets);
    EXPECT_TRUE(RectEquals(insets, c.insets)) << c.page << ": " << insets.left << " " << insets.top
                                              << " " << insets.right << " " << insets.bottom;
    const Rect& view = box->GetViewRect();
    // Edges are inclusive, so an empty view gives exactly 0 here and a negative one would go below
    // it.
    EXPECT_GE(view.right - view.left + 1, 0) << c.page;
    EXPECT_GE(view.bottom - view.top + 1, 0) << c.page;
  }
  for (const Case& c : cases) {
    HTMLDocument document;
    WritePage(&document, {c.page});
    auto* element = static_cast<HTMLFrameElement*>(FindFirst(document.GetBody(), c.element_type));
    ASSERT_NE(element, nullptr) << c.page;
    FrameBox* box = element->GetFrameBox(1);
    ASSERT_NE(box, nullptr);
    // A FRAME takes its size from the containing block. An IFRAME would keep its own 300 by 150,
    // so it is given the same 100 by 60 explicitly and one formula serves both kinds.
    box->SetContainingWidth(100, 100);
    box->SetContainingHeight(60);
    if (c.element_type == kElementIFrame) box->SetSize(100, 60);
    Rect insets{};
    box->GetInsets(&insets);
    EXPECT_EQ(insets.left, c.inset) << c.page;
    EXPECT_EQ(insets.top, c.inset) << c.page;
    EXPECT_EQ(insets.right, c.inset) << c.page;
    EXPECT_EQ(insets.bottom, c.inset) << c.page;
    const Rect& view = box->GetViewRect();
    EXPECT_EQ(view.right - view.left + 1, 100 - 2 * c.inset) << c.page;
    EXPECT_EQ(view.bottom - view.top + 1, 60 - 2 * c.inset) << c.page;
  }
}

// Each FRAME's rectangle (relative to the box above it), or "none".
std::vector<std::string> Cells(HTMLDocument* document) {
  std::vector<std::string> cells;
  // The loop ends at the first index with no FRAME. Each round searches from the body again, so
  // the list is in document order and includes frames of nested framesets.
  for (int32_t i = 0; HTMLFrameElement* frame = Frame(document, i); ++i) {
    DisplayElement* display = frame->GetDisplay(0);
    // A frame without a cell may have no display at all, or one that hangs under no parent. Both
    // count as "none".
    if (display == nullptr || display->parent() == nullptr) {
      cells.push_back("none");
      continue;
    }
    cells.push_back(RectText(display->rect()));
  }
  return cells;
}

// The cells once the frameset box has laid out in the given size.
std::vector<std::string> LayOut(HTMLDocument* document, int32_t width, int32_t height) {
  // Layout is put off until somebody asks for a measurement. Setting the sizes and the place
  // leaves the flag at 0, and GetWidth then does the work and sets it. The cells must therefore be
  // read after that call, since before it they hold no rectangles for this size.
  FramesetBox* box = Frameset(document)->GetFramesetBox(1);
  box->SetContainingWidth(width, width);
  box->SetContainingHeight(height);
  box->PlaceAt(0, 0);
  EXPECT_EQ(box->IsLaidOut(), 0);
  EXPECT_EQ(box->GetWidth(), width);
  EXPECT_EQ(box->IsLaidOut(), 1);
  return Cells(document);
}

TEST(FrameBoxTest, FramesetCellsFollowRowsAndColumns) {
  struct Case {
    const char* page;
    int32_t width;
    int32_t height;
    std::vector<std::string> cells;
  };
  // Fixed columns that do not fit are scaled down in proportion, so 200 and 200 in 300 become 150
  // each. Starred ones share the space by weight, so 1* and 2* get 100 and 200. With the border of
  // 6, two equal columns get (300 - 6) / 2 = 147 and the second starts at 153. In height 194 are
  // left: 25% is 48 after truncation, and the other row gets 146 from 54 on.
  const Case cases[] = {
      {"<frameset cols=\"100,*\" border=0><frame><frame></frameset>", 300, 200,
       {"0 0 100 200", "100 0 200 200"}},
      {"<frameset cols=\"1*,2*\" border=0><frame><frame></frameset>", 300, 200,
       {"0 0 100 200", "100 0 200 200"}},
      {"<frameset cols=\"200,200\" border=0><frame><frame></frameset>", 300, 200,
       {"0 0 150 200", "150 0 150 200"}},
      // The default border of 6 lies between the cells.
      {"<frameset rows=\"25%,*\" cols=\"*,*\"><frame><frame><frame><frame></frameset>", 300, 200,
       {"0 0 147 48", "153 0 147 48", "0 54 147 146", "153 54 147 146"}},
      {"<frameset cols=\"*,*\" frameborder=no><frame><frame></frameset>", 300, 200,
       {"0 0 150 200", "150 0 150 200"}},
      // Children past the last cell get none; other children are skipped.
      {"<frameset cols=\"*,*\" border=0><frame><noframes>x</noframes><frame><frame></frameset>",
       100, 50, {"0 0 50 50", "50 0 50 50", "none"}},
      // Lists that divide by zero elsewhere.
      {"<frameset cols=\"0*,0*\" border=0><frame><frame></frameset>", 300, 10,
       {"0 0 0 10", "0 0 0 10"}},
      {"<frameset cols=\"0,0\" border=0><frame><frame></frameset>", 300, 10,
       {"0 0 0 10", "0 0 0 10"}},
      {"<frameset cols=\"*,*\" border=400><frame><frame></frameset>", 300, 10,
       {"0 0 0 10", "400 0 0 10"}},
  };
  // In the last three rows the total weight is zero or the border is wider than the box. The cells
  // then get width 0, and with the border of 400 the second still starts at 400.
  for (const Case& c : cases) {
    HTMLDocument document;
    WritePage(&document, {c.page});
    ASSERT_NE(Frameset(&document), nullptr) << c.page;
    EXPECT_EQ(LayOut(&document, c.width, c.height), c.cells) << c.page;
  }
}

TEST(FrameBoxTest, NestedFramesetsLayOutInTheirCells) {
  HTMLDocument document;
  WritePage(&document, {"<frameset rows=\"50,*\" border=0><frame>"
                        "<frameset cols=\"*,*\"><frame><frame></frameset></frameset>"});
  // Only the outer frameset is laid out here. Its rows of 50 and 100 give the inner one its
  // rectangle, but the inner cells wait for their own request.
  LayOut(&document, 200, 150);
  HTMLFrameSetElement* inner = Frameset(&document, 1);
  ASSERT_NE(inner, nullptr);
  DisplayElement* inner_display = inner->GetDisplay(0);
  ASSERT_NE(inner_display, nullptr);
  EXPECT_EQ(inner_display->parent(), Frameset(&document)->GetDisplay(0));
  EXPECT_EQ(RectText(inner_display->rect()), "0 50 200 100");
  EXPECT_EQ(inner->GetFramesetBox(0)->GetType(), kDisplayFramesetBox);
  // The inner frameset lays out when asked; its border of 6 divides it.
  EXPECT_EQ(inner->GetFramesetBox(0)->IsLaidOut(), 0);
  // Asking for the height is what lays the inner frameset out, so it has to come before the cells
  // are read.
  EXPECT_EQ(inner->GetFramesetBox(0)->GetHeight(), 100);
  // The outer border=0 does not pass down: the inner frameset uses 6, so its columns are (200 - 6)
  // / 2 = 97 wide and the second starts at 103. Their top is 0, not 50, because rectangles are
  // relative to the inner box.
  std::vector<std::string> expected = {"0 0 200 50", "0 0 97 100", "103 0 97 100"};
  EXPECT_EQ(Cells(&document), expected);
  EXPECT_EQ(Frame(&document, 1)->GetDisplay(0)->parent(), inner_display);
}

TEST(FrameBoxTest, SizeChildAndListChangesLayTheFramesetOutAgain) {
  HTMLDocument document;
  WritePage(&document, {"<frameset cols=\"*,*\" border=0><frame><frame></frameset>"});
  HTMLFrameSetElement* frameset = Frameset(&document);
  LayOut(&document, 200, 100);
  FramesetBox* box = frameset->GetFramesetBox(0);
  // Repeating the sizes must not clear the flag, or every pass over an unchanged page would lay it
  // out again.
  box->SetContainingWidth(200, 200);
  box->SetContainingHeight(100);
  EXPECT_EQ(box->IsLaidOut(), 1) << "the same size";
  box->SetContainingHeight(120);
  EXPECT_EQ(box->IsLaidOut(), 0);
  Rect bounds{};
  // Asking for the bounds brings the layout up to date just as GetWidth and GetHeight do.
  box->GetBounds(&bounds);
  EXPECT_EQ(box->IsLaidOut(), 1);
  EXPECT_EQ(RectText(Frame(&document, 1)->GetDisplay(0)->rect()), "100 0 100 120");
  // The notice alone clears the flag, although no child was really added.
  frameset->NotifyDisplay(kChangeChildAdded);
  EXPECT_EQ(box->IsLaidOut(), 0);
  // Lays out again so that the flag is 1 before the next change. Without this the 0 expected after
  // the attribute change would prove nothing.
  box->GetWidth();
  // One column now: the second frame leaves the frameset box.
  frameset->SetAttribute(kAttrCols, u"*", &document, 1);
  EXPECT_EQ(box->IsLaidOut(), 0);
  box->GetHeight();
  EXPECT_EQ(RectText(Frame(&document)->GetDisplay(0)->rect()), "0 0 200 120");
  // The frame keeps its display and only loses its parent, which is why the parent can be read
  // here without a null check.
  EXPECT_EQ(Frame(&document, 1)->GetDisplay(0)->parent(), nullptr);
  // A null event is accepted and reported as not handled.
  EXPECT_EQ(box->HandleEvent(nullptr), 0);
}

// A page of frames in a view drawn through the headless port.
class FrameDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(headless_.port, nullptr);
    // Views here scroll without scroll bars.
    SetScrollFrameFactory(NoScrollBarFrames);
    // The fixture takes a reference of its own, which TearDown gives back after destroying the
    // context.
    context_ = new RenderContext(headless_.port);
    context_->AddRef();
    view_.SetRenderContext(context_);
    // Inclusive edges again: both rectangles cover 200 by 100 pixels, the size that Show gives the
    // frameset.
    view_.SetRect(Rect{0, 0, 199, 99});
    view_.SetViewRect(Rect{0, 0, 199, 99});
  }
  // The view lets go of its content before the context is destroyed and released. The scroll frame
  // factory is set outside the fixture's own members, so it has to be reset here or later tests in
  // the same process would inherit it.
  void TearDown() override {
    view_.SetContent(nullptr);
    context_->Destroy();
    context_->Release();
    SetScrollFrameFactory(nullptr);
  }
  // Lays the page's frameset out as the view's content.
  FramesetBox* Show(HTMLDocument* document) {
    FramesetBox* box = Frameset(document)->GetFramesetBox(1);
    view_.SetContent(box->AsDisplay());
    // The same size as the view, so two equal columns without a border cover x 0..99 and 100..199.
    box->SetContainingWidth(200, 200);
    box->SetContainingHeight(100);
    box->PlaceAt(0, 0);
    return box;
  }
  void Draw() {
    // Filling with white first makes untouched pixels recognisable, which the hidden frame check
    // depends on.
    headless_.window->screen().Fill(0xFFFFFF);
    Rect all{0, 0, 199, 99};
    // The clip covers the whole view, so a missing pixel cannot be put down to clipping.
    context_->SetClip(all);
    view_.Draw(0, 0, 0, 0, context_);
  }
  uint32_t Pixel(int x, int y) { return headless_.window->screen().GetPixel(x, y); }
  // Declared before the view, so the port is destroyed after it.
  HeadlessPort headless_;
  RenderContext* context_ = nullptr;
  DisplayManager view_;
};

TEST_F(FrameDrawTest, FramesDrawTheirBordersAndHiddenOnesNothing) {
  HTMLDocument document;
  WritePage(&document, {"<frameset cols=\"*,*\" border=0><frame frameborder=1>"
                        "<frame frameborder=1 style=\"visibility:hidden\"></frameset>"});
  Show(&document);
  Draw();
  // The expected values come from the context's own colour methods, so they have the form in which
  // the screen stores pixels. They are asked for after drawing, so choosing a colour here cannot
  // affect the picture.
  uint32_t white = context_->SetColour(0xFFFFFF);
  uint32_t dark = context_->DarkColour(0x808080);
  uint32_t light = context_->LightColour(0x808080);
  // The first frame: an inset border of one pixel round 0..99 x 0..99.
  EXPECT_EQ(Pixel(0, 50), dark);
  EXPECT_EQ(Pixel(50, 0), dark);
  // An inset border is dark at the top and left and light at the right and bottom.
  EXPECT_EQ(Pixel(99, 50), light);
  EXPECT_EQ(Pixel(50, 99), light);
  // Inside lies the frame's own page, whatever its background.
  EXPECT_NE(Pixel(50, 50), dark);
  EXPECT_NE(Pixel(50, 50), light);
  // The hidden one draws nothing at all.
  for (int x = 100; x < 200; x += 9) {
    // Steps of 9 from 100 end exactly on 199, so row 50 is sampled on both side edges, where a
    // border would show, and row 0 runs along the top edge.
    EXPECT_EQ(Pixel(x, 0), white) << x;
    EXPECT_EQ(Pixel(x, 50), white) << x;
  }
  // Hit testing finds the visible frame's box and never the hidden one.
  EXPECT_EQ(view_.HitTestContent(50, 50), Frame(&document)->GetDisplay(0));
  // The point lies in the hidden frame's cell. The test leaves open what is hit there, if
  // anything, and rules out only the hidden frame's display.
  DisplayElement* hit = view_.HitTestContent(150, 50);
  EXPECT_NE(hit, Frame(&document, 1)->GetDisplay(0));
}

TEST_F(FrameDrawTest, FramesNestInTheOuterViewAndKeepTheirFocusInside) {
  HTMLDocument document;
  WritePage(&document, {"<frameset cols=\"*,*\" border=0><frame><frame></frameset>"});
  Show(&document);
  Draw();
  // Fetched after drawing, when the frame already has its place inside the outer view.
  FrameBox* box = Frame(&document)->GetFrameBox(0);
  ASSERT_NE(box, nullptr);
  // Nested: the outer view is its manager, its parent for events and
  // focus, and lends it its render context.
  EXPECT_EQ(box->GetManager(), &view_);
  EXPECT_EQ(box->GetParent(), &view_);
  EXPECT_EQ(box->GetRenderContext(), context_);
  // The frame's box doubles as the view of the document inside it, so it has a manager above and
  // content of its own.
  EXPECT_EQ(Frame(&document)->GetContentDocument()->GetView(), box);
  // An unfocus takes the focus from the display focused inside.
  DisplayElement inner;
  // Set before the focus request, because the element is meant to be one that can take the focus.
  inner.SetFlagBits(kDisplayFocusable);
  box->SetContent(&inner);
  ASSERT_EQ(box->SetFocus(&inner), 1);
  EXPECT_EQ(box->GetFocus(), &inner);
  // Zeroed first, so the handler sees nothing but the type.
  EngineEvent unfocus{};
  unfocus.type = kEventUnfocus;
  // The event goes to the frame's box, not to the element inside. The box reports it handled and
  // no longer has a focused display.
  EXPECT_EQ(box->HandleEvent(&unfocus), kEventHandled);
  EXPECT_EQ(box->GetFocus(), nullptr);
  // The inner element is a local declared after the document and is destroyed first, so the box
  // must drop it while it still exists.
  box->SetContent(nullptr);
}

}  // namespace
