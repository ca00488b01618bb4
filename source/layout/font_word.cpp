/*
 * Translates between CSS font values and the packed font word. Composing starts from a base word,
 * normally carrying the size that relative sizes and lengths are measured against, and rewrites
 * just the bit fields whose values are given. Sizes are first worked out in whole points and then
 * clamped into their field. Reading back unpacks one field into a fresh CSS value, clamping the
 * family row as the font cache does.
 */
#include "layout/font_word.h"

#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/css_value.h"
#include "layout/style_engine.h"
#include "platform/graphics_port.h"

namespace {

// The weight code of "400", what a plain word reads as.
constexpr uint32_t kWeight400 = 4;

// Points of the absolute size keywords, xx-small to xx-large.
constexpr int32_t kKeywordPoints[] = {6, 6, 7, 8, 9, 12, 14};
constexpr int32_t kLargestKeyword = kCssFontSizeXxLarge;

// The keyword a size steps from: 6 xx-small, 7 small, 8 medium, 9 to 11
// large, 12 and 13 x-large, 14 and more xx-large.
int32_t KeywordOfPoints(int32_t points) {
  if (points <= 6) return kCssFontSizeXxSmall;
  if (points == 7) return kCssFontSizeSmall;
  if (points == 8) return kCssFontSizeMedium;
  if (points <= 11) return kCssFontSizeLarge;
  if (points <= 13) return kCssFontSizeXLarge;
  return kCssFontSizeXxLarge;
}

// The size one keyword step from `current` (clamped to the cache's range
// first): up for larger, down for smaller.
int32_t StepSize(int32_t current, int32_t step) {
  // At 10 points the keyword is large, so a step up gives x-large, 12 points, and a step down
  // gives medium, 8 points.
  int32_t clamped = current < FontCache::kSmallestSize  ? FontCache::kSmallestSize
                    : current > FontCache::kLargestSize ? FontCache::kLargestSize
                                                        : current;
  int32_t keyword = KeywordOfPoints(clamped) + step;
  if (keyword < 0) keyword = 0;
  if (keyword > kLargestKeyword) keyword = kLargestKeyword;
  return kKeywordPoints[keyword];
}

int32_t ComposeSize(const CssValue& value, int32_t current) {
  switch (value.words[0]) {
    case kCssFontSizeKeyword:
      // A keyword past the table reads as its last entry, 14 points.
      return kKeywordPoints[value.words[1] > kLargestKeyword ? kLargestKeyword : value.words[1]];
    case kCssFontSizeRelative: {
      // The keyword table tops out at 14 points (and starts at 6), so a step
      // from beyond it must not go the wrong way.
      if (value.words[1] == kCssFontSizeLarger) {
        int32_t stepped = StepSize(current, 1);
        // From 20 points the step up is held at xx-large and gives 14, so the current 20 is kept.
        return stepped > current ? stepped : current;
      }
      if (value.words[1] == kCssFontSizeSmaller) {
        int32_t stepped = StepSize(current, -1);
        // From 4 points, clamped to 6 for the lookup, the step down gives 6, so the current 4 is
        // kept.
        return stepped < current ? stepped : current;
      }
      return current;
    }
    case kCssFontSizeLength:
      // The ex is a whole number of points: at a current size of 9 it is 4.
      return CssLengthToPoints(CssValueLength(value, 1), current, current, current / 2);
    default:
      return current;
  }
}

}  // namespace

int32_t FamilyIndex(GraphicsPort* port, const char16_t* list, const char16_t* second) {
  if (port == nullptr) return -1;
  return MatchFontFamily(list, second, port->ops->GetFontFaceNames(port),
                         port->ops->GetGenericFamilyNames(port),
                         port->ops->GetFontFamilyCount(port));
}

// The fields do not overlap, so each part changes its own bits and the order of the four steps
// does not affect the result.
FontWord ComposeFontWord(GraphicsPort* port, const CssValue* family, const CssValue* size,
                         const CssValue* style, const CssValue* weight, FontWord base) {
  uint32_t word = base;
  if (family != nullptr) {
    int32_t index = FamilyIndex(port, family->text, nullptr);
    if (index < 0) index = 0;
    // The mask keeps the low 11 bits, style and size, while the family row above them is replaced.
    word = (word & ((1u << kFontWordFamilyShift) - 1)) |
           (static_cast<uint32_t>(index) << kFontWordFamilyShift);
  }
  if (size != nullptr) {
    word = SetFontWordSize(static_cast<FontWord>(word),
                           ComposeSize(*size, FontWordSize(static_cast<FontWord>(word))));
  }
  if (style != nullptr) {
    word &= ~static_cast<uint32_t>(kFontWordItalic);
    if (style->words[0] == kCssFontStyleItalic) word |= kFontWordItalic;
  }
  if (weight != nullptr) {
    // The bit is cleared first, so a lighter or numeric weight below 700 removes a bold inherited
    // from the base word. Bolder sets it whatever the base holds.
    word &= ~static_cast<uint32_t>(kFontWordBold);
    uint32_t code = weight->words[0];
    if (code == kCssWeightBold || code == 8 || code == 9 || code == kCssWeightBolder) {
      word |= kFontWordBold;
    }
  }
  return static_cast<FontWord>(word);
}

int32_t FontWordToCssValue(GraphicsPort* port, FontWord word, int32_t property, CssValue* out) {
  if (out == nullptr) return -1;
  *out = CssValue{};
  // The output has been reset by now, so a -1 answer from here on leaves an empty value, not the
  // caller's old one.
  switch (property) {
    case kCssFontFamily: {
      const char16_t* const* faces = port != nullptr ? port->ops->GetFontFaceNames(port) : nullptr;
      if (faces == nullptr) return -1;
      int32_t family = FontWordFamily(word);
      // The family field can hold up to 31 but the cache has 7 rows; a larger row reads as the
      // last, the one the cache would use for it.
      out->text = faces[family < FontCache::kFamilies ? family : FontCache::kFamilies - 1];
      return 0;
    }
    case kCssFontSize:
      out->words[0] = kCssFontSizeLength;
      SetCssValueLength(out, CssLength{kCssUnitPt, static_cast<int16_t>(FontWordSize(word)), 0}, 1);
      return 0;
    case kCssFontStyle:
      out->words[0] = (word & kFontWordItalic) ? kCssFontStyleItalic : kCssFontStyleNormal;
      return 0;
    case kCssFontWeight:
      out->words[0] = (word & kFontWordBold) ? static_cast<uint32_t>(kCssWeightBold) : kWeight400;
      return 0;
    default:
      return -1;
  }
}
