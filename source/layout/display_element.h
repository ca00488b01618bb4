// The display tree of one view.
//
// Every box, text run, widget and the view root itself (DisplayManager) is a
// DisplayElement.  A display keeps a rectangle in its parent's coordinates
// (edges inclusive), plain links to its parent, children and siblings, a weak
// reference to the manager that shows it and a small flags word.  It draws
// itself and its children in z order, finds the deepest display under a
// point and passes invalidated rectangles up to its manager, which collects
// them as dirty rectangles.
//
// Displays are owned by the elements or widgets that made them: the tree
// links own nothing, and a display's destructor unlinks it and its children
// but never deletes a child.
#pragma once

#include <atomic>
#include <cstdint>

#include "layout/control_notice.h"
#include "platform/object_lifetimes.h"
#include "platform/rect.h"

class DisplayManager;
class RenderContext;
struct EngineEvent;

// What kind of display an object is (GetType).
enum DisplayType : int32_t {
  kDisplayBase = 0,  // also inline flows
  kDisplayFlowContent = 1,
  kDisplayFlowBox = 2,  // also the body box
  kDisplayAreaBox = 3,
  kDisplayFramesetBox = 4,
  kDisplayRuleBox = 5,
  kDisplayImageBox = 6,
  kDisplayListMarker = 7,
  kDisplayTextRun = 8,
  kDisplayTableBox = 9,
  kDisplayManagerType = 10,
  kDisplayElementProxy = 11,
  kDisplayControl = 12,
  kDisplayCheckBox = 13,
  kDisplayDropDown = 14,
  kDisplayTextEdit = 15,
  kDisplayListBox = 16,
  kDisplayRadioButton = 17,
  kDisplayScrollBarFrame = 18,
  kDisplayScrollBar = 19,
  kDisplayPlaceholder = 20,
};

// The notice a manager sends down its tree when its render context changed.
constexpr int32_t kNoticeDisplayTree = 11;
constexpr int32_t kDisplayRenderContextChanged = 21;
inline bool IsRenderContextNotice(const ControlNotice* notice) {
  return notice != nullptr && notice->kind == kNoticeDisplayTree &&
         notice->code == kDisplayRenderContextChanged;
}

// Bits of the flags word.
constexpr uint16_t kDisplayFocused = 0x0001;
constexpr uint16_t kDisplayScrolled = 0x0002;  // a manager whose view a scroll bar moved
constexpr uint16_t kDisplayDisabled = 0x0004;
constexpr uint16_t kDisplayFocusable = 0x0010;
constexpr uint16_t kDisplayFixed = 0x0080;  // placed against the view, not scrolled
constexpr uint16_t kDisplayBoundsCached = 0x0100;
constexpr uint16_t kDisplayHasFixedDescendant = 0x0400;

// A mouse-down event carrying this flag does not move the focus.
constexpr uint8_t kEventKeepFocus = 4;

class DisplayElement : public Referable {
  // Displays alive, over every thread.
  inline static std::atomic<int64_t> live_displays_{0};

 public:
  DisplayElement();
  ~DisplayElement() override;
  // Whether any display lives in the process: while none does, an element's
  // change has no display to tell.
  static bool AnyExists() { return live_displays_.load(std::memory_order_relaxed) != 0; }

