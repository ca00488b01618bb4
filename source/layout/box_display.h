// BoxDisplay: the generic box, an element display combined with the object
// it puts in the display tree.
//
// A box is at once a LayoutUnit answering from its element's style (the
// ElementDisplay it derives) and a node of the display tree, its display
// part W: a plain DisplayElement for inline flows and blocks, a widget for
// form controls, a DisplayManager for frames.  W is what the tree links,
// draws and hit-tests; the box's layout operations move and size it.
//
// Everything that does not depend on W lives in BoxDisplayBase (one
// implementation for every box); the BoxDisplay<W> template only joins the
// two halves and supplies the display operations that must reach W's own
// versions.  Code that handles any box uses BoxDisplayBase.
//
// Placing an absolutely or fixed positioned box (LayoutBox) reads its
// containing block from a DisplayGeometry; the values of a geometry are
// indexed by the kGeometry constants below.
#pragma once

#include <cstdint>
#include <utility>

#include "layout/display_element.h"
#include "layout/element_display.h"

struct EngineEvent;

// The nine values of a DisplayGeometry, by index.
enum GeometryValue : int {
  kGeometryHeightAuto = 0,  // 1: the block's height is its content's
  kGeometryUnused = 1,      // set to 0 by every maker; nothing reads it
  kGeometryBorderLeft = 2,
  kGeometryBorderTop = 3,
  kGeometryBorderRight = 4,
  kGeometryBorderBottom = 5,
  kGeometryPaddingLeft = 6,
  kGeometryPaddingTop = 7,  // a DisplayProxy answers its own value here
  kGeometryPaddingRight = 8,
};

// The notices a box sends to the box above it have kind kNoticeBoxChanged
// (8) and come as a BoxNotice, with the sending box as the unit; the source
// pointer is the sender's display (as a Referable).
constexpr int32_t kBoxNoticeKind = 8;
constexpr int32_t kBoxNoticeSizeChanged = 17;
constexpr int32_t kBoxNoticeAnswersChanged = 19;
constexpr int32_t kBoxNoticeStackingChanged = 22;

// Codes of the element notices (kind 1) a box reacts to: a change that may
// alter its fonts, colours and sizes only, and one that may alter its
// layout answers as well.
constexpr int32_t kElementNoticeRestyle = 6;
constexpr int32_t kElementNoticeRestyleDeep = 13;
constexpr int32_t kElementNoticeRelayout = 10;
constexpr int32_t kElementNoticeRelayoutDeep = 14;

struct BoxNotice : ControlNotice {
  LayoutUnit* unit = nullptr;  // the box that sends it
  int32_t old_kind = 0;        // its display kind and position before the change
  int32_t old_position = 0;    // (answer-change notices only)
};

class BoxDisplayBase : public ElementDisplay {
 public:
  // Box flags: the box has taken its style from the element.  Cleared on
  // every move to another parent display or manager.
  static constexpr uint8_t kBoxStyleTaken = 1;

  explicit BoxDisplayBase(HTMLElement* element) : ElementDisplay(element) {}

  // The display part (W).
  virtual DisplayElement* AsDisplay() = 0;

  // --- the box operations -----------------------------------------------------------
  // Takes fonts, colours and sizes from the element; 1 when something
  // changed.  The plain box takes nothing and answers 0.
  virtual int UpdateFromElement();
  // Places an absolutely, fixed or relatively positioned box against its
  // containing block; answers the geometry its positioned descendants are
  // placed against (count 1 for the caller) when it has any, else null.
  virtual DisplayGeometry* LayoutBox(DisplayElement* parent, DisplayGeometry* viewport,
                                     DisplayGeometry* container, int has_positioned);
  // Lays the content out in a content box `width` by `height` (height
  // meaningless when `height_is_auto`) and answers the content height.  The
  // plain box updates from its element and answers its own height less the
  // top and bottom borders and paddings.
  virtual int32_t LayoutContent(int32_t width, int32_t height, int height_is_auto,
                                int32_t border_left, int32_t border_top, int32_t border_right,
                                int32_t border_bottom, int32_t padding_left, int32_t padding_top,
                                int32_t padding_right, int32_t padding_bottom);
  // Lays out the positioned descendants against `geometry`.
  virtual void LayoutPositioned(DisplayGeometry* geometry, DisplayGeometry* viewport);
  // Binds another element; tells the parent display when the answers changed.
  virtual void SetElement(HTMLElement* element);

