// BoxMetrics: the value object every box embeds.  It resolves and caches the
// margins, border widths, styles and colours, paddings, em and ex of the
// element it is bound to, centres a box with auto margins and paints the four
// borders.  Sides are numbered 0 top, 1 right, 2 bottom, 3 left.
#pragma once

#include <cstdint>

#include "layout/css_value.h"
#include "platform/rect.h"

class HTMLElement;
class RenderContext;

// Border styles as boxes draw them.
enum BoxBorderStyle : int {
  kBoxBorderNone = 0,
  kBoxBorderSolid = 1,  // also dashed, dotted and double
  kBoxBorderOutset = 2,
  kBoxBorderInset = 3,
  kBoxBorderGroove = 4,
  kBoxBorderRidge = 5,
};

// The internal style of a CSS border-style keyword index.
int BoxBorderStyleOfKeyword(int keyword);
// The pixel width of a border-width keyword (thin 1, medium 3, thick 6,
// others 0).
int32_t BorderWidthKeywordPixels(uint32_t keyword);

class BoxMetrics {
 public:
  static constexpr int32_t kNoFontEm = 19;

  BoxMetrics() = default;
  // Binds the element (may be null: every length is then 0) and clears the
  // caches and the percent flag.
  void Init(HTMLElement* element, int32_t containing_width);
  // Clears the caches and the percent flag; 1.
  int ClearCache();
  void Destroy() {}

  void SetContainingWidth(int32_t width) { containing_width_ = width; }
  int32_t GetContainingWidth() const { return containing_width_; }
  HTMLElement* GetElement() const { return element_; }

  // em is the line height of the element's font (19 without one), ex em / 2.
  int32_t GetEm();
  int32_t GetEx();
  int32_t ResolveLength(const CssLength& length);

  int32_t GetMargin(int side);
  int32_t GetPadding(int side);
  int GetBorderStyle(int side);       // internal style
  uint32_t GetBorderColour(int side);  // 0x00RRGGBB
  int32_t GetBorderWidth(int side);    // 0 when the style is none; at most 255
  int IsPercentDependent() const { return percent_ ? 1 : 0; }

  // Margins of a box `content_width` wide (auto margins share what is left).
  void ComputeHorizontalMargins(int32_t* left, int32_t* right, int32_t content_width);
  // Paints the four borders inside the rectangle; the side strips first,
  // then the top and bottom rows, so the corners split along the diagonals.
  void PaintBorders(const Rect& rect, RenderContext* context);

 private:
  void ComputeEm();

  uint32_t cache_state_ = 0;
  HTMLElement* element_ = nullptr;
  int32_t containing_width_ = 0;
  int32_t em_ = 0;
  int32_t ex_ = 0;
  uint8_t border_widths_[4] = {};
  uint32_t border_colours_[4] = {};
  uint16_t border_styles_ = 0;
  uint8_t percent_ = 0;
};
