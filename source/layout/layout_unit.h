// LayoutUnit: the one interface through which the line builder, the
// layout-unit iterators and every box ask what a unit is, how wide it may be,
// where it may break and where it goes.  Elements and the displays bound to
// them both implement it, so an element without a display, a text run and a
// laid-out box are treated alike.
//
// Its operations come first among the virtual operations of every class
// that implements it, in the order below.  Small queries answer 16-bit values in an int; callers
// mask them with 0xFFFF.  Lengths are signed 32-bit pixels.
//
// Operations with a body here are the shared defaults (answer 0, answer 1,
// do nothing, or forward to another operation of the same object); the others
// must be implemented by every class.
#pragma once

#include <cstdint>

#include "layout/control_notice.h"

class DisplayElement;
class DisplayGeometry;
class FloatContext;

// Answers of GetDisplayKind.
enum DisplayKind : int {
  kDisplayAtomicInline = 0,  // replaced or inline-block thing placed whole on a line
  kDisplayText = 1,          // text run
  kDisplayFrameset = 2,
  kDisplayInlineFlow = 3,
  kDisplayNone = 4,
  kDisplaySpace = 4,  // a text run that is exactly one space answers 4 as well
  kDisplayBlock = 5,
  kDisplayTable = 6,
  kDisplayLineBreak = 7,  // BR
  kDisplayLineBreakUnit = 8,
  kDisplayBlockBreakUnit = 9,
};

// Bits of GetBreakFlags.
constexpr int kBreakAfter = 1;
constexpr int kBreakBefore = 2;

// Answers of GetClear / GetFloat.
enum ClearCode : int { kClearNone = 0, kClearLeft = 1, kClearRight = 2, kClearBoth = 3 };
enum FloatCode : int { kFloatNone = 0, kFloatLeft = 1, kFloatRight = 2 };

// Answers of GetVisibility.
enum VisibilityCode : int {
  kVisibilityVisible = 0,
  kVisibilityHidden = 1,
  kVisibilityUnspecified = 2,  // set nowhere up to the root; drawn as visible
};

// Answers of GetPosition.
enum PositionCode : int {
  kPositionStatic = 0,
  kPositionAbsolute = 1,
  kPositionFixed = 2,
  kPositionRelative = 3,
};

// Answers of GetLineAlign: 0 means "take the line's own alignment".
enum LineAlignCode : int {
  kLineAlignInherit = 0,
  kLineAlignLeft = 1,
  kLineAlignCenter = 2,
  kLineAlignRight = 3,
};

// Answers of GetVerticalAlign: the index within the CSS vertical-align
// keyword group.
enum VerticalAlignCode : int {
  kVAlignBaseline = 0,
  kVAlignBottom = 1,
  kVAlignMiddle = 2,
  kVAlignSub = 3,
  kVAlignSuper = 4,
  kVAlignTextBottom = 5,
  kVAlignTextTop = 6,
  kVAlignTop = 7,
};

