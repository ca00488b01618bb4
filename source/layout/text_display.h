// TextDisplay: one run of a text node's text, as a layout unit and as a
// display in the tree.
//
// A text node is cut into runs for line building: its first run covers the
// whole text until a line cuts it, and every cut makes (or reuses) the run
// that follows in the node's chain for the rest, so the chain stays in text
// order.  The node owns the chain and one TextMeasure for its text, which
// all its runs share: each character is measured once, and the width of any
// piece is a subtraction (see text_run.h).
//
// A run takes its look from its parent element's TextStyle (one counted
// reference), is measured with the render context it is given or else the
// view's, draws its characters one pixel inside its rectangle, and, while
// the page is being read aloud, hands the node's text to the page text once
// (from the run that starts the node).  A run of exactly one space is an
// ordinary run: it keeps its width, may break on both sides, and is trimmed
// where it ends a line, so the words of neighbouring elements stay apart.
#pragma once

#include <cstdint>

#include "layout/inline_flow_display.h"
#include "layout/text_run.h"

class HTMLTextNode;
class RenderContext;
class TextStyle;

class TextDisplay : public InlineFlowDisplay {
 public:
  explicit TextDisplay(HTMLTextNode* node);
  ~TextDisplay() override;

  // Binds the node and takes its parent element's text style; the run is
  // unbound (start -1) afterwards.
  void SetTextNode(HTMLTextNode* node);
  HTMLTextNode* GetTextNode() const;
  // The next run of the same node (the node's chain).
  TextDisplay* GetNextRun() const { return next_; }
  void SetNextRun(TextDisplay* next) { next_ = next; }
  TextStyle* GetTextStyle() const { return style_; }
  int32_t GetStart() const { return span_.start; }
  int32_t GetLength() const { return span_.length; }
  int32_t GetFirstBreak() const { return span_.first_break; }
  int32_t GetLastBreak() const { return span_.last_break; }
  // The characters the run draws (no leading carriage return, no trailing
  // line feed): a pointer into the node's text, and their count.
  const char16_t* GetDrawnText(int32_t* count);

  // Binds the run to [start, start + length) of the node's text and
  // measures it with the context (the view's when null).
  virtual void Rebind(int32_t start, int32_t length, RenderContext* context);
  void Rebind(int32_t start, int32_t length) { Rebind(start, length, nullptr); }
  // Cuts after position i of the run; the rest is the next run of the
  // chain, attached to the same parent right after this run.
  int SplitAt(int32_t i, LayoutUnit** first, LayoutUnit** rest);

  // What the cutting code asks (SplitTextRunAt).
  const TextSpan& span() const { return span_; }
  TextMeasure& measure();
  TextDisplay* RunAfter();

  // --- the box -----------------------------------------------------------------------
  // Takes the parent element's current text style: 1 when it differs from
  // the one held (the run is measured again), 0 when it is equal.
  int UpdateFromElement() override;

  // --- LayoutUnit ------------------------------------------------------------------------
  int GetDisplayKind() override { return kDisplayText; }
  int GetBreakFlags() override;
  int GetLineAlign() override { return kLineAlignInherit; }
  int32_t GetOffsetLeft() override { return 0; }
  int32_t GetOffsetTop() override { return 0; }
  int32_t GetMarginTop() override { return 0; }
  int32_t GetMarginLeft() override { return 0; }
  int32_t GetMarginBottom() override { return 0; }
  int32_t GetMarginRight() override { return 0; }
  int32_t GetBlockSpacing() override { return 0; }
  int32_t GetBaseline() override;
  int SplitToWidth(int32_t width, LayoutUnit** first, LayoutUnit** rest) override;
  int SplitAtFirstBreak(LayoutUnit** first, LayoutUnit** rest) override;
  int SplitAtCarriedBreak(LayoutUnit** first, LayoutUnit** rest) override;
  int CanBreakBefore() override;
  int CanBreakAfter() override;
  int HasInnerBreak() override { return span_.first_break >= 0 ? 1 : 0; }
  void TrimTrailingSpace() override;
  void TrimLeadingSpace() override;
  int32_t GetRequiredWidth() override;
  void AttachDisplay(DisplayElement* parent, DisplayElement* before) override;
  void AdoptManager(DisplayElement* display) override;

  // --- the display -------------------------------------------------------------------------
  int32_t GetType() override { return kDisplayTextRun; }
  void Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
            RenderContext* context) override;
  int HandleEvent(EngineEvent* event) override;
  // For event routing: a run directly inside a LABEL answers the display of
  // the label's target (when it has one), so pointer events on the label's
  // text reach the labelled control.  Position, drawing and invalidation
  // keep using the real parent.
  DisplayElement* GetParent() override;

 protected:
  // The context a measurement uses: the given one, the manager's, or that of
  // the view showing the node's document.
  RenderContext* MeasuringContext(RenderContext* given) const;
  // Binds the node's measure to its text, the context and the style's font
  // and keeps the run inside the text; answers the measure.
  TextMeasure& Prepare(RenderContext* context);
  // Measures the run again and sizes the display to it.
  void Remeasure(RenderContext* context);

 private:
  void TakeParentStyle();
  void SizeToSpan();

  TextDisplay* next_ = nullptr;  // owned by the node
  TextStyle* style_ = nullptr;
  TextSpan span_;
};
