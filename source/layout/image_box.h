// The box of a picture (IMG, and INPUT of type image) and the boxes that
// make a client-side image map tappable.
//
// ImageBox sizes itself from the picture and from the element's CSS WIDTH
// and HEIGHT (keeping the picture's proportions when only one is given),
// adds hspace and vspace around the picture, draws it (an animated picture
// advances on a browser timer) or, while it is missing, a sunken placeholder
// with the alt text.  For an image with a usemap it holds one MapAreaBox per
// AREA of the map as its children, so that a tap inside an area reaches that
// AREA.
//
// A MapAreaBox belongs to its AREA (which owns one per image box showing its
// map) and is a child of its image box; when either the AREA or the image
// box goes, the area box goes and both forget it.
#pragma once

#include <cstdint>

#include "document/html_element.h"
#include "layout/inline_flow_display.h"
#include "platform/record_list.h"

class AnimationState;
class CachedImage;
class HTMLAreaElement;
class HTMLImageElement;
class MapAreaBox;
struct TimerRecord;

class ImageBox : public InlineFlowDisplay {
 public:
  static constexpr uint16_t kNoTimer = 0xFFFF;
  // Z-index of the mark that gathering the map's areas puts behind the
  // areas it keeps.
  static constexpr int32_t kGatherMarkZ = -100000000;

  explicit ImageBox(HTMLImageElement* element);
  // Cancels its timer, lets go of the picture and its animation and deletes
  // the area boxes made for it.
  ~ImageBox() override;

  int32_t GetType() override { return kDisplayImageBox; }

  // --- LayoutUnit ---------------------------------------------------------------------
  // 0 for a percentage CSS WIDTH, else the width.
  int32_t GetMinWidth() override;
  int32_t GetMaxWidth() override;
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  int32_t GetBaseline() override { return GetHeight(); }
  void SetContainingWidth(int32_t containing_width, int32_t available_width) override;
  void SetContainingHeight(int32_t height) override;
  int GetIntrinsicWidth(int32_t* width, int32_t height, int height_is_auto) override;
  int32_t LayoutContent(int32_t width, int32_t height, int height_is_auto, int32_t border_left,
                        int32_t border_top, int32_t border_right, int32_t border_bottom,
                        int32_t padding_left, int32_t padding_top, int32_t padding_right,
                        int32_t padding_bottom) override;
  // The template's, then the map's areas are gathered.
  void AttachDisplay(DisplayElement* parent, DisplayElement* before) override;
  // Takes the element's picture, outline style and background colour and
  // sizes the box; 1 when any of them or the rectangle changed.
  int UpdateFromElement() override;
  // {1, 0} from the element: a new picture.
  void Notify(void* source, const ControlNotice* notice) override;

  // --- display part -------------------------------------------------------------------
  void DrawContent(int32_t x, int32_t y, RenderContext* context) override;
  DisplayElement* HitTest(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y) override;
  // Also {8, 11} and {8, 12} to the parent when the width changed.
  void SetRect(const Rect& rect) override;
  void SetHeight(int32_t height) override;
  void SetWidth(int32_t width) override;
  void SetSize(int32_t width, int32_t height) override;

  // --- own ----------------------------------------------------------------------------
  HTMLImageElement* GetImageElement() const;
  CachedImage* GetImage() const { return image_; }
  AnimationState* GetAnimationState() const { return animation_; }
  uint16_t GetTimerId() const { return timer_id_; }
  int32_t GetOutlineStyle() const { return outline_style_; }
  // Makes the children exactly the boxes of the current map's areas.
  void GatherAreas();
  // The area boxes made for this box (children or not).
  int32_t CountAreaBoxes() const { return RecordList::Count(&area_boxes_); }
  void AddAreaBox(MapAreaBox* box);
  void ForgetAreaBox(MapAreaBox* box);
  // The timer's callback: the next frame is due.
  static void AnimationTimerFired(void* box, int32_t lateness_ms);

 private:
  bool IsImageReady() const;
  void TakeImage(CachedImage* image);
  void DropAnimation();
  void CancelTimer();
  // The size table: W's size from the picture, the CSS sizes and the spaces.
  void UpdateSize();
  bool HasPercentWidth();
  // After a size change: the parent drops its widths too when the width moved.
  void WidthMaybeChanged(int32_t old_width);
  static int32_t IsOwnTimer(const TimerRecord* record, void* box);

  uint16_t timer_id_ = kNoTimer;
  int32_t outline_style_ = 5;  // none
  uint32_t background_ = 0;
  uint16_t image_flags_ = 0;  // 1: a background colour is set
  CachedImage* image_ = nullptr;
  AnimationState* animation_ = nullptr;
  int32_t containing_width_ = 0;
  int32_t containing_height_ = 0;
  RecordList area_boxes_;  // MapAreaBox pointers (owned by their AREAs)
};

// The invisible box of one AREA for one image box.
class MapAreaBox : public BoxDisplay<DisplayElement> {
 public:
  MapAreaBox(HTMLAreaElement* area, ImageBox* image_box);
  // Leaves its AREA's list and its image box.
  ~MapAreaBox() override;
  int32_t GetType() override { return kDisplayAreaBox; }
  // The event goes to the AREA's handlers through an AreaEventTarget, and
  // bubbles from the IMG up.
  int HandleEvent(EngineEvent* event) override;
  // Never hit by itself: the image box answers for its areas.
  DisplayElement* HitTest(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
  HTMLAreaElement* GetArea() const;
  ImageBox* GetImageBox() const { return image_box_; }
  HTMLImageElement* GetImageElement() const { return image_element_; }
  // The AREA is going: it no longer needs telling.
  void AreaGone() { element_ = nullptr; }
  // The image box is going: it no longer needs telling.
  void ImageBoxGone() { image_box_ = nullptr; }

 private:
  ImageBox* image_box_;
  HTMLImageElement* image_element_;
};

// The stand-in element through which one event reaches an AREA: it runs the
// AREA's native, script and default handlers and names the IMG as its
// parent, so the event then bubbles from the picture up.  Made on the stack
// for one event.
class AreaEventTarget : public HTMLElement {
 public:
  AreaEventTarget(HTMLAreaElement* area, HTMLImageElement* image);
  ~AreaEventTarget() override;
  int RunNativeHandlers(EngineEvent* event) override;
  int RunScriptHandler(EngineEvent* event) override;
  int DefaultEventAction(EngineEvent* event) override;
  HTMLElement* GetEventParent() override;

 private:
  HTMLElement* Area() const;
  WeakRef* area_;
  WeakRef* image_;
};
