#include "layout/box_metrics.h"

#include "document/html_element.h"
#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/render_context.h"
#include "layout/style_engine.h"

namespace {
// Cache bits per side (0 top, 1 right, 2 bottom, 3 left).
constexpr uint32_t kColourKnown[4] = {2, 4, 8, 1};
constexpr uint32_t kWidthKnown[4] = {0x10, 0x20, 0x40, 0x80};
constexpr uint32_t kEmKnown = 0x100;
constexpr int kStyleShift[4] = {3, 6, 9, 0};
constexpr uint16_t kStyleKnown[4] = {0x2000, 0x4000, 0x8000, 0x1000};

int ValidSide(int side) { return side >= 0 && side < 4; }
}  // namespace

int BoxBorderStyleOfKeyword(int keyword) {
  switch (keyword) {
    case kCssBorderStyleDashed:
    case kCssBorderStyleDotted:
    case kCssBorderStyleDouble:
    case kCssBorderStyleSolid:
      return kBoxBorderSolid;
    case kCssBorderStyleGroove:
      return kBoxBorderGroove;
    case kCssBorderStyleInset:
      return kBoxBorderInset;
    case kCssBorderStyleOutset:
      return kBoxBorderOutset;
    case kCssBorderStyleRidge:
      return kBoxBorderRidge;
    default:
      return kBoxBorderNone;
  }
}

int32_t BorderWidthKeywordPixels(uint32_t keyword) {
  switch (keyword) {
    case kCssBorderWidthThin:
      return 1;
    case kCssBorderWidthMedium:
      return 3;
    case kCssBorderWidthThick:
      return 6;
    default:
      return 0;
  }
}

void BoxMetrics::Init(HTMLElement* element, int32_t containing_width) {
  element_ = element;
  containing_width_ = containing_width;
  ClearCache();
}

int BoxMetrics::ClearCache() {
  cache_state_ = 0;
  border_styles_ = 0;
  percent_ = 0;
  return 1;
}

void BoxMetrics::ComputeEm() {
  if (cache_state_ & kEmKnown) return;
  const FontRecord* font = element_ ? element_->GetFont() : nullptr;
  em_ = font ? font->line_height : kNoFontEm;
  ex_ = em_ / 2;
  cache_state_ |= kEmKnown;
}

int32_t BoxMetrics::GetEm() {
  ComputeEm();
  return em_;
}

int32_t BoxMetrics::GetEx() {
  ComputeEm();
  return ex_;
}

int32_t BoxMetrics::ResolveLength(const CssLength& length) {
  if (length.unit == kCssUnitEm || length.unit == kCssUnitEx) ComputeEm();
  if (length.unit == kCssUnitPercent) percent_ = 1;
  return CssLengthToPixels(length, containing_width_, em_, ex_);
}

int32_t BoxMetrics::GetMargin(int side) {
  if (element_ == nullptr || !ValidSide(side)) return 0;
  CssLength length{kCssUnitPx, 0, 0};
  element_->GetMargin(side, &length);
  if (length.unit == kCssUnitAuto) return 0;
  return ResolveLength(length);
}

int32_t BoxMetrics::GetPadding(int side) {
  if (element_ == nullptr || !ValidSide(side)) return 0;
  CssLength length{kCssUnitPx, 0, 0};
  element_->GetPadding(side, &length);
  if (length.unit == kCssUnitAuto) return 0;
  return ResolveLength(length);
}

int BoxMetrics::GetBorderStyle(int side) {
  if (element_ == nullptr || !ValidSide(side)) return kBoxBorderNone;
  if (!(border_styles_ & kStyleKnown[side])) {
    int style = BoxBorderStyleOfKeyword(element_->GetBorderStyle(side));
    border_styles_ = static_cast<uint16_t>((border_styles_ & ~(7u << kStyleShift[side])) |
                                           (static_cast<uint32_t>(style) << kStyleShift[side]) |
                                           kStyleKnown[side]);
  }
  return (border_styles_ >> kStyleShift[side]) & 7;
}

uint32_t BoxMetrics::GetBorderColour(int side) {
  if (element_ == nullptr || !ValidSide(side)) return 0;
  if (!(cache_state_ & kColourKnown[side])) {
    border_colours_[side] = element_->GetBorderColor(side);
    cache_state_ |= kColourKnown[side];
  }
  return border_colours_[side];
}

int32_t BoxMetrics::GetBorderWidth(int side) {
  if (element_ == nullptr || !ValidSide(side)) return 0;
  if (!(cache_state_ & kWidthKnown[side])) {
    int32_t width = 0;
    if (GetBorderStyle(side) != kBoxBorderNone) {
      CssValue value{};
      value.words[0] = kCssBorderWidthKeyword;
      value.words[1] = kCssBorderWidthMedium;
      element_->GetBorderWidth(side, &value);
      if (value.words[0] == kCssBorderWidthKeyword) {
        width = BorderWidthKeywordPixels(value.words[1]);
      } else {
        CssLength length = CssValueLength(value, 1);
        width = length.unit == kCssUnitAuto ? 0 : ResolveLength(length);
      }
      if (width < 0) width = 0;
      if (width > 255) width = 255;
    }
    border_widths_[side] = static_cast<uint8_t>(width);
    cache_state_ |= kWidthKnown[side];
  }
  return border_widths_[side];
}

