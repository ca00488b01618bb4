/*
 * Shows one content display through a scrollable window, view_rect_, held in content coordinates
 * with inclusive edges. Size changes go through LayoutScrollBars and SetViewRect, which fit the
 * bars around the content area and clamp the window to the content. Invalidations gather in dirty_
 * on the top view, while nested views translate theirs outward; PaintDirtyRects then maps each
 * rectangle to the screen and calls Draw, which formats the content first. Input arrives in view
 * coordinates, is shifted into content coordinates and goes to the focused, captured or hit
 * display. Handlers may destroy displays, so weak references are checked before anything is
 * touched again.
 */
#include "layout/display_manager.h"

#include <vector>

#include "document/engine_event.h"
#include "layout/render_context.h"
#include "platform/engine_options.h"
#include "platform/service_hook.h"
#include "platform/speech_words.h"
#include "platform/sys.h"

namespace {

ScrollFrameFactory g_frame_factory = nullptr;

// Edges are inclusive, so left == right is still one pixel wide. A rectangle is empty only when an
// edge has crossed its opposite, as in {0, 0, -1, -1}.
bool IsEmpty(const Rect& r) { return r.right < r.left || r.bottom < r.top; }

// Inclusive area, in 64 bits so that large rectangles cannot overflow.
int64_t Area(const Rect& r) {
  // Without this test two crossed axes would multiply to a positive area. {0, 0, 9, 4} gives 10 *
  // 5 = 50.
  if (IsEmpty(r)) return 0;
  return (static_cast<int64_t>(r.right) - r.left + 1) * (static_cast<int64_t>(r.bottom) - r.top + 1);
}

// The first rectangle comes by value because RectUnion writes its result into it; the caller's
// rectangle stays as it was.
Rect Union(Rect a, const Rect& b) {
  RectUnion(a, b);
  return a;
}

Rect Intersection(Rect a, const Rect& b) {
  IntersectRect(a, b);
  return a;
}

// A rectangle of the given size with its corner at (left, top).
Rect RectAt(int32_t left, int32_t top, int64_t width, int64_t height) {
  // The sums are made in 64 bits and narrowed by ClampEdge. A width of 0 puts right at left - 1,
  // which IsEmpty recognises.
  return Rect{left, top, ClampEdge(left + width - 1), ClampEdge(top + height - 1)};
}

int64_t WidthOf(const Rect& r) { return static_cast<int64_t>(r.right) - r.left + 1; }
int64_t HeightOf(const Rect& r) { return static_cast<int64_t>(r.bottom) - r.top + 1; }

// The range test relies on the event numbers from kEventPointerDown to kEventPointerUp holding
// pointer events only.
bool IsPointerEvent(int32_t type) {
  return type == kEventClick || type == kEventDoubleClick ||
         (type >= kEventPointerDown && type <= kEventPointerUp);
}

// A display held across a call into some handler, which may destroy it.
class DisplayHold {
 public:
  // The hold does not keep the display alive; it only lets the caller find out afterwards. It has
  // to be made before the handler is called, while the pointer is still good.
  explicit DisplayHold(DisplayElement* display)
      : ref_(display != nullptr ? display->GetWeakRef() : nullptr) {}
  ~DisplayHold() { ReleaseWeakRef(ref_); }
  DisplayHold(const DisplayHold&) = delete;
  DisplayHold& operator=(const DisplayHold&) = delete;
  // False once the display has died (or could not be held at all).
  bool alive() const { return ref_ != nullptr && ref_->Get() != nullptr; }

 private:
  WeakRef* ref_;
};

}  // namespace

// Has to be set before a view first needs a bar, since MakeFrame reads it at that moment and
// reports a missing hook when it is null.
void SetScrollFrameFactory(ScrollFrameFactory factory) { g_frame_factory = factory; }

ScrollFrameFactory GetScrollFrameFactory() { return g_frame_factory; }

// A factory for views without scroll bars: MakeFrame takes the null as a plain failure and, unlike
// with no factory set, reports nothing.
ViewScrollFrame* NoScrollBarFrames(DisplayManager*, ScrollAxis) { return nullptr; }

// The list stores raw records of this size; the casts to Rect* throughout rely on it.
DisplayManager::DisplayManager() { dirty_.Init(sizeof(Rect)); }

// The frames go first because DestroyFrame invalidates the area they covered, which can still add
// to dirty_. The content is only weakly held and is not deleted here.
DisplayManager::~DisplayManager() {
  DestroyFrame(ScrollAxis::kVertical);
  DestroyFrame(ScrollAxis::kHorizontal);
  if (render_context_ != nullptr) render_context_->Release();
  render_context_ = nullptr;
  dirty_.Clear();
  ReleaseWeakRef(content_);
  content_ = nullptr;
  ReleaseWeakRef(click_display_);
  click_display_ = nullptr;
}

// ---------------------------------------------------------------------------
// Content, render context, mode and view rectangle.

DisplayElement* DisplayManager::GetContent() const {
  // The content may have been destroyed since it was set, and the weak reference then answers
  // null. Callers therefore ask again instead of keeping the pointer across handler calls.
  return content_ != nullptr ? static_cast<DisplayElement*>(content_->Get()) : nullptr;
}

bool DisplayManager::Manages(DisplayElement* display) const {
  return display != nullptr && display->GetManager() == this;
}

void DisplayManager::SetContent(DisplayElement* content) {
  DisplayElement* old = GetContent();
  // Rebinding first keeps the old content's departure (which reports back
  // through ElementRemoved) from clearing the new one.
  ReleaseWeakRef(content_);
  content_ = content != nullptr ? content->GetWeakRef() : nullptr;
  // The old content is detached only if it still names this view as its manager; it may have moved
  // to another view meanwhile. Setting the same content again skips the detaching.
  if (old != nullptr && old != content && Manages(old)) old->SetManager(nullptr);
  if (content != nullptr) content->SetManager(this);
}

void DisplayManager::SetRenderContext(RenderContext* context) {
  if (context == render_context_) return;
  // The new context is referenced and stored before the old one is released, so render_context_
  // never names a released object. The content is told last, when GetRenderContext already gives
  // the new one.
  if (context != nullptr) context->AddRef();
  RenderContext* old = render_context_;
  render_context_ = context;
  if (old != nullptr) old->Release();
  if (DisplayElement* content = GetContent()) {
    ControlNotice notice{kNoticeDisplayTree, kDisplayRenderContextChanged};
    content->Notify(this, &notice);
  }
}

