/*
 * Lays out, paints and measures a page against the view that shows it. Format compares the view's
 * size with the box, marks what went stale, lays out and answers from the bounds; Draw also lays
 * out first. Relayout sets the width and height, then places either the frameset or the flow
 * content with its positioned boxes, and last lets the document apply its pending scroll and
 * focus. The state flags decide which steps run, and state_.content_height carries the flow result
 * to the box height and the positioned boxes. The free functions at the end turn the view's focus
 * back into an element.
 */
#include "layout/body_box.h"

#include <algorithm>

#include "document/html_document.h"
#include "document/html_element.h"
#include "layout/box_display.h"
#include "layout/display_manager.h"
#include "layout/element_display.h"
#include "layout/float_context.h"

namespace {

constexpr uint16_t kStaleFlags =
    kFlowContentStale | kFlowPositionedStale | kFlowAnswersChanged | kFlowWidthChanged;
// Leaves out kFlowPositionedStale: when that flag alone is set, Relayout keeps the flow content
// and its height and redoes just the positioned boxes.
constexpr uint16_t kContentFlags = kFlowContentStale | kFlowAnswersChanged | kFlowWidthChanged;

// Rect edges are inclusive, so left 0 and right 799 give 800. The sum is made in 64 bits, because
// extreme edges would overflow 32.
int32_t WidthOf(const Rect& r) { return ClampEdge(static_cast<int64_t>(r.right) - r.left + 1); }
int32_t HeightOf(const Rect& r) { return ClampEdge(static_cast<int64_t>(r.bottom) - r.top + 1); }

// Sides of the box metrics.
constexpr int kTop = 0;
constexpr int kRight = 1;
constexpr int kLeft = 3;

}  // namespace

BodyBox::BodyBox(HTMLBodyElement* body) : FlowDisplay(body) { SetFlagBits(kDisplayFocusable); }

BodyBox::~BodyBox() {
  if (positioned_) positioned_->Release();
  positioned_ = nullptr;
}

// ---------------------------------------------------------------------------
// Sizes

void BodyBox::SetContainingWidth(int32_t, int32_t width) {
  // Compared before the field is overwritten. Format may already have set the box to this width,
  // and then only metrics that depend on percentages call for another width change.
  bool changed = state_.containing_width != width;
  state_.containing_width = width;
  GetMetrics()->SetContainingWidth(width);
  if (DisplayElement::GetWidth() != width || (changed && GetMetrics()->IsPercentDependent())) {
    SetWidth(width);
    NoteWidthChanged();
  }
}

void BodyBox::SetContainingHeight(int32_t height) { state_.containing_height = height; }

void BodyBox::GetSpecifiedHeight(int32_t* height, int* is_auto) {
  DisplayManager* view = View();
  *height = view ? HeightOf(view->GetViewRect()) : 0;
  *is_auto = view ? 0 : 1;
}

// The view's height is a minimum: with a view 600 high and no edges, content of 450 gives 600 and
// content of 900 gives 900. Outside a view the content height alone counts.
void BodyBox::ApplyHeight(int32_t top, int32_t bottom) {
  int32_t specified = 0;
  int is_auto = 1;
  GetSpecifiedHeight(&specified, &is_auto);
  int64_t content = is_auto ? state_.content_height : std::max(specified, state_.content_height);
  SetHeight(ClampEdge(content + top + bottom));
}

// Answers 0 while a layout is running, even though the stale flags are still set then.
int BodyBox::NeedsLayout() {
  return !state_.Has(kFlowLayoutInProgress) && state_.Has(kStaleFlags) ? 1 : 0;
}

void BodyBox::NoteAnswersChanged() {
  if (DisplayManager* view = View()) view->InvalidateView();
  FlowDisplay::NoteAnswersChanged();
}

void BodyBox::NotePositionedStale() {
  if (DisplayManager* view = View()) view->InvalidateView();
  FlowDisplay::NotePositionedStale();
}

void BodyBox::NoteContentStale() {
  if (DisplayManager* view = View()) view->InvalidateView();
  FlowDisplay::NoteContentStale();
}

// ---------------------------------------------------------------------------
// Layout

