/*
 * Turns notices about content into stale flags, measures how narrow and how wide the content can
 * be, and stacks lines, blocks and floats into a content height. Notices enter through
 * ApplyFlowNotice, change the bits of a FlowState and travel to the ancestor when a bit first
 * changes; NeedsLayout then reads those bits. The layout entry points differ in the float context
 * they use, but all meet in LayoutFlowChildren, which drives one LineBuilder and one FloatContext
 * over the units in content order. Rectangles and column ranges are inclusive at both ends, so a
 * width is right - left + 1. Sums that could grow large are held in 64 bits and clamped on return.
 */
#include "layout/flow_layout.h"

#include <algorithm>
#include <climits>
#include <new>

#include "layout/display_element.h"
#include "layout/float_context.h"
#include "layout/layout_unit.h"
#include "layout/line_builder.h"
#include "layout/render_context.h"
#include "layout/css_properties.h"
#include "layout/css_value.h"
#include "layout/style_engine.h"

namespace {

// Wide sums stay inside 32 bits however many units a line holds.
int32_t Clamp(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

}  // namespace

// ---- Stale flags and notes ----

bool FlowState::NeedsLayout() const {
  // A box already being laid out answers false, so a note arriving during its own layout does not
  // start a second one. The positioned flag is left out of the mask: stale positioned boxes alone
  // do not ask for the flow to be laid out again.
  return !Has(kFlowLayoutInProgress) &&
         Has(kFlowContentStale | kFlowAnswersChanged | kFlowWidthChanged);
}

namespace {

// Sets bits and answers whether they were all clear before.
bool SetFirst(uint16_t* flags, uint16_t bits) {
  // Must be read before the bits are set. Callers send a notice only on true, so repeated changes
  // cost one trip up the tree until the flag is cleared again.
  bool first = (*flags & bits) == 0;
  *flags |= bits;
  return first;
}

void Send(FlowNoticeSink* sink, int32_t code) {
  if (sink) sink->SendToAncestor(code);
}

}  // namespace

// The bit is set before the notice goes out, so a call that comes back here while the ancestor
// reacts finds it set and sends nothing.
void FlowState::NoteAnswersChanged(FlowNoticeSink* sink) {
  if (SetFirst(&flags, kFlowAnswersChanged)) Send(sink, kFlowNoticeAnswersChanged);
}

void FlowState::NotePositionedStale(FlowNoticeSink* sink) {
  if (SetFirst(&flags, kFlowPositionedStale)) Send(sink, kFlowNoticePositionedStale);
}

void FlowState::NoteContentStale(FlowNoticeSink* sink) {
  if (SetFirst(&flags, kFlowContentStale)) Send(sink, kFlowNoticeContentStale);
}

// The valid bit works the other way round from the stale bits: here it is the change from set to
// clear that is worth a notice. A width never measured since the last drop has nothing to
// withdraw, so the ancestor is not told.
void FlowState::DropMinWidth(FlowNoticeSink* sink) {
  bool was = Has(kFlowMinValid);
  flags &= static_cast<uint16_t>(~kFlowMinValid);
  if (was) Send(sink, kFlowNoticeMinDropped);
}

void FlowState::DropPreferredWidth(FlowNoticeSink* sink) {
  bool was = Has(kFlowPreferredValid);
  // The cut bit qualifies the cached width, so it goes together with the valid bit.
  flags &= static_cast<uint16_t>(~(kFlowPreferredValid | kFlowPreferredCut));
  if (was) Send(sink, kFlowNoticePreferredDropped);
}

void FlowNotes::NoteAllStale() {
  NoteContentStale();
  NotePositionedStale();
  DropMinWidth();
  DropPreferredWidth();
}

// Decides what a child's change can touch. A static child makes the content stale, an absolute or
// fixed one only the positioned layout, and a relative one both, since it takes room in the flow
// and is positioned too. The cached widths go only for a child in the flow.
void FlowNotes::NoteForChildPosition(int position, bool with_widths) {
  bool in_flow = position == kPositionStatic || position == kPositionRelative;
  bool positioned = position != kPositionStatic;
  if (in_flow) NoteContentStale();
  if (positioned) NotePositionedStale();
  if (in_flow && with_widths) {
    DropMinWidth();
    DropPreferredWidth();
  }
}

namespace {

// The notes of a bare state record.
class StateNotes : public FlowNotes {
 public:
  StateNotes(FlowState* state, FlowNoticeSink* sink) : state_(state), sink_(sink) {}
  void NoteAnswersChanged() override { state_->NoteAnswersChanged(sink_); }
  void NotePositionedStale() override { state_->NotePositionedStale(sink_); }
  void NoteContentStale() override { state_->NoteContentStale(sink_); }
  void DropMinWidth() override { state_->DropMinWidth(sink_); }
  void DropPreferredWidth() override { state_->DropPreferredWidth(sink_); }

