/*
 * Builds lines from layout units: AddItem appends each unit to a linked list while tracking the
 * width left between the floats, and FinishLine measures the list, places its units and moves y_
 * down. When a unit does not fit, AddItem tries to cut it, start a new line, go back to the last
 * remembered break or drop below floats, in an order that matters. Units stay on the list until
 * their line is placed, so a caller must finish the last line itself. List nodes come from a pool
 * shared by all builders.
 */
#include "layout/line_builder.h"

#include <algorithm>
#include <new>

#include "layout/float_context.h"
#include "layout/layout_unit.h"

namespace {

// Released nodes are chained here for reuse and go back to the heap only through FreeLineNodePool.
LineNode* g_free_nodes = nullptr;
int g_free_count = 0;

int32_t MarginBoxWidth(LayoutUnit* u) { return u->GetWidth() + u->GetMarginLeft() + u->GetMarginRight(); }

// Division that rounds toward minus infinity (for the centring of a line
// that overflows).
int32_t FloorHalf(int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

LineNode* AllocLineNode() {
  if (g_free_nodes) {
    LineNode* node = g_free_nodes;
    g_free_nodes = node->next;
    --g_free_count;
    node->next = nullptr;
    return node;
  }
  return new (std::nothrow) LineNode{nullptr, nullptr};
}

void ReleaseLineNode(LineNode* node) {
  node->unit = nullptr;
  node->next = g_free_nodes;
  g_free_nodes = node;
  ++g_free_count;
}

void FreeLineNodePool() {
  while (g_free_nodes) {
    LineNode* next = g_free_nodes->next;
    delete g_free_nodes;
    g_free_nodes = next;
  }
  g_free_count = 0;
}

int LineNodePoolSize() { return g_free_count; }

// Answers the top y of an item of height h and baseline b, where a and d are the ascent and
// descent of the line's text. Middle alignment centres on the text: with baseline_y 20, a 12, d 4
// and h 10 the top is 20 + (4 - 10 - 12) / 2 = 11, so the item and the text, which spans 8 to 24,
// share the centre 16. A line without text centres between its top and bottom instead.
int32_t VerticalOffset(int v, int32_t h, int32_t b, int32_t line_top, int32_t baseline_y,
                       int32_t line_bottom, int32_t a, int32_t d) {
  switch (v) {
    case kVAlignBaseline:
      return baseline_y - b;
    case kVAlignMiddle:
      if (a == 0 && d == 0) return (line_top + line_bottom - h + 1) / 2;
      return baseline_y + (d - h - a) / 2;
    case kVAlignTextBottom:
      return baseline_y - h + d;
    case kVAlignTextTop:
      return baseline_y - a;
    case kVAlignTop:
      return line_top;
    default:  // bottom, sub, super
      return line_bottom - h;
  }
}

LineBuilder::LineBuilder(int alignment) : alignment_(static_cast<uint8_t>(alignment)) {}

// Units still waiting on an unfinished line are released without being placed.
LineBuilder::~LineBuilder() {
  while (head_) {
    LineNode* next = head_->next;
    head_->unit->ReleaseFromLine();
    ReleaseLineNode(head_);
    head_ = next;
  }
}

// The depth is kept in the float context, so builders that use the same context share it; without
// a context it reads as 0.
int32_t LineBuilder::NoWrapDepth() const { return floats_ ? floats_->NoWrapDepth : 0; }

void LineBuilder::SetNoWrapDepth(int32_t depth) {
  if (floats_) floats_->NoWrapDepth = depth;
}

void LineBuilder::ResetLineBox() {
  if (floats_) {
    // The edges are taken below the pending gap because PlaceLine shifts the next line down by at
    // least that much.
    left_edge_ = floats_->LeftEdgeAt(y_ + pending_gap_);
    right_edge_ = floats_->RightEdgeAt(y_ + pending_gap_);
  } else {
    left_edge_ = 0;
    right_edge_ = containing_width_ - 1;
  }
  // Both edges are inclusive: 0 and 99 give a width of 100.
  line_width_ = remaining_width_ = right_edge_ - left_edge_ + 1;
}

void LineBuilder::SetY(int32_t y) {
  y_ = y;
  ResetLineBox();
}

void LineBuilder::ClearLeft() {
  if (floats_) y_ = floats_->ClearLeft(y_);
  ResetLineBox();
}

void LineBuilder::ClearRight() {
  if (floats_) y_ = floats_->ClearRight(y_);
  ResetLineBox();
}

void LineBuilder::ClearBoth() {
  if (floats_) y_ = floats_->ClearBoth(y_);
  ResetLineBox();
}

void LineBuilder::AppendItem(LayoutUnit* unit) {
  LineNode* node = AllocLineNode();
  if (!node) {
    // Without a node the unit is dropped from the line, but it still gets its release call.
    unit->ReleaseFromLine();
    return;
  }
  // Must precede the width query below, since a unit may size itself from these widths.
  unit->SetContainingWidth(containing_width_, remaining_width_);
  node->unit = unit;
  node->next = nullptr;
  if (tail_)
    tail_->next = node;
  else
    head_ = node;
  tail_ = node;
  int32_t w = MarginBoxWidth(unit);
  remaining_width_ -= w;
  width_since_break_ += w;
  region_just_opened_ = 0;
  if (unit->GetMarginTop() != 0) top_margin_ = 1;
}

void LineBuilder::MakeTailCandidate() {
  // The candidate is the last unit after which the line may be broken; width_since_break_ then
  // counts only what is appended behind it, which is what a break would carry down.
  candidate_ = tail_;
  width_since_break_ = 0;
}

void LineBuilder::ClearOnArrival(LayoutUnit* unit, int kind) {
  if (kind == kDisplayLineBreak || kind == kDisplayLineBreakUnit || kind == kDisplayBlockBreakUnit)
    return;
  if (!floats_) return;
  int clear = unit->GetClear();
  bool left = (clear == kClearLeft || clear == kClearBoth) && floats_->LeftFloatsBottom() > y_;
  bool right = (clear == kClearRight || clear == kClearBoth) && floats_->RightFloatsBottom() > y_;
  if (!left && !right) return;
  if (!IsEmpty()) FinishLine();
  if (clear == kClearLeft)
    y_ = floats_->ClearLeft(y_);
  else if (clear == kClearRight)
    y_ = floats_->ClearRight(y_);
  else
    y_ = floats_->ClearBoth(y_);
  ResetLineBox();
}

// Answers 1 only when y_ really moved, so the retry loop in AddItem cannot repeat this step
// without progress.
int LineBuilder::DropBelowFloats(int32_t width) {
  if (!floats_) return 0;
  int32_t y2 = floats_->NextYWithWidth(y_, width);
  if (y2 == y_) return 0;
  y_ = y2;
  ResetLineBox();
  return 1;
}

void LineBuilder::AddItem(LayoutUnit* unit, int kind) {
  if (kind == kDisplayLineBreakUnit) {
    // Only the outermost region marks its opening; there a break is still allowed before the first
    // unit.
    if (NoWrapDepth() == 0) region_just_opened_ = 1;
    SetNoWrapDepth(NoWrapDepth() + 1);
    return;
  }
  if (kind == kDisplayBlockBreakUnit) {
    int32_t depth = NoWrapDepth();
    // A closing unit without an opening one is ignored, so the depth does not go negative.
    if (depth < 1) return;
    if (depth == 1 && tail_ && tail_->unit->CanBreakAfter()) MakeTailCandidate();
    SetNoWrapDepth(depth - 1);
    return;
  }
  ClearOnArrival(unit, kind);
  if (unit->GetBreakFlags() & kBreakBefore) FinishLine();

  LayoutUnit* u = unit;
  while (u) {
    // An overfull line counts as having no room rather than negative room, so a unit of zero width
    // still fits.
    if (u->GetMinWidth() <= std::max(remaining_width_, 0)) break;
    LayoutUnit* first = nullptr;
    LayoutUnit* rest = nullptr;
    int32_t depth = NoWrapDepth();
    // The first part, if there is one, completes this line and the loop tries the rest on the
    // next. Inside a region that must not wrap, cutting is skipped.
    if (depth == 0 && u->SplitToWidth(remaining_width_, &first, &rest)) {
      if (first) AppendItem(first);
      FinishLine();
      u = rest;
      continue;
    }
    if (!IsEmpty() && (region_just_opened_ || depth == 0) && u->CanBreakBefore()) {
      FinishLine();
      u->TrimLeadingSpace();
      continue;
    }
    // Going back to an earlier break comes after the attempts to break at the unit itself. It
    // clears the candidate, so the retry cannot choose the same one again.
    if (candidate_) {
      BreakAtCandidate();
      continue;
    }
    // The width asked for is what the line already uses plus what the unit requires, as the units
    // already on the line move down with it.
    if (kind != kDisplayTable &&
        DropBelowFloats((line_width_ - remaining_width_) + u->GetRequiredWidth()))
      continue;
    // Cutting at the first break accepts a first part that may overflow, so it is tried only once
    // no lower position helps.
    if (depth == 0 && u->SplitAtFirstBreak(&first, &rest)) {
      if (first) AppendItem(first);
      FinishLine();
      u = rest;
      continue;
    }
    break;  // placed here although it overflows
  }
  if (!u) return;

  if (u->GetBreakFlags() & kBreakAfter) {
    AppendItem(u);
    FinishLine();
  } else if (NoWrapDepth() == 0) {
    if (u->CanBreakAfter() || u->HasInnerBreak()) {
      AppendItem(u);
      MakeTailCandidate();
    } else {
      // The candidate is set before appending, so a later break carries this unit down with what
      // follows it. On an empty line tail_ is null and no candidate results.
      if (u->CanBreakBefore()) MakeTailCandidate();
      AppendItem(u);
    }
  } else {
    if (region_just_opened_ && u->CanBreakBefore()) MakeTailCandidate();
    AppendItem(u);
  }
}

// Ends the line at the candidate and moves everything behind it to the next one. The break falls
// after the candidate, before its successor or inside the candidate, whichever is allowed first;
// if none is, the whole line is placed as it stands.
void LineBuilder::BreakAtCandidate() {
  LineNode* c = candidate_;
  int32_t carried = width_since_break_;
  LineNode* rest = c->next;
  LineNode* new_tail = tail_;
  bool carry = true;
  if (c->unit->CanBreakAfter()) {
    // Takes the carried units and the candidate off the line, then puts the trimmed candidate
    // back. With -10 left, 30 carried and a candidate that trims from 50 to 45, this gives 70 and
    // then 25, the width alignment will use.
    remaining_width_ += carried + MarginBoxWidth(c->unit);
    c->unit->TrimTrailingSpace();
    remaining_width_ -= MarginBoxWidth(c->unit);
  } else if (rest && rest->unit->CanBreakBefore()) {
    remaining_width_ += carried;
    int32_t before = MarginBoxWidth(rest->unit);
    rest->unit->TrimLeadingSpace();
    // The trimmed space must leave the carried width too, or the next line would count it as used.
    carried += MarginBoxWidth(rest->unit) - before;
  } else if (c->unit->HasInnerBreak()) {
    LayoutUnit* first = nullptr;
    LayoutUnit* second = nullptr;
    int32_t cw = MarginBoxWidth(c->unit);
    if (c->unit->SplitAtCarriedBreak(&first, &second)) {
      remaining_width_ += carried + cw;
      if (second) {
        LineNode* node = AllocLineNode();
        if (node) {
          node->unit = second;
          node->next = rest;
          // When the candidate was the last node, its second half becomes the tail of the next
          // line.
          if (c == tail_) new_tail = node;
          rest = node;
          carried += MarginBoxWidth(second);
        } else {
          second->ReleaseFromLine();
        }
      }
      if (first) {
        c->unit = first;
        remaining_width_ -= MarginBoxWidth(first);
      } else {
        // Everything moved to the next line: take c off this one.
        LineNode* prev = nullptr;
        for (LineNode* n = head_; n != c; n = n->next) prev = n;
        if (prev)
          prev->next = nullptr;
        else
          head_ = nullptr;
        ReleaseLineNode(c);
        c = prev;
      }
    } else {
      carry = false;
    }
  } else {
    carry = false;
  }

  if (!carry) {
    candidate_ = nullptr;
    width_since_break_ = 0;
    FinishLine();
    return;
  }
  if (c) {
    // Cuts the list here so that FinishLine places and releases only the units that stay.
    c->next = nullptr;
    tail_ = c;
  } else {
    tail_ = nullptr;
  }
  candidate_ = nullptr;
  FinishLine();
  // Relinked only now, because FinishLine empties the list and resets the widths; the carried
  // width is then charged to the new line.
  head_ = rest;
  tail_ = rest ? new_tail : nullptr;
  remaining_width_ -= carried;
  width_since_break_ = carried;
}

LineMeasure LineBuilder::MeasureLine() const {
  int32_t a = 0, d = 0, max_base = 0, max_below = 0, max_middle = 0, max_text_bottom = 0,
          max_text_top = 0, max_h = 0;
  for (LineNode* n = head_; n; n = n->next) {
    LayoutUnit* u = n->unit;
    int k = u->GetDisplayKind();
    int v = u->GetVerticalAlign();
    // A line break has height only when it stands alone at the start of the line; behind other
    // units it must not make the line taller.
    int32_t h = (k == kDisplayLineBreak && n != head_) ? 0 : u->GetHeight();
    int32_t b = u->GetBaseline();
    if (k == kDisplayText) {
      a = std::max(a, b);
      d = std::max(d, h - b);
      continue;
    }
    switch (v) {
      case kVAlignBaseline:
        max_base = std::max(max_base, b);
        max_below = std::max(max_below, h - b);
        break;
      case kVAlignMiddle:
        max_middle = std::max(max_middle, h);
        break;
      case kVAlignTextBottom:
        max_text_bottom = std::max(max_text_bottom, h);
        break;
      case kVAlignTextTop:
        max_text_top = std::max(max_text_top, h);
        break;
      default:
        break;
    }
    max_h = std::max(max_h, h);
  }
  LineMeasure m;
  m.ascent = a;
  m.descent = d;
  // The baseline is pushed down until the tallest item of each alignment fits above it. With a 12,
  // d 4 and a middle item of 30 it becomes 12 + (30 - 4 - 12) / 2 = 19, and the height below comes
  // to 4 - 23 + 19 + 30 = 30, so the item fills the line exactly.
  m.baseline = std::max({a, max_base, max_text_bottom - d, a + (max_middle - d - a) / 2});
  m.height = std::max({max_h, m.baseline, d + m.baseline, m.baseline + max_below,
                       m.baseline - a + max_text_top});
  if (a == 0 && d == 0)
    m.height = std::max(m.height, max_middle);
  else
    m.height = std::max(m.height, d - (d + a + max_middle) / 2 + m.baseline + max_middle);
  return m;
}

void LineBuilder::FinishLine() {
  if (IsEmpty()) return;
  PlaceLine(MeasureLine());
}

void LineBuilder::PlaceLine(const LineMeasure& m) {
  int align = head_->unit->GetLineAlign();
  if (align == 0) align = alignment_;
  int32_t x = left_edge_;
  if (align == kLineAlignCenter)
    x = left_edge_ + FloorHalf(remaining_width_);
  else if (align == kLineAlignRight)
    x = left_edge_ + remaining_width_;
  // An overflowing line has negative room left, which would start it before the left edge when
  // centred or right-aligned.
  x = std::max(x, left_edge_);

  int32_t top = y_;
  int32_t baseline_y = y_ + m.baseline;
  int32_t bottom = y_ + m.height;
  auto item_height = [&](LineNode* n) {
    return (n->unit->GetDisplayKind() == kDisplayLineBreak && n != head_) ? 0 : n->unit->GetHeight();
  };
  auto offset = [&](LineNode* n) {
    LayoutUnit* u = n->unit;
    return VerticalOffset(u->GetVerticalAlign(), item_height(n), u->GetBaseline(), top, baseline_y,
                          bottom, m.ascent, m.descent);
  };
  int32_t shift = 0;
  if (top_margin_) {
    int32_t min_top = y_;
    // Finds how far a top margin reaches above the line: an item at the line's top with a margin
    // of 8 shifts the whole line down by 8.
    for (LineNode* n = head_; n; n = n->next) min_top = std::min(min_top, offset(n) - n->unit->GetMarginTop());
    top_margin_ = 0;
    if (min_top < y_) shift = y_ - min_top;
  }
  // The larger of the two is used, not the sum, so this line's top margins overlap the gap left by
  // the previous line.
  shift = std::max(shift, pending_gap_);
  top += shift;
  baseline_y += shift;
  bottom += shift;

  // Done before the clear calls and ResetLineBox so that they work from the context as this call
  // leaves it.
  if (floats_) floats_->PlacePending(bottom);
  int32_t next_y = bottom;
  LayoutUnit* last = tail_->unit;
  if (floats_ && last->GetDisplayKind() == kDisplayLineBreak) {
    switch (last->GetClear()) {
      case kClearLeft:
        next_y = floats_->ClearLeft(bottom);
        break;
      case kClearRight:
        next_y = floats_->ClearRight(bottom);
        break;
      case kClearBoth:
        next_y = floats_->ClearBoth(bottom);
        break;
      default:
        break;
    }
  }

  int32_t lowest = bottom;
  for (LineNode* n = head_; n; n = n->next) {
    LayoutUnit* u = n->unit;
    int32_t t = offset(n);
    x += u->GetMarginLeft();
    u->PlaceAt(x, t);
    lowest = std::max(lowest, t + u->GetHeight() + u->GetMarginBottom());
    x += u->GetWidth() + u->GetMarginRight();
  }
  LineNode* n = head_;
  // The list is emptied only after the placing loop, because item_height compares each node with
  // head_.
  head_ = tail_ = candidate_ = nullptr;
  width_since_break_ = 0;
  while (n) {
    LineNode* next = n->next;
    n->unit->ReleaseFromLine();
    ReleaseLineNode(n);
    n = next;
  }
  // Bottom margins reaching below the line are remembered instead of being added to y_: a lowest
  // point of 46 under a bottom of 40 leaves a gap of 6 for the next line to absorb.
  pending_gap_ = lowest - bottom;
  y_ = next_y;
  ResetLineBox();
}

// Boundary units and widths are ignored here: a line ends only at a forced break or a clear,
// however far it overflows.
void NoWrapLineBuilder::AddItem(LayoutUnit* unit, int kind) {
  if (kind == kDisplayLineBreakUnit || kind == kDisplayBlockBreakUnit) return;
  ClearOnArrival(unit, kind);
  if (unit->GetBreakFlags() & kBreakBefore) FinishLine();
  AppendItem(unit);
  if (unit->GetBreakFlags() & kBreakAfter) FinishLine();
}
