/*
 * Shows a picture as an inline box, sizes it, runs its animation and routes hits on image-map
 * areas to boxes of their own. The box takes picture, outline and background from its element and
 * computes its size from CSS lengths, natural size and surrounding spaces. This happens on
 * construction, and again when a width, height or drawing is asked for while the style-taken flag
 * is off. Drawing and the timer drive the animation in turn: drawing books the next frame's timer,
 * and the timer advances the frame and asks for a redraw. An area's box sends its events through a
 * short-lived target that borrows the area's handlers and bubbles through the picture.
 */
#include "layout/image_box.h"

#include <algorithm>
#include <new>

#include "document/browser.h"
#include "document/engine_event.h"
#include "document/html_elements.h"
#include "document/html_names.h"
#include "layout/cached_image.h"
#include "layout/css_properties.h"
#include "layout/flow_display.h"
#include "layout/render_context.h"
#include "platform/timer_manager.h"
#include "platform/wide_string.h"

namespace {

constexpr uint16_t kHasBackground = 1;
constexpr int32_t kOutlineNone = 5;
constexpr int32_t kBevelLight = 8;  // system colours of the sunken placeholder
constexpr int32_t kBevelDark = 7;
constexpr int32_t kAltTextColour = 8;
constexpr int32_t kOutlineColour = 0;
// What a box's parent drops when the box's size or width changed.
constexpr int32_t kDropPreferredWidth = 11;
constexpr int32_t kDropMinimumWidth = 12;

// Saturates instead of wrapping, so a coordinate of 3,000,000,000 becomes INT32_MAX rather than a
// negative number.
int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, value)));
}

// a * b / c in 64 bits; 0 when c is 0.
int32_t Scaled(int64_t a, int64_t b, int64_t c) { return c == 0 ? 0 : Clamp32(a * b / c); }

}  // namespace

// ---------------------------------------------------------------------------
// ImageBox
// ---------------------------------------------------------------------------

ImageBox::ImageBox(HTMLImageElement* element) : InlineFlowDisplay(element) {
  // The list must be ready before any area box registers itself through AddAreaBox.
  area_boxes_.InitPointerList();
  UpdateFromElement();
}

// The animation is given back through image_, so that has to happen before the picture is
// released. Each area box leaves the list before it is deleted, so taking the first entry again
// never meets a deleted box.
ImageBox::~ImageBox() {
  CancelTimer();
  DropAnimation();
  if (image_) image_->Release();
  image_ = nullptr;
  RecordListIter iter;
  while (auto* box = static_cast<MapAreaBox*>(area_boxes_.FirstPointer(&iter))) {
    area_boxes_.RemoveValue(box);
    box->ImageBoxGone();
    delete box;
  }
}

// Null when the element is missing or is not an IMG; callers then fall back to spaces of 0, no map
// and no outline.
HTMLImageElement* ImageBox::GetImageElement() const {
  return element_ && element_->GetElementType() == kElementImg ? static_cast<HTMLImageElement*>(element_)
                                                                : nullptr;
}

// Until this is true DrawContent paints the placeholder, and a percentage width leaves the height
// as it was.
bool ImageBox::IsImageReady() const {
  return image_ && (image_->GetStatus() == kImageDecoded || image_->GetStatus() == kImageGifTrailer);
}

// Has to run while image_ is still the picture that made the animation, because that picture takes
// it back.
void ImageBox::DropAnimation() {
  if (animation_ && image_) image_->ReleaseAnimation(animation_);
  animation_ = nullptr;
}

// Timer and animation belong to the old picture and go before the pointer changes. The same
// picture returns early, which keeps a running animation at its frame. The box holds one reference
// for as long as image_ points to the picture.
void ImageBox::TakeImage(CachedImage* image) {
  if (image == image_) return;
  CancelTimer();
  DropAnimation();
  if (image) image->AddRef();
  if (image_) image_->Release();
  image_ = image;
}

bool ImageBox::HasPercentWidth() {
  CssLength width;
  GetCssLength(&width, kCssWidth);
  return width.unit == kCssUnitPercent;
}

