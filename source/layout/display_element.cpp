/*
 * Turns the tree of displays into pictures, hit answers and dirty rectangles, converting between
 * coordinate systems at each step. Drawing and hit testing walk down from parent to child, while
 * invalidation and origin queries climb towards the manager. Both walks down rely on children
 * being linked in ascending z order, which InsertByZ and SortChildrenByZ establish but the other
 * insert operations leave to the caller. Two facts are kept in the flags word, the cached bounds
 * and the presence of a fixed descendant, so changes to links, rectangles or fixedness here end by
 * refreshing them upwards.
 */
#include "layout/display_element.h"

#include <climits>

#include "document/engine_event.h"
#include "layout/display_manager.h"
#include "layout/render_context.h"

// Takes a 64-bit value so that the true sum is still known when it is compared: INT32_MAX + 1
// arrives as 2147483648 and comes back as 2147483647.
int32_t ClampEdge(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t SaturatingAdd(int32_t a, int32_t b) { return ClampEdge(static_cast<int64_t>(a) + b); }

// The four edges saturate separately, so a rectangle pushed against a limit gets smaller instead
// of wrapping to the other side.
Rect OffsetRectBy(const Rect& rect, int32_t dx, int32_t dy) {
  return Rect{SaturatingAdd(rect.left, dx), SaturatingAdd(rect.top, dy),
              SaturatingAdd(rect.right, dx), SaturatingAdd(rect.bottom, dy)};
}

// Relaxed order is enough because the counter is compared with zero and guards no other data.
DisplayElement::DisplayElement() { live_displays_.fetch_add(1, std::memory_order_relaxed); }

DisplayElement::~DisplayElement() {
  live_displays_.fetch_sub(1, std::memory_order_relaxed);
  // Leaving the parent comes first, so the parent's links, bounds and fixed flag are put right
  // while this display's own fields are still usable. The children are then detached one by one,
  // each losing its manager on the way.
  if (parent_ != nullptr) parent_->RemoveChild(this);
  while (first_child_ != nullptr) RemoveChild(first_child_);
  // The manager forgets this display as focus, capture, hover, pressed or
  // content display.  Virtual calls from here reach this class's own
  // operations only; derived parts have already ended.
  DisplayElement::SetManager(nullptr);
  ReleaseWeakRef(manager_);
  manager_ = nullptr;
}

// The answer may be null even when manager_ is set, since the reference is weak; callers test it
// on each use.
DisplayManager* DisplayElement::GetManager() const {
  return manager_ != nullptr ? static_cast<DisplayManager*>(manager_->Get()) : nullptr;
}

RenderContext* DisplayElement::GetRenderContext() const {
  DisplayManager* manager = GetManager();
  return manager != nullptr ? manager->GetRenderContext() : nullptr;
}

// ---------------------------------------------------------------------------
// Notices, events and drawing.

void DisplayElement::Notify(void* /*source*/, const ControlNotice* notice) {
  if (!IsRenderContextNotice(notice) || GetManager() == nullptr) return;
  for (DisplayElement* child = first_child_; child != nullptr;) {
    // The next link is read before the call, so a child that unlinks itself while handling the
    // notice does not end the walk early.
    DisplayElement* next = child->next_sibling_;
    child->Notify(this, notice);
    child = next;
  }
}

void DisplayElement::DrawContent(int32_t, int32_t, RenderContext*) {}

int DisplayElement::HandleEvent(EngineEvent*) { return kEventHandled; }

int DisplayElement::Format(const Rect&, int32_t, int32_t) { return kFormatFits; }

// Chooses the corner the child's rectangle is added to. With the view's corner at (0, 0), this
// display drawn at (10, -300) and a child at (5, 5), a fixed child is drawn at (5, 5) and an
// ordinary one at (15, -295).
void DisplayElement::DrawChild(DisplayElement* child, int32_t x, int32_t y, int32_t origin_x,
                               int32_t origin_y, RenderContext* context) {
  if (child->IsFixed()) {
    child->Draw(SaturatingAdd(origin_x, child->rect_.left),
                SaturatingAdd(origin_y, child->rect_.top), origin_x, origin_y, context);
  } else {
    child->Draw(SaturatingAdd(x, child->rect_.left), SaturatingAdd(y, child->rect_.top),
                origin_x, origin_y, context);
  }
}

void DisplayElement::Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
                          RenderContext* context) {
  if (context == nullptr) return;
  Rect saved;
  context->GetClip(&saved);
  Rect clip = saved;
  bool clipped = false;
  if (ClipsToBounds()) {
    Rect visible;
    GetVisibleBounds(&visible);
    // Visible bounds are in parent coordinates, while (x, y) is where the corner of rect_ lands in
    // the drawing. The difference moves one to the other: with rect_.left 20 and x 50 the shift is
    // 30, so a visible left edge of 12 becomes 42.
    visible = OffsetRectBy(visible, SaturatingAdd(x, -rect_.left), SaturatingAdd(y, -rect_.top));
    // Nothing of this subtree can show, and the context's clip has not been touched yet, so there
    // is nothing to restore.
    if (!RectsOverlap(visible, saved)) return;
    IntersectRect(clip, visible);
    context->SetClip(clip);
    clipped = true;
  }
  // Children are kept in ascending z order: those below 0 first, then the
  // display itself, then the rest.  A child may move or go while another
  // draws, so each step reads the next link only after the call.
  DisplayElement* child = first_child_;
  // Stops at the first child that is not below 0; the second loop goes on from that same child, so
  // no child is visited by both.
  for (; child != nullptr && child->GetZIndex() < 0; child = child->next_sibling_) {
    DrawChild(child, x, y, origin_x, origin_y, context);
  }
  // Edges are inclusive, so the far edge is x plus the difference of the edges: a rectangle from 0
  // to 9 drawn at 50 ends at 59.
  Rect own{x, y, SaturatingAdd(x, rect_.right - rect_.left), SaturatingAdd(y, rect_.bottom - rect_.top)};
  // This test skips the display's own content alone. Children may reach outside the rectangle and
  // are still drawn.
  if (RectsOverlap(own, clip)) DrawContent(x, y, context);
  for (; child != nullptr; child = child->next_sibling_) {
    DrawChild(child, x, y, origin_x, origin_y, context);
  }
  // The caller goes on to draw siblings with the same context, so the narrowed clip must not
  // outlast this call.
  if (clipped) context->SetClip(saved);
}

