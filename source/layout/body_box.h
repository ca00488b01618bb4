// BodyBox: the box of the BODY element and the content of its document's
// view.
//
// It is a flow box that sizes itself to the view: it lays the page out with
// the view's width and is at least as tall as the view, so its background
// covers the whole view even below a short page.  Its edges are the BODY's
// margins plus paddings (its borders do not count).  As the view's content
// it tells the view whether scroll bars are needed, and after each layout it
// brings back the document's pending scroll position and its focus.  A page
// with a FRAMESET shows the frameset's box in place of the body's content.
//
// It also keeps the two focus proxies through which an element that has no
// focusable display of its own takes the keyboard focus of the view.
#pragma once

#include <cstdint>

#include "document/html_body_element.h"
#include "layout/element_proxy_box.h"
#include "layout/flow_display.h"

class DisplayGeometry;
class HTMLDocument;

class BodyBox : public FlowDisplay, public BodyFocusHolder {
 public:
  explicit BodyBox(HTMLBodyElement* body);
  ~BodyBox() override;

  // --- LayoutUnit ------------------------------------------------------------------
  // The body never shrinks to its content: its width is the view's.
  void SetContainingWidth(int32_t containing_width, int32_t available_width) override;
  void SetContainingHeight(int32_t height) override;

  // --- block layout ------------------------------------------------------------------
  // The body layout: the view's size, the frameset or the content inside the
  // body's margins and paddings, the positioned boxes, then the document's
  // pending scroll and focus.
  void Relayout() override;
  int NeedsLayout() override;
  // The view's height (not auto); 0 and auto outside a view.
  void GetSpecifiedHeight(int32_t* height, int* is_auto) override;
  void ApplyHeight(int32_t top, int32_t bottom) override;
  // These first invalidate the whole view.
  void NoteAnswersChanged() override;
  void NotePositionedStale() override;
  void NoteContentStale() override;
  // Positioned units count in the body's widths.
  int IsOutOfFlow(LayoutUnit*) override { return 0; }

  // --- the display part ----------------------------------------------------------------
  void Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
            RenderContext* context) override;
  // The scroll-bar question: kFormatNeedsVertical, kFormatNeedsHorizontal
  // or kFormatFits.
  int Format(const Rect& view, int32_t has_horizontal, int32_t has_vertical) override;
  // The base bounds with a negative left or top raised to 0.
  void GetBounds(Rect* out) override;

  // --- focus through the proxies ----------------------------------------------------------
  // 1 while the page is laid out in a view.
  int AcceptsFocusChanges() override;
  int FocusElement(HTMLElement* element) override;
  void BlurElement(HTMLElement* element) override;
  void ForgetElement(HTMLElement* element) override;
  ElementProxyBox* GetProxy(int index) { return proxies_.GetProxy(index); }

  // The FRAMESET's box shown in place of the body's content, or null.
  DisplayElement* GetFramesetBox();

 private:
  DisplayManager* View() { return GetManager(); }
  // The FRAMESET's box laid out over the whole view; false when the page has
  // no frameset (or its element has no box).
  bool LayoutFrameset(int32_t width, int32_t height);
  // Places the absolutely and fixed positioned boxes against the view.
  void LayoutPositionedBoxes(const Rect& view, int32_t margin_left, int32_t margin_right);

  BodyFocusProxies proxies_;
  DisplayGeometry* positioned_ = nullptr;  // counted; what the positioned boxes were placed against
};

// The element a display with the view's focus stands for: a proxy's
// element, a box's element, a text run's parent element; null for other
// displays.
HTMLElement* GetElementOfFocus(DisplayElement* display);
// The element that has the focus in the document: the one its view's focus
// stands for once the page is laid out, else the one the document focuses
// when it is; null when there is none.
HTMLElement* GetFocusedElementOf(HTMLDocument* document);
