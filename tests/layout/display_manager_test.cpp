// The view over stand-in displays: the dirty-rectangle merge, scroll-bar
// modes, locks, capture, nested views, removed displays and reading the
// page aloud.
#include "layout/display_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "document/engine_event.h"
#include "layout/render_context.h"
#include "platform/engine_options.h"
#include "platform/service_hook.h"
#include "platform/speech_words.h"
#include "port/clock.h"
#include "tests/platform/headless_port.h"
#include "tools/view_standins.h"

namespace {

using headless::StandInBox;
using headless::StandInFrame;

// The frame factory is a plain function with no room for a fixture pointer, so the frames reach
// the running test's log through this global. SetUp points it at log_ and TearDown clears it.
std::vector<std::string>* g_log = nullptr;

// The frame is named by its axis, and its callback looks g_log up at the time of each line, not
// when the frame is made.
ViewScrollFrame* MakeStandInFrame(DisplayManager*, ScrollAxis axis) {
  return new StandInFrame(axis == ScrollAxis::kVertical ? "v" : "h",
                          [](const std::string& line) { g_log->push_back(line); });
}

// Filled by the speech hook, which is a plain function as well; SetUp empties it so that no test
// counts another's speech.
std::vector<std::string> g_spoken;
// Stores a copy, so the record stays valid after the page text buffer is rewritten or freed.
void RecordSpeech(const char* text) { g_spoken.emplace_back(text); }

// Fixture with one top-level view that draws through a headless port. Tests build a page from
// boxes, hand it to view_, then paint or send events and compare log_ with the expected lines.
// Hooks, options and speech flags are shared by the whole process, so SetUp and TearDown both put
// them into a known state.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(port_.port, nullptr);
    EngineOptions::SetDefaults();
    g_log = &log_;
    SetScrollFrameFactory(MakeStandInFrame);
    SetSpeakTextHook(RecordSpeech);
    g_spoken.clear();
    SpeakPageRequestFlag = 0;
    SpeechBusyFlag = 0;
    FreePageTextBuffer();
    context_ = new RenderContext(port_.port);
    context_->AddRef();
    // Edges are inclusive, so this view is 240 wide and 268 high; the expected scroll positions
    // below rest on these sizes.
    view_.SetRect(Rect{0, 0, 239, 267});  // the headless window's size
    view_.SetRenderContext(context_);
  }
  // Goes from the inside out: the view lets go of its content while the boxes still exist, then of
  // the render context before that is destroyed. The log pointer goes last, so anything torn down
  // earlier can still write.
  void TearDown() override {
    view_.SetContent(nullptr);
    boxes_.clear();
    view_.SetRenderContext(nullptr);
    context_->Release();
    context_->Destroy();
    SetScrollFrameFactory(nullptr);
    SetSpeakTextHook(nullptr);
    SpeakPageRequestFlag = 0;
    SpeechBusyFlag = 0;
    FreePageTextBuffer();
    g_log = nullptr;
  }

  // Every box keeps z 0 here, so children linked through the parent argument stay in the order
  // they were made. The kill callback lets a box destroy any box of the fixture by name from
  // inside one of its event handlers.
  StandInBox* Box(const std::string& name, Rect rect, DisplayElement* parent = nullptr) {
    boxes_.push_back(std::make_unique<StandInBox>(name, [this](const std::string& line) {
      log_.push_back(line);
    }));
    StandInBox* box = boxes_.back().get();
    box->SetRect(rect);
    box->set_kill([this](const std::string& victim) { Kill(victim); });
    if (parent != nullptr) parent->InsertByZ(box);
    return box;
  }
  // Resetting the slot instead of erasing it keeps the vector's size and the loop's iterators
  // intact. Later calls meet the empty slot, hence the null check. The "gone" line follows the
  // destructor, so it marks the point after which the box no longer exists.
  void Kill(const std::string& name) {
    for (auto& box : boxes_) {
      if (box && box->name() == name) {
        box.reset();
        log_.push_back("gone " + name);
      }
    }
  }
  // For key events x carries the key code, as in the tests that send 65; y is then of no interest.
  int Send(DisplayManager& view, int32_t type, int32_t x, int32_t y = 0) {
    EngineEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    return view.DispatchEvent(&event);
  }
  // Reading the list does not empty it, so a test can look at it and still paint the same
  // rectangles afterwards.
  std::vector<Rect> Dirty() {
    std::vector<Rect> rects(static_cast<size_t>(view_.DirtyRectCount()));
    view_.GetDirtyRects(rects.data(), static_cast<int32_t>(rects.size()));
    return rects;
  }
  // Marks the whole view dirty first, so a paint happens even if nothing has changed since the
  // last one.
  void Paint() {
    view_.Invalidate();
    view_.PaintDirtyRects();
  }

  // Members are destroyed in reverse order, so the port outlives the view and the boxes declared
  // below it.
  HeadlessPort port_;
  RenderContext* context_ = nullptr;
  DisplayManager view_;
  std::vector<std::unique_ptr<StandInBox>> boxes_;
  std::vector<std::string> log_;
};