// A percentage width depends on the container, so it claims no width of its own here; the real
// width is set later by SetContainingWidth.
int32_t ImageBox::GetMinWidth() { return HasPercentWidth() ? 0 : GetWidth(); }
int32_t ImageBox::GetMaxWidth() { return HasPercentWidth() ? 0 : GetWidth(); }

// Takes the element's style on first use. The setters below read DisplayElement::GetWidth instead,
// so resizing never comes back through this path.
int32_t ImageBox::GetWidth() {
  if (!(GetBoxFlags() & kBoxStyleTaken)) UpdateFromElement();
  return DisplayElement::GetWidth();
}

int32_t ImageBox::GetHeight() {
  if (!(GetBoxFlags() & kBoxStyleTaken)) UpdateFromElement();
  return DisplayElement::GetHeight();
}

// Only a percentage width is resolved here; for other widths the room is just remembered for
// UpdateSize. With 400 pixels available, a width of 50% and a 100 by 50 picture, w is 200 and an
// automatic height becomes 100; an hspace of 5 then makes the box 210 wide.
void ImageBox::SetContainingWidth(int32_t, int32_t available_width) {
  containing_width_ = available_width;
  if (!HasPercentWidth()) return;
  HTMLImageElement* element = GetImageElement();
  int32_t hs = element ? element->GetHspace() : 0;
  int32_t vs = element ? element->GetVspace() : 0;
  CssLength width;
  GetCssLength(&width, kCssWidth);
  CssLength height;
  GetCssLength(&height, kCssHeight);
  int32_t w = std::max(0, LengthToPixels(width, available_width, 0, 0, 0));
  int32_t h = DisplayElement::GetHeight();
  if (height.unit == kCssUnitAuto && IsImageReady()) {
    h = Clamp32(int64_t{Scaled(image_->GetHeight(), w, image_->GetWidth())} + 2 * int64_t{vs});
  }
  // The spaces go around the picture here too, as in the size table.
  SetSize(Clamp32(int64_t{w} + 2 * int64_t{hs}), h);
}

// Changes no size by itself; the next UpdateSize resolves the CSS height against it.
void ImageBox::SetContainingHeight(int32_t height) { containing_height_ = height; }

// With a fixed height the width follows the picture's ratio: a 200 by 100 picture at height 50
// answers 100. Without a picture the ratio is 1 to 1, and a picture of height 0 gives 0.
int ImageBox::GetIntrinsicWidth(int32_t* width, int32_t height, int height_is_auto) {
  int32_t iw = image_ ? image_->GetWidth() : 1;
  int32_t ih = image_ ? image_->GetHeight() : 1;
  int32_t answer = height_is_auto ? iw : Scaled(iw, height, ih);
  if (width) *width = answer;
  return 1;
}

// The inverse of GetIntrinsicWidth: the height that keeps the ratio at the given width. Borders
// and paddings play no part in it.
int32_t ImageBox::LayoutContent(int32_t width, int32_t, int, int32_t, int32_t, int32_t, int32_t,
                                int32_t, int32_t, int32_t, int32_t) {
  int32_t iw = image_ ? image_->GetWidth() : 1;
  int32_t ih = image_ ? image_->GetHeight() : 1;
  return Scaled(ih, width, iw);
}

// With one dimension given, the other follows the picture's ratio; with both given the ratio is
// ignored, and with neither the natural size stands. Spaces are added last so they do not distort
// the ratio: a 200 by 100 picture with width 50 and hspace 3 gives h 25 and a box 56 wide.
void ImageBox::UpdateSize() {
  HTMLImageElement* element = GetImageElement();
  int64_t iw = image_ ? image_->GetWidth() : 1;
  int64_t ih = image_ ? image_->GetHeight() : 1;
  int64_t hs = element ? element->GetHspace() : 0;
  int64_t vs = element ? element->GetVspace() : 0;
  CssLength css_width;
  GetCssLength(&css_width, kCssWidth);
  CssLength css_height;
  GetCssLength(&css_height, kCssHeight);
  bool width_given = css_width.unit != kCssUnitAuto;
  bool height_given = css_height.unit != kCssUnitAuto;
  int64_t w = iw;
  int64_t h = ih;
  if (width_given) w = std::max(0, LengthToPixels(css_width, containing_width_, 0, 0, 0));
  if (height_given) h = std::max(0, LengthToPixels(css_height, containing_height_, 0, 0, 0));
  if (width_given && !height_given) h = Scaled(w, ih, iw);
  if (height_given && !width_given) w = Scaled(h, iw, ih);
  SetSize(Clamp32(w + 2 * hs), Clamp32(h + 2 * vs));
}