void DisplayManager::SetViewRect(const Rect& rect) {
  if (RectEquals(rect, view_rect_)) return;
  Rect old = view_rect_;
  view_rect_ = rect;
  // The comparison below is made after clamping. A request to scroll past the end that clamps back
  // to the present position therefore causes no redraw.
  ClampView();
  // What the view shows has moved or changed size: all of it is drawn again.
  if (!RectEquals(old, view_rect_)) Invalidate();
}

// Locks nest: drawing resumes when each LockDraw has been matched by an UnlockDraw.
void DisplayManager::LockDraw() { ++draw_lock_; }

void DisplayManager::UnlockDraw() {
  // A surplus unlock is ignored, so the count cannot go negative and cancel a later lock.
  if (draw_lock_ <= 0) return;
  --draw_lock_;
  // The flag is set by Draw when a nested view was asked to draw while locked. The last unlock
  // clears it and invalidates the whole view once, however many draws were skipped.
  if (draw_lock_ == 0 && (manager_flags_ & kDeferredRedraw)) {
    manager_flags_ &= static_cast<uint8_t>(~kDeferredRedraw);
    Invalidate();
  }
}

uint32_t DisplayManager::GetBackgroundColour(RenderContext* context) {
  return context != nullptr ? context->GetSystemColour(15) : 0;
}

void DisplayManager::GetInsets(Rect* out) { *out = Rect{0, 0, 0, 0}; }

// Gives the view's corner in its parent's coordinates, or its own rectangle's corner when it has
// no parent. HandleEvent and IsRectVisible use it to cross between this view and its owner.
void DisplayManager::GetOrigin(int32_t* x, int32_t* y) {
  if (DisplayElement* parent = this->parent()) {
    parent->GetChildOrigin(this, x, y);
  } else {
    *x = rect().left;
    *y = rect().top;
  }
}

// ---------------------------------------------------------------------------
// Scroll-bar frames.

bool DisplayManager::MakeFrame(ScrollAxis axis) {
  // The reference picks the field for the axis, so the rest of the function serves both bars and
  // assigns straight into the member.
  ViewScrollFrame*& slot = axis == ScrollAxis::kVertical ? vertical_frame_ : horizontal_frame_;
  // Success here means that the frame exists, not that it was made just now. Callers that need the
  // difference check the slot first.
  if (slot != nullptr) return true;
  if (g_frame_factory == nullptr) {
    ReportMissingHook("scroll-bar frame");  // the view then has no scroll bars
    return false;
  }
  ViewScrollFrame* frame = g_frame_factory(this, axis);
  // The slot is still null at this point, so a refusal leaves the view as if the bar had not been
  // asked for.
  if (frame == nullptr) return false;
  slot = frame;
  frame->SetListener(this);
  // The frame becomes a child of the view, but the view also keeps it in the slot and deletes it
  // in DestroyFrame.
  AppendChild(frame);
  // The frames are the view's own: they draw with its render context.
  frame->SetManager(this);
  return true;
}

void DisplayManager::DestroyFrame(ScrollAxis axis) {
  ViewScrollFrame*& slot = axis == ScrollAxis::kVertical ? vertical_frame_ : horizontal_frame_;
  ViewScrollFrame* frame = slot;
  if (frame == nullptr) return;
  // The slot is emptied before the calls below, so code they reach already sees a view without
  // this bar. Invalidate has to come before RemoveChild, since it passes through the parent link
  // that RemoveChild cuts.
  slot = nullptr;
  // The area it covered is the content's again.
  frame->Invalidate();
  RemoveChild(frame);
  delete frame;
}

// Creates or destroys frames until they match a fixed mode, and answers whether anything changed
// so that Draw knows to lay out again. If the factory refuses, the answer stays false for that bar
// and the next draw tries again.
bool DisplayManager::MatchFramesToMode() {
  bool want_vertical;
  bool want_horizontal;
  switch (scroll_bar_mode_) {
    case kScrollBarsNone: want_vertical = want_horizontal = false; break;
    case kScrollBarsHorizontal: want_vertical = false; want_horizontal = true; break;
    case kScrollBarsVertical: want_vertical = true; want_horizontal = false; break;
    case kScrollBarsBoth: want_vertical = want_horizontal = true; break;
    default: return false;  // automatic: decided by the format passes
  }
  bool changed = false;
  if (want_vertical != (vertical_frame_ != nullptr)) {
    if (want_vertical) {
      changed |= MakeFrame(ScrollAxis::kVertical);
    } else {
      DestroyFrame(ScrollAxis::kVertical);
      changed = true;
    }
  }
  if (want_horizontal != (horizontal_frame_ != nullptr)) {
    if (want_horizontal) {
      changed |= MakeFrame(ScrollAxis::kHorizontal);
    } else {
      DestroyFrame(ScrollAxis::kHorizontal);
      changed = true;
    }
  }
  return changed;
}

// Places the bars inside the insets and gives the rest to the content. With a 200 by 100 view, no
// insets, thickness 16 and a vertical bar alone, the bar is {184, 0, 199, 99} and the content area
// is 184 by 100.
void DisplayManager::LayoutScrollBars() {
  int32_t thickness = EngineOptions::Get(kOptionScrollBarThickness);
  int64_t width = GetWidth();
  int64_t height = GetHeight();
  Rect insets;
  GetInsets(&insets);
  int64_t area_width = width - insets.left - insets.right;
  int64_t area_height = height - insets.top - insets.bottom;
  auto edge = [](int64_t value) { return ClampEdge(value); };
  if (vertical_frame_ != nullptr) {
    int64_t bottom = height - insets.bottom - 1;
    // With both bars present the vertical one stops above the horizontal one instead of running to
    // the bottom inset.
    if (horizontal_frame_ != nullptr) {
      bottom = height - insets.bottom - thickness;
      horizontal_frame_->SetRect(Rect{insets.left, edge(height - thickness - insets.bottom),
                                      edge(width - thickness - insets.right),
                                      edge(height - insets.bottom - 1)});
      area_height -= thickness;
    }
    vertical_frame_->SetRect(Rect{edge(width - thickness - insets.right), insets.top,
                                  edge(width - insets.right - 1), edge(bottom)});
    area_width -= thickness;
  } else if (horizontal_frame_ != nullptr) {
    horizontal_frame_->SetRect(Rect{insets.left, edge(height - thickness - insets.bottom),
                                    edge(width - insets.right - 1),
                                    edge(height - insets.bottom - 1)});
    area_height -= thickness;
  }
  // The scroll corner is kept and only the size changes. SetViewRect then clamps the corner if the
  // larger or smaller area no longer fits there, and refreshes the bars.
  SetViewRect(RectAt(view_rect_.left, view_rect_.top, area_width, area_height));
}

