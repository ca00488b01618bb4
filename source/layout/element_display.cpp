/*
 * Answers layout's questions about one element and turns its style lengths into pixels, and builds
 * the shared geometry records. Small answers are packed with their valid bits into one 32-bit word
 * on first request, while sizes, margins and offsets are worked out on every call. The stacking
 * key has its own valid bit and is built from the cached position and float. The change tests drop
 * a stored value, ask again and compare, so they can only report a change in something that was
 * read before, and the fresh value stays stored afterwards.
 */
#include "layout/element_display.h"

#include <new>

#include "document/html_element.h"
#include "layout/box_metrics.h"
#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/render_context.h"
#include "layout/style_engine.h"

namespace {
// Where each cached answer sits in the answer word.
constexpr int kKindShift = 10, kKindMask = 7;
// The low ten bits of the word are the valid bits, so values start at bit 10. The ranges must not
// overlap: this one takes bits 13 and 14, just above the three bits of the display kind.
constexpr int kBreakShift = 13, kBreakMask = 3;
constexpr int kClearShift = 15, kClearMask = 3;
constexpr int kWrapsShift = 18, kWrapsMask = 1;
constexpr int kVisibilityShift = 19, kVisibilityMask = 3;
constexpr int kPositionShift = 21, kPositionMask = 3;
constexpr int kFloatShift = 23, kFloatMask = 3;
constexpr int kLineAlignShift = 25, kLineAlignMask = 3;
constexpr int kVAlignShift = 27, kVAlignMask = 7;
// Lives in state_, not in the answer word, so clearing answers_ leaves the stacking key valid.
constexpr uint8_t kStackingKeyValid = 1;

struct CachedField {
  uint32_t bit;
  int shift;
  int mask;
};
// RefreshAndTestChanged walks this table. A new cached answer needs a row here and a case in its
// switch, because an unlisted bit falls to the default and is compared with the vertical
// alignment.
constexpr CachedField kFields[] = {
    {ElementDisplay::kCachedDisplayKind, kKindShift, kKindMask},
    {ElementDisplay::kCachedBreakFlags, kBreakShift, kBreakMask},
    {ElementDisplay::kCachedClear, kClearShift, kClearMask},
    {ElementDisplay::kCachedParentWraps, kWrapsShift, kWrapsMask},
    {ElementDisplay::kCachedVisibility, kVisibilityShift, kVisibilityMask},
    {ElementDisplay::kCachedPosition, kPositionShift, kPositionMask},
    {ElementDisplay::kCachedFloat, kFloatShift, kFloatMask},
    {ElementDisplay::kCachedLineAlign, kLineAlignShift, kLineAlignMask},
    {ElementDisplay::kCachedVerticalAlign, kVAlignShift, kVAlignMask},
};

// Indexed by side: 0 top, 1 right, 2 bottom, 3 left. The width table below must keep the same
// order, since one index reads both.
constexpr int32_t kBorderStyleProperty[4] = {kCssBorderTopStyle, kCssBorderRightStyle,
                                             kCssBorderBottomStyle, kCssBorderLeftStyle};
constexpr int32_t kBorderWidthProperty[4] = {kCssBorderTopWidth, kCssBorderRightWidth,
                                             kCssBorderBottomWidth, kCssBorderLeftWidth};
}  // namespace

ElementDisplay::ElementDisplay(HTMLElement* element) : element_(element) {}
ElementDisplay::~ElementDisplay() = default;

// Bit marks the answer as valid, and shift and mask say where it sits. A display kind of 5 is
// stored as 5 << 10 = 5120, plus valid bit 1, giving 5121. Without an element the answer 0 is
// cached like any other.
int ElementDisplay::Cached(uint32_t bit, int shift, uint32_t mask, int (HTMLElement::*ask)()) {
  if (!(answers_ & bit)) {
    int answer = element_ ? (element_->*ask)() : 0;
    // The old field is cleared before the new value goes in, or stale bits would mix with it.
    // Masking the answer keeps a value that is too wide out of the neighbouring fields.
    answers_ = (answers_ & ~(mask << shift)) | ((static_cast<uint32_t>(answer) & mask) << shift) | bit;
  }
  return static_cast<int>((answers_ >> shift) & mask);
}