// Returns 1 when the picture, outline, background or rectangle differs from before, else 0. The
// picture is taken before UpdateSize because the size may depend on its natural dimensions.
int ImageBox::UpdateFromElement() {
  HTMLImageElement* element = GetImageElement();
  Rect before = rect();
  int changed = 0;
  CachedImage* image = element ? element->GetImage() : nullptr;
  if (image != image_) {
    TakeImage(image);
    changed = 1;
  }
  int32_t outline = element ? element->GetOutlineStyle() : kOutlineNone;
  if (outline != outline_style_) {
    outline_style_ = outline;
    changed = 1;
  }
  // Without a render context there is no device colour to compute, so the previous background
  // stays.
  if (RenderContext* context = GetRenderContext()) {
    uint32_t colour = element ? element->GetBackgroundColor() : 0xFF000000u;
    // A top byte of 0xFF means no background. The device colour is then held at 0, so two such
    // states compare as equal.
    uint16_t flags = (colour >> 24) == 0xFF ? 0 : kHasBackground;
    uint32_t device = flags ? context->SetColour(colour) : 0;
    if (flags != image_flags_ || device != background_) {
      image_flags_ = flags;
      background_ = device;
      changed = 1;
    }
  }
  // Set before UpdateSize, so a GetWidth or GetHeight call made during the resize does not start
  // this update again.
  SetBoxFlags(kBoxStyleTaken);
  UpdateSize();
  if (!RectEquals(rect(), before)) changed = 1;
  return changed;
}

void ImageBox::Notify(void* source, const ControlNotice* notice) {
  HTMLImageElement* element = GetImageElement();
  // The source is an untyped address, so the element is converted to its Referable base first; a
  // base class can lie at a different address than the whole object.
  if (notice && element && source == static_cast<void*>(static_cast<Referable*>(element)) &&
      notice->kind == kNoticeElementChanged && notice->code == kChangeImageReplaced &&
      element->GetImage() != image_) {
    // The old rectangle is kept so that the repaint covers both it and the new one; a smaller
    // picture would otherwise leave remains of the larger one.
    Rect before = rect();
    TakeImage(element->GetImage());
    UpdateSize();
    Rect both = rect();
    RectUnion(both, before);
    InvalidateRect(both);
  }
  InlineFlowDisplay::Notify(source, notice);
}

void ImageBox::AttachDisplay(DisplayElement* parent, DisplayElement* before) {
  InlineFlowDisplay::AttachDisplay(parent, before);
  GatherAreas();
}

// Brings the children in line with the map's areas. The mark is appended behind the existing
// children, the areas' boxes are inserted by z, and whatever still stands ahead of the mark is
// removed.
void ImageBox::GatherAreas() {
  HTMLImageElement* element = GetImageElement();
  HTMLMapElement* map = element && element->GetUseMap() ? element->GetMap() : nullptr;
  // Without a map the work still runs if there are children, since those left from an earlier map
  // have to go.
  if (!map && !first_child()) return;
  auto* mark = new (std::nothrow) PlaceholderBox(kGatherMarkZ);
  if (!mark) return;
  AppendChild(mark);
  for (HTMLElement* child = map ? map->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    if (child->GetElementType() != kElementArea) continue;
    if (DisplayElement* box = static_cast<HTMLAreaElement*>(child)->GetAreaBox(this, 1)) InsertByZ(box);
  }
  while (first_child() && first_child() != mark) RemoveChild(first_child());
  // The mark must leave the child list before it is deleted.
  RemoveChild(mark);
  delete mark;
}