// ---------------------------------------------------------------------------
// Geometry.

void DisplayElement::GetBounds(Rect* out) {
  // The cached union is trusted as long as the flag stands, so whatever changes a rectangle, a
  // child link or a child's fixedness has to call DropCachedBounds.
  if (flags_ & kDisplayBoundsCached) {
    *out = cached_bounds_;
    return;
  }
  Rect bounds = rect_;
  for (DisplayElement* child = first_child_; child != nullptr; child = child->next_sibling_) {
    // A fixed child's rectangle is relative to the view, so it has no meaningful place in this
    // union.
    if (child->IsFixed()) continue;
    Rect child_bounds;
    child->GetBounds(&child_bounds);
    // A child answers in this display's coordinates, so its bounds are moved by the own corner
    // first. With rect_ spanning 10 to 19 and a child 5 to 14, the child covers 15 to 24 and the
    // union is 10 to 24.
    RectUnion(bounds, OffsetRectBy(child_bounds, rect_.left, rect_.top));
  }
  cached_bounds_ = bounds;
  flags_ |= kDisplayBoundsCached;
  *out = bounds;
}

// Climbs by asking the parent for this display's own corner, then adds the child's offset. A root
// at 0, a box at 8 and a child at 5 give 13. A fixed child ends the climb at once, because its
// offset counts from the view's corner.
void DisplayElement::GetChildOrigin(DisplayElement* child, int32_t* x, int32_t* y) {
  int32_t base_x;
  int32_t base_y;
  if (child->IsFixed()) {
    DisplayManager* manager = GetManager();
    // Without a manager the view's corner is taken as (0, 0).
    Rect view{0, 0, -1, -1};
    if (manager != nullptr) view = manager->GetViewRect();
    base_x = view.left;
    base_y = view.top;
  } else if (parent_ != nullptr) {
    parent_->GetChildOrigin(this, &base_x, &base_y);
  } else {
    // The root of a view's tree: its rectangle is in content coordinates.
    base_x = rect_.left;
    base_y = rect_.top;
  }
  *x = SaturatingAdd(base_x, child->rect_.left);
  *y = SaturatingAdd(base_y, child->rect_.top);
}

