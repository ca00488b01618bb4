// Block layout of a flow box: the parts that do not depend on how the box is
// bound to its element.  A flow box stacks its block children with collapsing
// vertical margins, hands its inline units to a line builder, places floats
// through a FloatContext, measures its minimum and preferred widths, sizes
// itself from CSS WIDTH and HEIGHT and keeps its layout lazily up to date
// through a few stale flags.  The flow box itself supplies the units (through
// a FlowUnitSource), its edges and its element's answers; everything here
// works on LayoutUnit, LineBuilder, FloatContext and DisplayElement alone.
#pragma once

#include <cstdint>

#include "layout/layout_iterators.h"
#include "platform/rect.h"

class DisplayElement;
class FloatContext;
class LayoutUnit;
class LineBuilder;
class RenderContext;
struct CssLength;

// The units of a flow, one at a time; null at the end.
using FlowUnitSource = LayoutIterator;

// Flags of a flow box.
constexpr uint16_t kFlowPreferredValid = 0x0001;
constexpr uint16_t kFlowMinValid = 0x0002;
constexpr uint16_t kFlowBackgroundLooked = 0x0004;
constexpr uint16_t kFlowHasBackground = 0x0008;
constexpr uint16_t kFlowPreferredCut = 0x0020;  // cached preferred width stopped at its limit
constexpr uint16_t kFlowContentStale = 0x0040;
constexpr uint16_t kFlowPositionedStale = 0x0080;
constexpr uint16_t kFlowAnswersChanged = 0x0100;
constexpr uint16_t kFlowLayoutInProgress = 0x0200;
constexpr uint16_t kFlowWidthChanged = 0x0400;

// The kind of the notices boxes send their ancestor box.
constexpr int32_t kNoticeBoxChanged = 8;

// Codes of the {8, code} notices a flow box sends to its ancestor box.
constexpr int32_t kFlowNoticeContentStale = 8;
constexpr int32_t kFlowNoticePreferredDropped = 11;
constexpr int32_t kFlowNoticeMinDropped = 12;
constexpr int32_t kFlowNoticePositionedStale = 15;
constexpr int32_t kFlowNoticeSizeChanged = 17;
constexpr int32_t kFlowNoticeAnswersChanged = 19;

// Border plus padding on each side.
struct FlowEdges {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Receives the first note of each kind after a layout, to pass on to the
// nearest ancestor box as {8, code}.
class FlowNoticeSink {
 public:
  virtual ~FlowNoticeSink() = default;
  virtual void SendToAncestor(int32_t code) = 0;
};

// The stale flags and width caches of one flow box.
class FlowState {
 public:
  uint16_t flags = kFlowAnswersChanged;
  int32_t content_height = 0;
  int32_t containing_width = 0;
  int32_t containing_height = 0;
  int32_t preferred_width = 0;
  int32_t min_width = 0;
  uint32_t background = 0;  // device colour, valid with kFlowHasBackground

  bool Has(uint16_t bits) const { return (flags & bits) != 0; }
  // No layout in progress and the content, the answers or the width changed.
  bool NeedsLayout() const;
  // Clears the flags a finished layout settles.
  void LayoutDone() {
    flags &= static_cast<uint16_t>(~(kFlowContentStale | kFlowAnswersChanged | kFlowWidthChanged));
  }

