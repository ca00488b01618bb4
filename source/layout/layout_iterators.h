// Layout-unit iterators: how layout walks an element's content, one unit at
// a time, in document order, without walking the element tree by hand.
//
// InlineUnitIterator hands out the units line building places: it descends
// through inline flows (which are never handed out themselves) and brackets
// the content of an inline flow that must not wrap with the two boundary
// units, LineBreakUnit before and BlockBreakUnit after.
//
// PositionedBoxIterator finds the absolutely and fixed positioned
// descendants of a box, with the bottom of the in-flow content passed before
// each (where a box whose top is auto starts).
#pragma once

#include <cstdint>
#include <memory>

class DisplayElement;
class HTMLTextNode;
class RenderContext;
class TextRunSource;
class TextPieceCutter;
struct FontRecord;
class HTMLElement;
class LayoutUnit;

class LayoutIterator {
 public:
  virtual ~LayoutIterator();
  virtual LayoutUnit* Next() = 0;
};

class InlineUnitIterator : public LayoutIterator {
 public:
  explicit InlineUnitIterator(HTMLElement* element);
  LayoutUnit* Next() override;

 protected:
  // The next element to answer, or null: at the end, or when a boundary is
  // due (enter_pending_ or leave_pending_ then tells which).
  HTMLElement* Step();
  // The unit for a null Step: a boundary unit, or null at the end.
  LayoutUnit* Boundary() const;

 private:
  HTMLElement* current_;
  int32_t depth_ = -1;
  bool enter_pending_ = false;
  bool leave_pending_ = false;
  bool boundary_enter_ = false;
  bool boundary_leave_ = false;
  int kind_;
};

// The same walk, with text cut into words (WordUnitIterator) or into lines
// (LineUnitIterator), so that the minimum and the preferred width of a flow
// can be measured.  One cutter is answered for every piece, so a caller must
// finish with one piece before asking for the next.  Pieces are measured in
// the given font through the given render context; without them, in the
// text's parent element's font through the render context of the view that
// shows the document (empty when there is none).
class CuttingUnitIterator : public InlineUnitIterator {
 public:
  enum Mode { kWords, kLines };
  CuttingUnitIterator(HTMLElement* element, Mode mode, RenderContext* context, const FontRecord* font);
  ~CuttingUnitIterator() override;
  LayoutUnit* Next() override;

 private:
  Mode mode_;
  RenderContext* context_;
  const FontRecord* font_;
  int32_t offset_ = 0;
  HTMLTextNode* node_ = nullptr;
  std::unique_ptr<TextRunSource> source_;
  std::unique_ptr<TextPieceCutter> piece_;
  bool has_piece_ = false;
};

class WordUnitIterator : public CuttingUnitIterator {
 public:
  explicit WordUnitIterator(HTMLElement* element, RenderContext* context = nullptr,
                            const FontRecord* font = nullptr)
      : CuttingUnitIterator(element, kWords, context, font) {}
};

class LineUnitIterator : public CuttingUnitIterator {
 public:
  explicit LineUnitIterator(HTMLElement* element, RenderContext* context = nullptr,
                            const FontRecord* font = nullptr)
      : CuttingUnitIterator(element, kLines, context, font) {}
};

class PositionedBoxIterator : public LayoutIterator {
 public:
  // Over the descendants of `element`; bottoms are measured in the
  // coordinates of `reference`, starting at `start`.
  PositionedBoxIterator(HTMLElement* element, DisplayElement* reference, int32_t start);
  LayoutUnit* Next() override;
  int32_t FlowBottom() const { return flow_bottom_; }

 private:
  void Leave();
  void AddFlowBlock(HTMLElement* element);
  static LayoutUnit* UnitOf(HTMLElement* element);

  HTMLElement* current_;
  int32_t depth_ = 0;
  DisplayElement* reference_;
  int32_t flow_bottom_;
};