std::string Text(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// Keeps the order of the list, which matters because the merge test expects the newest rectangle
// first.
std::vector<std::string> Texts(const std::vector<Rect>& rects) {
  std::vector<std::string> texts;
  for (const Rect& r : rects) texts.push_back(Text(r));
  return texts;
}

// Uses a bare view without content or render context, since the merge needs nothing but the list
// itself. Each case gets a new view.
TEST(DirtyRects, TheMergeTakesTheCheapestWay) {
  struct Case {
    const char* what;
    std::vector<Rect> added;
    std::vector<std::string> expected;  // newest first
  };
  // Uniting the near pair covers 220 pixels for 200 dirty ones, a cheap price for one rectangle
  // less. In the one-piece case rows 100 to 199 are already stored, so the added rectangle starts
  // at 200. In the two-piece case the old band crosses the added one, leaving rows 0 to 99 and 200
  // to 999. Edges are inclusive, so a right edge of 4 with a left edge of 5 is empty.
  const Case cases[] = {
      {"one", {{10, 10, 19, 19}}, {"10,10,19,19"}},
      {"inside leaves the list as it was", {{0, 0, 99, 99}, {10, 10, 19, 19}}, {"0,0,99,99"}},
      {"the same twice", {{0, 0, 99, 99}, {0, 0, 99, 99}}, {"0,0,99,99"}},
      {"near: united", {{0, 0, 9, 9}, {12, 0, 21, 9}}, {"0,0,21,9"}},
      {"far apart: two", {{0, 0, 99, 99}, {500, 500, 599, 599}}, {"500,500,599,599", "0,0,99,99"}},
      {"covering the old one grows it", {{10, 10, 19, 19}, {0, 0, 999, 999}}, {"0,0,999,999"}},
      // Big rectangles that overlap: cut so that no pixel is stored twice.
      {"overlapping full-width bands: united, nothing is wasted",
       {{0, 0, 999, 199}, {0, 100, 999, 1099}}, {"0,0,999,1099"}},
      {"one piece: the added one trimmed",
       {{0, 0, 999, 199}, {0, 100, 499, 1099}}, {"0,200,499,1099", "0,0,999,199"}},
      {"the old one trimmed",
       {{0, 100, 599, 199}, {300, 0, 999, 999}}, {"300,0,999,999", "0,100,299,199"}},
      {"two pieces: a band across",
       {{0, 100, 999, 199}, {0, 0, 499, 999}},
       {"0,200,499,999", "0,0,499,99", "0,100,999,199"}},
      {"empty rectangles are not stored", {{5, 5, 4, 9}, {5, 5, 9, 4}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayManager view;
    for (const Rect& r : c.added) view.AddDirtyRect(r);
    std::vector<Rect> rects(static_cast<size_t>(view.DirtyRectCount()));
    view.GetDirtyRects(rects.data(), static_cast<int32_t>(rects.size()));
    EXPECT_EQ(Texts(rects), c.expected);
  }
}

TEST_F(ViewTest, InvalidationIsClippedToTheViewAndPaintingEmptiesTheList) {
  StandInBox* page = Box("page", Rect{0, 0, 239, 999});
  view_.SetContent(page);
  view_.SetViewRect(Rect{0, 100, 239, 367});
  // Drains what SetContent and SetViewRect left in the list, so that only the two rectangles below
  // are measured.
  view_.PaintDirtyRects();
  log_.clear();
  // The list is kept in content coordinates. The view shows rows 100 to 367, so the left edge is
  // cut from -50 to 0 and the top from 90 to 100.
  view_.InvalidateContentRect(Rect{-50, 90, 9, 109});
  view_.InvalidateContentRect(Rect{0, 0, 50, 50});  // above the view: dropped
  EXPECT_EQ(Texts(Dirty()), (std::vector<std::string>{"0,100,9,109"}));
  EXPECT_TRUE(view_.GetFlags() & DisplayManager::kRepaintPending);
  view_.PaintDirtyRects();
  // The view is scrolled down by 100, so the page's origin lies 100 above the window.
  EXPECT_EQ(log_, (std::vector<std::string>{"draw page 0 -100"}));
  EXPECT_TRUE(Dirty().empty());
  EXPECT_FALSE(view_.GetFlags() & DisplayManager::kRepaintPending);
}

// Each mode over pages that fit, are too tall, too wide, or both; the view
// is 240 by 268 and a bar takes 15 pixels.
TEST_F(ViewTest, ScrollBarModesOverPagesOfSeveralSizes) {
  struct Case {
    uint8_t mode;
    Rect page;
    bool vertical, horizontal;
    int32_t view_width, view_height;
  };
  // The last two tall pages differ only in width. Once the vertical bar has taken 15 pixels, 225
  // remain: the narrow page fits them exactly, while the 240 wide one now needs a horizontal bar
  // as well, which cuts the height from 268 to 253.
  const Rect kShort{0, 0, 199, 199}, kTall{0, 0, 199, 999}, kWide{0, 0, 999, 199},
      kBoth{0, 0, 999, 999}, kJustFits{0, 0, 239, 267}, kTallNarrow{0, 0, 224, 999}, kTallFull{0, 0, 239, 999};
  const Case cases[] = {
      {kScrollBarsNone, kBoth, false, false, 240, 268},
      {kScrollBarsHorizontal, kShort, false, true, 240, 253},
      {kScrollBarsVertical, kShort, true, false, 225, 268},
      {kScrollBarsBoth, kShort, true, true, 225, 253},
      {kScrollBarsAuto, kShort, false, false, 240, 268},
      {kScrollBarsAuto, kJustFits, false, false, 240, 268},
      {kScrollBarsAuto, kTallNarrow, true, false, 225, 268},
      // The vertical bar makes a page of the view's full width too wide.
      {kScrollBarsAuto, kTall, true, false, 225, 268},
      {kScrollBarsAuto, kTallFull, true, true, 225, 253},
      {kScrollBarsAuto, kWide, false, true, 240, 253},
      {kScrollBarsAuto, kBoth, true, true, 225, 253},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " page " + Text(c.page));
    StandInBox* page = Box("page", c.page);
    view_.SetScrollBarMode(c.mode);
    view_.SetContent(page);
    Paint();
    EXPECT_EQ(view_.GetVerticalFrame() != nullptr, c.vertical);
    EXPECT_EQ(view_.GetHorizontalFrame() != nullptr, c.horizontal);
    EXPECT_EQ(view_.GetViewRect().right - view_.GetViewRect().left + 1, c.view_width);
    EXPECT_EQ(view_.GetViewRect().bottom - view_.GetViewRect().top + 1, c.view_height);
    // With both bars the vertical one ends at 253, one row past the content's last row, 252.
    if (auto* v = static_cast<StandInFrame*>(view_.GetVerticalFrame())) {
      EXPECT_TRUE(RectEquals(v->rect(), Rect{225, 0, 239, c.horizontal ? 253 : 267}));
      EXPECT_EQ(v->page(), c.view_height);
      // The total never falls below the visible height: a page 200 high in a view 268 high reports
      // 268, so the bar has no range to scroll.
      EXPECT_EQ(v->total(), std::max(c.page.bottom + 1, c.view_height));
      EXPECT_EQ(v->listener(), &view_);
    }
    // Back to no bars for the next case.
    view_.SetScrollBarMode(kScrollBarsNone);
    // The bars must be gone after this paint; a leftover frame would spoil the next case's
    // expectations.
    Paint();
    EXPECT_EQ(view_.GetVerticalFrame(), nullptr);
    EXPECT_EQ(view_.GetHorizontalFrame(), nullptr);
    // The view has to let go of the page before the boxes are destroyed and the next case brings
    // its own.
    view_.SetContent(nullptr);
    boxes_.clear();
  }
}

// A page too tall and too wide takes five passes at most however it
// answers; a page that keeps asking for a bar it has does not loop.
TEST_F(ViewTest, AutomaticModeEndsWithoutFramesWhenNoneCanBeMade) {
  // A factory is present here but gives no frame, as the null getters below show. Automatic mode
  // must settle although its wish for bars is never met.
  SetScrollFrameFactory(NoScrollBarFrames);
  StandInBox* page = Box("page", Rect{0, 0, 999, 999});
  view_.SetScrollBarMode(kScrollBarsAuto);
  view_.SetContent(page);
  Paint();
  EXPECT_EQ(view_.GetVerticalFrame(), nullptr);
  EXPECT_EQ(view_.GetHorizontalFrame(), nullptr);
  // The view still scrolls, up to the page's end.
  view_.SetViewRect(Rect{5000, 5000, 5239, 5319});
  // The requested rectangle is 240 by 320 and keeps that size when it is pulled back to the page's
  // last pixel: 999 - 239 = 760 and 999 - 319 = 680.
  EXPECT_TRUE(RectEquals(view_.GetViewRect(), Rect{760, 680, 999, 999}));
}

// Without a frame factory the view reports the missing hook (fatal in
// debug builds) and goes on without bars.
TEST_F(ViewTest, AMissingFrameFactoryLeavesTheViewWithoutBars) {
  // The setting is shared by the process, so it is saved here and put back at the end; without
  // turning it off, a debug build would stop at the missing hook.
  bool fatal = GetMissingHookIsFatal();
  SetMissingHookIsFatal(false);
  SetScrollFrameFactory(nullptr);
  StandInBox* page = Box("page", Rect{0, 0, 999, 999});
  view_.SetScrollBarMode(kScrollBarsBoth);
  view_.SetContent(page);
  Paint();
  EXPECT_EQ(view_.GetVerticalFrame(), nullptr);
  // The view keeps its full width: no 15 pixels are set aside for a bar that could not be made.
  EXPECT_EQ(view_.GetViewRect().right, 239);
  SetMissingHookIsFatal(fatal);
}

// A long page scrolls to its very end: its bounds are the true union.
TEST_F(ViewTest, ALongPageScrollsToItsEnd) {
  StandInBox* page = Box("page", Rect{0, 0, 239, 99});
  // The paragraph reaches far below its parent, whose own rectangle ends at row 99. Scrolling
  // limited by the page's rectangle alone would never get to row 99999.
  Box("paragraph", Rect{0, 0, 239, 99999}, page);
  view_.SetContent(page);
  view_.SetViewRect(Rect{0, 200000, 239, 200319});
  EXPECT_EQ(view_.GetViewRect().bottom, 99999);
  EXPECT_EQ(view_.GetViewRect().top, 99999 - 319);
}

TEST_F(ViewTest, AScrollBarNoticeMovesTheView) {
  StandInBox* page = Box("page", Rect{0, 0, 224, 999});
  view_.SetScrollBarMode(kScrollBarsVertical);
  view_.SetContent(page);
  Paint();
  auto* bar = static_cast<StandInFrame*>(view_.GetVerticalFrame());
  ASSERT_NE(bar, nullptr);
  // Acts as the user would: the frame moves and tells its listener, the view, which then changes
  // its view rectangle.
  bar->ScrollTo(300);
  EXPECT_EQ(view_.GetViewRect().top, 300);
  EXPECT_TRUE(view_.flags() & kDisplayScrolled);
  // The bar moved further than the page reaches: the view stays inside and
  // the bar is told.
  bar->ScrollTo(5000);
  // The page has 1000 rows and the view shows 268, so 732 is the last valid top. The bar must be
  // set to the same value, or it would point past what is shown.
  EXPECT_EQ(view_.GetViewRect().top, 1000 - 268);
  EXPECT_EQ(bar->GetPosition(), 1000 - 268);
}

TEST_F(ViewTest, LocksCountAndTheLastUnlockLetsThePaintThrough) {
  StandInBox* page = Box("page", Rect{0, 0, 239, 319});
  view_.SetContent(page);
  view_.Invalidate();
  view_.LockDraw();
  view_.LockDraw();
  // One of two locks is still held at the second paint, so neither paint draws, and both leave the
  // dirty rectangle in the list for later.
  view_.PaintDirtyRects();
  view_.UnlockDraw();
  view_.PaintDirtyRects();
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(view_.DirtyRectCount(), 1);
  view_.UnlockDraw();
  view_.UnlockDraw();  // below 0 it does not go
  // If the count could fall to -1, the next LockDraw would only bring it back to 0 and lock
  // nothing.
  EXPECT_EQ(view_.GetDrawLock(), 0);
  view_.PaintDirtyRects();
  EXPECT_EQ(log_, (std::vector<std::string>{"draw page 0 0"}));
}

TEST_F(ViewTest, ALockedNestedViewIsDrawnAgainAfterItsUnlock) {
  StandInBox* page = Box("page", Rect{0, 0, 239, 319});
  view_.SetContent(page);
  // A DisplayManager is a display too, so it can be linked into another view's page; that view
  // becomes its owner.
  DisplayManager frame;
  frame.SetRect(Rect{20, 30, 119, 129});
  page->AppendChild(&frame);
  StandInBox* inner = Box("inner", Rect{0, 0, 99, 99});
  frame.SetContent(inner);
  view_.PaintDirtyRects();
  Paint();
  log_.clear();
  frame.LockDraw();
  // The owner draws the page but gets nothing from the locked frame. The frame remembers that it
  // owes a draw, and its rectangle goes back into the owner's list, where it outlasts the next
  // paint as well.
  Paint();
  EXPECT_EQ(log_, (std::vector<std::string>{"draw page 0 0"}));
  EXPECT_TRUE(frame.GetFlags() & DisplayManager::kDeferredRedraw);
  // Its area waits in the owner's list.
  EXPECT_EQ(Texts(Dirty()), (std::vector<std::string>{"20,30,119,129"}));
  log_.clear();
  view_.PaintDirtyRects();
  EXPECT_EQ(log_, (std::vector<std::string>{"draw page 0 0"}));
  log_.clear();
  frame.UnlockDraw();
  EXPECT_FALSE(frame.GetFlags() & DisplayManager::kDeferredRedraw);
  EXPECT_EQ(Texts(Dirty()), (std::vector<std::string>{"20,30,119,129"}));
  frame.PaintDirtyRects();  // a nested view paints through its owner
  EXPECT_EQ(log_, (std::vector<std::string>{"draw page 0 0", "draw inner 20 30"}));
  // The frame lives only as long as the test body while the page stays until TearDown, so it is
  // unlinked here.
  page->RemoveChild(&frame);
}

TEST_F(ViewTest, CaptureTakesEveryPointerEventUntilReleased) {
  StandInBox* page = Box("page", Rect{0, 0, 239, 319});
  StandInBox* a = Box("a", Rect{0, 0, 49, 49}, page);
  StandInBox* b = Box("b", Rect{100, 100, 149, 149}, page);
  view_.SetContent(page);
  // SetCapture returns 1 when the capture is granted and 0 when another display already holds it.
  EXPECT_EQ(view_.SetCapture(a), 1);
  EXPECT_EQ(view_.SetCapture(b), 0);  // one capture at a time
  Send(view_, kEventPointerDown, 120, 120);
  Send(view_, kEventPointerMove, 130, 130);
  Send(view_, kEventPointerUp, 130, 130);
  // Hover still follows the display really under the pointer, so b gets its over event although a
  // receives the move. The up over b makes no click for either box.
  EXPECT_EQ(log_, (std::vector<std::string>{"event a down 120 120", "event b over 130 130",
                                            "event a move 130 130", "event a up 130 130"}));
  log_.clear();
  view_.ReleaseCapture(b);  // not b's to release
  EXPECT_EQ(view_.GetCapture(), a);
  view_.ReleaseCapture(a);
  EXPECT_EQ(view_.GetCapture(), nullptr);
  // The same point now reaches b, and the down and up on one display end in a click.
  Send(view_, kEventPointerDown, 120, 120);
  Send(view_, kEventPointerUp, 120, 120);
  EXPECT_EQ(log_, (std::vector<std::string>{"event b down 120 120", "event b up 120 120",
                                            "event b click 120 120"}));
}

// Nested views: invalidation, visibility, focus and capture go through the
// owner; events arrive in the nested view's coordinates; the nested view
// draws with its owner's render context.
TEST_F(ViewTest, NestedViewsWorkThroughTheirOwner) {
  StandInBox* page = Box("page", Rect{0, 0, 239, 999});
  view_.SetContent(page);
  DisplayManager frame;
  frame.SetRect(Rect{20, 500, 119, 599});
  page->AppendChild(&frame);
  // Linking the frame under the page is enough to give it the owner and the owner's render
  // context; neither is set by hand.
  EXPECT_EQ(frame.GetRenderContext(), context_);
  EXPECT_EQ(frame.GetOwner(), &view_);
  StandInBox* inner = Box("inner", Rect{0, 0, 99, 299});
  StandInBox* button = Box("button", Rect{10, 150, 49, 169}, inner);
  button->SetFlagBits(kDisplayFocusable);
  frame.SetContent(inner);
  frame.SetViewRect(Rect{0, 100, 99, 199});
  view_.PaintDirtyRects();
  Dirty();
  // The view shows the page's top: the frame is out of sight.
  EXPECT_EQ(frame.IsElementVisible(button), 0);
  // Brings the frame's rows 500 to 599 into the owner's view. A display in a nested view counts as
  // visible only if it shows in the frame and the frame's part shows in the owner.
  view_.SetViewRect(Rect{0, 400, 239, 719});
  EXPECT_EQ(frame.IsElementVisible(button), 1);
  EXPECT_EQ(frame.IsRectVisible(Rect{0, 0, 9, 9}), 0);  // scrolled away in the frame
  view_.PaintDirtyRects();
  // The button's top is 150 in the frame's content; less the frame's scroll of 100 and plus its
  // place at 500 this is 550 in the owner's content. Its left edge is 20 + 10 = 30.
  button->Invalidate();
  EXPECT_EQ(Texts(Dirty()), (std::vector<std::string>{"30,550,69,569"}));
  // A down on the button (view coordinates of the top view).
  log_.clear();
  // Window row 155 is content row 555 with the owner at 400. That is 55 inside the frame, and 155
  // with the frame's own scroll of 100 added; x becomes 35 - 20 = 15.
  Send(view_, kEventPointerDown, 35, 155);
  EXPECT_EQ(log_, (std::vector<std::string>{"event button down 15 155", "event button focus"}));
  EXPECT_EQ(frame.GetFocus(), button);
  // Focus is kept level by level: the owner knows only the frame, and the frame knows the button.
  EXPECT_EQ(view_.GetFocus(), &frame);
  // Capture inside the frame captures the frame in its owner.
  EXPECT_EQ(frame.SetCapture(button), 1);
  EXPECT_EQ(view_.GetCapture(), &frame);
  log_.clear();
  // The point lies outside the frame, yet capture brings it to the button, translated in the same
  // way: 200 - 20 = 180 and 300 + 400 - 500 + 100 = 300.
  Send(view_, kEventPointerUp, 200, 300);
  EXPECT_EQ(log_, (std::vector<std::string>{"event button up 180 300",
                                            "event button click 180 300"}));
  frame.ReleaseCapture(button);
  EXPECT_EQ(view_.GetCapture(), nullptr);
  // A new render context reaches the nested view through the tree.
  RenderContext* other = new RenderContext(port_.port);
  view_.SetRenderContext(other);
  EXPECT_EQ(frame.GetRenderContext(), other);
  // The fixture's context goes back in before the other one is destroyed, so neither view is left
  // holding a destroyed context.
  view_.SetRenderContext(context_);
  other->Destroy();
  page->RemoveChild(&frame);
  // Removing the frame also drops the owner's focus on it and takes the borrowed render context
  // away from it.
  EXPECT_EQ(view_.GetFocus(), nullptr);
  EXPECT_EQ(frame.GetRenderContext(), nullptr);
}

// A frame's view keeps its borders free: bars and content go inside the
// insets, and events arrive with the insets taken off.
class InsetView : public DisplayManager {
 public:
  // The four fields are border widths, not edges: 2 left, 3 top, 4 right and 5 bottom.
  void GetInsets(Rect* out) override { *out = Rect{2, 3, 4, 5}; }
};

TEST_F(ViewTest, InsetsKeepBarsAndContentInsideTheBorders) {
  StandInBox* page = Box("page", Rect{0, 0, 239, 267});
  view_.SetContent(page);
  InsetView frame;
  frame.SetScrollBarMode(kScrollBarsBoth);
  page->AppendChild(&frame);
  frame.SetRect(Rect{10, 20, 109, 99});  // 100 by 80
  StandInBox* inner = Box("inner", Rect{0, 0, 299, 299});
  frame.SetContent(inner);
  Paint();
  ASSERT_NE(frame.GetVerticalFrame(), nullptr);
  ASSERT_NE(frame.GetHorizontalFrame(), nullptr);
  // The frame is 100 by 80. Less the borders and a 15 pixel bar each way, 100 - 2 - 4 - 15 = 79
  // columns and 80 - 3 - 5 - 15 = 57 rows remain for content. The content starts at 2,3, so the
  // bars begin at column 81 and row 60.
  EXPECT_EQ(Text(frame.GetVerticalFrame()->rect()), "81,3,95,60");
  EXPECT_EQ(Text(frame.GetHorizontalFrame()->rect()), "2,60,81,74");
  EXPECT_EQ(Text(frame.GetViewRect()), "0,0,78,56");
  // The content is drawn inside the borders.
  EXPECT_NE(std::find(log_.begin(), log_.end(), "draw inner 12 23"), log_.end());
  log_.clear();
  Send(view_, kEventPointerDown, 20, 30);
  // The frame's origin and its borders both come off: 20 - 10 - 2 = 8 and 30 - 20 - 3 = 7. Only
  // the first line is compared, since other events may follow the down.
  EXPECT_EQ(log_.front(), "event inner down 8 7");
  // A rectangle of the content reaches the owner inside the borders too.
  view_.PaintDirtyRects();
  inner->InvalidateRect(Rect{0, 0, 9, 9});
  EXPECT_EQ(Texts(Dirty()), (std::vector<std::string>{"12,23,21,32"}));
  EXPECT_EQ(frame.IsRectVisible(Rect{0, 0, 9, 9}), 1);
  // The content is 300 wide but only columns 0 to 78 show, so column 100 is scrolled out of sight.
  EXPECT_EQ(frame.IsRectVisible(Rect{100, 0, 109, 9}), 0);
  page->RemoveChild(&frame);
}

TEST_F(ViewTest, ADisplayThatLeavesIsForgottenEverywhere) {
  StandInBox* page = Box("page", Rect{0, 0, 239, 319});
  StandInBox* a = Box("a", Rect{0, 0, 49, 49}, page);
  a->SetFlagBits(kDisplayFocusable);
  view_.SetContent(page);
  // The move sets the hover, and the down sets the pressed display and, since a is focusable, the
  // focus. With the capture added, the view holds four separate pointers to a.
  Send(view_, kEventPointerMove, 10, 10);
  Send(view_, kEventPointerDown, 10, 10);
  view_.SetCapture(a);
  ASSERT_EQ(view_.GetFocus(), a);
  ASSERT_EQ(view_.GetHover(), a);
  ASSERT_EQ(view_.GetPressed(), a);
  // Each pointer that still named the destroyed box would be used by the next event, so all four
  // must be cleared while the box goes away.
  Kill("a");
  EXPECT_EQ(view_.GetFocus(), nullptr);
  EXPECT_EQ(view_.GetHover(), nullptr);
  EXPECT_EQ(view_.GetPressed(), nullptr);
  EXPECT_EQ(view_.GetCapture(), nullptr);
  // Without content the view has nothing to send to and reports events as not handled.
  Kill("page");
  EXPECT_EQ(view_.GetContent(), nullptr);
  EXPECT_EQ(Send(view_, kEventKeyDown, 65), kEventNotHandled);
  EXPECT_EQ(Send(view_, kEventPointerDown, 10, 10), kEventNotHandled);
}

// The handlers of earlier steps may destroy the display the next step
// calls: dispatch stops there with kEventElementGone.
TEST_F(ViewTest, DispatchStopsAtADisplayAHandlerDestroyed) {
  struct Case {
    const char* what;
    int32_t type;        // the event sent
    const char* victim;  // killed by "a" on `on`
    int32_t on;
    std::vector<std::string> expected;
  };
  // Each expected log ends with the "gone" line, so any event sent after the destruction fails the
  // case. In the fourth case b has had its down event and is about to take the focus when a's
  // unfocus handler destroys it.
  const Case cases[] = {
      {"key down destroys the focus: no key press", kEventKeyDown, "a", kEventKeyDown,
       {"event a keydown 65", "gone a"}},
      {"the press destroys the target: no focus walk", kEventPointerDown, "a", kEventPointerDown,
       {"event a down 10 10", "gone a"}},
      {"the old hover's out destroys the new target", kEventPointerMove, "b", kEventPointerOut,
       {"event a out 110 110", "gone b"}},
      {"the old focus's unfocus destroys the new focus", kEventPointerDown, "b", kEventUnfocus,
       {"event b down 110 110", "event a unfocus", "gone b"}},
      {"the click destroys the target: no double click", kEventPointerUp, "a", kEventClick,
       {"event a up 10 10", "event a click 10 10", "gone a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInBox* page = Box("page", Rect{0, 0, 239, 319});
    StandInBox* a = Box("a", Rect{0, 0, 49, 49}, page);
    StandInBox* b = Box("b", Rect{100, 100, 149, 149}, page);
    a->SetFlagBits(kDisplayFocusable);
    b->SetFlagBits(kDisplayFocusable);
    view_.SetContent(page);
    // Focus and hover both start on a, so that an event aimed at b first makes a lose one of them
    // and run the handler that kills.
    view_.SetFocus(a);
    Send(view_, kEventPointerMove, 10, 10);
    // One whole click and a second down come first, so the up under test would complete a double
    // click if a outlived its click handler.
    if (c.type == kEventPointerUp) {
      Send(view_, kEventPointerDown, 10, 10);
      Send(view_, kEventPointerUp, 10, 10);
      Send(view_, kEventPointerDown, 10, 10);
    }
    // Armed only after the preparation, whose own down and click events would otherwise set it off
    // too early.
    a->set_kills(c.on, c.victim);
    log_.clear();
    // The point lies in a when a is the victim and in b when b is, because b must be the new
    // target for a's out or unfocus to be sent. The key event uses x for its code instead.
    bool at_a = c.type == kEventKeyDown || std::string(c.victim) == "a";
    int32_t x = at_a ? 10 : 110;
    EXPECT_EQ(Send(view_, c.type, c.type == kEventKeyDown ? 65 : x, x), kEventElementGone);
    EXPECT_EQ(log_, c.expected);
    view_.SetContent(nullptr);
    boxes_.clear();
  }
}

TEST_F(ViewTest, TheFocusRectangleIsKeptInView) {
  StandInBox* page = Box("page", Rect{0, 0, 239, 999});
  StandInBox* field = Box("field", Rect{10, 600, 109, 619}, page);
  // The caret is given in the field's coordinates; with the field at 600 it covers rows 605 to 614
  // of the page.
  field->set_caret(Rect{50, 5, 51, 14});
  view_.SetContent(page);
  view_.SetFocus(field);
  Paint();
  // The paint scrolls only as far as needed: coming from above, the caret's last row becomes the
  // view's last row. Coming from below, its first row becomes the view's top.
  EXPECT_EQ(view_.GetViewRect().bottom, 614);
  view_.SetViewRect(Rect{0, 680, 239, 999});
  Paint();
  EXPECT_EQ(view_.GetViewRect().top, 605);
}

TEST_F(ViewTest, TheCornerBetweenTwoBarsIsFilled) {
  StandInBox* page = Box("page", Rect{0, 0, 999, 999});
  view_.SetScrollBarMode(kScrollBarsBoth);
  view_.SetContent(page);
  EngineOptions::Set(kOptionScrollCornerColor, 0x00FF00);
  Paint();
  Paint();
  // The frame is ended before the pixels are read from the window's screen.
  port_.port->ops->EndDraw(port_.port);
  // The corner square lies right of and below the content area.
  uint32_t pixel = port_.window->screen().GetPixel(232, 260);
  EXPECT_EQ(pixel & 0xFFFFFF, 0x00FF00u);
  EXPECT_NE(port_.window->screen().GetPixel(200, 200) & 0xFFFFFF, 0x00FF00u);
}

// Reading the page aloud: every draw while speech is busy starts the page
// text afresh, and the first draw that finds speech idle speaks it once.
TEST_F(ViewTest, APageIsSpokenOnceAfterSpeechWasBusy) {
  StandInBox* page = Box("page", Rect{0, 0, 239, 1999});
  page->set_text("Top");
  Box("low", Rect{0, 1500, 99, 1519}, page)->set_text("below");
  // Text far below the visible part is collected too, but not without limit: the box at 19000 is
  // read and the one at 20500 is left out.
  Box("far", Rect{0, 19000, 99, 19019}, page)->set_text("deep");
  Box("beyond", Rect{0, 20500, 99, 20519}, page)->set_text("lost");
  view_.SetContent(page);
  SpeakPageRequestFlag = 1;
  SpeechBusyFlag = 1;
  // Three draws are made because text that was appended instead of started afresh would repeat the
  // page in the buffer.
  for (int draw = 0; draw < 3; ++draw) Paint();
  EXPECT_TRUE(g_spoken.empty());
  ASSERT_NE(PageTextBuffer, nullptr);
  EXPECT_STREQ(PageTextBuffer, "Top below deep");
  EXPECT_EQ(SpeakPageRequestFlag.load(), 1);
  SpeechBusyFlag = 0;
  Paint();
  EXPECT_EQ(g_spoken, (std::vector<std::string>{"Top below deep"}));
  EXPECT_EQ(SpeakPageRequestFlag.load(), 0);
  // The request was cleared by the draw that spoke, so another draw adds no speech.
  Paint();
  EXPECT_EQ(g_spoken.size(), 1u);
}

// Frames inside the reading view only collect: a page of frames is read
// whole, once, at the end of the reading view's draw.
TEST_F(ViewTest, FramesAddToThePageTheirViewReads) {
  StandInBox* page = Box("page", Rect{0, 0, 239, 319});
  page->set_text("before");
  DisplayManager frame;
  frame.SetRect(Rect{0, 100, 99, 199});
  page->AppendChild(&frame);
  StandInBox* inner = Box("inner", Rect{0, 0, 99, 99});
  inner->set_text("inside");
  frame.SetContent(inner);
  // Linked after the frame with the same z, so it is drawn after the frame's content; the spoken
  // words follow that drawing order.
  Box("after", Rect{0, 250, 99, 269}, page)->set_text("after");
  view_.SetContent(page);
  SpeakPageRequestFlag = 1;
  Paint();
  // A single entry shows that the nested view did not speak for itself when its own draw ended.
  EXPECT_EQ(g_spoken, (std::vector<std::string>{"before inside after"}));
  page->RemoveChild(&frame);
}

// A page's view marked as its reader inside surroundings (the chrome) reads
// the page alone: neither what the surroundings drew before it nor after it.
TEST_F(ViewTest, AMarkedPageViewReadsItsPageWithoutItsSurroundings) {
  StandInBox* chrome = Box("chrome", Rect{0, 0, 239, 319});
  chrome->set_text("Back");
  DisplayManager content;
  content.SetRect(Rect{0, 20, 239, 299});
  // Makes this nested view the one that starts and ends the page text, instead of the top view
  // that owns it.
  content.SetPageReader(true);
  chrome->AppendChild(&content);
  StandInBox* page = Box("page", Rect{0, 0, 239, 279});
  page->set_text("page");
  content.SetContent(page);
  DisplayManager frame;
  frame.SetRect(Rect{0, 100, 99, 199});
  page->AppendChild(&frame);
  StandInBox* inner = Box("inner", Rect{0, 0, 99, 99});
  inner->set_text("framed");
  frame.SetContent(inner);
  Box("status", Rect{0, 300, 99, 319}, chrome)->set_text("Ready");
  view_.SetContent(chrome);
  // The busy turn only collects and the idle turn speaks, yet both must leave the same text: the
  // frame inside the page belongs to it, while "Back", drawn earlier, and "Ready", drawn later, do
  // not.
  for (int busy : {1, 0}) {
    SCOPED_TRACE(busy);
    SpeechBusyFlag = busy;
    SpeakPageRequestFlag = 1;
    Paint();
    ASSERT_NE(PageTextBuffer, nullptr);
    EXPECT_STREQ(PageTextBuffer, "page framed");
  }
  EXPECT_EQ(g_spoken, (std::vector<std::string>{"page framed"}));
  EXPECT_EQ(SpeakPageRequestFlag.load(), 0);
  page->RemoveChild(&frame);
  chrome->RemoveChild(&content);
}

TEST_F(ViewTest, TwoQuickClicksOnDifferentDisplaysAreNoDoubleClick) {
  // With the manual clock the time between clicks is exactly what the test sets, however slowly it
  // runs.
  port_clock_set_manual(true);
  port_clock_set(5000);
  StandInBox* page = Box("page", Rect{0, 0, 239, 319});
  Box("a", Rect{0, 0, 49, 49}, page);
  Box("b", Rect{100, 0, 149, 49}, page);
  view_.SetContent(page);
  Send(view_, kEventPointerDown, 10, 10);
  Send(view_, kEventPointerUp, 10, 10);
  // The clock has not moved since the click on a, so only the change of display keeps this second
  // click from being a double one.
  Send(view_, kEventPointerDown, 110, 10);
  Send(view_, kEventPointerUp, 110, 10);
  // The next click falls on b again, 100 later, and does count as a double click; it sends a plain
  // click first and then the dblclick.
  port_clock_advance(100);
  Send(view_, kEventPointerDown, 110, 10);
  Send(view_, kEventPointerUp, 110, 10);
  std::vector<std::string> clicks;
  for (const std::string& line : log_) {
    // The search also matches "dblclick", so both kinds are kept in the order they were sent.
    if (line.find("click") != std::string::npos) clicks.push_back(line);
  }
  EXPECT_EQ(clicks, (std::vector<std::string>{"event a click 10 10", "event b click 110 10",
                                              "event b click 110 10", "event b dblclick 110 10"}));
  // The clock is shared by the process, so later tests need it running by itself again.
  port_clock_set_manual(false);
}

}  // namespace
