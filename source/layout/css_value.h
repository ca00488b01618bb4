// The value records of CSS properties: what a style sheet sets and what
// elements answer.  Property ids and keyword indexes are in css_properties.h.
#pragma once

#include <cstdint>

// Units of a CssLength.
enum CssUnit : uint32_t {
  kCssUnitEm = 0,
  kCssUnitEx = 1,
  kCssUnitPx = 2,
  kCssUnitIn = 3,
  kCssUnitCm = 4,
  kCssUnitMm = 5,
  kCssUnitPt = 6,
  kCssUnitPc = 7,
  kCssUnitAuto = 8,
  kCssUnitPercent = 9,
};

// {unit; signed integer part; fraction in 1/65536}.
struct CssLength {
  uint32_t unit;
  int16_t integer;
  uint16_t fraction;
};

// Three words whose use depends on the property:
// - colour: words[0] is 0x00RRGGBB (kNoColor, 0xFF000000, for transparent);
// - keyword: words[0] is the index within the property's keyword group;
// - length: words[0..1] hold a CssLength (see CssValueLength);
// - border width: words[0] the kind (kCssBorderWidthLength or
//   kCssBorderWidthKeyword), then the CssLength or the keyword index in
//   words[1..2];
// - font size: words[0] the kind (kCssFontSizeKeyword with a keyword index,
//   kCssFontSizeRelative with 7 smaller, 8 larger, 9 same, kCssFontSizeLength
//   with a CssLength), the rest in words[1..2];
// - line height: words[0] the kind (kCssLineHeightNormal, whose length part
//   is 1.0, or kCssLineHeightLength), the CssLength in words[1..2];
// - list-style position: words[0] is 0 inside, 1 outside;
// - Z-INDEX: words[0] is a signed 32-bit integer.
// Texts (FONT-FAMILY) and URLs (BACKGROUND-IMAGE, LIST-STYLE-IMAGE) are a
// pointer and do not fit a 32-bit word: they live in `text`, interned in the
// style engine's own atom table (null for "none"), and stay valid until that
// engine is reset or deleted.
struct CssValue {
  uint32_t words[3];
  const char16_t* text = nullptr;
};

// Kinds stored in the first word of the two-part values.
enum : uint32_t {
  kCssBorderWidthLength = 0,
  kCssBorderWidthKeyword = 1,
  kCssFontSizeKeyword = 1,
  kCssFontSizeRelative = 2,
  kCssFontSizeLength = 3,
  kCssLineHeightNormal = 0,
  kCssLineHeightLength = 1,
};

// Relative font sizes (with kCssFontSizeRelative).
enum : uint32_t {
  kCssFontSizeSmaller = 7,
  kCssFontSizeLarger = 8,
  kCssFontSizeSame = 9,
};