void BoxMetrics::ComputeHorizontalMargins(int32_t* left, int32_t* right, int32_t content_width) {
  CssLength left_length{kCssUnitPx, 0, 0};
  CssLength right_length{kCssUnitPx, 0, 0};
  if (element_) {
    element_->GetMargin(3, &left_length);
    element_->GetMargin(1, &right_length);
  }
  bool left_auto = left_length.unit == kCssUnitAuto;
  bool right_auto = right_length.unit == kCssUnitAuto;
  int64_t c = containing_width_;
  int64_t l = 0;
  int64_t r = 0;
  if (!left_auto && !right_auto) {
    l = ResolveLength(left_length);
    r = ResolveLength(right_length);
  } else if (!left_auto) {
    l = ResolveLength(left_length);
    r = c - l - content_width;
  } else if (!right_auto) {
    r = ResolveLength(right_length);
    l = c - r - content_width;
  } else {
    l = (c - content_width) / 2;
    if (l < 0) l = 0;
    r = c - l - content_width;
  }
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
  };
  if (left) *left = clamp(l);
  if (right) *right = clamp(r);
}

namespace {
void Fill(RenderContext* context, int32_t left, int32_t top, int32_t right, int32_t bottom,
          uint32_t colour) {
  if (right < left || bottom < top) return;
  Rect rect{left, top, right, bottom};
  context->DrawRect(rect, colour, colour, 1);
}

// Steps a corner inset along a diagonal, one border row at a time: the
// midpoint walk of `side` columns over `rows` rows.
struct DiagonalWalk {
  int32_t value;
  int32_t error;
  int32_t step;
  int32_t remainder;
  int32_t rows;
  DiagonalWalk(int32_t side, int32_t row_count)
      : value((side / row_count) / 2),
        error((side % row_count) / 2),
        step(side / row_count),
        remainder(side % row_count),
        rows(row_count) {}
  void Advance() {
    value += step;
    error += remainder;
    if (error >= rows) {
      ++value;
      error -= rows;
    }
  }
};
}  // namespace

void BoxMetrics::PaintBorders(const Rect& rect, RenderContext* context) {
  if (context == nullptr) return;
  const int32_t w = rect.right - rect.left + 1;
  const int32_t h = rect.bottom - rect.top + 1;
  if (w <= 0 || h <= 0) return;
  const int32_t t = GetBorderWidth(0);
  const int32_t r = GetBorderWidth(1);
  const int32_t b = GetBorderWidth(2);
  const int32_t l = GetBorderWidth(3);
  auto light = [&](int side) { return context->LightColour(GetBorderColour(side)); };
  auto dark = [&](int side) { return context->DarkColour(GetBorderColour(side)); };
  auto plain = [&](int side) { return context->SetColour(GetBorderColour(side)); };

  if (l > 0) {
    int style = GetBorderStyle(3);
    int32_t x0 = rect.left;
    int32_t x1 = rect.left + l - 1;
    if (style == kBoxBorderGroove || style == kBoxBorderRidge) {
      uint32_t outer = style == kBoxBorderGroove ? dark(3) : light(3);
      uint32_t inner = style == kBoxBorderGroove ? light(3) : dark(3);
      Fill(context, x0, rect.top, x0 + l / 2 - 1, rect.bottom, outer);
      Fill(context, x0 + l / 2, rect.top, x1, rect.bottom, inner);
    } else {
      uint32_t colour = style == kBoxBorderOutset ? light(3) : style == kBoxBorderInset ? dark(3) : plain(3);
      Fill(context, x0, rect.top, x1, rect.bottom, colour);
    }
  }
  if (r > 0) {
    int style = GetBorderStyle(1);
    int32_t x0 = rect.left + w - r;
    int32_t x1 = rect.left + w - 1;
    if (style == kBoxBorderGroove || style == kBoxBorderRidge) {
      uint32_t inner = style == kBoxBorderGroove ? dark(1) : light(1);
      uint32_t outer = style == kBoxBorderGroove ? light(1) : dark(1);
      Fill(context, x0, rect.top, x0 + (r - r / 2) - 1, rect.bottom, inner);
      Fill(context, x0 + (r - r / 2), rect.top, x1, rect.bottom, outer);
    } else {
      uint32_t colour = style == kBoxBorderOutset ? dark(1) : style == kBoxBorderInset ? light(1) : plain(1);
      Fill(context, x0, rect.top, x1, rect.bottom, colour);
    }
  }
  // The top rows run downwards and the bottom rows upwards; outset lights
  // the top and darkens the bottom, inset the reverse, and groove and ridge
  // split each border in two halves.
  auto paint_rows = [&](int side, int32_t rows, int32_t first_y, int32_t step, bool top) {
    int style = GetBorderStyle(side);
    DiagonalWalk a(l, rows);
    DiagonalWalk c(r, rows);
    for (int32_t i = 0; i < rows && i < h; ++i) {
      bool first_half = i < rows / 2;
      bool lit;
      if (style == kBoxBorderGroove)
        lit = top ? !first_half : first_half;
      else if (style == kBoxBorderRidge)
        lit = top ? first_half : !first_half;
      else
        lit = (style == kBoxBorderOutset) == top;
      uint32_t colour = (style == kBoxBorderSolid || style == kBoxBorderNone) ? plain(side)
                        : lit ? light(side) : dark(side);
      int32_t y = first_y + i * step;
      Fill(context, rect.left + a.value, y, rect.left + w - 1 - c.value, y, colour);
      a.Advance();
      c.Advance();
    }
  };
  if (t > 0) paint_rows(0, t, rect.top, 1, true);
  if (b > 0) paint_rows(2, b, rect.bottom, -1, false);
}