void BodyBox::Relayout() {
  DisplayManager* view = View();
  // Without a view the stale flags stay set, so the layout is still due once there is one.
  if (!view) return;
  const Rect& visible = view->GetViewRect();
  const int32_t width = WidthOf(visible);
  const int32_t height = HeightOf(visible);
  // Has the view's size but starts at 0,0, so the view rectangle's own position does not matter. A
  // view of 800 by 600 gives 0,0,799,599.
  const Rect placed{0, 0, width - 1, height - 1};
  // Must come before the margins and paddings are read below, since percentages among them are
  // resolved against this width.
  SetContainingWidth(width, width);
  SetContainingHeight(height);

  if (!LayoutFrameset(width, height)) {
    // The body's edges are its margins plus its paddings; its borders do
    // not count.
    BoxMetrics* metrics = GetMetrics();
    const int32_t left = metrics->GetMargin(kLeft) + metrics->GetPadding(kLeft);
    const int32_t top = metrics->GetMargin(kTop) + metrics->GetPadding(kTop);
    const int32_t right = metrics->GetMargin(kRight) + metrics->GetPadding(kRight);
    if (state_.Has(kContentFlags)) {
      FloatContext floats;
      // Both limits are inclusive: a width of 800 with edges of 8 gives 8 to 791, which is 784
      // across.
      floats.Init(left, width - right - 1);
      int32_t content = LayoutChildren(&floats, left, top);
      // The body grows to contain its floats.
      int32_t below = floats.ClearBoth(content + top) - top;
      state_.content_height = std::max(content, below);
      ApplyHeight(0, 0);
    }
    LayoutPositionedBoxes(placed, metrics->GetMargin(kLeft), metrics->GetMargin(kRight));
    // Cleared only now, because LayoutPositionedBoxes still reads kFlowPositionedStale.
    state_.flags &= static_cast<uint16_t>(~kStaleFlags);
  }

  // The scroll position and focus that waited for the page's layout.
  HTMLElement* element = GetElement();
  // The stale flags are clear by now on both paths; AcceptsFocusChanges would refuse focus while
  // they were set.
  if (HTMLDocument* document = element ? element->GetDocument() : nullptr) {
    document->ApplyPendingScroll();
    document->RestoreFocus();
  }
}

// The parent test makes this null until LayoutFrameset has appended the box, so Draw falls back to
// the ordinary content.
DisplayElement* BodyBox::GetFramesetBox() {
  HTMLBodyElement* body = static_cast<HTMLBodyElement*>(GetElement());
  HTMLElement* frameset = body ? body->GetFrameSet() : nullptr;
  DisplayElement* box = frameset ? frameset->GetExistingDisplay() : nullptr;
  return box && box->parent() == this ? box : nullptr;
}

bool BodyBox::LayoutFrameset(int32_t width, int32_t height) {
  // The FRAMESET's box is its element's display when that is also its own
  // layout unit (the element itself answers for elements without a box).
  HTMLBodyElement* body = static_cast<HTMLBodyElement*>(GetElement());
  HTMLElement* frameset = body ? body->GetFrameSet() : nullptr;
  if (!frameset) return false;
  DisplayElement* box = frameset->GetDisplay(1);
  LayoutUnit* unit = frameset->GetLayoutUnit();
  if (!box || !unit || unit == frameset) return false;
  while (DisplayElement* child = first_child()) RemoveChild(child);
  unit->SetContainingWidth(width, width);
  unit->SetContainingHeight(height);
  unit->PlaceAt(0, 0);
  AppendChild(box);
  // Relayout skips its own clearing when this function answers true, so the flags must be cleared
  // here.
  state_.flags &= static_cast<uint16_t>(~kStaleFlags);
  state_.content_height = height;
  state_.preferred_width = width;
  state_.min_width = width;
  return true;
}

void BodyBox::LayoutPositionedBoxes(const Rect& view, int32_t margin_left, int32_t margin_right) {
  if (positioned_) {
    Rect was;
    positioned_->GetRect(&was);
    // The geometry is kept between layouts and replaced when the view's size or the content height
    // differs. Content growing from 900 to 950 therefore places the boxes again, even if none was
    // marked stale.
    if (!RectEquals(was, view) ||
        positioned_->GetValue(kGeometryPaddingTop) != state_.content_height) {
      positioned_->Release();
      positioned_ = nullptr;
    }
  }
  bool run = state_.Has(kFlowPositionedStale);
  if (!positioned_) {
    int32_t values[DisplayGeometry::kValues] = {};
    values[kGeometryPaddingLeft] = margin_left;
    // This slot carries the content height, not a padding; the comparison above reads it back from
    // here.
    values[kGeometryPaddingTop] = state_.content_height;
    values[kGeometryPaddingRight] = margin_right;
    positioned_ = NewDisplayGeometry(view, values);
    // If no geometry could be made, run is false and the children are left as they are.
    run = positioned_ != nullptr;
  }
  if (!run) return;
  // Divides the children of the previous pass from those appended now: the content node first,
  // then what LayoutPositioned adds. The last call drops the old ones in front of it.
  PlaceholderBox marker(-2147483647);
  AppendChild(&marker);
  AppendChild(GetContentNode());
  LayoutPositioned(positioned_, positioned_);
  DropChildrenBefore(&marker);
}

// ---------------------------------------------------------------------------
// The display part