// Lays out even when the rectangle is unchanged, unlike SetHeight, SetWidth and SetSize, which
// return early on equal values.
void DisplayManager::SetRect(const Rect& rect) {
  DisplayElement::SetRect(rect);
  LayoutScrollBars();
}

void DisplayManager::SetHeight(int32_t height) {
  if (height == GetHeight()) return;
  DisplayElement::SetHeight(height);
  LayoutScrollBars();
}

void DisplayManager::SetWidth(int32_t width) {
  if (width == GetWidth()) return;
  DisplayElement::SetWidth(width);
  LayoutScrollBars();
}

void DisplayManager::SetSize(int32_t width, int32_t height) {
  if (width == GetWidth() && height == GetHeight()) return;
  DisplayElement::SetSize(width, height);
  LayoutScrollBars();
}

void DisplayManager::SetManager(DisplayManager* manager) {
  // A view in another view's tree draws with that view's render context.
  SetRenderContext(manager != nullptr ? manager->GetRenderContext() : nullptr);
  DisplayElement::SetManager(manager);
  // The bars belong to this view whatever tree it joins, so they are bound to it again after the
  // base class has handled the change.
  if (vertical_frame_ != nullptr) vertical_frame_->SetManager(this);
  if (horizontal_frame_ != nullptr) horizontal_frame_->SetManager(this);
}

void DisplayManager::GetContentBounds(Rect* out) {
  DisplayElement* content = GetContent();
  if (content == nullptr) {
    *out = Rect{0, 0, 0, 0};
    return;
  }
  content->GetBounds(out);
  // Scrolling starts at zero: content reaching to negative coordinates has that part left out, so
  // {-20, -5, 300, 400} becomes {0, 0, 300, 400}.
  if (out->left < 0) out->left = 0;
  if (out->top < 0) out->top = 0;
}

// For callers that change the content and not the view. ClampView itself does not invalidate,
// because SetViewRect compares against an older rectangle of its own.
void DisplayManager::ClampViewRect() {
  Rect old = view_rect_;
  ClampView();
  if (!RectEquals(old, view_rect_)) Invalidate();
}

// Moves the window back inside the content without changing its size, then passes the figures to
// the bars. Without content there is nothing to clamp against, and both window and bars stay as
// they are.
void DisplayManager::ClampView() {
  if (GetContent() == nullptr) return;
  Rect bounds;
  GetContentBounds(&bounds);
  int64_t view_width = WidthOf(view_rect_);
  int64_t view_height = HeightOf(view_rect_);
  // Widening the bounds to at least one view at the origin means small content cannot force a
  // negative position: content 50 high in a view 100 high counts as 100, and top becomes 0.
  RectUnion(bounds, RectAt(0, 0, view_width, view_height));
  int64_t left = view_rect_.left;
  int64_t top = view_rect_.top;
  if (left < bounds.left) left = bounds.left;
  if (left + view_width - 1 > bounds.right) left = bounds.right - view_width + 1;
  if (top < bounds.top) top = bounds.top;
  // With content rows 0 to 249, a view 100 high and top at 200, the last row would be 299, so top
  // becomes 249 - 100 + 1 = 150.
  if (top + view_height - 1 > bounds.bottom) top = bounds.bottom - view_height + 1;
  view_rect_ = RectAt(ClampEdge(left), ClampEdge(top), view_width, view_height);
  if (vertical_frame_ != nullptr) {
    // The total is the widened height, so it is not smaller than the page. The position is sent
    // after clamping and thus agrees with view_rect_.
    vertical_frame_->SetTotal(ClampEdge(HeightOf(bounds)));
    vertical_frame_->SetPage(ClampEdge(view_height));
    vertical_frame_->SetPosition(view_rect_.top);
  }
  if (horizontal_frame_ != nullptr) {
    horizontal_frame_->SetTotal(ClampEdge(WidthOf(bounds)));
    horizontal_frame_->SetPage(ClampEdge(view_width));
    horizontal_frame_->SetPosition(view_rect_.left);
  }
}

// ---------------------------------------------------------------------------
// Drawing.

int DisplayManager::Format(const Rect& view, int32_t, int32_t) {
  // A nested view takes the rectangle it is offered and scrolls its own content inside it, so it
  // answers that it fits and does not make its owner add bars.
  SetRect(view);
  return kFormatFits;
}

// The content's answer is dropped: this is used where the set of bars is already decided, in the
// fixed modes and after a bar was removed.
void DisplayManager::FormatContent(DisplayElement* content) {
  content->Format(view_rect_, horizontal_frame_ != nullptr, vertical_frame_ != nullptr);
}