int ElementDisplay::GetDisplayKind() {
  return Cached(kCachedDisplayKind, kKindShift, kKindMask, &HTMLElement::GetDisplayKind);
}
int ElementDisplay::GetBreakFlags() {
  return Cached(kCachedBreakFlags, kBreakShift, kBreakMask, &HTMLElement::GetBreakFlags);
}
int ElementDisplay::GetClear() {
  return Cached(kCachedClear, kClearShift, kClearMask, &HTMLElement::GetClear);
}
int ElementDisplay::IsParentWrapping() {
  return Cached(kCachedParentWraps, kWrapsShift, kWrapsMask, &HTMLElement::IsParentWrapping);
}
int ElementDisplay::GetVisibility() {
  return Cached(kCachedVisibility, kVisibilityShift, kVisibilityMask, &HTMLElement::GetVisibility);
}
int ElementDisplay::GetPosition() {
  return Cached(kCachedPosition, kPositionShift, kPositionMask, &HTMLElement::GetPosition);
}
int ElementDisplay::GetFloat() {
  return Cached(kCachedFloat, kFloatShift, kFloatMask, &HTMLElement::GetFloat);
}
int ElementDisplay::GetLineAlign() {
  return Cached(kCachedLineAlign, kLineAlignShift, kLineAlignMask, &HTMLElement::GetLineAlign);
}
int ElementDisplay::GetVerticalAlign() {
  return Cached(kCachedVerticalAlign, kVAlignShift, kVAlignMask, &HTMLElement::GetVerticalAlign);
}

// The font record's line height serves as the em.
int32_t ElementDisplay::GetElementEm() {
  const FontRecord* font = element_ ? element_->GetFont() : nullptr;
  return font ? font->line_height : BoxMetrics::kNoFontEm;
}

// LEFT wins when it is not auto. Otherwise RIGHT is measured back from the containing width: 500
// wide with RIGHT 20 and an own width of 100 gives 380.
int32_t ElementDisplay::GetOffsetLeft() {
  if (element_ == nullptr) return 0;
  int32_t em = GetElementEm();
  CssLength left;
  GetCssLength(&left, kCssLeft);
  if (left.unit != kCssUnitAuto) return CssLengthToPixels(left, GetContainingWidth(), em, em / 2);
  CssValue value{};
  // Only a result of 0 uses RIGHT; any other leaves the offset at 0. A RIGHT of auto counts as 0
  // pixels, which puts the box against the right edge.
  if (element_->LookupStyleRule(kCssRight, &value) == 0) {
    CssLength right = CssValueLength(value);
    int32_t right_pixels = LengthToPixels(right, GetContainingWidth(), em, em / 2, 0);
    // Computed in 64 bits and then clamped, because the two subtractions could overflow 32 bits.
    int64_t offset = static_cast<int64_t>(GetContainingWidth()) - right_pixels - GetWidth();
    if (offset < INT32_MIN) offset = INT32_MIN;
    if (offset > INT32_MAX) offset = INT32_MAX;
    return static_cast<int32_t>(offset);
  }
  return 0;
}

int32_t ElementDisplay::GetOffsetTop() { return element_ ? element_->GetOffsetTop() : 0; }
int32_t ElementDisplay::GetMinWidth() { return element_ ? element_->GetMinWidth() : 0; }
int32_t ElementDisplay::GetMaxWidth() { return element_ ? element_->GetMaxWidth() : 0; }
int32_t ElementDisplay::GetWidth() { return element_ ? element_->GetWidth() : 0; }
int32_t ElementDisplay::GetHeight() { return element_ ? element_->GetHeight() : 0; }
int32_t ElementDisplay::GetMarginTop() { return element_ ? element_->GetMarginTop() : 0; }
int32_t ElementDisplay::GetMarginLeft() { return element_ ? element_->GetMarginLeft() : 0; }
int32_t ElementDisplay::GetMarginBottom() { return element_ ? element_->GetMarginBottom() : 0; }
int32_t ElementDisplay::GetMarginRight() { return element_ ? element_->GetMarginRight() : 0; }
int32_t ElementDisplay::GetBaseline() { return element_ ? element_->GetBaseline() : 0; }
int32_t ElementDisplay::GetBlockSpacing() { return element_ ? element_->GetBlockSpacing() : 0; }

