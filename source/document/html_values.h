// Attribute values of HTML: numbers, lengths ("120", "50%", "3*"), length
// lists, colours (names, "#rgb", "#rrggbb", "rgb(r, g, b)") and the reverse
// conversions used by script property getters and rule text.
//
// All texts are UTF-16; a length argument of 0 means the text up to its
// terminator.  Nothing here allocates.
#pragma once

#include <cstdint>

// HtmlLength: bits 28-31 hold the unit, bits 0-27 the magnitude (a negative
// number keeps its low 28 bits); 0 means unset.
using HtmlLength = uint32_t;
constexpr uint32_t kHtmlLengthPixels = 1;
constexpr uint32_t kHtmlLengthPercent = 2;
constexpr uint32_t kHtmlLengthRelative = 3;  // "n*", a share of the remaining room

inline uint32_t HtmlLengthUnit(HtmlLength length) { return length >> 28; }
// The magnitude as a signed number (bit 27 is its sign).
inline int32_t HtmlLengthMagnitude(HtmlLength length) {
  uint32_t magnitude = length & 0x0FFFFFFFu;
  return (magnitude & 0x08000000u) ? static_cast<int32_t>(magnitude | 0xF0000000u)
                                   : static_cast<int32_t>(magnitude);
}
inline HtmlLength MakeHtmlLength(uint32_t unit, int32_t magnitude) {
  return (static_cast<uint32_t>(magnitude) & 0x0FFFFFFFu) | (unit << 28);
}

// Colour: 0x00RRGGBB; kNoColor means none.
constexpr uint32_t kNoColor = 0xFF000000u;

constexpr int32_t kColorNameCount = 144;
// The colour names in search order and their values (kNoColor for
// "Transparent").
extern const char* const ColorNameTable[kColorNameCount];
extern const uint32_t ColorValueTable[kColorNameCount];

// Reads an optional "-" and then decimal digits while fewer than `maximum`
// characters have been read; answers the characters read.  A "-" with no
// digits reads 1 character and gives 0.
int32_t ParseDecimalNumber(const char16_t* text, int32_t maximum, int32_t* value);
// Reads hexadecimal digits while fewer than `maximum` have been read; answers
// the digits read.
int32_t ParseHexNumber(const char16_t* text, int32_t maximum, int32_t* value);

// Parses a length; answers the characters used (0 and unset when there is
// no length).
int32_t ParseHtmlLength(const char16_t* text, int32_t length, HtmlLength* value);
// Parses the comma-separated list into at most `capacity` values; empty items
// store nothing.  Answers the number stored.
int32_t ParseHtmlLengthList(const char16_t* text, HtmlLength* values, int32_t capacity);
// 1 + the number of commas: the capacity a caller allocates for a list (0 for
// a null text).
int32_t CountListItems(const char16_t* text);
// Pixels of the length: the magnitude for pixels, magnitude x base / 100 for a
// percentage of a base of 0 or more; -1 for a relative share, an unset or a
// negative length and a negative base.
int32_t ResolveHtmlLength(HtmlLength length, int32_t base);

// Parses a colour; answers the characters used, or 0 (and kNoColor) when the
// text is not a colour.
int32_t ParseHtmlColor(const char16_t* text, int32_t length, uint32_t* color);

// Writes "120", "50%" or "3*" (the empty text for unset) and a terminator;
// the buffer holds at least kHtmlFormatBufferSize units.  Answers the length.
constexpr int32_t kHtmlFormatBufferSize = 16;
int32_t FormatHtmlLength(HtmlLength length, char16_t* buffer);
// Writes "#rrggbb" in lower case (the empty text for no colour) and a
// terminator; answers the length.
int32_t FormatHtmlColor(uint32_t color, char16_t* buffer);