void DisplayManager::Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
                          RenderContext* context) {
  // Nothing is formatted or drawn while locked.
  if (draw_lock_ > 0) {
    // A nested view asks its owner to draw the area again once it is
    // unlocked; a top view just draws nothing.
    DisplayManager* owner = GetOwner();
    if (owner == nullptr || context == nullptr) return;
    Rect area = RectAt(x, y, GetWidth(), GetHeight());
    Rect clip;
    context->GetClip(&clip);
    // A locked view outside the clip had nothing to draw, so it leaves no deferred redraw behind.
    if (!RectsOverlap(area, clip)) return;
    manager_flags_ |= kDeferredRedraw;
    IntersectRect(area, clip);
    const Rect& owner_view = owner->GetViewRect();
    // The area is turned from drawing coordinates into the owner's content coordinates. With
    // area.left 60, origin_x 10 and the owner scrolled to 200, it starts at 60 + 200 - 10 = 250.
    owner->InvalidateContentRect(OffsetRectBy(area, SaturatingAdd(owner_view.left, -origin_x),
                                              SaturatingAdd(owner_view.top, -origin_y)));
    return;
  }
  // The bars have to be settled before formatting, since the content is given view_rect_ and the
  // presence of each bar.
  if (MatchFramesToMode()) LayoutScrollBars();
  DisplayElement* content = GetContent();
  if (content == nullptr) {
    DisplayElement::Draw(x, y, origin_x, origin_y, context);
    return;
  }
  if (scroll_bar_mode_ != kScrollBarsAuto) {
    FormatContent(content);
  } else {
    // Each added bar shrinks the view, which may make the content need the other one, so it is
    // formatted again after each change. The loop ends when the content fits, asks for a bar it
    // already has, or reaches the pass limit.
    for (int pass = 0; pass < kMaxFormatPasses; ++pass) {
      int answer = content->Format(view_rect_, horizontal_frame_ != nullptr,
                                   vertical_frame_ != nullptr);
      ScrollAxis axis;
      if (answer == kFormatNeedsVertical) {
        if (vertical_frame_ != nullptr) break;
        axis = ScrollAxis::kVertical;
      } else if (answer == kFormatNeedsHorizontal) {
        if (horizontal_frame_ != nullptr) break;
        axis = ScrollAxis::kHorizontal;
      } else {
        break;
      }
      // Without this a factory that refuses would leave the answer the same and the content would
      // be formatted again for nothing.
      if (!MakeFrame(axis)) break;
      LayoutScrollBars();
    }
    // Frames the content no longer needs go, the height tested again after
    // the width (taking the horizontal bar away gives the height back).
    Rect bounds;
    GetContentBounds(&bounds);
    // The order matters: the layout enlarges view_rect_, the content is formatted to that larger
    // area, and the fresh bounds serve the tests that follow.
    auto remove = [&](ScrollAxis axis) {
      DestroyFrame(axis);
      LayoutScrollBars();
      FormatContent(content);
      GetContentBounds(&bounds);
    };
    // Reads bounds and view_rect_ as they stand at each call. Content 95 high does not fit beside
    // a 16-pixel horizontal bar in a 100-high view (84 left), but fits once that bar is removed,
    // so the vertical one goes as well.
    auto height_fits = [&] { return HeightOf(bounds) <= HeightOf(view_rect_); };
    if (height_fits() && vertical_frame_ != nullptr) remove(ScrollAxis::kVertical);
    if (WidthOf(bounds) <= WidthOf(view_rect_) && horizontal_frame_ != nullptr) {
      remove(ScrollAxis::kHorizontal);
    }
    if (height_fits() && vertical_frame_ != nullptr) remove(ScrollAxis::kVertical);
  }
  // Formatting may have shortened the content, leaving the window past its end.
  ClampViewRect();
  // Each draw brings the focus rectangle into view. It is relative to its display, so the
  // display's place in the content is added before scrolling.
  if (focus_ != nullptr) {
    Rect focus;
    if (focus_->GetFocusRect(&focus)) {
      Rect at;
      GetDisplayRectInContent(&at, focus_);
      ScrollRectIntoView(OffsetRectBy(focus, at.left, at.top));
    }
  }
  DisplayElement::Draw(x, y, origin_x, origin_y, context);
}

namespace {
// Draws of reading views so far (UI thread only): a reader tells by it
// whether a reader nested in it drew.
uint32_t g_reader_draws = 0;
}  // namespace

// Draws the content shifted by the scroll position and clipped to the content area, and runs the
// page capture for speech around it. The clip found on entry is put back before the corner is
// filled.
void DisplayManager::DrawContent(int32_t x, int32_t y, RenderContext* context) {
  if (context == nullptr) return;
  // The view's corner follows the scroll bars; its size stays.
  int64_t view_width = WidthOf(view_rect_);
  int64_t view_height = HeightOf(view_rect_);
  // Here the bars decide the position, without clamping or invalidating, so a bar that has moved
  // is followed in this same draw. An axis without a bar keeps the position of view_rect_.
  int32_t view_left = horizontal_frame_ != nullptr ? horizontal_frame_->GetPosition() : view_rect_.left;
  int32_t view_top = vertical_frame_ != nullptr ? vertical_frame_->GetPosition() : view_rect_.top;
  view_rect_ = RectAt(view_left, view_top, view_width, view_height);

  Rect insets;
  GetInsets(&insets);
  Rect area = RectAt(SaturatingAdd(x, insets.left), SaturatingAdd(y, insets.top), view_width,
                     view_height);
  // While a page is read aloud the whole page is drawn, so every text run
  // feeds the page text.  A reader starts the text afresh; views nested in
  // it add to it.
  bool capturing = SpeakPageRequestFlag.load() != 0;
  bool reads = capturing && IsPageReader();
  uint32_t readers_before = g_reader_draws;
  if (reads) {
    FreePageTextBuffer();
    ++g_reader_draws;
    // Taken again after counting this reader itself. If the count goes from 4 to 5 and is still 5
    // after the content is drawn, no nested reader drew; at 6 one did, and this reader stays
    // silent.
    readers_before = g_reader_draws;
  }
  DisplayElement* content = GetContent();
  Rect saved;
  context->GetClip(&saved);
  // While capturing, the content is drawn even when the view lies outside the clip, since
  // off-screen text must also reach the page text.
  if (content != nullptr && (capturing || RectsOverlap(area, saved))) {
    context->SetClip(capturing ? kPageCaptureClip : Intersection(area, saved));
    const Rect& placed = content->rect();
    // The content's corner is moved back by the scroll position: content at 0, scrolled to 150 in
    // an area starting at 20, is drawn from -130.
    content->Draw(ClampEdge(static_cast<int64_t>(placed.left) - view_left + area.left),
                  ClampEdge(static_cast<int64_t>(placed.top) - view_top + area.top), area.left,
                  area.top, context);
    context->SetClip(saved);
  }
  // The reader ends the text and, on one read of the word the speech thread
  // writes, speaks it; while speech is busy the request stays and the next
  // draw captures the page again.  A reader nested in this one reads its
  // page alone: this one, outside it, then says nothing.
  if (reads && g_reader_draws == readers_before) {
    ClosePageText();
    if (SpeechBusyFlag.load() == 0 && SpeakPageRequestFlag.load() != 0) {
      // The request is used up before speaking, and also when there is no text, so an empty page
      // is not captured again on each draw.
      SpeakPageRequestFlag.store(0);
      if (PageTextBuffer != nullptr) SpeakThroughHook(PageTextBuffer);
    }
  }
  if (vertical_frame_ != nullptr && horizontal_frame_ != nullptr &&
      EngineOptions::Get(kOptionFillScrollCorner) != 0) {
    // The corner begins one pixel past the inclusive area edges. With area.right at 183 and a bar
    // 16 wide it covers columns 184 to 199.
    Rect corner{SaturatingAdd(area.right, 1), SaturatingAdd(area.bottom, 1),
                SaturatingAdd(area.right, vertical_frame_->GetWidth()),
                SaturatingAdd(area.bottom, horizontal_frame_->GetHeight())};
    uint32_t colour = context->SetColour(static_cast<uint32_t>(EngineOptions::Get(kOptionScrollCornerColor)));
    context->DrawRect(corner, colour, colour, 1);
  }
}

