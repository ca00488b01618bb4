#include "layout/frame_box.h"

#include "document/engine_event.h"
#include "document/html_elements.h"
#include "document/html_values.h"
#include "layout/frameset_layout.h"
#include "layout/render_context.h"
#include "platform/sys.h"

namespace {

bool IsWordIgnoringCase(const char16_t* text, const char16_t* word) {
  return text != nullptr && sys_wcsicmp(text, word) == 0;
}

// A size in pixels from a 64-bit product: never below 0, never past the
// 32-bit edge arithmetic.
int32_t SizeOf(int64_t pixels) {
  if (pixels < 0) return 0;
  return ClampEdge(pixels);
}

// `percent` of `base`, truncated toward zero.
int32_t PercentOf(int32_t percent, int32_t base) {
  return SizeOf(static_cast<int64_t>(percent) * base / 100);
}

// The rectangle moved so its corner is at (x, y).
Rect RectMovedTo(const Rect& rect, int32_t x, int32_t y) {
  return Rect{x, y, ClampEdge(static_cast<int64_t>(x) + rect.right - rect.left),
              ClampEdge(static_cast<int64_t>(y) + rect.bottom - rect.top)};
}

}  // namespace

// ---------------------------------------------------------------------------
// A box whose display part is a view
// ---------------------------------------------------------------------------

ManagedBoxDisplay::ManagedBoxDisplay(HTMLElement* element) : BoxDisplay<DisplayManager>(element) {
  metrics_.Init(element, 0);
}

// ---------------------------------------------------------------------------
// FRAME
// ---------------------------------------------------------------------------

FrameBox::FrameBox(HTMLFrameElement* element) : ManagedBoxDisplay(element) { UpdateFromElement(); }

uint8_t FrameBox::ScrollBarModeOfElement() {
  auto* frame = static_cast<HTMLFrameElement*>(GetElement());
  const char16_t* scrolling = frame ? frame->GetScrolling() : nullptr;
  if (IsWordIgnoringCase(scrolling, u"yes")) return kScrollBarsBoth;
  if (IsWordIgnoringCase(scrolling, u"no")) return kScrollBarsNone;
  return kScrollBarsAuto;
}

int FrameBox::UpdateFromElement() {
  Rect before;
  GetInsets(&before);
  uint8_t mode = ScrollBarModeOfElement();
  bool changed = mode != GetScrollBarMode();
  SetScrollBarMode(mode);
  // Borders and paddings are asked again: the frame border may have been
  // turned on or off.
  metrics_.ClearCache();
  Rect after;
  GetInsets(&after);
  if (!RectEquals(before, after)) {
    changed = true;
    LayoutScrollBars();  // the inner view takes the room the insets leave
  }
  SetBoxFlags(kBoxStyleTaken);
  return changed ? 1 : 0;
}

void FrameBox::SetContainingWidth(int32_t, int32_t available_width) {
  metrics_.SetContainingWidth(available_width);
  SetWidth(available_width < 0 ? 0 : available_width);
}

void FrameBox::SetContainingHeight(int32_t height) { SetHeight(height < 0 ? 0 : height); }

void FrameBox::Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
                    RenderContext* context) {
  if (IsHiddenBox() || context == nullptr) return;
  ManagedBoxDisplay::Draw(x, y, origin_x, origin_y, context);
  Rect at = RectMovedTo(rect(), x, y);
  metrics_.PaintBorders(at, context);
}

namespace {
// Insets on two opposite sides cut to what the box's size holds, so the
// inner view is never less than empty.
void FitInsets(int32_t* first, int32_t* second, int32_t size) {
  if (size < 0) size = 0;
  if (*first < 0) *first = 0;
  if (*second < 0) *second = 0;
  if (*first > size) *first = size;
  if (*second > size - *first) *second = size - *first;
}
}  // namespace

void FrameBox::GetInsets(Rect* out) {
  out->left = metrics_.GetPadding(3) + metrics_.GetBorderWidth(3);
  out->top = metrics_.GetPadding(0) + metrics_.GetBorderWidth(0);
  out->right = metrics_.GetPadding(1) + metrics_.GetBorderWidth(1);
  out->bottom = metrics_.GetPadding(2) + metrics_.GetBorderWidth(2);
  FitInsets(&out->left, &out->right, DisplayElement::GetWidth());
  FitInsets(&out->top, &out->bottom, DisplayElement::GetHeight());
}

