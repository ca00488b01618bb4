#include "layout/box_display.h"

#include <new>

#include "document/engine_event.h"
#include "document/html_element.h"
#include "layout/box_metrics.h"
#include "layout/css_properties.h"
#include "layout/display_manager.h"
#include "layout/layout_iterators.h"

namespace {
int32_t Clamp64(int64_t value) { return ClampEdge(value); }

bool IsAuto(const CssLength& length) { return length.unit == kCssUnitAuto; }
bool IsPercent(const CssLength& length) { return length.unit == kCssUnitPercent; }

// A geometry's value, 0 without a geometry.
int32_t ValueOf(const DisplayGeometry* geometry, int index) {
  return geometry ? geometry->GetValue(index) : 0;
}
Rect RectOf(const DisplayGeometry* geometry) {
  Rect rect{0, 0, -1, -1};
  if (geometry) geometry->GetRect(&rect);
  return rect;
}
}  // namespace

BoxDisplayBase* BoxDisplayBase::FromDisplay(DisplayElement* display) {
  return dynamic_cast<BoxDisplayBase*>(display);
}

int BoxDisplayBase::UpdateFromElement() { return 0; }

int32_t BoxDisplayBase::LayoutContent(int32_t, int32_t, int, int32_t, int32_t border_top, int32_t,
                                      int32_t border_bottom, int32_t, int32_t padding_top, int32_t,
                                      int32_t padding_bottom) {
  UpdateFromElement();
  return Clamp64(static_cast<int64_t>(GetHeight()) - border_top - border_bottom - padding_top -
                 padding_bottom);
}

int32_t BoxDisplayBase::GetWidth() { return AsDisplay()->DisplayElement::GetWidth(); }
int32_t BoxDisplayBase::GetHeight() { return AsDisplay()->DisplayElement::GetHeight(); }

void BoxDisplayBase::PlaceAt(int32_t x, int32_t y) {
  if (GetPosition() == kPositionRelative) {
    x = SaturatingAdd(x, GetOffsetLeft());
    y = SaturatingAdd(y, GetOffsetTop());
  }
  DisplayElement* display = AsDisplay();
  display->SetFixed(false);
  const Rect& rect = display->rect();
  display->SetRect(Rect{x, y, ClampEdge(static_cast<int64_t>(x) + rect.right - rect.left),
                        ClampEdge(static_cast<int64_t>(y) + rect.bottom - rect.top)});
  display->DropCachedBounds();
}

void BoxDisplayBase::AttachDisplay(DisplayElement* parent, DisplayElement* before) {
  if (parent == nullptr) return;
  DisplayElement* display = AsDisplay();
  if (parent == display || before == display) return;
  if (display->parent() != parent) ClearBoxFlags(kBoxStyleTaken);
  if (before != nullptr && before->parent() == parent)
    parent->InsertBefore(before, display);
  else
    parent->AppendChild(display);
}

void BoxDisplayBase::AdoptManager(DisplayElement* display) {
  if (display == nullptr) return;
  DisplayManager* manager = display->GetType() == kDisplayManagerType
                                ? static_cast<DisplayManager*>(display)
                                : display->GetManager();
  DisplayElement* own = AsDisplay();
  if (own->GetManager() == manager || own == manager) return;
  ClearBoxFlags(kBoxStyleTaken);
  own->SetManager(manager);
}

DisplayGeometry* BoxDisplayBase::Layout(DisplayElement* parent, DisplayGeometry* viewport,
                                        DisplayGeometry* container) {
  PositionedBoxIterator search(element_, AsDisplay(), 0);
  int has_positioned = search.Next() != nullptr ? 1 : 0;
  DisplayGeometry* geometry = LayoutBox(parent, viewport, container, has_positioned);
  if (geometry != nullptr) LayoutPositioned(geometry, viewport);
  return geometry;
}

int BoxDisplayBase::IsTopAuto(int allow_percent) {
  CssLength top;
  GetCssLength(&top, kCssTop);
  return IsAuto(top) || (allow_percent && IsPercent(top)) ? 1 : 0;
}

void BoxDisplayBase::SendBoxNotice(DisplayElement* target, int32_t code, int32_t old_kind,
                                   int32_t old_position) {
  if (target == nullptr) return;
  BoxNotice notice;
  notice.kind = kBoxNoticeKind;
  notice.code = code;
  notice.unit = this;
  notice.old_kind = old_kind;
  notice.old_position = old_position;
  target->Notify(static_cast<Referable*>(AsDisplay()), &notice);
}