// ---------------------------------------------------------------------------
// Invalidation and painting.

void DisplayManager::InvalidateContentRect(const Rect& rect) {
  // What is scrolled out of view needs no repaint, so it is dropped here and the rest is clipped
  // before it travels outward.
  if (!RectsOverlap(rect, view_rect_)) return;
  Rect clipped = Intersection(rect, view_rect_);
  // Only the top view keeps a dirty list. Its rectangles stay in content coordinates, and
  // PaintDirtyRects turns them into screen coordinates.
  if (IsTop()) {
    manager_flags_ |= kRepaintPending;
    AddDirtyRect(clipped);
    return;
  }
  Rect insets;
  GetInsets(&insets);
  // Content coordinates become those in which this view's own rectangle is given. For a view at 50
  // with inset 2, scrolled to 200, content column 210 becomes 210 + 50 - 200 + 2 = 62.
  Rect shifted = OffsetRectBy(clipped,
                              ClampEdge(static_cast<int64_t>(this->rect().left) - view_rect_.left + insets.left),
                              ClampEdge(static_cast<int64_t>(this->rect().top) - view_rect_.top + insets.top));
  if (DisplayElement* parent = this->parent()) {
    parent->InvalidateChildRect(this, shifted);
  } else if (DisplayManager* owner = GetOwner()) {
    owner->InvalidateContentRect(shifted);
  }
}

void DisplayManager::Invalidate() {
  if (!IsTop()) {
    DisplayElement::Invalidate();
    return;
  }
  InvalidateView();
  // The bars lie outside the content area, so each is marked separately.
  if (vertical_frame_ != nullptr) vertical_frame_->Invalidate();
  if (horizontal_frame_ != nullptr) horizontal_frame_->Invalidate();
}

void DisplayManager::InvalidateChildRect(DisplayElement* child, const Rect& rect) {
  if (!IsTop()) {
    DisplayElement::InvalidateChildRect(child, rect);
    return;
  }
  // A child of the top view itself (a scroll-bar frame) lies beside the
  // view's content area: its rectangle, in the view's own coordinates, joins
  // the dirty list in content coordinates, clipped to the view's rectangle
  // rather than to the content area.
  Rect insets;
  GetInsets(&insets);
  // The inverse of the shift in PaintDirtyRects. Scrolled to 200 with inset 2, a bar at column 184
  // is listed at 184 + 198 = 382, and painting brings it back to 184 from the view's edge.
  int32_t dx = ClampEdge(static_cast<int64_t>(view_rect_.left) - insets.left);
  int32_t dy = ClampEdge(static_cast<int64_t>(view_rect_.top) - insets.top);
  Rect inner = OffsetRectBy(
      RectAt(insets.left, insets.top, GetWidth() - static_cast<int64_t>(insets.left) - insets.right,
             GetHeight() - static_cast<int64_t>(insets.top) - insets.bottom),
      dx, dy);
  Rect shifted = OffsetRectBy(rect, dx, dy);
  if (!RectsOverlap(shifted, inner)) return;
  manager_flags_ |= kRepaintPending;
  AddDirtyRect(Intersection(shifted, inner));
}

// Keeps the list cheap to paint. For each stored rectangle it weighs keeping the new one apart,
// growing the stored one over both, or cutting the two into pieces without overlap, and then
// carries out the cheapest choice.
void DisplayManager::AddDirtyRect(const Rect& rect) {
  if (IsEmpty(rect)) return;
  Rect added = rect;
  // Storing a rectangle costs as much as 10000 pixels of drawing.
  constexpr int64_t kRectCost = 10000;
  int64_t best = Area(added) + kRectCost;
  enum { kNone, kUnite, kSubtract } kind = kNone;
  Rect* candidate = nullptr;
  int code = 0;
  RecordListIter it;
  for (Rect* r = static_cast<Rect*>(dirty_.First(&it)); r != nullptr;
       r = static_cast<Rect*>(dirty_.Next(&it))) {
    // The cost of uniting is the extra area painted. For {0, 0, 99, 99} the limit is 20000:
    // uniting with {0, 50, 99, 149} costs 15000 - 10000 = 5000 and wins, while {200, 0, 299, 99}
    // costs 20000 and is kept apart.
    int64_t cost = Area(Union(added, *r)) - Area(*r);
    if (cost < best) {
      best = cost;
      candidate = r;
      kind = kUnite;
      // No growth means the stored rectangle already covers the new one, so the search can stop.
      if (cost < 1) {
        *r = Union(added, *r);
        return;
      }
    }
    if (RectsOverlap(added, *r)) {
      int edges = CompareRectEdges(*r, added);
      // The cost of cutting is the part of the new rectangle not yet covered, plus the price of
      // the extra pieces the cut leaves.
      cost = SubtractRectPieceCount(edges) * kRectCost - Area(Intersection(added, *r)) + Area(added);
      if (cost < best) {
        best = cost;
        candidate = r;
        kind = kSubtract;
        code = edges;
      }
    }
  }
  if (kind == kUnite) {
    *candidate = Union(added, *candidate);
    return;
  }
  if (kind == kSubtract) {
    // Starts out empty, so that it counts as a piece only if SubtractRect fills it.
    Rect extra{0, 0, -1, -1};
    int result = SubtractRect(*candidate, added, extra, code);
    if (result == kSubtractCovered) return;
    // When the third piece cannot be stored, the candidate is grown over it: some pixels are
    // painted twice, but none is lost.
    if (result == kSubtractKeepBoth && !IsEmpty(extra) && dirty_.PushFront(&extra) != 0) {
      *candidate = Union(*candidate, extra);
    }
    // A piece cut down to nothing covers no pixel and is not kept.
    if (IsEmpty(*candidate)) {
      // RemoveCurrent works on the iterator's record, and the search above has run past the
      // candidate, so the list is walked again to stand on it.
      for (Rect* r = static_cast<Rect*>(dirty_.First(&it)); r != nullptr;
           r = static_cast<Rect*>(dirty_.Next(&it))) {
        if (r == candidate) {
          dirty_.RemoveCurrent(&it);
          break;
        }
      }
      // The record is gone, so the fallback at the end must not write through this pointer.
      candidate = nullptr;
    }
    if (IsEmpty(added)) return;
  }
  // If storing fails after a cut, the remaining piece is joined to the candidate instead.
  if (dirty_.PushFront(&added) != 0 && candidate != nullptr) {
    *candidate = Union(*candidate, added);
  }
}