  // --- LayoutUnit answers common to every box -----------------------------------------
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  int32_t GetMinWidth() override { return GetWidth(); }
  int32_t GetMaxWidth() override { return GetWidth(); }
  int32_t GetBaseline() override { return GetHeight(); }
  void PlaceAt(int32_t x, int32_t y) override;
  void AttachDisplay(DisplayElement* parent, DisplayElement* before) override;
  void AdoptManager(DisplayElement* display) override;
  DisplayGeometry* Layout(DisplayElement* parent, DisplayGeometry* viewport,
                          DisplayGeometry* container) override;
  int IsTopAuto(int allow_percent) override;
  // The element's change notices (the display part's own Notify follows,
  // see BoxDisplay).
  void Notify(void* source, const ControlNotice* notice) override;

  uint8_t GetBoxFlags() const { return box_flags_; }
  void SetBoxFlags(uint8_t bits) { box_flags_ |= bits; }
  void ClearBoxFlags(uint8_t bits) { box_flags_ &= static_cast<uint8_t>(~bits); }

  // The box whose display part `display` is, when the display was made
  // by a box (null for other displays).
  static BoxDisplayBase* FromDisplay(DisplayElement* display);

 protected:
  bool IsHiddenBox() { return GetVisibility() == kVisibilityHidden; }
  // The display-part operations, shared by every W.
  int HandleBoxEvent(EngineEvent* event, bool* use_base);
  // After a size change of the display part: tells its parent.
  void SizeMaybeChanged(int32_t old_width, int32_t old_height);
  // Sends {kBoxNoticeKind, code} from this box to `target`.
  void SendBoxNotice(DisplayElement* target, int32_t code, int32_t old_kind = 0,
                     int32_t old_position = 0);

 private:
  // One element notice of the restyle or relayout group.
  void OnRestyle();
  void OnRelayout();
  // Calls UpdateFromElement and invalidates what it changed; true when it
  // invalidated.
  bool UpdateAndInvalidate();

  uint8_t box_flags_ = 0;
};

template <class W>
class BoxDisplay : public BoxDisplayBase, public W {
 public:
  template <class... Args>
  explicit BoxDisplay(HTMLElement* element, Args&&... args)
      : BoxDisplayBase(element), W(std::forward<Args>(args)...) {}

  DisplayElement* AsDisplay() override { return this; }

  // The LayoutUnit sizes (W has plain ones of the same names).
  using BoxDisplayBase::GetHeight;
  using BoxDisplayBase::GetWidth;

  // Both halves hear every notice: the box first, then W.
  void Notify(void* source, const ControlNotice* notice) override {
    BoxDisplayBase::Notify(source, notice);
    W::Notify(source, notice);
  }

  // --- display operations ---------------------------------------------------------------
  void DrawContent(int32_t x, int32_t y, RenderContext* context) override {
    if (!IsHiddenBox()) W::DrawContent(x, y, context);
  }
  int HandleEvent(EngineEvent* event) override {
    bool use_base = false;
    int result = HandleBoxEvent(event, &use_base);
    return use_base ? W::HandleEvent(event) : result;
  }
  int32_t GetZIndex() override { return GetStackingKey(); }
  void SetRect(const Rect& rect) override {
    int32_t w = W::GetWidth(), h = W::GetHeight();
    W::SetRect(rect);
    SizeMaybeChanged(w, h);
  }
  void SetHeight(int32_t height) override {
    int32_t w = W::GetWidth(), h = W::GetHeight();
    W::SetHeight(height);
    SizeMaybeChanged(w, h);
  }
  void SetWidth(int32_t width) override {
    int32_t w = W::GetWidth(), h = W::GetHeight();
    W::SetWidth(width);
    SizeMaybeChanged(w, h);
  }
  void SetSize(int32_t width, int32_t height) override {
    int32_t w = W::GetWidth(), h = W::GetHeight();
    W::SetSize(width, height);
    SizeMaybeChanged(w, h);
  }
  int32_t ContainsPoint(int32_t x, int32_t y) override {
    return !IsHiddenBox() && W::ContainsPoint(x, y) ? 1 : 0;
  }
};
