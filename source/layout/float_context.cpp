/*
 * Places floats left and right and answers which columns they leave free at a given row. Records,
 * base edges and bottoms are kept in root coordinates, while callers pass and receive local ones,
 * converted through the x and y offsets. Floats met inside a line wait in the ring with the
 * offsets of their flow until PlacePending drains it. EnterBlock and LeaveBlock, like Inset and
 * Outset, must be called in matching pairs with the same amounts.
 */
#include "layout/float_context.h"

#include <algorithm>
#include <new>

#include "layout/layout_unit.h"

int PendingFloatRing::Put(const PendingFloat& entry) {
  // The index moves before the slot is filled, so the first entry after Clear lands in slot 1, and
  // index 29 wraps to 0. A full ring is detected before write_ changes.
  int16_t next = static_cast<int16_t>(write_ + 1 == kSlots ? 0 : write_ + 1);
  if (next == read_) return 0;
  write_ = next;
  slots_[write_] = entry;
  return 1;
}

int PendingFloatRing::Get(PendingFloat* entry) {
  if (read_ == write_) return 0;
  read_ = static_cast<int16_t>(read_ + 1 == kSlots ? 0 : read_ + 1);
  *entry = slots_[read_];
  return 1;
}

void FloatContext::Init(int32_t left, int32_t right) {
  FreeFloats();
  NoWrapDepth = 0;
  ring_.Clear();
  left_base_ = left;
  right_base_ = right;
  left_bottom_ = right_bottom_ = 0;
  x_offset_ = y_offset_ = 0;
}

void FloatContext::FreeFloats() {
  for (FloatEdgeRecord** list : {&left_, &right_}) {
    while (*list) {
      FloatEdgeRecord* next = (*list)->next;
      delete *list;
      *list = next;
    }
  }
}

// Bottom rows are inclusive, hence the 1: a float ending at root row 39 with a y offset of -10
// clears to local row 30.
int32_t FloatContext::ClearLeft(int32_t y) const { return std::max(y, y_offset_ + left_bottom_ + 1); }

int32_t FloatContext::ClearRight(int32_t y) const { return std::max(y, y_offset_ + right_bottom_ + 1); }

int32_t FloatContext::ClearBoth(int32_t y) const {
  return std::max(y, y_offset_ + std::max(left_bottom_, right_bottom_) + 1);
}

int32_t FloatContext::ClearFor(LayoutUnit* unit, int32_t y) const {
  switch (unit->GetClear()) {
    case kClearLeft:
      return ClearLeft(y);
    case kClearRight:
      return ClearRight(y);
    case kClearBoth:
      return ClearBoth(y);
    default:
      return y;
  }
}

void FloatContext::EnterBlock(int32_t dx, int32_t dy) {
  // From an offset of 0, entering a block at dx 10 makes root column 10 its local column 0.
  x_offset_ -= dx;
  y_offset_ -= dy;
}

void FloatContext::LeaveBlock(int32_t dx, int32_t dy) {
  x_offset_ += dx;
  y_offset_ += dy;
}

void FloatContext::Inset(int32_t left, int32_t right) {
  left_base_ += left;
  right_base_ -= right;
}

void FloatContext::Outset(int32_t left, int32_t right) {
  left_base_ -= left;
  right_base_ += right;
}

const FloatEdgeRecord* FloatContext::LeftFloatAt(int32_t r) const {
  // left_bottom_ is at least the bottom of every left record, so below it the list need not be
  // walked.
  if (r > left_bottom_) return nullptr;
  const FloatEdgeRecord* best = nullptr;
  for (const FloatEdgeRecord* rec = left_; rec; rec = rec->next) {
    // Newest first: a later record only wins with a strictly larger edge.
    if (rec->top <= r && r <= rec->bottom && (!best || rec->edge > best->edge)) best = rec;
  }
  return best;
}

const FloatEdgeRecord* FloatContext::RightFloatAt(int32_t r) const {
  if (r > right_bottom_) return nullptr;
  const FloatEdgeRecord* best = nullptr;
  for (const FloatEdgeRecord* rec = right_; rec; rec = rec->next) {
    if (rec->top <= r && r <= rec->bottom && (!best || rec->edge < best->edge)) best = rec;
  }
  return best;
}

int32_t FloatContext::LeftEdgeAt(int32_t y) const {
  const FloatEdgeRecord* rec = LeftFloatAt(y - y_offset_);
  return x_offset_ + (rec ? std::max(left_base_, rec->edge) : left_base_);
}