// Copies at most capacity rectangles, in content coordinates, and returns how many were written.
// The list itself is left as it is.
int32_t DisplayManager::GetDirtyRects(Rect* out, int32_t capacity) {
  int32_t count = 0;
  RecordListIter it;
  for (Rect* r = static_cast<Rect*>(dirty_.First(&it)); r != nullptr && count < capacity;
       r = static_cast<Rect*>(dirty_.Next(&it))) {
    out[count++] = *r;
  }
  return count;
}

void DisplayManager::PaintDirtyRects() {
  // While locked, the pending flag and the list are kept for a later call.
  if (draw_lock_ > 0) return;
  if (!IsTop()) {
    if (DisplayManager* owner = GetOwner()) owner->PaintDirtyRects();
    return;
  }
  RenderContext* context = render_context_;
  if (context == nullptr) return;
  Rect canvas;
  context->GetCanvasRect(&canvas);
  // The top view follows the size of its canvas. After a change everything is marked, which also
  // sets kRepaintPending, so the test below lets the paint go on.
  if (!RectEquals(canvas, rect())) {
    SetRect(canvas);
    Invalidate();
  }
  if (!(manager_flags_ & kRepaintPending)) return;
  // The flag and the list are emptied before drawing because Draw can invalidate again, for
  // instance when it scrolls to the focus. Those new rectangles wait for the next paint instead of
  // changing the list being walked.
  manager_flags_ &= static_cast<uint8_t>(~kRepaintPending);
  std::vector<Rect> taken;
  taken.reserve(static_cast<size_t>(dirty_.Count()));
  RecordListIter it;
  for (Rect* r = static_cast<Rect*>(dirty_.First(&it)); r != nullptr;
       r = static_cast<Rect*>(dirty_.Next(&it))) {
    taken.push_back(*r);
  }
  dirty_.Clear();
  Rect insets;
  GetInsets(&insets);
  const Rect& own = rect();
  Rect screen_area{SaturatingAdd(own.left, insets.left), SaturatingAdd(own.top, insets.top),
                   SaturatingAdd(own.right, -insets.right), SaturatingAdd(own.bottom, -insets.bottom)};
  // Worked out once, before the loop: the rectangles taken were recorded under this scroll
  // position, and a scroll during Draw must not shift the remaining ones.
  int32_t dx = ClampEdge(static_cast<int64_t>(own.left) + insets.left - view_rect_.left);
  int32_t dy = ClampEdge(static_cast<int64_t>(own.top) + insets.top - view_rect_.top);
  DisplayHold self(this);
  for (const Rect& dirty : taken) {
    Rect screen = OffsetRectBy(dirty, dx, dy);
    if (!RectsOverlap(screen, screen_area)) continue;
    IntersectRect(screen, screen_area);
    context->InvalidatePort(screen);
    context->BeginDraw();
    Rect saved;
    context->GetClip(&saved);
    context->SetClip(screen);
    Draw(own.left, own.top, own.left, own.top, context);
    context->SetClip(saved);
    context->EndDraw();
    // Drawing may have destroyed the view, and the next round would use its members.
    if (!self.alive()) return;
  }
}

// ---------------------------------------------------------------------------
// Focus and capture.

int DisplayManager::SetFocus(DisplayElement* display) {
  if (display == focus_) return 1;
  // Both holds are made before the first event, since the unfocus handler of the old display may
  // destroy either this view or the new target.
  DisplayHold self(this);
  DisplayHold target(display);
  if (DisplayElement* old = focus_) {
    old->ClearFlagBits(kDisplayFocused);
    EngineEvent unfocus;
    unfocus.type = kEventUnfocus;
    if (old->HandleEvent(&unfocus) == kEventElementGone) return kEventElementGone;
    if (!self.alive()) return kEventElementGone;
    // The handler may itself have moved the focus, so the field is cleared only if it still names
    // the old display.
    if (focus_ == old) focus_ = nullptr;
  }
  if (display != nullptr) {
    if (!target.alive()) return kEventElementGone;
    // Set before the event goes out, so the focus handler already finds its display as the focused
    // one. The flag follows once the display has survived the event.
    focus_ = display;
    EngineEvent focus;
    focus.type = kEventFocus;
    if (display->HandleEvent(&focus) == kEventElementGone) return kEventElementGone;
    if (!self.alive() || !target.alive()) return kEventElementGone;
    display->SetFlagBits(kDisplayFocused);
  }
  // The owner focuses this view in turn, so focus runs as a chain from the top view down to the
  // display, and keys can follow it.
  if (DisplayManager* owner = GetOwner()) {
    if (owner->SetFocus(this) == kEventElementGone) return kEventElementGone;
  }
  return 1;
}

// Returns 1 when the display did not have the focus, 0 when it was taken away, or
// kEventElementGone. The owner's focus is not touched.
int DisplayManager::KillFocus(DisplayElement* display) {
  if (display == nullptr || display != focus_) return 1;
  display->ClearFlagBits(kDisplayFocused);
  EngineEvent unfocus;
  unfocus.type = kEventUnfocus;
  DisplayHold self(this);
  if (display->HandleEvent(&unfocus) == kEventElementGone) return kEventElementGone;
  if (!self.alive()) return kEventElementGone;
  if (focus_ == display) focus_ = nullptr;
  return 0;
}

int DisplayManager::SetCapture(DisplayElement* display) {
  // A capture is not taken over: the holder has to release it first.
  if (capture_ != nullptr || display == nullptr) return 0;
  capture_ = display;
  if (DisplayManager* owner = GetOwner()) {
    // Each owner captures the view below it, so pointer events find their way down. The render
    // context is told of the top view's direct target, which for a nested display is the nested
    // view.
    owner->SetCapture(this);
  } else if (render_context_ != nullptr) {
    render_context_->SetCapture(display);
  }
  return 1;
}

void DisplayManager::ReleaseCapture(DisplayElement* display) {
  if (display == nullptr || capture_ != display) return;
  capture_ = nullptr;
  DisplayElement* released = display;
  DisplayManager* manager = this;
  while (DisplayManager* owner = manager->GetOwner()) {
    // If the owner's capture has since gone to something else, that one is left alone and the
    // render context is not told.
    if (owner->capture_ != manager) return;
    owner->capture_ = nullptr;
    // Keeps step with the walk, so that the render context is given the same display the top view
    // handed it in SetCapture.
    released = manager;
    manager = owner;
  }
  if (manager->render_context_ != nullptr) manager->render_context_->ReleaseCapture(released);
}