// Called from the constructor and destructor of MapAreaBox, which keeps the list in step with the
// living boxes so that ~ImageBox can delete those left.
void ImageBox::AddAreaBox(MapAreaBox* box) { area_boxes_.PushBackPointer(box); }
void ImageBox::ForgetAreaBox(MapAreaBox* box) { area_boxes_.RemoveValue(box); }

// All four edges count as inside. The first area in document order that contains the point wins,
// even where areas overlap; a point in no area hits the picture itself.
DisplayElement* ImageBox::HitTest(int32_t x, int32_t y, int32_t, int32_t) {
  if (GetVisibility() == kVisibilityHidden) return nullptr;
  const Rect& r = rect();
  if (x < r.left || x > r.right || y < r.top || y > r.bottom) return nullptr;
  HTMLImageElement* element = GetImageElement();
  HTMLMapElement* map = element && element->GetUseMap() ? element->GetMap() : nullptr;
  if (map) {
    // Area coordinates start at the picture's corner, inside the spaces: with x 120, left edge 100
    // and hspace 5 the area is asked about 15.
    int32_t px = Clamp32(int64_t{x} - r.left - element->GetHspace());
    int32_t py = Clamp32(int64_t{y} - r.top - element->GetVspace());
    for (HTMLElement* child = map->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (child->GetElementType() != kElementArea) continue;
      auto* area = static_cast<HTMLAreaElement*>(child);
      if (!area->HitTest(px, py)) continue;
      DisplayElement* box = area->GetAreaBox(this, 1);
      if (!box) continue;
      // Only a child of this box is known to the view, which forgets it
      // when it goes.
      if (box->parent() != this) InsertByZ(box);
      return box;
    }
  }
  return this;
}

// Tells the parent to drop its cached preferred and minimum widths, but only on a real change of
// width. Callers must read the old width before they call the base setter.
void ImageBox::WidthMaybeChanged(int32_t old_width) {
  DisplayElement* display = parent();
  if (display && DisplayElement::GetWidth() != old_width) {
    SendBoxNotice(display, kDropPreferredWidth);
    SendBoxNotice(display, kDropMinimumWidth);
  }
}

void ImageBox::SetRect(const Rect& rect) {
  int32_t width = DisplayElement::GetWidth();
  InlineFlowDisplay::SetRect(rect);
  WidthMaybeChanged(width);
}

// A new height alone leaves the parent's cached widths valid, so no notice is sent.
void ImageBox::SetHeight(int32_t height) { InlineFlowDisplay::SetHeight(height); }

void ImageBox::SetWidth(int32_t width) {
  int32_t old_width = DisplayElement::GetWidth();
  InlineFlowDisplay::SetWidth(width);
  WidthMaybeChanged(old_width);
}

void ImageBox::SetSize(int32_t width, int32_t height) {
  int32_t old_width = DisplayElement::GetWidth();
  InlineFlowDisplay::SetSize(width, height);
  WidthMaybeChanged(old_width);
}

// A timer of the box is the one whose id it holds, made by it for it: an id
// alone may by now belong to someone else's timer.
int32_t ImageBox::IsOwnTimer(const TimerRecord* record, void* box) {
  auto* self = static_cast<ImageBox*>(box);
  return record->id == self->timer_id_ && record->context == box &&
                 record->callback == &ImageBox::AnimationTimerFired
             ? 1
             : 0;
}

// Without a reachable timer manager only the id is dropped.
void ImageBox::CancelTimer() {
  if (timer_id_ == kNoTimer) return;
  HTMLElement* element = element_;
  Browser* browser = element ? element->GetBrowser() : nullptr;
  if (TimerManager* timers = browser ? browser->GetTimerManager() : nullptr)
    timers->CancelMatching(&ImageBox::IsOwnTimer, this, 0);
  // Cleared only after the search, because IsOwnTimer compares records with this id.
  timer_id_ = kNoTimer;
}

