// The value records of computed CSS properties that elements answer.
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

// Three words whose use depends on the property (colour, keyword index,
// interned text, a CssLength in the first two words, {kind, length or
// keyword} for border widths and font sizes, a signed z-index).
struct CssValue {
  uint32_t words[3];
};