int32_t ElementDisplay::ComputeStackingKey() {
  int32_t z = element_ ? element_->GetZIndex() : 0;
  // The symmetric clamp keeps z + 32767 within 0 to 65534, so the key is never negative and peaks
  // at 262139. Values of z beyond the limits share a key with the limit.
  if (z < -32767) z = -32767;
  if (z > 32767) z = 32767;
  int position = GetPosition();
  int layer;
  if (position == kPositionAbsolute)
    layer = 2;
  else if (position == kPositionFixed)
    layer = 3;
  else
    layer = GetFloat() != kFloatNone ? 1 : 0;
  // The layer fills the two low bits, so it only orders displays of equal z. At z 0 the keys run
  // from 131068 (neither positioned nor floating) to 131071 (fixed), and z 1 starts at 131072.
  return (z + 32767) * 4 + layer;
}

int32_t ElementDisplay::GetStackingKey() {
  if (!(state_ & kStackingKeyValid)) {
    stacking_key_ = ComputeStackingKey();
    state_ |= kStackingKeyValid;
  }
  return stacking_key_;
}

int ElementDisplay::RefreshAndTestChanged() {
  uint32_t old_answers = answers_;
  // Must come before the key is recomputed, which would otherwise reuse the old position and
  // float.
  answers_ = 0;
  int changed = 0;
  if (state_ & kStackingKeyValid) {
    int32_t old_key = stacking_key_;
    state_ &= static_cast<uint8_t>(~kStackingKeyValid);
    if (GetStackingKey() != old_key) changed = 1;
  }
  for (const CachedField& field : kFields) {
    // An answer nobody had read is skipped and not counted as a change.
    if (!(old_answers & field.bit)) continue;
    int answer = 0;
    switch (field.bit) {
      case kCachedDisplayKind: answer = GetDisplayKind(); break;
      case kCachedBreakFlags: answer = GetBreakFlags(); break;
      case kCachedClear: answer = GetClear(); break;
      case kCachedParentWraps: answer = IsParentWrapping(); break;
      case kCachedVisibility: answer = GetVisibility(); break;
      case kCachedPosition: answer = GetPosition(); break;
      case kCachedFloat: answer = GetFloat(); break;
      case kCachedLineAlign: answer = GetLineAlign(); break;
      default: answer = GetVerticalAlign(); break;
    }
    // There is no early exit on a difference, so every answer that was cached before is cached
    // again when the loop ends.
    if (static_cast<uint32_t>(answer & field.mask) != ((old_answers >> field.shift) & field.mask))
      changed = 1;
  }
  return changed;
}

// Drops only the key. Position and float still come from the answer cache when valid there, so a
// new position shows here only after PositionChanged or RefreshAndTestChanged has renewed it.
int ElementDisplay::StackingKeyChanged() {
  if (!(state_ & kStackingKeyValid)) return 0;
  int32_t old_key = stacking_key_;
  state_ &= static_cast<uint8_t>(~kStackingKeyValid);
  return GetStackingKey() != old_key ? 1 : 0;
}

// Returns 0 without asking the element when visibility was never cached. The kind and position
// tests below follow the same pattern.
int ElementDisplay::VisibilityChanged() {
  if (!(answers_ & kCachedVisibility)) return 0;
  uint32_t old_value = (answers_ >> kVisibilityShift) & kVisibilityMask;
  answers_ &= ~kCachedVisibility;
  return static_cast<uint32_t>(GetVisibility()) != old_value ? 1 : 0;
}

int ElementDisplay::DisplayKindChanged() {
  if (!(answers_ & kCachedDisplayKind)) return 0;
  uint32_t old_value = (answers_ >> kKindShift) & kKindMask;
  answers_ &= ~kCachedDisplayKind;
  return static_cast<uint32_t>(GetDisplayKind()) != old_value ? 1 : 0;
}

int ElementDisplay::PositionChanged() {
  if (!(answers_ & kCachedPosition)) return 0;
  uint32_t old_value = (answers_ >> kPositionShift) & kPositionMask;
  answers_ &= ~kCachedPosition;
  return static_cast<uint32_t>(GetPosition()) != old_value ? 1 : 0;
}