void ImageBox::AnimationTimerFired(void* box, int32_t) {
  auto* self = static_cast<ImageBox*>(box);
  // The record goes after this call: its id is no longer the box's.
  self->timer_id_ = kNoTimer;
  // The next timer is not set here but by DrawContent, once the invalidated box is drawn and the
  // animation has not finished.
  if (self->animation_) self->animation_->Advance();
  self->Invalidate();
}

void ImageBox::DrawContent(int32_t x, int32_t y, RenderContext* context) {
  if (!(GetBoxFlags() & kBoxStyleTaken)) UpdateFromElement();
  if (!context || GetVisibility() == kVisibilityHidden) return;
  const Rect& own = rect();
  // The box's own size moved to the drawing position; the rectangle's stored corner is not used
  // for painting.
  Rect r{x, y, Clamp32(int64_t{x} + own.right - own.left), Clamp32(int64_t{y} + own.bottom - own.top)};
  Rect clip;
  context->GetClip(&clip);
  // Leaving here also books no new timer, so an animation outside the clip pauses until a later
  // draw reaches it.
  if (!RectsOverlap(r, clip)) return;
  HTMLImageElement* element = GetImageElement();
  int32_t hs = element ? element->GetHspace() : 0;
  int32_t vs = element ? element->GetVspace() : 0;
  if (image_flags_ & kHasBackground) context->DrawRect(r, background_, background_, 1);
  if (!IsImageReady()) {
    context->DrawBevel(r, context->GetSystemColour(kBevelLight), context->GetSystemColour(kBevelDark), 1);
    const char16_t* alt = element ? element->GetAlt() : nullptr;
    FontRecord* font = element ? element->GetFont() : nullptr;
    if (alt && *alt && font) {
      Rect inner{r.left + 2, r.top + 2, Clamp32(int64_t{r.right} - 2 * int64_t{hs} - 2),
                 Clamp32(int64_t{r.bottom} - 2 * int64_t{vs} - 2)};
      Rect text_clip = inner;
      // The text may touch neither the area outside the placeholder's inside nor what the caller
      // had clipped away. The caller's clip is put back after the text, as the outline is still to
      // be drawn.
      IntersectRect(text_clip, clip);
      if (text_clip.left <= text_clip.right && text_clip.top <= text_clip.bottom) {
        context->SetClip(text_clip);
        int64_t text_width = context->GetTextWidth(alt, font);
        int64_t text_height = font->line_height;
        // Edges are inclusive, hence the 1. From 12 to 111 there are 100 pixels, so a text 40 wide
        // starts at 42. One 140 wide starts at -8 and is cut off at both sides.
        int32_t tx = Clamp32(inner.left + (int64_t{inner.right} - inner.left + 1 - text_width) / 2);
        int32_t ty = Clamp32(inner.top + (int64_t{inner.bottom} - inner.top + 1 - text_height) / 2);
        context->DrawText(tx, ty, alt, context->GetSystemColour(kAltTextColour), 0, 0, font);
        context->SetClip(clip);
      }
    }
  } else {
    Rect picture{Clamp32(int64_t{r.left} + hs), Clamp32(int64_t{r.top} + vs), 0, 0};
    // Spaces wider than the box would put the right edge left of the left one; the picture then
    // shrinks to its left edge instead.
    picture.right = std::max(picture.left, Clamp32(int64_t{r.right} - hs));
    picture.bottom = std::max(picture.top, Clamp32(int64_t{r.bottom} - vs));
    // The picture gets the animation state back on each draw and returns the one to keep, which is
    // null when there is nothing to animate.
    animation_ = image_->Draw(animation_, picture, context);
    if (animation_ && !animation_->IsFinished()) {
      // A timer already on its way is kept, so redraws never put the next
      // frame off.
      Browser* browser = element_ ? element_->GetBrowser() : nullptr;
      TimerManager* timers = browser ? browser->GetTimerManager() : nullptr;
      if (timers && timer_id_ == kNoTimer) {
        timer_id_ = timers->Add(&ImageBox::AnimationTimerFired, nullptr, this,
                                animation_->TimeToNextFrame(), 0);
      }
    } else {
      // A still picture or a finished animation needs no further frames.
      CancelTimer();
    }
  }
  // Drawn last so that the picture cannot cover it, and around the whole box including the spaces.
  if (outline_style_ != kOutlineNone) {
    context->DrawFrame(r, context->GetSystemColour(kOutlineColour), 1, outline_style_);
  }
}