 private:
  FlowState* state_;
  FlowNoticeSink* sink_;
};

}  // namespace

// The rules live once, in FlowNotes; the temporary adapter lets a bare state record use them,
// sending through the given sink.
void FlowState::NoteAllStale(FlowNoticeSink* sink) { StateNotes(this, sink).NoteAllStale(); }

void FlowState::NoteForChildPosition(int position, bool with_widths, FlowNoticeSink* sink) {
  StateNotes(this, sink).NoteForChildPosition(position, with_widths);
}

void ApplyFlowNotice(FlowState* state, const FlowNotice& n, FlowNoticeSink* sink) {
  StateNotes notes(state, sink);
  ApplyFlowNotice(&notes, n);
}

void ApplyFlowNotice(FlowNotes* notes, const FlowNotice& n) {
  // A notice from the box's own element ends here whatever its code, so it is not also read as a
  // child's or an ancestor's.
  if (n.kind == kNoticeElementChanged && n.from_element) {
    if (n.code == kChangeChildAdded || n.code == kChangeChildRemoved) notes->NoteAllStale();
    if (n.code == 10 || n.code == 14 || n.code == 19) notes->NoteAnswersChanged();
    return;
  }
  if (n.kind == kNoticeBoxChanged) {
    switch (n.code) {
      case kFlowNoticeContentStale:
      case kFlowNoticePositionedStale:
      case kFlowNoticeSizeChanged:
        if (n.child_displayed) notes->NoteForChildPosition(n.child_position, true);
        break;
      case 10:
      case kFlowNoticeAnswersChanged:
        // A child that was not displayed and still is not takes no room before or after, so
        // nothing becomes stale.
        if (n.old_kind == kDisplayNone && n.child_kind == kDisplayNone) break;
        // Both the old and the new position count. A child going from static to absolute leaves a
        // hole in the flow, which makes the content stale, and joins the positioned boxes, which
        // makes those stale.
        notes->NoteForChildPosition(n.old_position, false);
        notes->NoteForChildPosition(n.child_position, false);
        break;
      case kFlowNoticePreferredDropped:
        notes->DropPreferredWidth();
        break;
      case kFlowNoticeMinDropped:
        notes->DropMinWidth();
        break;
      default:
        break;
    }
    return;
  }
  if (n.kind == kNoticeAncestorDisplay) {
    bool inline_flow = n.child_kind == kDisplayInlineFlow;
    // The widths are not asked for here because the next test accepts the same code and drops them
    // anyway.
    if (n.code == 19 && !inline_flow && !n.child_hidden) notes->NoteForChildPosition(n.child_position, false);
    if ((n.code == 14 || n.code == 19) && !inline_flow) {
      notes->NoteAnswersChanged();
      notes->DropMinWidth();
      notes->DropPreferredWidth();
    }
  }
}

// ---- Heights ----

namespace {

// A line height of zero or less falls back to 19, so lengths relative to it do not collapse to
// nothing.
int32_t EmOf(int32_t line_height) { return line_height > 0 ? line_height : 19; }

}  // namespace

int32_t FlowSpecifiedHeight(const CssLength& height, int32_t containing_height, int32_t line_height,
                            bool* is_auto) {
  if (height.unit == kCssUnitAuto || height.unit == kCssUnitPercent) {
    *is_auto = true;
    return 0;
  }
  *is_auto = false;
  int32_t em = EmOf(line_height);
  return CssLengthToPixels(height, containing_height, em, em / 2);
}

// Answers -1 when the width cannot be known without its surroundings, which callers test with >=
// 0. The zeros passed to the conversion are harmless because a length that would use them has
// already been turned away.
int32_t FlowAbsoluteWidth(const CssLength& width) {
  if (IsContextDependentLength(width)) return -1;
  return CssLengthToPixels(width, 0, 0, 0);
}

// Auto gives 0, the same as a real width of zero, so a caller that must tell them apart has to
// look at the unit.
int32_t FlowCssWidth(const CssLength& width, int32_t containing_width, int32_t line_height) {
  if (width.unit == kCssUnitAuto) return 0;
  int32_t em = EmOf(line_height);
  return CssLengthToPixels(width, containing_width, em, em / 2);
}

int32_t FlowBoxHeight(const FlowEdges& edges, int32_t specified, bool is_auto, int32_t content_height) {
  return Clamp(int64_t{edges.top} + (is_auto ? content_height : specified) + edges.bottom);
}

// ---- Widths ----

int32_t CachedPreferredWidth(FlowState* state, FlowWidthSource* source, int32_t limit) {
  // A cut width comes from a walk that stopped once it passed its limit, so it only proves "wider
  // than that". If limit 300 gave 340, a later limit of 200 can reuse 340, but a limit of 500
  // needs a new walk because the full width may be more than 340.
  if (state->Has(kFlowPreferredValid) &&
      (!state->Has(kFlowPreferredCut) || limit < state->preferred_width))
    return state->preferred_width;
  int32_t absolute = source->AbsoluteWidth();
  if (absolute >= 0) {
    // A fixed width needs no walk and does not depend on the limit, so it is never marked cut.
    // Content that cannot shrink still wins: a minimum of 120 against a width of 100 gives 120.
    state->preferred_width = std::max(source->MinWidth(), absolute);
    state->flags &= static_cast<uint16_t>(~kFlowPreferredCut);
  } else {
    state->preferred_width = source->ComputePreferred(limit);
    if (state->preferred_width > limit)
      state->flags |= kFlowPreferredCut;
    else
      state->flags &= static_cast<uint16_t>(~kFlowPreferredCut);
  }
  state->flags |= kFlowPreferredValid;
  return state->preferred_width;
}

bool IsOutOfFlowUnit(LayoutUnit* unit) {
  if (unit->GetFloat() != kFloatNone) return false;
  int p = unit->GetPosition();
  return p == kPositionAbsolute || p == kPositionFixed;
}

namespace {

bool IsIgnoredKind(int k) { return k == kDisplayFrameset || k == kDisplayInlineFlow || k == kDisplayNone; }

void Adopt(LayoutUnit* u, DisplayElement* manager) {
  if (manager) u->AdoptManager(manager);
}


}  // namespace

// Finds the widest run of units that cannot be broken. Between an opening and a closing break
// unit, wrapping opportunities are ignored. Two units of 30 and 50 that may break on both sides
// give 50 in the open, but 80 inside such a pair. Forced breaks end a run at any depth, and the
// edges are added once at the end.
int32_t ComputeFlowMinWidth(FlowUnitSource* words, bool wrap, DisplayElement* manager,
                            int32_t absolute_width, const FlowEdges& edges) {
  if (!words) return -1;
  int64_t best = 0, run = 0;
  int32_t depth = 0;
  bool opened = false;
  LayoutUnit* last = nullptr;
  while (LayoutUnit* u = words->Next()) {
    if (IsOutOfFlowUnit(u)) continue;
    int k = u->GetDisplayKind();
    if (k == kDisplayLineBreakUnit) {
      // The first unit after the outermost opening may still break from what came before it,
      // although depth is already 1. The next counted unit clears this again.
      if (depth == 0) opened = true;
      ++depth;
      continue;
    }
    if (k == kDisplayBlockBreakUnit) {
      if (depth > 0) {
        // Leaving the outermost pair makes breaking possible again, so the run ends here if its
        // last unit allows a break after it. Otherwise the run carries on into the units that
        // follow.
        if (depth == 1 && wrap && (!last || last->CanBreakAfter())) {
          last = nullptr;
          best = std::max(best, run);
          run = 0;
        }
        --depth;
      }
      continue;
    }
    if (IsIgnoredKind(k)) continue;
    Adopt(u, manager);
    int64_t w = int64_t{u->GetMinWidth()} + u->GetMarginLeft() + u->GetMarginRight();
    // A float shares no run with the text around it, so its width competes alone and the current
    // run stays open across it.
    if (u->GetFloat() != kFloatNone) {
      best = std::max(best, w);
      continue;
    }
    int flags = u->GetBreakFlags();
    if ((wrap && (opened || depth == 0) && u->CanBreakBefore()) || (flags & kBreakBefore)) {
      best = std::max(best, run);
      run = 0;
    }
    opened = false;
    run += w;
    if ((wrap && depth == 0 && u->CanBreakAfter()) || (flags & kBreakAfter) ||
        u->GetClear() != kClearNone) {
      best = std::max(best, run);
      run = 0;
      last = nullptr;
    } else {
      last = u;
    }
  }
  best = std::max(best, run);
  if (absolute_width >= 0) best = std::max<int64_t>(best, absolute_width);
  return Clamp(best + edges.left + edges.right);
}

// Finds the width of the widest line when only forced breaks end lines. Each line starts from the
// width of the floats still beside it. With text of 100, a left float of 50, a forced break and
// text of 80, the first line is 100 and the second 50 + 80, so the answer is 130 plus the edges.
int32_t ComputeFlowPreferredWidth(FlowUnitSource* lines, DisplayElement* manager, int32_t limit,
                                  const FlowEdges& edges) {
  if (!lines) return edges.left + edges.right;
  int64_t best = 0, line = 0, left = 0, right = 0, pending_left = 0, pending_right = 0;
  int32_t count = 0;
  auto drop_cleared = [&](int c) {
    if (c == kClearLeft || c == kClearBoth) left = 0;
    if (c == kClearRight || c == kClearBoth) right = 0;
    line = left + right;
  };
  // Ends the current line; false when the walk must stop.
  auto end_line = [&]() {
    best = std::max(best, line);
    // On this early stop the caller gets the bare line width without the edges. It is good for
    // knowing that the limit was passed, not as a full measurement.
    if (best > limit) return false;
    // Floats met in the middle of the line just ended stand beside the next one, so they join the
    // sides only now, after the old line has been compared.
    left += pending_left;
    right += pending_right;
    pending_left = pending_right = 0;
    count = 0;
    line = left + right;
    return true;
  };
  while (LayoutUnit* u = lines->Next()) {
    int k = u->GetDisplayKind();
    if (IsIgnoredKind(k)) continue;
    Adopt(u, manager);
    int64_t w = int64_t{u->GetMaxWidth()} + u->GetMarginLeft() + u->GetMarginRight();
    int f = u->GetFloat();
    int c = u->GetClear();
    int flags = u->GetBreakFlags();
    if (f == kFloatLeft || f == kFloatRight) {
      int64_t& side = f == kFloatLeft ? left : right;
      // At a line start the float narrows this very line, so it counts at once. After other
      // content it waits in the pending sums until the line ends.
      if (count == 0) {
        side += w;
        line = left + right;
      } else {
        (f == kFloatLeft ? pending_left : pending_right) += w;
      }
      continue;
    }
    if ((flags & kBreakBefore) && !end_line()) return Clamp(best);
    if (c != kClearNone && k != kDisplayLineBreak) {
      // The line must end before the sides are dropped, because ending it moves the pending floats
      // into the sides, and clearing has to remove those as well.
      if (!end_line()) return Clamp(best);
      drop_cleared(c);
    }
    ++count;
    line += w;
    if (k == kDisplayLineBreak && c != kClearNone) {
      if (!end_line()) return Clamp(best);
      // The floats that just joined would be cleared below without having been compared. A left
      // side of 60 and a pending right float of 70 need 130 even if no text follows them.
      best = std::max(best, left + right);
      if (best > limit) return Clamp(best);
      drop_cleared(c);
    } else if ((flags & kBreakAfter) && !end_line()) {
      return Clamp(best);
    }
  }
  // The walk may end with an open line and with floats still waiting; those are counted as a last
  // row of their own beside the floats already there.
  best = std::max({best, line, left + pending_left + right + pending_right});
  return Clamp(best + edges.left + edges.right);
}

// An explicit width gets borders and padding added, while an auto width fills the containing width
// less the margins. A float shrinks to its content: with 500 available and margins of 20, a
// preferred width of 300 gives 300 and one of 900 gives 480. Passing the available width as the
// limit lets the measuring stop early, since a larger answer is cut down by the minimum anyway.
int32_t ComputeFlowBoxWidth(const FlowWidthInput& in, int32_t cw, FlowWidthSource* source) {
  if (!in.width_auto) return Clamp(int64_t{in.width} + in.borders_paddings);
  if (in.position == kPositionAbsolute || in.position == kPositionFixed) return 0;
  int64_t m = in.margins;
  if (!in.floating) return Clamp(std::max<int64_t>(cw - m, 0));
  if (m > cw) return 0;
  int32_t avail = Clamp(cw - m);
  return std::min(avail, source ? source->ComputePreferred(avail) : avail);
}

// Vertical room left for the content, shared out by alignment. A box of 100 with content of 40 and
// edges of 5 above and below has 50 to spare: bottom moves the content by 50, middle by 25.
// Content that fills or overflows the box stays at the top.
int32_t FlowContentOffset(int32_t box_height, int32_t content_height, const FlowEdges& edges,
                          int cell_vertical_align) {
  int32_t space = box_height - content_height - edges.top - edges.bottom;
  if (space <= 0) return 0;
  if (cell_vertical_align == kVAlignBottom) return space;
  if (cell_vertical_align == kVAlignMiddle) return space / 2;
  return 0;
}

// ---- Laying out the children ----

LineBuilder* NewFlowLineBuilder(bool wrapping, int alignment) {
  // Answers null when memory runs out; LayoutFlowChildren accepts that and gives height 0.
  if (wrapping) return new (std::nothrow) LineBuilder(alignment);
  return new (std::nothrow) NoWrapLineBuilder(alignment);
}

namespace {

void PlaceFloatAtLineStart(LineBuilder* lb, FloatContext* ctx, LayoutUnit* u) {
  int32_t y = lb->Y();
  if (lb->PendingGap() > 0) y += lb->PendingGap();
  if (u->GetFloat() == kFloatLeft)
    ctx->PlaceLeftFloatHere(u, y);
  else
    ctx->PlaceRightFloatHere(u, y);
  // The float has taken columns from the row the next line will use, so the line's edges must be
  // computed again before anything is added to it.
  lb->ResetLineBox();
}

void LayOutBlockChild(const FlowChildren& in, FloatContext* ctx, LayoutUnit* u, int32_t x0,
                      int32_t y0, int32_t content_width) {
  LineBuilder* lb = in.builder;
  // The open line has to be finished, and the clearing done, before Y is read below; otherwise the
  // block would overlap the text or the floats it must pass.
  lb->FinishLine();
  switch (u->GetClear()) {
    case kClearLeft:
      lb->ClearLeft();
      break;
    case kClearRight:
      lb->ClearRight();
      break;
    case kClearBoth:
      lb->ClearBoth();
      break;
    default:
      break;
  }
  u->SetContainingHeight(in.view_height);
  u->SetContainingWidth(content_width, content_width);
  int32_t ml = u->GetMarginLeft();
  // The first block at the top uses its own margin. Later ones collapse it with the gap left by
  // the block before: a pending 20 and a top margin of 10 put them 20 apart, not 30.
  int32_t mt = lb->Y() == y0
                   ? u->GetMarginTop()
                   : std::max({u->GetBlockSpacing(), u->GetMarginTop(), lb->PendingGap()});
  int32_t y = lb->Y() + mt;
  // What is left on the right after margin and width, negative for a block that is too wide. It is
  // kept in a variable because Outset must undo exactly what Inset did, even if layout changes the
  // block's width. EnterBlock and LeaveBlock pair up in the same way.
  int32_t inset_right = content_width - u->GetWidth() - ml;
  ctx->Inset(ml, inset_right);
  ctx->EnterBlock(x0 + ml, y);
  u->LayoutBlock(ctx);
  ctx->LeaveBlock(x0 + ml, y);
  ctx->Outset(ml, inset_right);
  u->PlaceAt(x0 + ml, y);
  int32_t h = u->GetHeight();
  // A block of height 0 moves neither Y nor the pending gap, so an empty block adds no space and
  // the margins around it collapse through it.
  if (h > 0) {
    // The bottom margin becomes the pending gap before the line box is
    // recomputed, so the next line's edges come from the row it will sit on.
    lb->SetPendingGap(u->GetMarginBottom());
    lb->SetY(y + h);
  }
}

void LayOutFloatChild(const FlowChildren& in, FloatContext* ctx, LayoutUnit* u,
                      int32_t content_width) {
  LineBuilder* lb = in.builder;
  u->AttachDisplay(in.content, nullptr);
  u->SetContainingHeight(in.view_height);
  u->SetContainingWidth(content_width, content_width);
  // A float met in the middle of a line waits until that line ends, so it does not push aside text
  // already set.
  if (!lb->IsEmpty()) {
    if (ctx->DeferFloat(u)) return;
    // The ring of waiting floats is full: end the line, which places the
    // waiting ones, and place this float as one met at a line start.
    lb->FinishLine();
  }
  PlaceFloatAtLineStart(lb, ctx, u);
}

}  // namespace

namespace {

// Flows being laid out inside one another.  Each nesting level costs stack,
// so content nested deeper than this is not laid out (its box keeps height
// 0) instead of overflowing the stack on a page of thousands of nested DIVs.
int g_flow_depth = 0;

struct FlowDepthGuard {
  FlowDepthGuard() { ++g_flow_depth; }
  ~FlowDepthGuard() { --g_flow_depth; }
};

}  // namespace

int32_t LayoutFlowChildren(const FlowChildren& in, FloatContext* ctx, int32_t x0, int32_t y0) {
  if (!in.units || !in.content || !ctx || g_flow_depth >= kMaxFlowDepth) return 0;
  FlowDepthGuard depth;
  LayoutUnit* u = in.units->Next();
  if (!u) return 0;
  LineBuilder* lb = in.builder;
  if (!lb) {
    u->ReleaseFromLine();
    return 0;
  }
  int32_t content_width = ctx->RightBase() - ctx->LeftBase() + 1;
  lb->SetFloatContext(ctx);
  lb->SetContainingWidth(content_width);
  lb->SetY(y0);

  DisplayElement* content = in.content;
  // The markers live on this stack frame but hang in the content's child list, so both must be
  // removed before returning. Any new exit from the loop below has to go through that removal.
  DisplayElement start_marker;
  DisplayElement end_marker;
  content->AppendChild(&start_marker);
  content->AppendChild(&end_marker);

  for (; u; u = in.units->Next()) {
    int k = u->GetDisplayKind();
    if (k == kDisplayFrameset || k == kDisplayInlineFlow || k == kDisplayNone) {
      u->ReleaseFromLine();
      continue;
    }
    // Floating is tested before position, in agreement with IsOutOfFlowUnit: a unit that floats is
    // laid out as a float whatever its position says.
    int f = u->GetFloat();
    if (f == kFloatLeft || f == kFloatRight) {
      LayOutFloatChild(in, ctx, u, content_width);
      continue;
    }
    int p = u->GetPosition();
    if (p == kPositionAbsolute || p == kPositionFixed) continue;  // placed by positioned layout
    if (k == kDisplayText && lb->IsEmpty() && u->IsParentWrapping() && u->CanBreakBefore()) {
      // White space that would start a line goes, as it goes after a break:
      // a lone space between a float and a block makes no line of its own.
      u->TrimLeadingSpace();
      if (u->GetWidth() == 0) {
        u->ReleaseFromLine();
        continue;
      }
    }
    u->AttachDisplay(content, &end_marker);
    if (k == kDisplayBlock) {
      LayOutBlockChild(in, ctx, u, x0, y0, content_width);
    } else {
      u->SetContainingHeight(in.view_height);
      lb->AddItem(u, k);
    }
  }
  lb->FinishLine();
  int32_t height = lb->Y() - y0;

  // The previous layout's displays sit before the start marker.
  while (content->first_child() && content->first_child() != &start_marker)
    content->RemoveChild(content->first_child());
  content->RemoveChild(&start_marker);
  content->RemoveChild(&end_marker);
  return height;
}

// Works in the float context of the surrounding flow, so floats from outside can narrow the lines
// in here. The edges are inset for the children and given back with the same values, leaving the
// context as it was for the next block.
int32_t LayoutFlowBlock(const FlowChildren& in, FloatContext* ctx, const FlowEdges& edges) {
  ctx->Inset(edges.left, edges.right);
  int32_t height = LayoutFlowChildren(in, ctx, edges.left, edges.top);
  ctx->Outset(edges.left, edges.right);
  return height;
}

int32_t RelayoutFlow(const FlowChildren& in, const FlowEdges& edges, int32_t box_width) {
  FloatContext ctx;
  // The right column is inclusive: a box of 100 with edges of 5 gets columns 5 to 94, a content
  // width of 90.
  ctx.Init(edges.left, box_width - edges.right - 1);
  int32_t height = LayoutFlowChildren(in, &ctx, edges.left, edges.top);
  // Grow to contain the floats.
  int32_t below = ctx.ClearBoth(height + edges.top) - edges.top;
  // Clearing works in box rows and the height does not count the top edge, hence the addition and
  // subtraction. With content of 50, a top edge of 5 and a float ending so that clearing from row
  // 55 gives 80, the height becomes 75.
  return std::max(height, below);
}

// Takes the content width rather than the box width and, unlike RelayoutFlow, does not grow the
// height to contain floats.
int32_t LayoutFlowContent(const FlowChildren& in, const FlowEdges& edges, int32_t content_width) {
  FloatContext ctx;
  ctx.Init(edges.left, edges.left + content_width - 1);
  return LayoutFlowChildren(in, &ctx, edges.left, edges.top);
}

namespace {

// A background position in pixels: against the box size, less the same
// percentage of the image size, so 100% puts the image's far edge on the
// box's far edge.
int32_t BackgroundOffset(const CssLength& position, int32_t box, int32_t image, int32_t em) {
  int32_t px = CssLengthToPixels(position, box, em, em / 2);
  // For 50% in a box of 200 with an image of 50 this gives 100 - 25 = 75, which centres the image.
  if (position.unit == kCssUnitPercent) px -= CssLengthToPixels(position, image, em, em / 2);
  return px;
}

}  // namespace

// Answers false, leaving out untouched, when there is nothing to paint. Otherwise area is the part
// to cover and (x, y) the corner of one tile, which may lie outside area and sets the phase of the
// repetition. An image 30 wide at x 85 in a box of columns 0 to 99, not repeated, covers 85 to 99
// while x stays 85.
bool PlaceFlowBackground(const Rect& r, int32_t image_width, int32_t image_height,
                         const CssLength& position_x, const CssLength& position_y, int32_t em,
                         int repeat, bool fixed, int32_t view_x, int32_t view_y,
                         FlowBackgroundTiling* out) {
  if (image_width <= 0 || image_height <= 0 || r.right < r.left || r.bottom < r.top) return false;
  int32_t width = r.right - r.left + 1;
  int32_t height = r.bottom - r.top + 1;
  int64_t px = BackgroundOffset(position_x, width, image_width, em);
  int64_t py = BackgroundOffset(position_y, height, image_height, em);
  if (fixed) {
    // The box's corner is taken off here and added back below, so the image is anchored to the
    // view and does not move with the box.
    px += int64_t{view_x} - r.left;
    py += int64_t{view_y} - r.top;
  }
  int32_t x = Clamp(r.left + px);
  int32_t y = Clamp(r.top + py);
  Rect area = r;
  bool repeat_x = repeat == kCssRepeatRepeat || repeat == kCssRepeatRepeatX;
  bool repeat_y = repeat == kCssRepeatRepeat || repeat == kCssRepeatRepeatY;
  if (!repeat_x) {
    area.left = x;
    area.right = Clamp(int64_t{x} + image_width - 1);
  }
  if (!repeat_y) {
    area.top = y;
    area.bottom = Clamp(int64_t{y} + image_height - 1);
  }
  // The image never paints outside the box.
  area.left = std::max(area.left, r.left);
  area.top = std::max(area.top, r.top);
  area.right = std::min(area.right, r.right);
  area.bottom = std::min(area.bottom, r.bottom);
  if (area.right < area.left || area.bottom < area.top) return false;
  out->area = area;
  out->x = x;
  out->y = y;
  return true;
}

// The colour is looked up on the first paint and kept in the state until the looked flag is
// cleared. Without a context the function leaves before setting that flag, so the lookup still
// happens at a later paint. A top byte of 0xFF means no colour, which is also what a null source
// gives.
void PaintFlowBackgroundColour(FlowState* state, FlowColourSource* source, RenderContext* context,
                               const Rect& r) {
  if (!context) return;
  if (!state->Has(kFlowBackgroundLooked)) {
    state->flags |= kFlowBackgroundLooked;
    uint32_t colour = source ? source->BackgroundColour() : 0xFF000000u;
    if ((colour >> 24) != 0xFF) {
      state->background = context->SetColour(colour & 0xFFFFFFu);
      state->flags |= kFlowHasBackground;
    }
  }
  if (state->Has(kFlowHasBackground)) context->DrawRect(r, state->background, state->background, 1);
}