int32_t DisplayElement::GetFocusRect(Rect*) { return 0; }

// The initial rectangle {0, 0, -1, -1} contains no point, as its right edge lies before its left.
int32_t DisplayElement::ContainsPoint(int32_t x, int32_t y) {
  return x >= rect_.left && x <= rect_.right && y >= rect_.top && y <= rect_.bottom;
}

DisplayElement* DisplayElement::HitTestChild(DisplayElement* child, int32_t x, int32_t y,
                                             int32_t origin_x, int32_t origin_y) {
  // A fixed child's rectangle is placed against the view's corner, so the
  // point is asked relative to it, as the child is drawn.
  if (child->IsFixed()) {
    // Once the point is relative to the view's corner, that corner itself is (0, 0) for the whole
    // subtree below.
    return child->HitTest(SaturatingAdd(x, -origin_x), SaturatingAdd(y, -origin_y), 0, 0);
  }
  // Point and view corner are shifted together, so a fixed display deeper down can still be
  // measured against the view. With rect_ at (10, 5), the point (30, 40) becomes (20, 35).
  return child->HitTest(SaturatingAdd(x, -rect_.left), SaturatingAdd(y, -rect_.top),
                        SaturatingAdd(origin_x, -rect_.left), SaturatingAdd(origin_y, -rect_.top));
}

