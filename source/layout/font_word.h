// Font words from CSS font values and back: how an element's computed font
// properties become the 16-bit FontWord the font cache is indexed by
// (layout/font_cache.h), and how a word reads as CSS values for scripts.
#pragma once

#include <cstdint>

#include "layout/font_cache.h"

struct CssValue;
struct GraphicsPort;

// The row of the port's family tables that the first name of `list` it
// knows names (face or generic name, ASCII case ignored), trying `second`
// after `list`; -1 when none matches or there is no port.
int32_t FamilyIndex(GraphicsPort* port, const char16_t* list, const char16_t* second);

// The base word with each given value applied (a null value leaves that part
// as it is):
// - FONT-FAMILY (a text value): the family of its first name the port knows,
//   the first row when it knows none;
// - FONT-SIZE: an absolute keyword by the size table (xx-small 6, x-small 6,
//   small 7, medium 8, large 9, x-large 12, xx-large 14 points), smaller and
//   larger one keyword step from the current size (never larger or smaller
//   than it), a length in points with the current size as em, the current
//   size / 2 as ex and the current size as the base of a percentage;
// - FONT-STYLE: italic only for italic (oblique is not);
// - FONT-WEIGHT: bold for 700 (bold), 800, 900 and bolder.
// Sizes are clamped to the word's 0 to 511 points.
FontWord ComposeFontWord(GraphicsPort* port, const CssValue* family, const CssValue* size,
                         const CssValue* style, const CssValue* weight, FontWord base);

// The word as the value of FONT-FAMILY (the port's face name of its family),
// FONT-SIZE (a length in points), FONT-STYLE (italic or normal) or
// FONT-WEIGHT (bold or 400): 0 and `out` set, or -1 for another property or
// a port without family names.
int32_t FontWordToCssValue(GraphicsPort* port, FontWord word, int32_t property, CssValue* out);