// These fields are plain pointers, so each has to be dropped here before the display goes. Unlike
// KillFocus it sends no event to the departing display.
void DisplayManager::ElementRemoved(DisplayElement* display) {
  if (display == nullptr) return;
  if (focus_ == display) {
    display->ClearFlagBits(kDisplayFocused);
    focus_ = nullptr;
  }
  if (hover_ == display) hover_ = nullptr;
  if (pressed_ == display) pressed_ = nullptr;
  if (capture_ == display) ReleaseCapture(display);
  // SetContent clears content_ before it detaches the old content, so a further report from that
  // step no longer matches and the calls do not loop.
  if (GetContent() == display) SetContent(nullptr);
}

// ---------------------------------------------------------------------------
// Input.

DisplayElement* DisplayManager::HitTestContent(int32_t x, int32_t y) {
  DisplayElement* content = GetContent();
  if (content == nullptr) return nullptr;
  return content->HitTest(x, y, view_rect_.left, view_rect_.top);
}

// Sends an event derived from another one, such as a click from a pointer release. Since the
// handler gets a copy, flags it sets stay there and do not reach the original.
int DisplayManager::Deliver(DisplayElement* target, EngineEvent* event, int32_t type) {
  EngineEvent copy = *event;
  copy.type = type;
  return target->HandleEvent(&copy);
}

int DisplayManager::DispatchEvent(EngineEvent* event) {
  // Handlers get the manager's own copy, in content coordinates; the flags
  // they set are handed back.
  EngineEvent e = *event;
  // Keys carry no position to shift. A pointer at column 30 with the view scrolled to 200 means
  // content column 230.
  if (IsPointerEvent(e.type)) {
    e.x += view_rect_.left;
    e.y += view_rect_.top;
  }
  int result;
  switch (e.type) {
    case kEventKeyDown:
      result = DispatchKeyDown(&e);
      break;
    case kEventKeyUp: {
      if (focus_ == nullptr) {
        DisplayElement* content = GetContent();
        if (content == nullptr) return kEventNotHandled;
        if (SetFocus(content) == kEventElementGone) return kEventElementGone;
        // The focus handler may have given the focus away again.
        if (focus_ == nullptr) return kEventNotHandled;
      }
      result = focus_->HandleEvent(&e);
      break;
    }
    case kEventPointerDown:
      result = DispatchPointerDown(&e);
      break;
    case kEventPointerMove:
    case kEventPointerOver:
      result = DispatchPointerMove(&e);
      break;
    case kEventPointerOut: {
      DisplayElement* hover = hover_;
      if (hover == nullptr) return kEventNotHandled;
      // Cleared before the event, so a handler that dispatches more pointer events does not find
      // the old display still hovered.
      hover_ = nullptr;
      result = hover->HandleEvent(&e);
      break;
    }
    case kEventPointerUp:
      result = DispatchPointerUp(&e);
      break;
    // Clicks, double clicks and key presses passed down to a nested view end here, since that view
    // has already made its own from the release or key-down it received.
    default:
      return kEventNotHandled;
  }
  event->flags = e.flags;
  return result;
}

int DisplayManager::DispatchKeyDown(EngineEvent* event) {
  if (focus_ == nullptr) {
    DisplayElement* content = GetContent();
    if (content == nullptr) return kEventNotHandled;
    if (SetFocus(content) == kEventElementGone) return kEventElementGone;
    if (focus_ == nullptr) return kEventNotHandled;
  }
  DisplayElement* focus = focus_;
  DisplayHold self(this);
  DisplayHold held(focus);
  if (focus->HandleEvent(event) == kEventElementGone) return kEventElementGone;
  // The key press goes to the same display as the key down, so that display must have survived.
  // The result returned is that of the key press.
  if (!held.alive() || !self.alive()) return kEventElementGone;
  return Deliver(focus, event, kEventKeyPress);
}

int DisplayManager::DispatchPointerDown(EngineEvent* event) {
  // With a capture in force the press goes straight to its holder; neither pressed_ nor the focus
  // changes.
  if (capture_ != nullptr) return capture_->HandleEvent(event);
  DisplayElement* target = HitTestContent(static_cast<int32_t>(event->x), static_cast<int32_t>(event->y));
  if (target == nullptr) target = GetContent();
  if (target == nullptr) return kEventNotHandled;
  // Remembered before the handler runs, so that DispatchPointerUp can tell whether the release is
  // on the same display, and so that ElementRemoved can clear it if the display goes.
  pressed_ = target;
  DisplayHold self(this);
  DisplayHold held(target);
  int result = target->HandleEvent(event);
  if (result == kEventElementGone) return kEventElementGone;
  if ((event->flags & kEventKeepFocus) || target == focus_) return result;
  if (!self.alive() || !held.alive()) return kEventElementGone;
  // The focus goes to the nearest display from the target up that takes it.
  DisplayElement* focusable = target;
  while (focusable != nullptr && !(focusable->IsFocusable() && !focusable->IsDisabled())) {
    focusable = focusable->GetParent();
  }
  if (focusable != nullptr && SetFocus(focusable) == kEventElementGone) return kEventElementGone;
  return result;
}

int DisplayManager::DispatchPointerMove(EngineEvent* event) {
  DisplayElement* target = HitTestContent(static_cast<int32_t>(event->x), static_cast<int32_t>(event->y));
  if (target == nullptr) target = GetContent();
  if (target == nullptr) return kEventHandled;
  DisplayHold self(this);
  DisplayHold held(target);
  if (target != hover_) {
    DisplayElement* old = hover_;
    // Updated before the out and over events, so that an event sent from within those handlers
    // does not repeat the change.
    hover_ = target;
    if (old != nullptr) {
      if (Deliver(old, event, kEventPointerOut) == kEventElementGone) return kEventElementGone;
      if (!self.alive() || !held.alive()) return kEventElementGone;
    }
    // If the incoming event is itself an over event, the last line delivers it, and a second one
    // here would double it.
    if (event->type != kEventPointerOver) {
      if (Deliver(target, event, kEventPointerOver) == kEventElementGone) return kEventElementGone;
      if (!self.alive() || !held.alive()) return kEventElementGone;
    }
  }
  // Hovering is tracked even during a capture; only the move itself is diverted to the holder.
  if (event->type == kEventPointerMove && capture_ != nullptr) return capture_->HandleEvent(event);
  return target->HandleEvent(event);
}

