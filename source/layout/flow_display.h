// FlowDisplay: the box of every element that holds flowing content (DIV, P,
// BODY, list items, table cells, blocks and inline blocks made by CSS).
//
// It is the inline-flow box over a plain DisplayElement with block layout
// added: it walks its content with an InlineUnitIterator, feeds the inline
// units to a line builder, stacks its block children with collapsing
// vertical margins, places floats through a FloatContext, measures its
// minimum and preferred widths, sizes itself from CSS WIDTH and HEIGHT,
// keeps its layout lazily up to date through stale flags and notices, and
// paints its background and borders.  The algorithms themselves are the
// free functions of flow_layout.h; this class binds them to an element and
// to the display tree.
//
// The displays of the content do not hang from the box directly but from
// its content node, a child of the box that the box moves down for a table
// cell's vertical alignment.  The box's own children are the content node
// and the absolutely or fixed positioned boxes laid out against it.
#pragma once

#include <cstdint>

#include "layout/box_metrics.h"
#include "layout/flow_layout.h"
#include "layout/inline_flow_display.h"

class FloatContext;
class LayoutIterator;
class LineBuilder;

// The child of a flow box under which the displays of its content hang.
// Box notices and events go on to the box; it is never hit itself.
class FlowContentNode : public DisplayElement {
 public:
  int32_t GetType() override { return kDisplayFlowContent; }
  void Notify(void* source, const ControlNotice* notice) override;
  int HandleEvent(EngineEvent* event) override;
  int32_t ContainsPoint(int32_t, int32_t) override { return 0; }
};

// A marker that layout puts into a list of children to show where the
// children of a new layout begin.
class PlaceholderBox : public DisplayElement {
 public:
  explicit PlaceholderBox(int32_t z = 0) : z_(z) {}
  int32_t GetType() override { return kDisplayPlaceholder; }
  int32_t GetZIndex() override { return z_; }
  void SetZIndex(int32_t z) { z_ = z; }

 private:
  int32_t z_;
};

class FlowDisplay : public InlineFlowDisplay {
 public:
  explicit FlowDisplay(HTMLElement* element);
  ~FlowDisplay() override;
  FlowDisplay(const FlowDisplay&) = delete;
  FlowDisplay& operator=(const FlowDisplay&) = delete;

  // --- LayoutUnit answers ------------------------------------------------------
  int IsWrapping() override;
  int32_t GetMinWidth() override;
  int32_t GetMaxWidth() override;
  int32_t GetPreferredWidth(int32_t limit) override;
  // A box that is not a block lays itself out first when stale.
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  int32_t GetMarginTop() override;
  int32_t GetMarginBottom() override;
  int32_t GetMarginLeft() override;
  int32_t GetMarginRight() override;
  int32_t GetBaseline() override;
  void SetContainingWidth(int32_t containing_width, int32_t available_width) override;
  void SetContainingHeight(int32_t height) override;
  void LayoutBlock(FloatContext* floats) override;
  DisplayGeometry* Layout(DisplayElement* parent, DisplayGeometry* viewport,
                          DisplayGeometry* container) override;
  int32_t GetContainingWidth() override { return state_.containing_width; }
  void Notify(void* source, const ControlNotice* notice) override;

  // --- the template's operations ------------------------------------------------
  // Forgets the background colour and the metrics' caches; 1.
  int UpdateFromElement() override;
  int32_t LayoutContent(int32_t width, int32_t height, int height_is_auto, int32_t border_left,
                        int32_t border_top, int32_t border_right, int32_t border_bottom,
                        int32_t padding_left, int32_t padding_top, int32_t padding_right,
                        int32_t padding_bottom) override;

  // --- block layout ---------------------------------------------------------------
  // Relayout when NeedsLayout.
  virtual void EnsureLayout();
  // Lays the box out on its own: a fresh float context inside its edges,
  // and the content height grows to contain the floats.
  virtual void Relayout();
  // No layout in progress and the content, the answers or the width stale.
  virtual int NeedsLayout();
  // Lays the content out at (x, y) of the float context's current block;
  // answers the content height.
  virtual int32_t LayoutChildren(FloatContext* floats, int32_t x, int32_t y);
  // CSS HEIGHT in pixels against the containing height; auto and
  // percentages give is_auto 1 and 0 pixels.
  virtual void GetSpecifiedHeight(int32_t* height, int* is_auto);
  // The box's height: top, the specified height (or the content height
  // when auto) and bottom.
  virtual void ApplyHeight(int32_t top, int32_t bottom);
  virtual void NoteAnswersChanged();
  virtual void NoteWidthChanged();
  virtual void NotePositionedStale();
  virtual void NoteContentStale();
  virtual void DropMinWidth();
  virtual void DropPreferredWidth();
  // Null when it cannot be made.
  virtual LayoutIterator* CreateChildIterator();
  virtual LineBuilder* CreateLineBuilder();
  // The unit does not float and is absolutely or fixed positioned.
  virtual int IsOutOfFlow(LayoutUnit* unit);

  // --- measuring ---------------------------------------------------------------------
  // The border-box width in a containing width.
  int32_t ComputeBoxWidth(int32_t containing_width);
  // -1 when the word iterator cannot be made.
  int32_t ComputeMinWidth();
  // Stops once a line passes the limit.
  int32_t ComputePreferredWidth(int32_t limit);

  // --- the display part ----------------------------------------------------------------
  int32_t GetType() override { return kDisplayFlowBox; }
  void Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
            RenderContext* context) override;
  // Background colour, background image and borders.
  void DrawContent(int32_t x, int32_t y, RenderContext* context) override;
  void SetRect(const Rect& rect) override;
  void SetHeight(int32_t height) override;
  // As a view's content: takes the view's width and lays itself out.
  int Format(const Rect& view, int32_t has_horizontal, int32_t has_vertical) override;

  // --- state ---------------------------------------------------------------------------------
  uint16_t GetFlowFlags() const { return state_.flags; }
  int32_t GetContentHeight() const { return state_.content_height; }
  FlowContentNode* GetContentNode() { return &content_; }
  BoxMetrics* GetMetrics() { return &metrics_; }
  // Border plus padding on each side, from the metrics.
  FlowEdges GetEdges();

 protected:
  // The background colour and, once loaded, the background picture over r.
  void PaintBackground(const Rect& r, RenderContext* context);
  // Drops every child of the box before the marker, then the marker.
  void DropChildrenBefore(DisplayElement* marker);
  // Lays out the positioned descendants against this box (as laid out now)
  // and a viewport of the view rectangle's size: what the page's box does.
  void LayOutPositionedInView(const Rect& view);

  FlowState state_;

 private:
  class NoticeSink;
  class Notes;
  class WidthSource;
  // Moves the content node for a cell's vertical alignment.
  void PositionContent();
  // The view's height, what blocks and floats take as containing height.
  int32_t ViewHeight();
  // Runs LayoutChildren in a fresh float context from left to right (root
  // columns); contains the floats when asked.
  int32_t LayOutOnOwn(int32_t left, int32_t right, bool contain_floats);
  void PaintBackgroundImage(const Rect& r, RenderContext* context);

  FlowContentNode content_;
  BoxMetrics metrics_;
  DisplayGeometry* last_container_ = nullptr;  // counted
  DisplayGeometry* geometry_ = nullptr;        // counted
};