bool BoxDisplayBase::UpdateAndInvalidate() {
  DisplayElement* display = AsDisplay();
  Rect before = display->rect();
  if (UpdateFromElement() != 1) return false;
  Rect both = display->rect();
  RectUnion(both, before);
  display->InvalidateRect(both);
  return true;
}

void BoxDisplayBase::OnRestyle() {
  bool invalidated = UpdateAndInvalidate();
  DisplayElement* display = AsDisplay();
  if (VisibilityChanged() && !invalidated) {
    display->Invalidate();
    invalidated = true;
  }
  if (StackingKeyChanged()) {
    SendBoxNotice(FindAncestorDisplay(), kBoxNoticeStackingChanged);
    if (!invalidated) display->Invalidate();
  }
}

void BoxDisplayBase::OnRelayout() {
  int old_visibility = GetVisibility();
  int old_kind = GetDisplayKind();
  int old_position = GetPosition();
  bool invalidated = UpdateAndInvalidate();
  DisplayElement* display = AsDisplay();
  if (RefreshAndTestChanged()) {
    if (!invalidated) display->Invalidate();
    SendBoxNotice(FindAncestorDisplay(), kBoxNoticeAnswersChanged, old_kind, old_position);
  } else if (!invalidated && GetVisibility() != old_visibility) {
    display->Invalidate();
  }
}

void BoxDisplayBase::Notify(void* source, const ControlNotice* notice) {
  if (notice == nullptr || element_ == nullptr) return;
  if (source != static_cast<void*>(static_cast<Referable*>(element_))) return;
  switch (notice->code) {
    case kElementNoticeRestyle:
    case kElementNoticeRestyleDeep:
      OnRestyle();
      break;
    case kElementNoticeRelayout:
    case kElementNoticeRelayoutDeep:
    case kChangeStyle:
      OnRelayout();
      break;
    default:
      break;
  }
}

void BoxDisplayBase::SetElement(HTMLElement* element) {
  if (element == element_) return;
  element_ = element;
  DisplayElement* display = AsDisplay();
  if (RefreshAndTestChanged() && display->parent() != nullptr)
    SendBoxNotice(display->parent(), kBoxNoticeSizeChanged);
}

int BoxDisplayBase::HandleBoxEvent(EngineEvent* event, bool* use_base) {
  *use_base = false;
  if (element_ == nullptr || event == nullptr) return kEventNotHandled;
  int result = PostEvent(element_, *event);
  if (result == kEventNotHandled) *use_base = true;
  return result;
}

void BoxDisplayBase::SizeMaybeChanged(int32_t old_width, int32_t old_height) {
  DisplayElement* display = AsDisplay();
  if (display->parent() == nullptr) return;
  if (display->DisplayElement::GetWidth() == old_width &&
      display->DisplayElement::GetHeight() == old_height)
    return;
  SendBoxNotice(display->parent(), kBoxNoticeSizeChanged);
}

// ---------------------------------------------------------------------------
// Placing a positioned box.
//
// A relatively positioned box stays where line or block layout put it and
// only hands its own box to its positioned descendants.  An absolute box is
// placed inside the padding box of its containing block R, a fixed one
// inside the viewport; offsets, sizes and margins come from the CSS
// properties, and what is not given comes from the static position (where
// the box would have been in the flow: the container's padding values), the
// content height, or the preferred width.
// ---------------------------------------------------------------------------