int32_t FloatContext::RightEdgeAt(int32_t y) const {
  const FloatEdgeRecord* rec = RightFloatAt(y - y_offset_);
  return x_offset_ + (rec ? std::min(right_base_, rec->edge) : right_base_);
}

int32_t FloatContext::NextYWithWidth(int32_t y, int32_t width) const {
  int32_t r = y - y_offset_;
  const FloatEdgeRecord* l = LeftFloatAt(r);
  const FloatEdgeRecord* rt = RightFloatAt(r);
  auto avail = [&] { return (rt ? rt->edge : right_base_) - (l ? l->edge : left_base_); };
  // Each step moves below at least one float, so the loop ends after as many
  // steps as there are floats.
  while ((l || rt) && avail() < width) {
    int32_t bottom;
    if (l && rt)
      bottom = std::min(l->bottom, rt->bottom);
    else
      bottom = l ? l->bottom : rt->bottom;
    // With a left float ending at row 39 and a right one at row 59, the next row tried is 40,
    // where the right one still counts.
    r = bottom + 1;
    l = LeftFloatAt(r);
    rt = RightFloatAt(r);
  }
  return r + y_offset_;
}

int FloatContext::DeferFloat(LayoutUnit* unit) { return ring_.Put({unit, x_offset_, y_offset_}); }

void FloatContext::PlacePending(int32_t y) {
  PendingFloat entry;
  while (ring_.Get(&entry)) {
    // A unit whose float side is neither left nor right leaves the queue without being placed.
    int side = entry.unit->GetFloat();
    if (side == kFloatLeft)
      PlaceLeftFloat(entry.unit, y, entry.x_offset, entry.y_offset);
    else if (side == kFloatRight)
      PlaceRightFloat(entry.unit, y, entry.x_offset, entry.y_offset);
  }
}

void FloatContext::AddRecord(FloatEdgeRecord** list, int32_t top, int32_t bottom, int32_t edge) {
  // Without a record the float is still placed and still counts towards the
  // side's bottom; only later lines do not flow around it.
  FloatEdgeRecord* rec = new (std::nothrow) FloatEdgeRecord{top, bottom, edge, *list};
  if (rec) *list = rec;
}

// The margins and width of a float and the first row at or below local y
// where it may go (after its clear; beside earlier floats where it fits,
// unless it is a table).
struct FloatContext::FloatBox {
  int32_t mt, mb, ml, mr, w, h, y1;
};

FloatContext::FloatBox FloatContext::MeasureFloat(LayoutUnit* u, int32_t y) const {
  FloatBox f{u->GetMarginTop(), u->GetMarginBottom(), u->GetMarginLeft(), u->GetMarginRight(),
             u->GetWidth(),     u->GetHeight(),       ClearFor(u, y)};
  if (u->GetDisplayKind() != kDisplayTable) f.y1 = NextYWithWidth(f.y1, f.w);
  return f;
}

void FloatContext::PlaceLeftFloat(LayoutUnit* u, int32_t y, int32_t bx, int32_t by) {
  FloatBox f = MeasureFloat(u, y);
  int32_t left = LeftEdgeAt(f.y1);
  int32_t r = f.y1 - y_offset_;
  // Adding bx and by turns the root position into the coordinates of the flow that met the float,
  // which for a deferred one may differ from the current offsets.
  u->PlaceAt(left - x_offset_ + f.ml + bx, r + f.mt + by);
  // Margins count as occupied rows: starting at 10 with margins of 5 and a height of 20, the last
  // row is 39.
  int32_t bottom = r + f.mt + f.h + f.mb - 1;
  AddRecord(&left_, r, bottom, left - x_offset_ + f.ml + f.w + f.mr - 1);
  left_bottom_ = std::max(left_bottom_, bottom);
}

void FloatContext::PlaceRightFloat(LayoutUnit* u, int32_t y, int32_t bx, int32_t by) {
  FloatBox f = MeasureFloat(u, y);
  int32_t right = RightEdgeAt(f.y1);
  int32_t r = f.y1 - y_offset_;
  // A right edge of 199, width 50 and no margin give column 150. The floor of 0 keeps a wide float
  // from starting left of root column 0, so it sticks out to the right instead.
  int32_t x = std::max(right - x_offset_ - f.w - f.mr + 1, 0);
  u->PlaceAt(x + bx, r + f.mt + by);
  int32_t bottom = r + f.mt + f.h + f.mb - 1;
  AddRecord(&right_, r, bottom, x - f.ml);
  right_bottom_ = std::max(right_bottom_, bottom);
}