int DisplayManager::DispatchPointerUp(EngineEvent* event) {
  DisplayElement* target = capture_;
  if (target == nullptr) {
    target = HitTestContent(static_cast<int32_t>(event->x), static_cast<int32_t>(event->y));
    if (target == nullptr) target = GetContent();
  }
  if (target == nullptr) return kEventHandled;
  DisplayHold self(this);
  DisplayHold held(target);
  if (target->HandleEvent(event) == kEventElementGone) return kEventElementGone;
  if (!self.alive()) return kEventElementGone;
  // A click needs press and release on the same display. Otherwise the release has been delivered,
  // but no click follows.
  if (target != pressed_) {
    pressed_ = nullptr;
    return kEventNotHandled;
  }
  pressed_ = nullptr;
  if (!held.alive()) return kEventElementGone;
  int result = Deliver(target, event, kEventClick);
  if (result == kEventElementGone) return kEventElementGone;
  if (!self.alive() || !held.alive()) return kEventElementGone;
  // Only a second click on the display of the first makes a double click.
  uint32_t now = sys_get_ticks();
  // The weak reference answers null once the first display has died, so a new display at the same
  // address does not pass for it.
  bool same_display = click_display_ != nullptr && click_display_->Get() == target;
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32.
  // The second release has sent its own click before the double click, and clearing the flag makes
  // a third click start afresh.
  if (click_pending_ && same_display && now - last_click_time_ <= kDoubleClickMs) {
    click_pending_ = 0;
    return Deliver(target, event, kEventDoubleClick);
  }
  click_pending_ = 1;
  last_click_time_ = now;
  ReleaseWeakRef(click_display_);
  click_display_ = target->GetWeakRef();
  return result;
}

int DisplayManager::HandleEvent(EngineEvent* event) {
  if (event->type == kEventFocus) return kEventNotHandled;
  if (event->type == kEventUnfocus) {
    // A nested view that loses the focus takes it from its own focused display too. With none
    // focused, KillFocus does nothing and the event counts as handled.
    return KillFocus(focus_) == kEventElementGone ? kEventElementGone : kEventHandled;
  }
  if (!IsPointerEvent(event->type)) return DispatchEvent(event);
  // The owner's content coordinates become this view's coordinates.
  EngineEvent e = *event;
  int32_t x;
  int32_t y;
  GetOrigin(&x, &y);
  Rect insets;
  GetInsets(&insets);
  // With the view at 50 and an inset of 2, owner column 75 becomes 23. DispatchEvent then adds the
  // scroll position to reach content coordinates.
  e.x -= static_cast<intptr_t>(x) + insets.left;
  e.y -= static_cast<intptr_t>(y) + insets.top;
  int result = DispatchEvent(&e);
  event->flags = e.flags;
  return result;
}

void DisplayManager::Notify(void* source, const ControlNotice* notice) {
  if (notice != nullptr && notice->code == kScrollPositionChanged && source != nullptr &&
      (source == vertical_frame_ || source == horizontal_frame_)) {
    Rect view = view_rect_;
    if (source == vertical_frame_) {
      view = RectAt(view.left, vertical_frame_->GetPosition(), WidthOf(view), HeightOf(view));
    } else {
      view = RectAt(horizontal_frame_->GetPosition(), view.top, WidthOf(view), HeightOf(view));
    }
    SetViewRect(view);
    SetFlagBits(kDisplayScrolled);
    // Called again because SetViewRect stays quiet when the view is already at the bar's position,
    // as it is after DrawContent has taken it over.
    Invalidate();
    return;
  }
  if (IsRenderContextNotice(notice)) {
    // A nested view fetches the new context from its owner; a view without an owner keeps the one
    // it has.
    if (DisplayManager* owner = GetOwner()) SetRenderContext(owner->GetRenderContext());
  }
  DisplayElement::Notify(source, notice);
}

// ---------------------------------------------------------------------------
// Visibility and scrolling.

void DisplayManager::GetDisplayRectInContent(Rect* out, DisplayElement* display) {
  if (!Manages(display)) {
    *out = Rect{0, 0, 0, 0};
    return;
  }
  // The real parent: GetParent may answer an event parent elsewhere.
  DisplayElement* parent = display->parent();
  // Without a parent the display is placed by its own rectangle.
  if (parent == nullptr) {
    display->GetRect(out);
    return;
  }
  int32_t x;
  int32_t y;
  parent->GetChildOrigin(display, &x, &y);
  *out = RectAt(x, y, display->GetWidth(), display->GetHeight());
}

int32_t DisplayManager::IsRectVisible(const Rect& rect) {
  // Any overlap counts as visible; the rectangle need not be wholly inside.
  if (!RectsOverlap(rect, view_rect_)) return 0;
  DisplayManager* owner = GetOwner();
  if (owner == nullptr) return 1;
  int32_t x;
  int32_t y;
  GetOrigin(&x, &y);
  Rect insets;
  GetInsets(&insets);
  // Only the part seen through this view is passed on, so the owner cannot count a part that is
  // scrolled out here. Each owner repeats the test up to the top view.
  Rect clipped = Intersection(rect, view_rect_);
  return owner->IsRectVisible(
      OffsetRectBy(clipped, ClampEdge(static_cast<int64_t>(x) + insets.left - view_rect_.left),
                   ClampEdge(static_cast<int64_t>(y) + insets.top - view_rect_.top)));
}

int32_t DisplayManager::IsElementVisible(DisplayElement* display) {
  if (!Manages(display)) return 0;
  // The content itself counts as visible whatever the scroll position, without asking the owners.
  if (display == GetContent()) return 1;
  Rect at;
  GetDisplayRectInContent(&at, display);
  return IsRectVisible(at);
}

void DisplayManager::ScrollRectIntoView(const Rect& rect) {
  int64_t width = WidthOf(view_rect_);
  int64_t height = HeightOf(view_rect_);
  int64_t top = view_rect_.top;
  int64_t left = view_rect_.left;
  // Moves no further than needed: in a view 100 high at top 0, rows 250 to 299 give top 200. For
  // rows 50 to 249, too tall to fit, this gives 150 and the next line brings it to 50, so the
  // beginning is shown.
  if (rect.bottom > view_rect_.bottom) top = rect.bottom - height + 1;
  if (rect.top < top) top = rect.top;
  if (rect.right > view_rect_.right) left = rect.right - width + 1;
  if (rect.left < left) left = rect.left;
  SetViewRect(RectAt(ClampEdge(left), ClampEdge(top), width, height));
}

void DisplayManager::ScrollIntoView(DisplayElement* display) {
  if (!Manages(display)) return;
  Rect at;
  GetDisplayRectInContent(&at, display);
  ScrollRectIntoView(at);
}