DisplayGeometry* BoxDisplayBase::LayoutBox(DisplayElement* parent, DisplayGeometry* viewport,
                                           DisplayGeometry* container, int has_positioned) {
  DisplayElement* display = AsDisplay();
  const int position = GetPosition();
  CssLength css_height;
  GetCssLength(&css_height, kCssHeight);

  if (position == kPositionRelative) {
    if (!has_positioned) return nullptr;
    const Rect& own = display->rect();
    int32_t values[DisplayGeometry::kValues] = {};
    values[kGeometryHeightAuto] =
        IsAuto(css_height) ||
                (IsPercent(css_height) && ValueOf(container, kGeometryHeightAuto) != 0)
            ? 1
            : 0;
    return NewDisplayGeometry(
        Rect{0, 0, Clamp64(static_cast<int64_t>(own.right) - own.left),
             Clamp64(static_cast<int64_t>(own.bottom) - own.top)},
        values);
  }

  // 1. The parent, and the reference geometry.
  if (parent != nullptr && parent != display) {
    if (parent != display->parent()) ClearBoxFlags(kBoxStyleTaken);
    parent->AppendChild(display);
  }
  const bool fixed = position == kPositionFixed;
  display->SetFixed(fixed);
  DisplayGeometry* reference = fixed ? viewport : container;

  // 2. The reference box and the static position.
  const Rect r = RectOf(reference);
  const bool r_height_auto = reference == nullptr || ValueOf(reference, kGeometryHeightAuto) != 0;
  const int32_t r_border_left = ValueOf(reference, kGeometryBorderLeft);
  const int32_t r_border_top = ValueOf(reference, kGeometryBorderTop);
  const int32_t r_border_right = ValueOf(reference, kGeometryBorderRight);
  const int32_t r_border_bottom = ValueOf(reference, kGeometryBorderBottom);
  int64_t x0 = ValueOf(container, kGeometryPaddingLeft);
  int64_t y0 = ValueOf(container, kGeometryPaddingTop);
  int64_t r0 = ValueOf(container, kGeometryPaddingRight);
  if (fixed) {
    const Rect c = RectOf(container);
    x0 += c.left;
    y0 += c.top;
    r0 += static_cast<int64_t>(r.right) - c.right;
  }

  // 3. The inner size of the reference box.
  const int32_t inner_w = Clamp64(static_cast<int64_t>(r.right) - r.left - r_border_right -
                                  r_border_left + 1);
  const int32_t inner_h = Clamp64(static_cast<int64_t>(r.bottom) - r.top - r_border_bottom -
                                  r_border_top + 1);

  // 4-5. Units, own paddings and borders.
  const int32_t em = GetElementEm();
  const int32_t ex = em / 2;
  BoxMetrics metrics;
  metrics.Init(element_, inner_w);
  const int32_t padding_top = metrics.GetPadding(0);
  const int32_t padding_right = metrics.GetPadding(1);
  const int32_t padding_bottom = metrics.GetPadding(2);
  const int32_t padding_left = metrics.GetPadding(3);
  const int32_t border_top = metrics.GetBorderWidth(0);
  const int32_t border_right = metrics.GetBorderWidth(1);
  const int32_t border_bottom = metrics.GetBorderWidth(2);
  const int32_t border_left = metrics.GetBorderWidth(3);
  const int64_t h_extra = static_cast<int64_t>(border_left) + border_right + padding_left + padding_right;
  const int64_t v_extra = static_cast<int64_t>(border_top) + border_bottom + padding_top + padding_bottom;
  auto pixels = [&](int32_t property, int32_t base) {
    return CssPropertyToPixels(property, base, em, ex, 0);
  };

  // 6. Vertical.
  CssLength css_top, css_bottom;
  GetCssLength(&css_top, kCssTop);
  GetCssLength(&css_bottom, kCssBottom);
  const bool height_given = !IsAuto(css_height) && !(IsPercent(css_height) && r_height_auto);
  const bool top_given = !IsAuto(css_top);
  const bool bottom_given =
      !(height_given && top_given) && !IsAuto(css_bottom) && !r_height_auto;
  const int64_t top_value = IsPercent(css_top) && r_height_auto
                                ? y0
                                : LengthToPixels(css_top, inner_h, em, ex, 0);
  const int64_t height_px = LengthToPixels(css_height, inner_h, em, ex, 0);
  const int64_t margin_top_px = pixels(kCssMarginTop, inner_w);
  const int64_t margin_bottom_px = pixels(kCssMarginBottom, inner_w);
  const int64_t bottom_px = LengthToPixels(css_bottom, inner_h, em, ex, 0);

  int64_t top = y0;
  int64_t margin_top = margin_top_px;
  int64_t height = height_given ? height_px : 0;
  bool height_auto = !height_given;
  bool top_after_content = false;
  if (top_given && bottom_given) {
    top = top_value;
    height = inner_h - margin_bottom_px - bottom_px - top_value - margin_top_px - v_extra;
    height_auto = false;
  } else if (bottom_given) {
    margin_top = 0;
    if (height_given)
      top = inner_h - margin_bottom_px - bottom_px - height_px - v_extra;
    else
      top_after_content = true;
  } else if (top_given) {
    top = top_value;
  }
  if (height < 0) height = 0;

  // 7. Horizontal.
  CssLength css_width, css_left, css_right;
  GetCssLength(&css_width, kCssWidth);
  GetCssLength(&css_left, kCssLeft);
  GetCssLength(&css_right, kCssRight);
  const bool left_auto = IsAuto(css_left);
  const bool right_auto = IsAuto(css_right);
  const int64_t left_px = LengthToPixels(css_left, inner_w, em, ex, 0);
  const int64_t right_px = LengthToPixels(css_right, inner_w, em, ex, 0);
  const int64_t margin_left_px = pixels(kCssMarginLeft, inner_w);
  const int64_t margin_right_px = pixels(kCssMarginRight, inner_w);
  int64_t x = 0, margin_left = 0, width = 0;
  auto from_left = [&]() {
    x = left_auto ? x0 : left_px;
    margin_left = margin_left_px;
  };
  auto from_right = [&]() {
    margin_left = 0;
    x = inner_w - margin_right_px - right_px - width - h_extra;
  };
  if (IsAuto(css_width)) {
    int32_t intrinsic = 0;
    const bool has_intrinsic =
        GetIntrinsicWidth(&intrinsic, Clamp64(height), height_auto ? 1 : 0) != 0;
    if (left_auto && !right_auto && has_intrinsic) {
      width = intrinsic;
      from_right();
    } else {
      from_left();
      if (has_intrinsic && (left_auto || right_auto)) {
        width = intrinsic;
      } else {
        width = inner_w - (right_auto ? r0 : right_px) - margin_left - x - h_extra - margin_right_px;
        if (width < 0) width = 0;
        if (left_auto || right_auto) {
          const int64_t preferred = static_cast<int64_t>(GetPreferredWidth(Clamp64(width))) - h_extra;
          if (preferred < width) {
            if (left_auto && !right_auto) x += width - preferred;
            width = preferred < 0 ? 0 : preferred;
          }
        }
      }
    }
  } else {
    width = LengthToPixels(css_width, inner_w, em, ex, 0);
    if (width < 0) width = 0;
    if (left_auto && !right_auto)
      from_right();
    else
      from_left();
  }

  // 8. The content.
  const int32_t content_height =
      LayoutContent(Clamp64(width), Clamp64(height), height_auto ? 1 : 0, border_left, border_top,
                    border_right, border_bottom, padding_left, padding_top, padding_right,
                    padding_bottom);
  if (height_auto) height = content_height < 0 ? 0 : content_height;
  if (top_after_content) top = inner_h - height - margin_bottom_px - bottom_px - v_extra;

  // 9. The rectangle.
  int64_t left = r_border_left + x + margin_left;
  int64_t top_edge = r_border_top + top + margin_top;
  if (fixed) {
    left += r.left;
    top_edge += r.top;
  }
  const Rect placed{Clamp64(left), Clamp64(top_edge), Clamp64(left + width + h_extra - 1),
                    Clamp64(top_edge + height + v_extra - 1)};
  display->SetRect(placed);

  // 10. The geometry for the positioned descendants.
  if (!has_positioned) return nullptr;
  int32_t values[DisplayGeometry::kValues] = {};
  values[kGeometryHeightAuto] = height_auto ? 1 : 0;
  values[kGeometryBorderLeft] = border_left;
  values[kGeometryBorderTop] = border_top;
  values[kGeometryBorderRight] = border_right;
  values[kGeometryBorderBottom] = border_bottom;
  values[kGeometryPaddingLeft] = padding_left;
  values[kGeometryPaddingTop] = padding_top;
  values[kGeometryPaddingRight] = padding_right;
  return NewDisplayGeometry(placed, values);
}

// The positioned descendants, in document order.  One whose top is auto
// starts below the in-flow blocks passed before it: it gets a proxy of the
// geometry whose padding top is that flow bottom.
void BoxDisplayBase::LayoutPositioned(DisplayGeometry* geometry, DisplayGeometry* viewport) {
  if (geometry == nullptr) return;
  DisplayElement* display = AsDisplay();
  PositionedBoxIterator boxes(element_, display, geometry->GetValue(kGeometryPaddingTop));
  const int height_auto = geometry->GetValue(kGeometryHeightAuto);
  while (LayoutUnit* unit = boxes.Next()) {
    DisplayGeometry* use = geometry;
    DisplayProxy* proxy = nullptr;
    if (unit->IsTopAuto(height_auto) == 1) {
      proxy = new (std::nothrow) DisplayProxy(geometry, boxes.FlowBottom());
      if (proxy != nullptr) use = proxy;
    }
    DisplayGeometry* answer = unit->Layout(display, viewport, use);
    if (answer != nullptr) answer->Release();
    if (proxy != nullptr) proxy->Release();
  }
}