// ---------------------------------------------------------------------------
// MapAreaBox
// ---------------------------------------------------------------------------

MapAreaBox::MapAreaBox(HTMLAreaElement* area, ImageBox* image_box)
    : BoxDisplay<DisplayElement>(area),
      image_box_(image_box),
      image_element_(image_box ? image_box->GetImageElement() : nullptr) {
  if (image_box_) image_box_->AddAreaBox(this);
}

// Both the area and the image box are told, so neither keeps a pointer to this box. GetArea reads
// element_, so the pointers are cleared only afterwards.
MapAreaBox::~MapAreaBox() {
  if (HTMLAreaElement* area = GetArea()) area->ForgetAreaBox(this);
  if (image_box_) image_box_->ForgetAreaBox(this);
  element_ = nullptr;
  image_box_ = nullptr;
}

HTMLAreaElement* MapAreaBox::GetArea() const {
  return element_ && element_->GetElementType() == kElementArea ? static_cast<HTMLAreaElement*>(element_)
                                                                 : nullptr;
}

// The area's handlers get the event first; only a result of kEventNotHandled passes it on to the
// plain display handling.
int MapAreaBox::HandleEvent(EngineEvent* event) {
  HTMLAreaElement* area = GetArea();
  if (!area || !event) return kEventNotHandled;
  int result;
  {
    // The target lives on the stack for this one event, and the inner scope ends it before the
    // display handling runs.
    AreaEventTarget target(area, image_element_);
    result = PostEvent(&target, *event);
  }
  return result == kEventNotHandled ? DisplayElement::HandleEvent(event) : result;
}

// ---------------------------------------------------------------------------
// AreaEventTarget
// ---------------------------------------------------------------------------

AreaEventTarget::AreaEventTarget(HTMLAreaElement* area, HTMLImageElement* image)
    : HTMLElement(nullptr, area ? area->GetDocument() : nullptr),
      area_(area ? area->GetWeakRef() : nullptr),
      image_(image ? image->GetWeakRef() : nullptr) {
  // Bubbling walks on from the picture.
  SetParentLinks(image, nullptr, nullptr);
}

// The links to the picture are undone before the base destructor runs, and each weak reference
// taken in the constructor is released once.
AreaEventTarget::~AreaEventTarget() {
  SetParentLinks(nullptr, nullptr, nullptr);
  ReleaseWeakRef(area_);
  ReleaseWeakRef(image_);
}

// Looked up anew on each call, because a handler that ran earlier for the same event may have
// removed the area.
HTMLElement* AreaEventTarget::Area() const {
  return area_ ? static_cast<HTMLElement*>(area_->Get()) : nullptr;
}

// When the area has gone, this and the two methods below answer kEventElementGone instead of
// calling into it.
int AreaEventTarget::RunNativeHandlers(EngineEvent* event) {
  HTMLElement* area = Area();
  return area ? area->RunNativeHandlers(event) : kEventElementGone;
}

int AreaEventTarget::RunScriptHandler(EngineEvent* event) {
  HTMLElement* area = Area();
  return area ? area->RunScriptHandler(event) : kEventElementGone;
}

int AreaEventTarget::DefaultEventAction(EngineEvent* event) {
  HTMLElement* area = Area();
  return area ? area->DefaultEventAction(event) : kEventElementGone;
}

// The picture stands in for the area's own parent, the map, on the event's way up; null ends the
// way once the picture has gone.
HTMLElement* AreaEventTarget::GetEventParent() {
  return image_ ? static_cast<HTMLElement*>(image_->Get()) : nullptr;
}