// Auto is set first, so it is what the caller gets when there is no element to ask.
void ElementDisplay::GetCssLength(CssLength* length, int32_t property) {
  length->unit = kCssUnitAuto;
  length->integer = 0;
  length->fraction = 0;
  if (element_) element_->GetCssLength(property, length);
}

int32_t ElementDisplay::LengthToPixels(const CssLength& length, int32_t base, int32_t em,
                                       int32_t ex, int32_t fallback) {
  if (length.unit == kCssUnitAuto) return fallback;
  return CssLengthToPixels(length, base, em, ex);
}

int32_t ElementDisplay::CssPropertyToPixels(int32_t property, int32_t base, int32_t em, int32_t ex,
                                            int32_t fallback) {
  CssLength length;
  GetCssLength(&length, property);
  return LengthToPixels(length, base, em, ex, fallback);
}

int32_t ElementDisplay::GetBorderWidth(int side, int32_t base, int32_t em, int32_t ex,
                                       int32_t fallback) {
  // A side outside 0 to 3 would index past the property tables.
  if (element_ == nullptr || side < 0 || side > 3) return 0;
  CssValue style{};
  int found = element_->LookupStyleRule(kBorderStyleProperty[side], &style);
  // A negative result means no rule was found, and the element's default style is then tried; if
  // that fails too, there is no border. The width lookup below works the same way.
  if (found < 0) found = element_->GetDefaultStyle(kBorderStyleProperty[side], &style);
  if (found < 0) return 0;
  if (found == 0 && style.words[0] == kCssBorderStyleNone) return 0;
  // Result 1 is the inherited case, which goes on to the width only when the caller passed a
  // fallback above 0.
  if (found == 1 && fallback <= 0) return 0;
  CssValue width{};
  found = element_->LookupStyleRule(kBorderWidthProperty[side], &width);
  if (found < 0) found = element_->GetDefaultStyle(kBorderWidthProperty[side], &width);
  if (found < 0) return 0;
  if (found == 1) return fallback;
  // The first word tells a keyword width from a length; the keyword itself is in the second word.
  if (width.words[0] == kCssBorderWidthKeyword) return BorderWidthKeywordPixels(width.words[1]);
  return LengthToPixels(CssValueLength(width, 1), base, em, ex, 0);
}

DisplayElement* ElementDisplay::FindAncestorDisplay() {
  // Starts at the parent, so the element's own display is never returned.
  for (HTMLElement* e = element_ ? element_->GetParent() : nullptr; e; e = e->GetParent()) {
    DisplayElement* display = e->GetExistingDisplay();
    if (display) return display;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------

void DisplayGeometry::GetRect(Rect* out) const {
  if (out) *out = rect_;
}

int32_t DisplayGeometry::GetValue(int index) const {
  return index >= 0 && index < kValues ? values_[index] : 0;
}

// A null values array leaves all nine values 0. The caller owns the returned reference and must
// release it.
DisplayGeometry* NewDisplayGeometry(const Rect& rect, const int32_t values[DisplayGeometry::kValues]) {
  DisplayGeometry* geometry = new (std::nothrow) DisplayGeometry();
  if (geometry == nullptr) return nullptr;
  geometry->rect_ = rect;
  for (int i = 0; i < DisplayGeometry::kValues; ++i) geometry->values_[i] = values ? values[i] : 0;
  return geometry;
}

DisplayProxy::DisplayProxy(DisplayGeometry* target, int32_t own_value)
    : target_(target), own_value_(own_value) {
  // Paired with the Release in the destructor, so the target outlives the proxy.
  if (target_) target_->AddRef();
}

DisplayProxy::~DisplayProxy() {
  if (target_) target_->Release();
}

void DisplayProxy::GetRect(Rect* out) const {
  if (!out) return;
  if (target_)
    target_->GetRect(out);
  else
    *out = Rect{0, 0, -1, -1};
}

int32_t DisplayProxy::GetValue(int index) const {
  // Tested before the target, so the proxy's own value is returned even when there is no target.
  if (index == 7) return own_value_;
  return target_ ? target_->GetValue(index) : 0;
}
