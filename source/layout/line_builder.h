// Line builders: collect the inline units of one flow into lines, decide
// where each line ends, ask units to cut themselves where they do not fit,
// move lines below floats that leave too little room, and, when a line is
// done, work out its height and baseline from the units' vertical alignment,
// place every unit on it and go on to the next line.
//
// LineBuilder wraps at the available width; NoWrapLineBuilder ends a line
// only where a unit asks for it.  Both share FinishLine and the line box
// bookkeeping, and both learn their edges from a FloatContext, which also
// holds the no-wrap depth.
#pragma once

#include <cstdint>

class FloatContext;
class LayoutUnit;

// One unit on the current line.
struct LineNode {
  LayoutUnit* unit;
  LineNode* next;
};

// Process-wide free list of line nodes, so that laying out allocates only as
// many nodes as the longest line ever needed.  AllocLineNode answers null
// when no node can be had.
LineNode* AllocLineNode();
void ReleaseLineNode(LineNode* node);
// Frees every node on the free list (engine shutdown).
void FreeLineNodePool();
// Nodes now on the free list (for tests and diagnostics).
int LineNodePoolSize();

// What MeasureLine finds: the baseline below the line top, the line's height
// and the text ascent and descent on it.
struct LineMeasure {
  int32_t baseline;
  int32_t height;
  int32_t ascent;
  int32_t descent;
};

// The top of a unit of vertical alignment v, height h and baseline b on a
// line whose top, baseline row and bottom row are given, with text ascent a
// and descent d.
int32_t VerticalOffset(int v, int32_t h, int32_t b, int32_t line_top, int32_t baseline_y,
                       int32_t line_bottom, int32_t a, int32_t d);

class LineBuilder {
 public:
  // alignment: 1 left, 2 centre, 3 right.
  explicit LineBuilder(int alignment);
  virtual ~LineBuilder();
  LineBuilder(const LineBuilder&) = delete;
  LineBuilder& operator=(const LineBuilder&) = delete;

  // Adds one unit of the given display kind (the unit's own GetDisplayKind).
  virtual void AddItem(LayoutUnit* unit, int kind);
  // Measures and places the current line; nothing when it is empty.
  virtual void FinishLine();

  void ResetLineBox();
  void SetY(int32_t y);
  void ClearLeft();
  void ClearRight();
  void ClearBoth();
  bool IsEmpty() const { return head_ == nullptr; }

  void SetContainingWidth(int32_t width) { containing_width_ = width; }
  void SetFloatContext(FloatContext* floats) { floats_ = floats; }
  int32_t Y() const { return y_; }
  int32_t PendingGap() const { return pending_gap_; }
  void SetPendingGap(int32_t gap) { pending_gap_ = gap; }
  int32_t RemainingWidth() const { return remaining_width_; }
  int32_t LeftEdge() const { return left_edge_; }
  int32_t RightEdge() const { return right_edge_; }
  int32_t LineWidth() const { return line_width_; }

  // The baseline, height and text extents of the current line.
  LineMeasure MeasureLine() const;

 protected:
  void AppendItem(LayoutUnit* unit);
  // Clearance a unit asks for as it arrives: finishes the line and moves
  // below the floats when they reach below the current y.
  void ClearOnArrival(LayoutUnit* unit, int kind);
  void BreakAtCandidate();
  int DropBelowFloats(int32_t width);
  void PlaceLine(const LineMeasure& m);
  int32_t NoWrapDepth() const;
  void SetNoWrapDepth(int32_t depth);
  void MakeTailCandidate();

  int32_t containing_width_ = 0;
  int32_t remaining_width_ = 0;
  int32_t left_edge_ = 0;
  int32_t right_edge_ = 0;
  int32_t y_ = 0;
  FloatContext* floats_ = nullptr;
  int32_t pending_gap_ = 0;
  int32_t region_just_opened_ = 0;
  int32_t top_margin_ = 0;
  uint8_t alignment_ = 0;
  int32_t width_since_break_ = 0;
  int32_t line_width_ = 0;
  LineNode* head_ = nullptr;
  LineNode* tail_ = nullptr;
  LineNode* candidate_ = nullptr;
};

class NoWrapLineBuilder : public LineBuilder {
 public:
  explicit NoWrapLineBuilder(int alignment) : LineBuilder(alignment) {}
  void AddItem(LayoutUnit* unit, int kind) override;
};