  // The notes: each sets its flag and tells the sink the first time.
  void NoteAnswersChanged(FlowNoticeSink* sink);
  void NoteWidthChanged() { flags |= kFlowWidthChanged; }
  void NotePositionedStale(FlowNoticeSink* sink);
  void NoteContentStale(FlowNoticeSink* sink);
  void DropMinWidth(FlowNoticeSink* sink);
  void DropPreferredWidth(FlowNoticeSink* sink);
  // The four notes a change of the content itself makes.
  void NoteAllStale(FlowNoticeSink* sink);
  // The notes one position (static, absolute, fixed, relative) of a child
  // box calls for.
  void NoteForChildPosition(int position, bool with_widths, FlowNoticeSink* sink);
};

// A notice as a flow box sees it: who sent it and, from a child box, what
// the child is now and was before.
struct FlowNotice {
  int32_t kind = 0;
  int32_t code = 0;
  bool from_element = false;  // the box's own element sent it
  bool child_displayed = true;
  bool child_hidden = false;
  int child_kind = 0;
  int child_position = 0;
  int old_kind = 0;  // carried by answer-change notices
  int old_position = 0;
};

// The notes a notice may call for, as a flow box makes them (a box whose
// kind replaces a note hears it through its own operation).
class FlowNotes {
 public:
  virtual ~FlowNotes() = default;
  virtual void NoteAnswersChanged() = 0;
  virtual void NotePositionedStale() = 0;
  virtual void NoteContentStale() = 0;
  virtual void DropMinWidth() = 0;
  virtual void DropPreferredWidth() = 0;
  // The four notes a change of the content itself makes.
  void NoteAllStale();
  // The notes one position (static, absolute, fixed, relative) of a child
  // box calls for.
  void NoteForChildPosition(int position, bool with_widths);
};

// Makes the notes a notice calls for.
void ApplyFlowNotice(FlowNotes* notes, const FlowNotice& notice);
// The same on a bare state record, telling the sink.
void ApplyFlowNotice(FlowState* state, const FlowNotice& notice, FlowNoticeSink* sink);

// CSS HEIGHT in pixels against the containing height (em the line height,
// 19 without a font; ex half of it); auto and percentages answer 0 with
// is_auto set, since a flow box never resolves a percentage height.
int32_t FlowSpecifiedHeight(const CssLength& height, int32_t containing_height, int32_t line_height,
                            bool* is_auto);
// CSS WIDTH in pixels when it is an absolute length; -1 for auto, em, ex and
// percentages.
int32_t FlowAbsoluteWidth(const CssLength& width);
// CSS WIDTH in pixels against the containing width.
int32_t FlowCssWidth(const CssLength& width, int32_t containing_width, int32_t line_height);
// The box height: top edge, the specified height (or the content height
// when auto) and bottom edge.
int32_t FlowBoxHeight(const FlowEdges& edges, int32_t specified, bool is_auto, int32_t content_height);

// What a flow box asks of itself while it measures its preferred width.
class FlowWidthSource {
 public:
  virtual ~FlowWidthSource() = default;
  virtual int32_t MinWidth() = 0;
  // Pixels of CSS WIDTH when it is an absolute length; -1 otherwise.
  virtual int32_t AbsoluteWidth() = 0;
  virtual int32_t ComputePreferred(int32_t limit) = 0;
};

// The preferred width for a limit, from the cache where it still answers.
int32_t CachedPreferredWidth(FlowState* state, FlowWidthSource* source, int32_t limit);

// True when the unit does not float and is absolutely or fixed positioned.
bool IsOutOfFlowUnit(LayoutUnit* unit);

// Minimum width over word units; wrap is the box's own wrapping; manager is
// the display the units adopt the manager of (may be null); absolute_width
// is CSS WIDTH in pixels when absolute, else -1.
int32_t ComputeFlowMinWidth(FlowUnitSource* words, bool wrap, DisplayElement* manager,
                            int32_t absolute_width, const FlowEdges& edges);

// Preferred width over line units, stopping once a line passes the limit
// (the answer is then that line's width without the edges).
int32_t ComputeFlowPreferredWidth(FlowUnitSource* lines, DisplayElement* manager, int32_t limit,
                                  const FlowEdges& edges);

// What the border-box width depends on.
struct FlowWidthInput {
  bool width_auto = true;
  int32_t width = 0;  // CSS WIDTH in pixels against the containing width
  int position = 0;
  bool floating = false;
  int32_t margins = 0;          // left plus right margin
  int32_t borders_paddings = 0;  // both borders and both paddings
};

// The border-box width in a containing width cw; a floating box of auto
// width asks its preferred width for the space available.
int32_t ComputeFlowBoxWidth(const FlowWidthInput& in, int32_t cw, FlowWidthSource* source);

// The content node's top offset for a cell vertical alignment (1 bottom,
// 2 middle) when the box is taller than its content.
int32_t FlowContentOffset(int32_t box_height, int32_t content_height, const FlowEdges& edges,
                          int cell_vertical_align);

// The line builder of a flow: a wrapping one when the box wraps, else a
// no-wrap one, with the box's text alignment (1 left, 2 centre, 3 right);
// null when it cannot be made.
LineBuilder* NewFlowLineBuilder(bool wrapping, int alignment);

// Everything LayoutChildren works with besides the float context.
struct FlowChildren {
  FlowUnitSource* units = nullptr;
  LineBuilder* builder = nullptr;      // null: nothing is laid out
  DisplayElement* content = nullptr;  // the box's content node, a child of the box
  int32_t view_height = 0;             // what blocks and floats take as containing height
};

// How deep flows nest in layout; deeper content is not laid out.
constexpr int kMaxFlowDepth = 512;

// Lays out the units of a flow at (x0, y0) of the float context's current
// block and answers the content height.  Blocks stack with collapsing
// margins, inline units go to the builder, floats are placed at once at a
// line start or when the line ends.  The content node ends holding the
// in-flow displays in document order followed by the floats.
int32_t LayoutFlowChildren(const FlowChildren& in, FloatContext* ctx, int32_t x0, int32_t y0);

// A block laid out by its parent: its content inside its edges, in the
// parent's float context (its floats stay there and may hang out of it).
int32_t LayoutFlowBlock(const FlowChildren& in, FloatContext* ctx, const FlowEdges& edges);

// A box laid out on its own, box_width wide: a fresh float context, and the
// content height grows to contain the floats.
int32_t RelayoutFlow(const FlowChildren& in, const FlowEdges& edges, int32_t box_width);

// The same for a positioned box: content_width between the edges; the
// floats are not contained.
int32_t LayoutFlowContent(const FlowChildren& in, const FlowEdges& edges, int32_t content_width);

// Where a loaded background image goes in the box rectangle r: the part of
// r the tiled draw covers and the corner of one tile.  repeat is the
// BACKGROUND-REPEAT keyword (no-repeat, repeat, repeat-x, repeat-y); for a
// fixed attachment the position counts from the view's origin.  false when
// nothing of the image falls inside r.
struct FlowBackgroundTiling {
  Rect area;
  int32_t x;
  int32_t y;
};
bool PlaceFlowBackground(const Rect& r, int32_t image_width, int32_t image_height,
                         const CssLength& position_x, const CssLength& position_y, int32_t em,
                         int repeat, bool fixed, int32_t view_x, int32_t view_y,
                         FlowBackgroundTiling* out);

// Asked for the element's background colour (0x00RRGGBB; top byte 0xFF for
// none).
class FlowColourSource {
 public:
  virtual ~FlowColourSource() = default;
  virtual uint32_t BackgroundColour() = 0;
};

// Fills r with the box's background colour, asking the element only the
// first time after ForgetFlowBackground.
void PaintFlowBackgroundColour(FlowState* state, FlowColourSource* source, RenderContext* context,
                               const Rect& r);
inline void ForgetFlowBackground(FlowState* state) {
  state->flags &= static_cast<uint16_t>(~(kFlowBackgroundLooked | kFlowHasBackground));
}