void BodyBox::Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
                   RenderContext* context) {
  // Comes before the context test, so a call with a null context still brings the layout up to
  // date.
  EnsureLayout();
  if (!context) return;
  if (DisplayElement* frameset = GetFramesetBox()) {
    frameset->Draw(SaturatingAdd(x, frameset->rect().left), SaturatingAdd(y, frameset->rect().top),
                   origin_x, origin_y, context);
    return;
  }
  HTMLElement* element = GetElement();
  if (element && !(element->GetFlags() & HTMLBodyElement::kNoBackgroundFlag)) {
    // Over the whole view, even below a short page.
    DisplayManager* view = View();
    Rect area{x, y, x + DisplayElement::GetWidth() - 1, y + DisplayElement::GetHeight() - 1};
    if (view) {
      const Rect& visible = view->GetViewRect();
      // Measured from the view's origin, not from x: with y at -500, origin_y at 0 and a view 600
      // high, the area runs from -500 to 599 and so reaches the view's lower edge.
      area.right = ClampEdge(static_cast<int64_t>(origin_x) + WidthOf(visible) - 1);
      area.bottom = ClampEdge(static_cast<int64_t>(origin_y) + HeightOf(visible) - 1);
    }
    PaintBackground(area, context);
  }
  for (DisplayElement* child = first_child(); child; child = child->next_sibling()) {
    const Rect& at = child->rect();
    // Fixed children ignore the page's offset. With y at -500 and origin_y at 0, a fixed box with
    // top 10 is drawn at 10, any other at -490.
    int32_t base_x = child->IsFixed() ? origin_x : x;
    int32_t base_y = child->IsFixed() ? origin_y : y;
    child->Draw(SaturatingAdd(base_x, at.left), SaturatingAdd(base_y, at.top), origin_x, origin_y,
                context);
  }
}

int BodyBox::Format(const Rect& view, int32_t has_horizontal, int32_t has_vertical) {
  const int32_t width = WidthOf(view);
  const int32_t height = HeightOf(view);
  // A new width makes the flow content stale; a new height alone affects just the positioned
  // boxes, which is cheaper.
  if (DisplayElement::GetWidth() != width) {
    SetSize(width, height);
    NoteWidthChanged();
  } else if (DisplayElement::GetHeight() != height) {
    SetSize(width, height);
    NotePositionedStale();
  }
  EnsureLayout();
  Rect bounds;
  GetBounds(&bounds);
  // One bar is asked for at a time, the vertical one first. Passing has_vertical as set lets a
  // later call get to the width test.
  if (HeightOf(bounds) > height && !has_vertical) return kFormatNeedsVertical;
  if (WidthOf(bounds) > width && !has_horizontal) return kFormatNeedsHorizontal;
  return kFormatFits;
}

void BodyBox::GetBounds(Rect* out) {
  DisplayElement::GetBounds(out);
  // Parts left of or above the page's origin must not ask for scroll bars: bounds from -50 to 799
  // count as 800 wide, not 850.
  if (out->left < 0) out->left = 0;
  if (out->top < 0) out->top = 0;
}

// ---------------------------------------------------------------------------
// Focus through the proxies

// Only a laid-out page in a view: until then the document keeps the focus
// and the anchor to scroll to, and gives them after the layout.
int BodyBox::AcceptsFocusChanges() {
  return View() != nullptr && !state_.Has(kStaleFlags | kFlowLayoutInProgress) ? 1 : 0;
}

int BodyBox::FocusElement(HTMLElement* element) {
  // Handed over before each use of the proxies, as the box may have changed views, or have none,
  // since the last call.
  proxies_.SetManager(View());
  return proxies_.FocusElement(element);
}

void BodyBox::BlurElement(HTMLElement* element) {
  proxies_.SetManager(View());
  proxies_.BlurElement(element);
}

void BodyBox::ForgetElement(HTMLElement* element) {
  proxies_.SetManager(View());
  proxies_.ForgetElement(element);
}

// ---------------------------------------------------------------------------
// The focused element

HTMLElement* GetElementOfFocus(DisplayElement* display) {
  if (!display) return nullptr;
  if (display->GetType() == kDisplayElementProxy) return static_cast<ElementProxyBox*>(display)->GetElement();
  BoxDisplayBase* box = BoxDisplayBase::FromDisplay(display);
  HTMLElement* element = box ? box->GetElement() : nullptr;
  if (element && element->GetElementType() == kElementTextNode) element = element->GetParent();
  return element;
}

HTMLElement* GetFocusedElementOf(HTMLDocument* document) {
  if (!document) return nullptr;
  // An element the document itself holds wins over the view's focus, and the body test below does
  // not apply to it.
  if (HTMLElement* waiting = document->GetFocusedElement()) return waiting;
  DisplayManager* view = document->GetView();
  HTMLElement* element = view ? GetElementOfFocus(view->GetFocus()) : nullptr;
  // The view resting on the page's own box (after a tap beside every link,
  // or on a new page) has focused nothing on it.
  if (element && element->GetElementType() == kElementBody) return nullptr;
  return element;
}
