// The boxes of frames: a FRAME or IFRAME box is at once a box of the page
// around it and the view of the document the frame shows, so the inner
// page's body box is the content of a DisplayManager nested in the outer
// view.  A FRAMESET box divides its area among its FRAME and FRAMESET
// children by the element's rows and cols lists.
//
// Views inside frames scroll without scroll bars (the frames keep the mode
// the scrolling attribute asks for, for the views' scroll-bar frames to
// follow once they exist).
#pragma once

#include <cstdint>

#include "layout/box_display.h"
#include "layout/box_metrics.h"
#include "layout/display_manager.h"
#include "layout/inline_flow_display.h"

class HTMLElement;
class HTMLFrameElement;
class HTMLFrameSetElement;
class HTMLIFrameElement;

// A box whose display part is a view.  What it draws, how it is hit and
// where its events go come from the box; its borders and paddings from
// the metrics bound to its element.
class ManagedBoxDisplay : public BoxDisplay<DisplayManager> {
 public:
  explicit ManagedBoxDisplay(HTMLElement* element);
  BoxMetrics* GetMetrics() { return &metrics_; }

 protected:
  BoxMetrics metrics_;
};

// The box of a FRAME: a view of the frame's document laid inside the box's
// borders and paddings.
class FrameBox : public ManagedBoxDisplay {
 public:
  explicit FrameBox(HTMLFrameElement* element);

  // The scroll-bar mode from the scrolling attribute ("yes" both, "no"
  // none, anything else automatic); 1 when the mode or the metrics changed.
  int UpdateFromElement() override;
  // The box takes the available width, or the given height.
  void SetContainingWidth(int32_t containing_width, int32_t available_width) override;
  void SetContainingHeight(int32_t height) override;

  // --- the view part
  void Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
            RenderContext* context) override;
  void GetInsets(Rect* out) override;
  // An unfocus takes the focus from the inner page; everything else goes
  // to the view.  kEventElementGone when a display went meanwhile, else
  // kEventHandled.
  int HandleEvent(EngineEvent* event) override;
  DisplayElement* HitTest(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y) override;
  // The view that shows the frame, so focus moves and event routing stay
  // out of the page around it.
  DisplayElement* GetParent() override;

 protected:
  // The mode the scrolling attribute asks for.
  uint8_t ScrollBarModeOfElement();
};

// The box of an IFRAME: an inline replaced box, 300 by 150 pixels unless its
// width and height attributes say otherwise (pixels, or percentages of the
// width it may take, which on a line is the room the line has left).
class IFrameBox : public FrameBox {
 public:
  static constexpr int32_t kDefaultWidth = 300;
  static constexpr int32_t kDefaultHeight = 150;

  explicit IFrameBox(HTMLIFrameElement* element);

  int UpdateFromElement() override;
  int32_t GetMinWidth() override;
  int32_t GetMaxWidth() override;
  int32_t GetMarginTop() override { return metrics_.GetMargin(0); }
  int32_t GetMarginLeft() override { return metrics_.GetMargin(3); }
  int32_t GetMarginBottom() override { return metrics_.GetMargin(2); }
  int32_t GetMarginRight() override { return metrics_.GetMargin(1); }
  void SetContainingWidth(int32_t containing_width, int32_t available_width) override;
  void SetContainingHeight(int32_t height) override;
  int GetIntrinsicWidth(int32_t* width, int32_t height, int height_is_auto) override;
  int32_t LayoutContent(int32_t width, int32_t height, int height_is_auto, int32_t border_left,
                        int32_t border_top, int32_t border_right, int32_t border_bottom,
                        int32_t padding_left, int32_t padding_top, int32_t padding_right,
                        int32_t padding_bottom) override;
  DisplayElement* GetParent() override { return DisplayElement::GetParent(); }

 private:
  HTMLIFrameElement* IFrame() const;
  // The size from the attributes; a percentage keeps the current size
  // until the containing block is known.
  void SizeFromAttributes();
  bool WidthIsPercent() const;
};

// The box of a FRAMESET: lays its FRAME and FRAMESET children out in rows
// and columns when it is asked for its size, bounds or drawing and is not
// laid out since its size or its children changed.
class FramesetBox : public InlineFlowDisplay {
 public:
  explicit FramesetBox(HTMLFrameSetElement* element);

  int32_t GetType() override { return kDisplayFramesetBox; }
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  void GetBounds(Rect* out) override;
  void Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
            RenderContext* context) override;
  // The view's background under the frames, so the borders between them
  // show no stale pixels.
  void DrawContent(int32_t x, int32_t y, RenderContext* context) override;
  int HandleEvent(EngineEvent*) override { return 0; }  // handled
  void SetContainingWidth(int32_t containing_width, int32_t available_width) override;
  void SetContainingHeight(int32_t height) override;
  // Children added or removed and style changes make it lay out again.
  void Notify(void* source, const ControlNotice* notice) override;
  int IsLaidOut() const { return laid_out_; }
  // Lays the cells out now.
  void LayoutCells();

 private:
  void EnsureLaidOut();
  int32_t laid_out_ = 0;
};