  // ---- notices, kind and drawing
  // Base: passes the render-context notice on to every child while the
  // display is in a view.
  virtual void Notify(void* source, const ControlNotice* notice);
  virtual int32_t GetType() { return kDisplayBase; }
  virtual void Disable() { flags_ |= kDisplayDisabled; }
  // Draws the display at (x, y) in drawing coordinates and its children in
  // z order, clipped to its visible bounds; fixed children are placed
  // against (origin_x, origin_y), the view's corner.
  virtual void Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
                    RenderContext* context);
  // The display's own content; the base draws nothing.
  virtual void DrawContent(int32_t x, int32_t y, RenderContext* context);
  virtual void Enable() { flags_ &= static_cast<uint16_t>(~kDisplayDisabled); }
  // kEventHandled, kEventNotHandled, or kEventElementGone when the display
  // or its element was destroyed meanwhile (the caller must stop using it).
  virtual int HandleEvent(EngineEvent* event);
  virtual DisplayElement* GetParent() { return parent_; }

  // ---- layout and geometry
  // Results of Format.
  static constexpr int kFormatFits = 0;
  static constexpr int kFormatNeedsVertical = 1;
  static constexpr int kFormatNeedsHorizontal = 2;
  // Lays the content out for the view; the base fits.
  virtual int Format(const Rect& view, int32_t has_horizontal, int32_t has_vertical);
  // The own rectangle united with the bounds of every child that is not
  // fixed, in parent coordinates; edges saturate at the 32-bit limits.
  virtual void GetBounds(Rect* out);
  virtual void GetRect(Rect* out) { *out = rect_; }
  // The area that clipping uses; the base answers GetBounds.
  virtual void GetVisibleBounds(Rect* out) { GetBounds(out); }
  // Where the child's top-left corner lies in the manager's content
  // coordinates.
  virtual void GetChildOrigin(DisplayElement* child, int32_t* x, int32_t* y);
  // 1 with a rectangle in own coordinates that the view keeps in sight while
  // the display has the focus (a caret, say); the base answers 0.
  virtual int32_t GetFocusRect(Rect* out);
  // 1 when drawing, hit testing and invalidation are clipped to the visible
  // bounds: the base does unless a descendant is fixed.
  virtual int32_t ClipsToBounds() { return (flags_ & kDisplayHasFixedDescendant) ? 0 : 1; }
  virtual int32_t GetZIndex() { return 0; }

  // ---- linking children
  virtual void InsertAfter(DisplayElement* reference, DisplayElement* child);
  virtual void InsertBefore(DisplayElement* reference, DisplayElement* child);
  virtual void PrependChild(DisplayElement* child);
  virtual void AppendChild(DisplayElement* child);
  // Keeps the children in ascending z order: after the last child whose
  // z-index is not greater than the child's, or first.
  virtual void InsertByZ(DisplayElement* child);

  // ---- invalidation
  virtual void Invalidate();
  // A rectangle of the child's, in this display's coordinates.
  virtual void InvalidateChildRect(DisplayElement* child, const Rect& rect);
  // A rectangle in parent coordinates.
  virtual void InvalidateRect(const Rect& rect);

  // ---- placing
  virtual void SetRect(const Rect& rect);
  virtual void MoveTo(int32_t x, int32_t y);
  virtual void RemoveChild(DisplayElement* child);
  virtual void SetHeight(int32_t height);
  virtual void SetManager(DisplayManager* manager);
  virtual void SetWidth(int32_t width);
  virtual void SetSize(int32_t width, int32_t height);
  // Reorders the children by ascending z-index; equal ones keep their order.
  virtual void SortChildrenByZ();
  // Nothing asks it; every class answers -1.
  virtual int32_t GetReservedValue() { return -1; }
  // The point lies inside the rectangle (edges included).
  virtual int32_t ContainsPoint(int32_t x, int32_t y);
  // The deepest display under (x, y), a point in parent coordinates; the
  // view's corner (origin_x, origin_y) is given in the same coordinates.
  virtual DisplayElement* HitTest(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y);

  // ---- plain operations
  int32_t GetWidth() const { return rect_.right - rect_.left + 1; }
  int32_t GetHeight() const { return rect_.bottom - rect_.top + 1; }
  const Rect& rect() const { return rect_; }
  DisplayManager* GetManager() const;
  RenderContext* GetRenderContext() const;
  void SetFixed(bool fixed);
  bool IsFixed() const { return (flags_ & kDisplayFixed) != 0; }
  void DropCachedBounds();
  uint16_t flags() const { return flags_; }
  void SetFlagBits(uint16_t bits) { flags_ |= bits; }
  void ClearFlagBits(uint16_t bits) { flags_ &= static_cast<uint16_t>(~bits); }
  bool IsFocusable() const { return (flags_ & kDisplayFocusable) != 0; }
  bool IsDisabled() const { return (flags_ & kDisplayDisabled) != 0; }

  DisplayElement* first_child() const { return first_child_; }
  DisplayElement* last_child() const { return last_child_; }
  DisplayElement* next_sibling() const { return next_sibling_; }
  DisplayElement* previous_sibling() const { return previous_sibling_; }
  DisplayElement* parent() const { return parent_; }

 protected:
  // The rectangle changed: drop the cached bounds up the parent chain.
  void RectChanged();
  // How an invalidated rectangle in parent coordinates travels on: to the
  // parent, or (fixed or without a parent) to the manager.
  void PassInvalidation(const Rect& rect);

 private:
  // Takes the child from its old parent and makes it ours; true when the
  // child was already ours (it is then only unlinked, to be linked again).
  bool Adopt(DisplayElement* child);
  void Unlink(DisplayElement* child);
  void LinkAfter(DisplayElement* reference, DisplayElement* child);  // null: first
  // The four insert operations: after or before the reference (none: last),
  // or first.
  enum class Place { kAfter, kBefore, kFirst };
  void LinkChild(DisplayElement* child, DisplayElement* reference, Place place);
  // Updates the has-a-fixed-descendant flag from the children; true when it
  // changed.
  bool UpdateFixedDescendant();
  // The same from `from` up, until a display whose flag did not change.
  static void RefreshFixedUpward(DisplayElement* from);
  DisplayElement* HitTestChild(DisplayElement* child, int32_t x, int32_t y, int32_t origin_x,
                               int32_t origin_y);
  void DrawChild(DisplayElement* child, int32_t x, int32_t y, int32_t origin_x,
                 int32_t origin_y, RenderContext* context);

  WeakRef* manager_ = nullptr;
  Rect cached_bounds_{0, 0, -1, -1};
  uint16_t flags_ = 0;
  DisplayElement* first_child_ = nullptr;
  DisplayElement* last_child_ = nullptr;
  DisplayElement* next_sibling_ = nullptr;
  DisplayElement* parent_ = nullptr;
  DisplayElement* previous_sibling_ = nullptr;
  Rect rect_{0, 0, -1, -1};
};

// Edge arithmetic that saturates at the 32-bit limits instead of wrapping.
int32_t ClampEdge(int64_t value);
int32_t SaturatingAdd(int32_t a, int32_t b);
// The rectangle moved by (dx, dy), edges saturating.
Rect OffsetRectBy(const Rect& rect, int32_t dx, int32_t dy);