int FrameBox::HandleEvent(EngineEvent* event) {
  if (event == nullptr) return kEventHandled;
  int result;
  if (event->type == kEventUnfocus) {
    result = KillFocus(GetFocus());
  } else {
    result = DisplayManager::HandleEvent(event);
  }
  return result == kEventElementGone ? kEventElementGone : kEventHandled;
}

DisplayElement* FrameBox::HitTest(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y) {
  if (IsHiddenBox()) return nullptr;
  return ManagedBoxDisplay::HitTest(x, y, origin_x, origin_y);
}

DisplayElement* FrameBox::GetParent() { return GetManager(); }

// ---------------------------------------------------------------------------
// IFRAME
// ---------------------------------------------------------------------------

// A percentage keeps the current size until a containing size arrives, and
// an inline frame on a line is never given a containing height: it starts at
// the default size rather than at nothing.
IFrameBox::IFrameBox(HTMLIFrameElement* element) : FrameBox(element) {
  SetSize(kDefaultWidth, kDefaultHeight);
  SizeFromAttributes();
}

HTMLIFrameElement* IFrameBox::IFrame() const {
  return static_cast<HTMLIFrameElement*>(GetElement());
}

bool IFrameBox::WidthIsPercent() const {
  HTMLIFrameElement* frame = IFrame();
  return frame != nullptr && HtmlLengthUnit(frame->GetWidth()) == kHtmlLengthPercent;
}

void IFrameBox::SizeFromAttributes() {
  HTMLIFrameElement* frame = IFrame();
  int32_t width = DisplayElement::GetWidth();
  int32_t height = DisplayElement::GetHeight();
  HtmlLength given_width = frame ? frame->GetWidth() : 0;
  HtmlLength given_height = frame ? frame->GetHeight() : 0;
  if (HtmlLengthUnit(given_width) == 0) {
    width = kDefaultWidth;
  } else if (HtmlLengthUnit(given_width) == kHtmlLengthPixels) {
    width = SizeOf(HtmlLengthMagnitude(given_width));
  }
  if (HtmlLengthUnit(given_height) == 0) {
    height = kDefaultHeight;
  } else if (HtmlLengthUnit(given_height) == kHtmlLengthPixels) {
    height = SizeOf(HtmlLengthMagnitude(given_height));
  }
  SetSize(width, height);
}

int IFrameBox::UpdateFromElement() {
  int32_t width = DisplayElement::GetWidth();
  int32_t height = DisplayElement::GetHeight();
  int changed = FrameBox::UpdateFromElement();
  SizeFromAttributes();
  if (width != DisplayElement::GetWidth() || height != DisplayElement::GetHeight()) changed = 1;
  return changed;
}

int32_t IFrameBox::GetMinWidth() { return WidthIsPercent() ? 0 : GetWidth(); }

int32_t IFrameBox::GetMaxWidth() { return WidthIsPercent() ? 0 : GetWidth(); }

// A percentage is of the available width: the line builder gives the room
// left on the current line, so a percentage frame always fits beside what
// the line already holds (its minimum width is 0).
void IFrameBox::SetContainingWidth(int32_t, int32_t available_width) {
  metrics_.SetContainingWidth(available_width);
  HTMLIFrameElement* frame = IFrame();
  if (frame != nullptr && WidthIsPercent()) {
    SetWidth(PercentOf(HtmlLengthMagnitude(frame->GetWidth()), available_width));
  }
}

void IFrameBox::SetContainingHeight(int32_t height) {
  HTMLIFrameElement* frame = IFrame();
  if (frame != nullptr && HtmlLengthUnit(frame->GetHeight()) == kHtmlLengthPercent) {
    SetHeight(PercentOf(HtmlLengthMagnitude(frame->GetHeight()), height));
  }
}

int IFrameBox::GetIntrinsicWidth(int32_t* width, int32_t, int) {
  if (width != nullptr) *width = kDefaultWidth;
  return 1;
}