class LayoutUnit {
 public:
  // A change notice from `source` (an element, display or image).
  virtual void Notify(void* source, const ControlNotice* notice);
  virtual ~LayoutUnit();
  // Kinds and codes (see the enums above).
  virtual int GetDisplayKind() = 0;
  virtual int GetBreakFlags() = 0;
  virtual int GetClear() = 0;
  virtual int IsParentWrapping() = 0;
  virtual int IsWrapping();  // 1: white space may break lines
  virtual int GetVisibility() = 0;
  virtual int GetPosition() = 0;
  virtual int GetFloat() = 0;
  virtual int GetLineAlign() = 0;
  virtual int GetVerticalAlign() = 0;
  // Offsets, widths, margins, baseline and spacing in pixels.
  virtual int32_t GetOffsetLeft() = 0;
  virtual int32_t GetOffsetTop() = 0;
  virtual int32_t GetMinWidth() = 0;
  virtual int32_t GetMaxWidth() = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  virtual int32_t GetMarginTop() = 0;
  virtual int32_t GetMarginLeft() = 0;
  virtual int32_t GetMarginBottom() = 0;
  virtual int32_t GetMarginRight() = 0;
  virtual int32_t GetBaseline() = 0;
  virtual int32_t GetBlockSpacing() = 0;
  // Cutting.  1 when a cut was made (first and rest may be null),
  // 0 when the unit cannot be cut.
  virtual int SplitToWidth(int32_t width, LayoutUnit** first, LayoutUnit** rest);
  virtual int SplitAtFirstBreak(LayoutUnit** first, LayoutUnit** rest);
  virtual int SplitAtCarriedBreak(LayoutUnit** first, LayoutUnit** rest);
  // Breaking and trimming.
  virtual int CanBreakBefore();
  virtual int CanBreakAfter();
  virtual int HasInnerBreak();
  virtual void TrimTrailingSpace();
  virtual void TrimLeadingSpace();
  virtual int32_t GetRequiredWidth();  // default: GetMinWidth()
  // Placement.
  virtual void SetContainingWidth(int32_t containing_width, int32_t available_width) = 0;
  virtual void SetContainingHeight(int32_t height) = 0;
  virtual void PlaceAt(int32_t x, int32_t y) = 0;
  virtual void LayoutBlock(FloatContext* floats);
  virtual void ReleaseFromLine() = 0;
  virtual void AttachDisplay(DisplayElement* parent, DisplayElement* before) = 0;
  virtual void AdoptManager(DisplayElement* display) = 0;
  // Positioned layout and intrinsic sizes.
  virtual DisplayGeometry* Layout(DisplayElement* parent, DisplayGeometry* viewport,
                                  DisplayGeometry* container);
  virtual int IsTopAuto(int allow_percent);
  virtual int32_t GetPreferredWidth(int32_t limit);  // default: GetMaxWidth()
  virtual int GetIntrinsicWidth(int32_t* width, int32_t height, int height_is_auto);
};

// The two boundary units the layout-unit iterators hand out around an inline
// flow that must not wrap: LineBreakUnit (kind 8) opens the region and
// BlockBreakUnit (kind 9) closes it.  Both are hidden, have no size and allow
// breaks on both sides.
class BoundaryUnit : public LayoutUnit {
 public:
  explicit BoundaryUnit(int kind) : kind_(kind) {}
  void Notify(void*, const ControlNotice*) override {}
  int GetDisplayKind() override { return kind_; }
  int GetBreakFlags() override { return 0; }
  int GetClear() override { return kClearNone; }
  int IsParentWrapping() override { return 1; }
  int IsWrapping() override { return 1; }
  int GetVisibility() override { return kVisibilityHidden; }
  int GetPosition() override { return kPositionStatic; }
  int GetFloat() override { return kFloatNone; }
  int GetLineAlign() override { return kLineAlignInherit; }
  int GetVerticalAlign() override { return kVAlignTop; }
  int32_t GetOffsetLeft() override { return 0; }
  int32_t GetOffsetTop() override { return 0; }
  int32_t GetMinWidth() override { return 0; }
  int32_t GetMaxWidth() override { return 0; }
  int32_t GetWidth() override { return 0; }
  int32_t GetHeight() override { return 0; }
  int32_t GetMarginTop() override { return 0; }
  int32_t GetMarginLeft() override { return 0; }
  int32_t GetMarginBottom() override { return 0; }
  int32_t GetMarginRight() override { return 0; }
  int32_t GetBaseline() override { return 0; }
  int32_t GetBlockSpacing() override { return 0; }
  void SetContainingWidth(int32_t, int32_t) override {}
  void SetContainingHeight(int32_t) override {}
  void PlaceAt(int32_t, int32_t) override {}
  void ReleaseFromLine() override {}
  void AttachDisplay(DisplayElement*, DisplayElement*) override {}
  void AdoptManager(DisplayElement*) override {}

 private:
  int kind_;
};

class LineBreakUnit final : public BoundaryUnit {
 public:
  LineBreakUnit() : BoundaryUnit(kDisplayLineBreakUnit) {}
};

class BlockBreakUnit final : public BoundaryUnit {
 public:
  BlockBreakUnit() : BoundaryUnit(kDisplayBlockBreakUnit) {}
};

// Made once at engine initialisation and deleted at shutdown; until then (and
// afterwards) the getters answer null.  Creating twice keeps the first pair.
void CreateBoundaryUnits();
void DestroyBoundaryUnits();
LayoutUnit* GetLineBreakUnit();
LayoutUnit* GetBlockBreakUnit();