DisplayElement* DisplayElement::HitTest(int32_t x, int32_t y, int32_t origin_x,
                                        int32_t origin_y) {
  if (ClipsToBounds()) {
    Rect visible;
    GetVisibleBounds(&visible);
    if (x < visible.left || x > visible.right || y < visible.top || y > visible.bottom) {
      return nullptr;
    }
  }
  // Runs the drawing order backwards, so what was painted last is found first: children from 0 up,
  // then the display itself, then those below 0.
  DisplayElement* child = last_child_;
  for (; child != nullptr && child->GetZIndex() >= 0; child = child->previous_sibling_) {
    if (DisplayElement* hit = HitTestChild(child, x, y, origin_x, origin_y)) return hit;
  }
  if (ContainsPoint(x, y)) return this;
  for (; child != nullptr; child = child->previous_sibling_) {
    if (DisplayElement* hit = HitTestChild(child, x, y, origin_x, origin_y)) return hit;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Linking.

void DisplayElement::Unlink(DisplayElement* child) {
  if (child->previous_sibling_ != nullptr) {
    child->previous_sibling_->next_sibling_ = child->next_sibling_;
  } else {
    first_child_ = child->next_sibling_;
  }
  if (child->next_sibling_ != nullptr) {
    child->next_sibling_->previous_sibling_ = child->previous_sibling_;
  } else {
    last_child_ = child->previous_sibling_;
  }
  // The child's parent_ is left as it was. RemoveChild clears it, Adopt sets the new one, and
  // SortChildrenByZ relies on it staying.
  child->next_sibling_ = nullptr;
  child->previous_sibling_ = nullptr;
}

// Expects a child that is in no list, and leaves parent_ to the caller. The child's own links are
// taken before the neighbours are changed, because reference->next_sibling_ is overwritten further
// down.
void DisplayElement::LinkAfter(DisplayElement* reference, DisplayElement* child) {
  child->previous_sibling_ = reference;
  child->next_sibling_ = reference != nullptr ? reference->next_sibling_ : first_child_;
  if (child->next_sibling_ != nullptr) {
    child->next_sibling_->previous_sibling_ = child;
  } else {
    last_child_ = child;
  }
  if (reference != nullptr) {
    reference->next_sibling_ = child;
  } else {
    first_child_ = child;
  }
}

bool DisplayElement::Adopt(DisplayElement* child) {
  if (child->parent_ != nullptr) {
    DisplayElement* old_parent = child->parent_;
    old_parent->Unlink(child);
    // A move within the same parent alters neither the union of bounds nor the fixed flag nor the
    // manager, so the rest is skipped.
    if (old_parent == this) return true;
    old_parent->DropCachedBounds();
    // Comes after Unlink, so the old parent's flag is computed from the children that remain.
    if (child->flags_ & (kDisplayFixed | kDisplayHasFixedDescendant)) RefreshFixedUpward(old_parent);
  }
  DropCachedBounds();
  child->parent_ = this;
  // The child already names its new parent here but is not yet in the list of children; LinkChild
  // places it afterwards.
  child->SetManager(GetManager());
  return false;
}

void DisplayElement::LinkChild(DisplayElement* child, DisplayElement* reference, Place place) {
  if (child == nullptr || child == this || child == reference) return;
  // A reference belonging to another parent counts as none, which puts the child last.
  if (reference != nullptr && reference->parent_ != this) reference = nullptr;
  bool moved = Adopt(child);
  // Adopting may have changed the links (a manager's departure reports
  // back); a reference that left is taken as none.
  if (reference != nullptr && reference->parent_ != this) reference = nullptr;
  DisplayElement* after;
  if (place == Place::kFirst) {
    after = nullptr;
  } else if (reference == nullptr) {
    after = last_child_;
  } else {
    // The previous sibling has to be read after Adopt. With children A, B, C and B inserted before
    // C, unlinking B makes A the previous sibling of C, and B goes back between them. A null
    // previous sibling means first place.
    after = place == Place::kAfter ? reference : reference->previous_sibling_;
  }
  LinkAfter(after, child);
  // A child that was already here had its flags counted in this display's flag, so a refresh is
  // needed for newcomers alone.
  if (!moved && (child->flags_ & (kDisplayFixed | kDisplayHasFixedDescendant))) {
    RefreshFixedUpward(this);
  }
}

void DisplayElement::InsertAfter(DisplayElement* reference, DisplayElement* child) {
  LinkChild(child, reference, Place::kAfter);
}

void DisplayElement::InsertBefore(DisplayElement* reference, DisplayElement* child) {
  LinkChild(child, reference, Place::kBefore);
}

void DisplayElement::PrependChild(DisplayElement* child) { LinkChild(child, nullptr, Place::kFirst); }

// Goes through the virtual InsertAfter, so a class that overrides it also receives appended
// children.
void DisplayElement::AppendChild(DisplayElement* child) { InsertAfter(nullptr, child); }

void DisplayElement::InsertByZ(DisplayElement* child) {
  if (child == nullptr || child == this) return;
  int32_t z = child->GetZIndex();
  DisplayElement* after = last_child_;
  // Searches from the end, so a newcomer lands behind its equals: z 1 put among 0, 1, 1, 3 goes
  // after the second 1. The child itself is stepped over, since it cannot be its own reference.
  while (after != nullptr && (after == child || after->GetZIndex() > z)) {
    after = after->previous_sibling_;
  }
  // Already in place, which includes a first child with nothing to go after, as both sides are
  // then null.
  if (child->parent_ == this && child->previous_sibling_ == after) return;
  if (after != nullptr) {
    InsertAfter(after, child);
  } else {
    PrependChild(child);
  }
}

void DisplayElement::RemoveChild(DisplayElement* child) {
  if (child == nullptr || child->parent_ != this) return;
  Unlink(child);
  child->parent_ = nullptr;
  // The child is fully detached before its manager changes, so a manager told of the departure
  // finds it without parent or siblings.
  child->SetManager(nullptr);
  DropCachedBounds();
  if (child->flags_ & (kDisplayFixed | kDisplayHasFixedDescendant)) {
    RefreshFixedUpward(this);
  }
}

void DisplayElement::SortChildrenByZ() {
  // A selection sort that keeps equal z-indexes in their order: the first
  // child with the smallest z-index of the unsorted rest goes to the end of
  // the sorted part.
  DisplayElement* sorted = nullptr;  // the last child of the sorted part
  for (;;) {
    DisplayElement* rest = sorted != nullptr ? sorted->next_sibling_ : first_child_;
    if (rest == nullptr) return;
    DisplayElement* smallest = rest;
    int32_t smallest_z = rest->GetZIndex();
    for (DisplayElement* c = rest->next_sibling_; c != nullptr; c = c->next_sibling_) {
      int32_t z = c->GetZIndex();
      // The strict comparison keeps equal children in order. For z values 2, 0, 1, 0 the earlier 0
      // is moved to the front first and the later one follows it, giving 0, 0, 1, 2.
      if (z < smallest_z) {
        smallest = c;
        smallest_z = z;
      }
    }
    if (smallest != rest) {
      Unlink(smallest);
      // Parent, bounds and fixed flag need no refresh, as none of them depends on the order of the
      // children.
      LinkAfter(sorted, smallest);
    }
    sorted = smallest;
  }
}

// ---------------------------------------------------------------------------
// Managers and fixed displays.

void DisplayElement::SetManager(DisplayManager* manager) {
  // Returns early when nothing changes. The second half covers a manager that has gone: GetManager
  // answers null, yet manager_ still holds a reference, which must be released here and in the
  // children.
  if (GetManager() == manager && (manager != nullptr || manager_ == nullptr)) return;
  DisplayManager* old_manager = GetManager();
  ReleaseWeakRef(manager_);
  manager_ = manager != nullptr ? manager->GetWeakRef() : nullptr;
  // Told after manager_ has been replaced, so the old manager sees a display that no longer
  // belongs to it.
  if (old_manager != nullptr) old_manager->ElementRemoved(this);
  for (DisplayElement* child = first_child_; child != nullptr; child = child->next_sibling_) {
    child->SetManager(manager);
  }
}

bool DisplayElement::UpdateFixedDescendant() {
  bool any = false;
  for (DisplayElement* child = first_child_; child != nullptr; child = child->next_sibling_) {
    // Direct children are enough, because each one's own flag already sums up what lies beneath
    // it.
    if (child->flags_ & (kDisplayFixed | kDisplayHasFixedDescendant)) {
      any = true;
      break;
    }
  }
  uint16_t before = flags_;
  if (any) {
    flags_ |= kDisplayHasFixedDescendant;
  } else {
    flags_ &= static_cast<uint16_t>(~kDisplayHasFixedDescendant);
  }
  return flags_ != before;
}

void DisplayElement::SetFixed(bool fixed) {
  if (IsFixed() == fixed) return;
  if (fixed) {
    flags_ |= kDisplayFixed;
  } else {
    flags_ &= static_cast<uint16_t>(~kDisplayFixed);
  }
  // A fixed child leaves its parents' bounds, and they no longer clip.
  if (parent_ != nullptr) parent_->DropCachedBounds();
  // Follows the change of the own flag, since the parent reads it from its children. A null parent
  // ends the walk at once.
  RefreshFixedUpward(parent_);
}

// An ancestor's flag depends on its children's flags alone, so once one display's flag stays the
// same, those above it cannot change through this path.
void DisplayElement::RefreshFixedUpward(DisplayElement* from) {
  for (DisplayElement* up = from; up != nullptr && up->UpdateFixedDescendant();) up = up->parent_;
}

void DisplayElement::DropCachedBounds() {
  // Stops at the first display with nothing cached, so starting at a display without a cached
  // union leaves its ancestors untouched. RectChanged therefore starts a second walk at the
  // parent.
  for (DisplayElement* d = this; d != nullptr && (d->flags_ & kDisplayBoundsCached);
       d = d->parent_) {
    d->flags_ &= static_cast<uint16_t>(~kDisplayBoundsCached);
  }
}

// ---------------------------------------------------------------------------
// Invalidation.

void DisplayElement::Invalidate() { InvalidateRect(rect_); }

void DisplayElement::PassInvalidation(const Rect& rect) {
  if (!IsFixed() && parent_ != nullptr) {
    parent_->InvalidateChildRect(this, rect);
    return;
  }
  DisplayManager* manager = GetManager();
  if (manager == nullptr) return;
  if (IsFixed()) {
    // Content coordinates include scrolling, so a fixed rectangle is moved by the view's corner:
    // with the view at top 500, a top edge of 10 becomes 510.
    const Rect& view = manager->GetViewRect();
    manager->InvalidateContentRect(OffsetRectBy(rect, view.left, view.top));
  } else {
    // A display without a parent is the root, whose rectangle is already in content coordinates.
    manager->InvalidateContentRect(rect);
  }
}

void DisplayElement::InvalidateRect(const Rect& rect) { PassInvalidation(rect); }

void DisplayElement::InvalidateChildRect(DisplayElement*, const Rect& rect) {
  // Moves the rectangle into parent coordinates, the system that both the visible bounds and
  // PassInvalidation use.
  Rect shifted = OffsetRectBy(rect, rect_.left, rect_.top);
  if (ClipsToBounds()) {
    Rect visible;
    GetVisibleBounds(&visible);
    // A part that clipping hides would not be drawn, so the climb ends without a dirty rectangle.
    if (!RectsOverlap(shifted, visible)) return;
    IntersectRect(shifted, visible);
  }
  PassInvalidation(shifted);
}

// ---------------------------------------------------------------------------
// Placing.

void DisplayElement::RectChanged() {
  if (flags_ & kDisplayBoundsCached) DropCachedBounds();
  // The parent's union may include the old rectangle even when this one
  // had nothing cached.
  if (parent_ != nullptr) parent_->DropCachedBounds();
}

// Stores the rectangle and drops cached bounds; neither the old nor the new area is invalidated
// here, so repainting is left to the caller.
void DisplayElement::SetRect(const Rect& rect) {
  rect_ = rect;
  RectChanged();
}

void DisplayElement::MoveTo(int32_t x, int32_t y) {
  // The difference of two 32-bit edges may not fit 32 bits, so it is taken in 64. It is one less
  // than GetWidth: edges 10 and 19 give 9, and moving to 100 puts the right edge at 109.
  int64_t width = static_cast<int64_t>(rect_.right) - rect_.left;
  int64_t height = static_cast<int64_t>(rect_.bottom) - rect_.top;
  rect_ = Rect{x, y, ClampEdge(x + width), ClampEdge(y + height)};
  RectChanged();
}

// The bottom edge is inclusive, hence the -1: top 100 with height 20 gives 119. Height 0 gives 99,
// an empty rectangle above its own top.
void DisplayElement::SetHeight(int32_t height) {
  rect_.bottom = SaturatingAdd(rect_.top, SaturatingAdd(height, -1));
  RectChanged();
}

void DisplayElement::SetWidth(int32_t width) {
  rect_.right = SaturatingAdd(rect_.left, SaturatingAdd(width, -1));
  RectChanged();
}

// Sets both far edges before the single RectChanged, so the parent chain is walked once for the
// pair.
void DisplayElement::SetSize(int32_t width, int32_t height) {
  rect_.right = SaturatingAdd(rect_.left, SaturatingAdd(width, -1));
  rect_.bottom = SaturatingAdd(rect_.top, SaturatingAdd(height, -1));
  RectChanged();
}