int32_t IFrameBox::LayoutContent(int32_t, int32_t height, int height_is_auto, int32_t, int32_t,
                                 int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return height_is_auto ? kDefaultHeight : height;
}

// ---------------------------------------------------------------------------
// FRAMESET
// ---------------------------------------------------------------------------

FramesetBox::FramesetBox(HTMLFrameSetElement* element) : InlineFlowDisplay(element) {}

namespace {

struct CellPlacing {
  FramesetBox* box;
  int32_t placed;
};

// One cell: the child's box goes under the frameset box, takes the cell's
// size and moves to its corner.
void PlaceCell(const FramesetCell& cell, void* context) {
  auto* placing = static_cast<CellPlacing*>(context);
  LayoutUnit* unit = cell.element->GetLayoutUnit();
  if (unit == nullptr || unit == static_cast<LayoutUnit*>(cell.element)) return;
  unit->AttachDisplay(placing->box, nullptr);
  unit->SetContainingWidth(cell.width, cell.width);
  unit->SetContainingHeight(cell.height);
  unit->PlaceAt(cell.x, cell.y);
  ++placing->placed;
}

}  // namespace

void FramesetBox::LayoutCells() {
  auto* frameset = static_cast<HTMLFrameSetElement*>(GetElement());
  if (frameset == nullptr) return;
  // Set first: the children's size notices and nested framesets ask for
  // this box's size while it lays out.
  laid_out_ = 1;
  CellPlacing placing{this, 0};
  if (!LayoutFrameset(frameset, DisplayElement::GetWidth(), DisplayElement::GetHeight(), PlaceCell,
                      &placing)) {
    laid_out_ = 0;
    return;
  }
  // The boxes placed now were appended in cell order; whatever comes before
  // them held a cell at the last layout and holds none now.
  int32_t children = 0;
  for (DisplayElement* child = first_child(); child != nullptr; child = child->next_sibling()) {
    ++children;
  }
  for (int32_t stale = children - placing.placed; stale > 0; --stale) RemoveChild(first_child());
  Invalidate();
}

void FramesetBox::EnsureLaidOut() {
  if (!laid_out_) LayoutCells();
}

int32_t FramesetBox::GetWidth() {
  EnsureLaidOut();
  return InlineFlowDisplay::GetWidth();
}

int32_t FramesetBox::GetHeight() {
  EnsureLaidOut();
  return InlineFlowDisplay::GetHeight();
}

void FramesetBox::GetBounds(Rect* out) {
  EnsureLaidOut();
  InlineFlowDisplay::GetBounds(out);
}

void FramesetBox::Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
                       RenderContext* context) {
  EnsureLaidOut();
  InlineFlowDisplay::Draw(x, y, origin_x, origin_y, context);
}

void FramesetBox::DrawContent(int32_t x, int32_t y, RenderContext* context) {
  if (context == nullptr || GetVisibility() == kVisibilityHidden) return;
  DisplayManager* view = GetManager();
  uint32_t colour = view != nullptr ? view->GetBackgroundColour(context) : context->SetColour(0xFFFFFF);
  Rect at = RectMovedTo(rect(), x, y);
  context->DrawRect(at, colour, colour, 1);
}

void FramesetBox::SetContainingWidth(int32_t, int32_t available_width) {
  if (available_width < 0) available_width = 0;
  if (available_width == DisplayElement::GetWidth()) return;
  SetWidth(available_width);
  laid_out_ = 0;
}

void FramesetBox::SetContainingHeight(int32_t height) {
  if (height < 0) height = 0;
  if (height == DisplayElement::GetHeight()) return;
  SetHeight(height);
  laid_out_ = 0;
}

void FramesetBox::Notify(void* source, const ControlNotice* notice) {
  HTMLElement* element = GetElement();
  if (notice != nullptr && element != nullptr &&
      source == static_cast<void*>(static_cast<Referable*>(element)) &&
      notice->kind == kNoticeElementChanged) {
    switch (notice->code) {
      case kChangeChildAdded:
      case kChangeChildRemoved:
      case kElementNoticeRelayoutDeep:
      case kChangeStyle:
        if (laid_out_) Invalidate();
        laid_out_ = 0;
        break;
      default:
        break;
    }
  }
  InlineFlowDisplay::Notify(source, notice);
}
