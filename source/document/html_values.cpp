/*
 * Turns attribute text into packed numbers and back into text. The length and colour parsers first
 * settle the text's extent, then hand digit runs to the two number readers, which report how many
 * characters they took so that the caller can move on. Colours are tried as rgb(), then as a name
 * unless "#" leads, then as hex digits. Results go out through pointers while the return value
 * counts characters used, so callers should look at both. The only shared data are the two
 * constant colour tables.
 */
#include "document/html_values.h"

#include "document/html_names.h"

// Entry i pairs with entry i of ColorValueTable: index 0 is AliceBlue and 0xF0F8FF. Names run
// alphabetically without regard to case, and a new one must keep that order, go into both tables
// and raise kColorNameCount. A list that is too short still compiles, leaving a null name at the
// end.
const char* const ColorNameTable[kColorNameCount] = {
    "AliceBlue", "AntiqueWhite", "Aqua", "Aquamarine", "Azure", "Beige", "Bisque", "Black",
    "BlanchedAlmond", "Blue", "BlueViolet", "Brown", "BurlyWood", "CadetBlue", "Chartreuse",
    "Chocolate", "Coral", "CornflowerBlue", "Cornsilk", "Crimson", "Cyan", "DarkBlue",
    "DarkCyan", "DarkGoldenRod", "DarkGray", "DarkGreen", "DarkKhaki", "DarkMagenta",
    "DarkOliveGreen", "Darkorange", "DarkOrchid", "DarkRed", "DarkSalmon", "DarkSeaGreen",
    "DarkSlateBlue", "DarkSlateGray", "DarkTurquoise", "DarkViolet", "DeepPink",
    "DeepSkyBlue", "DimGray", "DodgerBlue", "Feldspar", "FireBrick", "FloralWhite",
    "ForestGreen", "Fuchsia", "Gainsboro", "GhostWhite", "Gold", "GoldenRod", "Gray",
    "Green", "GreenYellow", "HoneyDew", "HotPink", "IndianRed", "Indigo", "Ivory", "Khaki",
    "Lavender", "LavenderBlush", "LawnGreen", "LemonChiffon", "LightBlue", "LightCoral",
    "LightCyan", "LightGoldenRodYellow", "LightGreen", "LightGrey", "LightPink",
    "LightSalmon", "LightSeaGreen", "LightSkyBlue", "LightSlateBlue", "LightSlateGray",
    "LightSteelBlue", "LightYellow", "Lime", "LimeGreen", "Linen", "Magenta", "Maroon",
    "MediumAquaMarine", "MediumBlue", "MediumOrchid", "MediumPurple", "MediumSeaGreen",
    "MediumSlateBlue", "MediumSpringGreen", "MediumTurquoise", "MediumVioletRed",
    "MidnightBlue", "MintCream", "MistyRose", "Moccasin", "NavajoWhite", "Navy", "OldLace",
    "Olive", "OliveDrab", "Orange", "OrangeRed", "Orchid", "PaleGoldenRod", "PaleGreen",
    "PaleTurquoise", "PaleVioletRed", "PapayaWhip", "PeachPuff", "Peru", "Pink", "Plum",
    "PowderBlue", "Purple", "Red", "RosyBrown", "RoyalBlue", "SaddleBrown", "Salmon",
    "SandyBrown", "SeaGreen", "SeaShell", "Sienna", "Silver", "SkyBlue", "SlateBlue",
    "SlateGray", "Snow", "SpringGreen", "SteelBlue", "Tan", "Teal", "Thistle", "Tomato",
    "Transparent", "Turquoise", "Violet", "VioletRed", "Wheat", "White", "WhiteSmoke",
    "Yellow", "YellowGreen",
};

// An entry left out at the end would silently become 0, which is black.
const uint32_t ColorValueTable[kColorNameCount] = {
    0xF0F8FF, 0xFAEBD7, 0x00FFFF, 0x7FFFD4, 0xF0FFFF, 0xF5F5DC, 0xFFE4C4, 0x000000,
    0xFFEBCD, 0x0000FF, 0x8A2BE2, 0xA52A2A, 0xDEB887, 0x5F9EA0, 0x7FFF00, 0xD2691E,
    0xFF7F50, 0x6495ED, 0xFFF8DC, 0xDC143C, 0x00FFFF, 0x00008B, 0x008B8B, 0xB8860B,
    0xA9A9A9, 0x006400, 0xBDB76B, 0x8B008B, 0x556B2F, 0xFF8C00, 0x9932CC, 0x8B0000,
    0xE9967A, 0x8FBC8F, 0x483D8B, 0x2F4F4F, 0x00CED1, 0x9400D3, 0xFF1493, 0x00BFFF,
    0x696969, 0x1E90FF, 0xD19275, 0xB22222, 0xFFFAF0, 0x228B22, 0xFF00FF, 0xDCDCDC,
    0xF8F8FF, 0xFFD700, 0xDAA520, 0x808080, 0x008000, 0xADFF2F, 0xF0FFF0, 0xFF69B4,
    0xCD5C5C, 0x4B0082, 0xFFFFF0, 0xF0E68C, 0xE6E6FA, 0xFFF0F5, 0x7CFC00, 0xFFFACD,
    0xADD8E6, 0xF08080, 0xE0FFFF, 0xFAFAD2, 0x90EE90, 0xD3D3D3, 0xFFB6C1, 0xFFA07A,
    0x20B2AA, 0x87CEFA, 0x8470FF, 0x778899, 0xB0C4DE, 0xFFFFE0, 0x00FF00, 0x32CD32,
    0xFAF0E6, 0xFF00FF, 0x800000, 0x66CDAA, 0x0000CD, 0xBA55D3, 0x9370D8, 0x3CB371,
    0x7B68EE, 0x00FA9A, 0x48D1CC, 0xC71585, 0x191970, 0xF5FFFA, 0xFFE4E1, 0xFFE4B5,
    0xFFDEAD, 0x000080, 0xFDF5E6, 0x808000, 0x6B8E23, 0xFFA500, 0xFF4500, 0xDA70D6,
    0xEEE8AA, 0x98FB98, 0xAFEEEE, 0xD87093, 0xFFEFD5, 0xFFDAB9, 0xCD853F, 0xFFC0CB,
    0xDDA0DD, 0xB0E0E6, 0x800080, 0xFF0000, 0xBC8F8F, 0x4169E1, 0x8B4513, 0xFA8072,
    0xF4A460, 0x2E8B57, 0xFFF5EE, 0xA0522D, 0xC0C0C0, 0x87CEEB, 0x6A5ACD, 0x708090,
    0xFFFAFA, 0x00FF7F, 0x4682B4, 0xD2B48C, 0x008080, 0xD8BFD8, 0xFF6347, kNoColor,
    0x40E0D0, 0xEE82EE, 0xD02090, 0xF5DEB3, 0xFFFFFF, 0xF5F5F5, 0xFFFF00, 0x9ACD32,
};

namespace {

// Narrower than IsColorSpace: form feed and vertical tab end a length instead of being skipped.
inline bool IsLengthSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The white space of rgb(): space, CR, LF, tab, form feed, vertical tab.
inline bool IsColorSpace(char16_t c) {
  return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\v';
}

inline bool IsDecimalDigit(char16_t c) { return c >= '0' && c <= '9'; }

// The -1 for other characters is what stops ParseHexNumber.
inline int32_t HexDigitValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Letters outside a-z pass unchanged, so the "RGB" test ignores case for ASCII only.
inline char16_t FoldAscii(char16_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// An empty text also comes out as 0, since the scan stops at once. A negative length is returned
// as it is, and the callers' bounds tests then find nothing to read.
int32_t TextLength(const char16_t* text, int32_t length) {
  if (length != 0) return length;
  int32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

inline bool IsQuote(char16_t c) { return c == '\'' || c == '"'; }

// Writes the decimal digits of `value` (with "-" when negative) at buffer.
int32_t WriteDecimal(int64_t value, char16_t* buffer) {
  // 64 bits need at most 20 decimal digits. They are produced from the lowest up and copied out in
  // reverse.
  char16_t digits[24];
  int32_t count = 0;
  uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  // Testing at the end makes 0 write one digit instead of none.
  do {
    digits[count++] = static_cast<char16_t>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int32_t n = 0;
  if (value < 0) buffer[n++] = '-';
  while (count > 0) buffer[n++] = digits[--count];
  // No terminator is written here; the caller appends its unit and then the 0.
  return n;
}

}  // namespace

// The sign counts towards the maximum: "-123" with a maximum of 3 reads "-12". Arithmetic is
// unsigned, so too many digits wrap round modulo 2^32 instead of being undefined, and no overflow
// is reported.
int32_t ParseDecimalNumber(const char16_t* text, int32_t maximum, int32_t* value) {
  int32_t n = 0;
  bool negative = false;
  uint32_t number = 0;
  if (maximum > 0 && text[0] == '-') {
    negative = true;
    n = 1;
  }
  while (n < maximum && IsDecimalDigit(text[n])) {
    number = number * 10u + static_cast<uint32_t>(text[n] - '0');
    ++n;
  }
  if (negative) number = 0u - number;
  if (value != nullptr) *value = static_cast<int32_t>(number);
  return n;
}

int32_t ParseHexNumber(const char16_t* text, int32_t maximum, int32_t* value) {
  int32_t n = 0;
  uint32_t number = 0;
  while (n < maximum) {
    int32_t digit = HexDigitValue(text[n]);
    if (digit < 0) break;
    // Past eight digits the highest ones are shifted out, so a caller that cares limits the
    // maximum.
    number = (number << 4) | static_cast<uint32_t>(digit);
    ++n;
  }
  if (value != nullptr) *value = static_cast<int32_t>(number);
  return n;
}

// For "50%" the number reader takes 2 characters, the sign makes 3, and the value is unit 2 with
// magnitude 50, or 0x20000032.
int32_t ParseHtmlLength(const char16_t* text, int32_t length, HtmlLength* value) {
  *value = 0;
  if (text == nullptr) return 0;
  length = TextLength(text, length);
  int32_t position = 0;
  while (position < length && IsLengthSpace(text[position])) ++position;
  // A leading "%" or "*" gives the unit; it is skipped but not counted.
  uint32_t unit = kHtmlLengthPixels;
  int32_t uncounted = 0;
  if (position < length && (text[position] == '%' || text[position] == '*')) {
    unit = text[position] == '%' ? kHtmlLengthPercent : kHtmlLengthRelative;
    ++position;
    uncounted = 1;
  }
  int32_t number = 1;
  if (position < length && (IsDecimalDigit(text[position]) || text[position] == '-')) {
    // Spaces after the number are skipped before the unit is looked for, so "50 %" is a
    // percentage. They count as used even when no unit follows.
    position += ParseDecimalNumber(text + position, length - position, &number);
    while (position < length && IsLengthSpace(text[position])) ++position;
  } else if (position >= length || text[position] != '*') {
    return position - uncounted;
  }
  // A unit after the number overrides one in front of it.
  if (position < length && text[position] == '*') {
    unit = kHtmlLengthRelative;
    ++position;
  } else if (position < length && text[position] == '%') {
    unit = kHtmlLengthPercent;
    ++position;
  }
  *value = MakeHtmlLength(unit, number);
  return position - uncounted;
}

int32_t ParseHtmlLengthList(const char16_t* text, HtmlLength* values, int32_t capacity) {
  if (text == nullptr || values == nullptr || capacity < 1) return 0;
  int32_t stored = 0;
  const char16_t* item = text;
  while (stored < capacity) {
    const char16_t* end = item;
    while (*end != 0 && *end != ',') ++end;
    // The test also protects the call: a length of 0 would make ParseHtmlLength read on to the
    // terminator, across the following commas. For "50%,,3*" two values are stored. An item
    // holding only spaces is not empty and stores an unset length.
    if (end > item) {
      ParseHtmlLength(item, static_cast<int32_t>(end - item), &values[stored]);
      ++stored;
    }
    if (*end == 0) break;
    item = end + 1;
  }
  return stored;
}

// Empty items count too, so the result is an upper bound for what ParseHtmlLengthList stores:
// "50%,,3*" gives 3 against 2 stored.
int32_t CountListItems(const char16_t* text) {
  if (text == nullptr) return 0;
  int32_t count = 1;
  for (; *text != 0; ++text) {
    if (*text == ',') ++count;
  }
  return count;
}

int32_t ResolveHtmlLength(HtmlLength length, int32_t base) {
  int32_t magnitude = HtmlLengthMagnitude(length);
  // A negative length ("-5") is no usable size; its raw 28 bits would read as
  // some 268 million pixels.
  if (magnitude < 0) return -1;
  switch (HtmlLengthUnit(length)) {
    case kHtmlLengthPixels:
      return magnitude;
    case kHtmlLengthPercent: {
      if (base < 0) return -1;
      // The product needs 64 bits: a large percentage of a large base passes 32 bits before the
      // division. The fraction is dropped, so 50% of 301 is 150, and the result is capped at the
      // largest int32_t.
      int64_t pixels = static_cast<int64_t>(magnitude) * base / 100;
      return pixels > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(pixels);
    }
    default:
      return -1;
  }
}

// The answer, not the colour, tells success: "Transparent" stores kNoColor just as a failure does,
// but answers its length.
int32_t ParseHtmlColor(const char16_t* text, int32_t length, uint32_t* color) {
  *color = kNoColor;
  if (text == nullptr) return 0;
  length = TextLength(text, length);
  if (length <= 0) return 0;
  // Quotes around the value are skipped and counted.
  int32_t leading = 0;
  int32_t trailing = 0;
  if (IsQuote(text[0])) {
    leading = 1;
    // The closing quote need not be the same kind as the opening one. With a length of 1 the
    // single quote is not counted twice.
    if (length > 1 && IsQuote(text[length - 1])) trailing = 1;
  }
  const char16_t* value = text + leading;
  int32_t n = length - leading - trailing;
  // The closing quote counts only if parsing reached it: "'red'" uses 1 + 3 + 1 = 5 characters,
  // while a value with text left over stops before the quote.
  auto used = [&](int32_t consumed) { return leading + consumed + (consumed == n ? trailing : 0); };

  // Once these letters match, a malformed rest answers 0; names and hex digits are not tried.
  if (n >= 3 && FoldAscii(value[0]) == 'R' && FoldAscii(value[1]) == 'G' &&
      FoldAscii(value[2]) == 'B') {
    int32_t p = 3;
    while (p < n && IsColorSpace(value[p])) ++p;
    if (p >= n || value[p] != '(') return 0;
    ++p;
    // Parts keep their low 8 bits and are not clamped, so 300 becomes 44 and -1 becomes 255.
    int32_t parts[3];
    for (int32_t k = 0; k < 3; ++k) {
      while (p < n && IsColorSpace(value[p])) ++p;
      // With at most three characters a part, "1234" leaves a digit where the separator must stand
      // and is refused.
      int32_t maximum = n - p < 3 ? n - p : 3;
      int32_t read = ParseDecimalNumber(value + p, maximum, &parts[k]);
      // A lone "-" reads one character but holds no digit, so the sign is taken off before the
      // test.
      int32_t digits = (read > 0 && value[p] == '-') ? read - 1 : read;
      if (digits == 0) return 0;
      p += read;
      while (p < n && IsColorSpace(value[p])) ++p;
      if (p >= n || value[p] != (k < 2 ? ',' : ')')) return 0;
      ++p;
    }
    *color = (static_cast<uint32_t>(parts[0] & 255) << 16) |
             (static_cast<uint32_t>(parts[1] & 255) << 8) | static_cast<uint32_t>(parts[2] & 255);
    return used(p);
  }

  int32_t p = 0;
  // A "#" rules out a name, so "#red" goes straight to the hex digits.
  if (n > 0 && value[0] == '#') {
    p = 1;
  } else if (n > 0) {
    int32_t index = LookupHtmlName(value, ColorNameTable, n, kColorNameCount);
    if (index >= 0) {
      *color = ColorValueTable[index];
      return used(n);
    }
  }
  int32_t hex = 0;
  int32_t digits = ParseHexNumber(value + p, n - p < 6 ? n - p : 6, &hex);
  // Without this test "100px" would pass as three digits and become 0x110000. In "1em" the "e" is
  // itself a hex digit, so it is the "m" that gives the length away.
  if (digits >= 1 && p + digits < n) {
    char16_t next = value[p + digits];
    // "10px", "1em", "50%": a CSS length, not a colour.
    if (next == '%' || next == 'i' || next == 'm' || next == 'p' || next == 'x') return 0;
  }
  uint32_t rgb;
  // Each digit is doubled by multiplying by 17: "#f80" gives 255, 136 and 0, or 0xFF8800. Other
  // digit counts except six are refused, so "#12345" is no colour.
  if (digits == 3) {
    uint32_t r = (static_cast<uint32_t>(hex) >> 8) & 15;
    uint32_t g = (static_cast<uint32_t>(hex) >> 4) & 15;
    uint32_t b = static_cast<uint32_t>(hex) & 15;
    rgb = (r * 17 << 16) | (g * 17 << 8) | (b * 17);
  } else if (digits == 6) {
    rgb = static_cast<uint32_t>(hex) & 0xFFFFFF;
  } else {
    return 0;
  }
  *color = rgb;
  return used(p + digits);
}

// The longest result, "-134217728" with a unit and the terminator, takes 12 units of the buffer.
// Pixels get no suffix, and an unknown unit gives the empty text.
int32_t FormatHtmlLength(HtmlLength length, char16_t* buffer) {
  int32_t n = 0;
  uint32_t unit = HtmlLengthUnit(length);
  if (length != 0 && unit >= kHtmlLengthPixels && unit <= kHtmlLengthRelative) {
    n = WriteDecimal(HtmlLengthMagnitude(length), buffer);
    if (unit == kHtmlLengthPercent) buffer[n++] = '%';
    if (unit == kHtmlLengthRelative) buffer[n++] = '*';
  }
  buffer[n] = 0;
  return n;
}

int32_t FormatHtmlColor(uint32_t color, char16_t* buffer) {
  static const char kDigits[] = "0123456789abcdef";
  int32_t n = 0;
  // Anything in the top byte means no colour, which covers kNoColor.
  if ((color & 0xFF000000u) == 0) {
    buffer[n++] = '#';
    // Starting at shift 20 takes six digits from red down to blue and keeps leading zeros:
    // 0x0000FF gives "#0000ff".
    for (int shift = 20; shift >= 0; shift -= 4) buffer[n++] = kDigits[(color >> shift) & 15];
  }
  buffer[n] = 0;
  return n;
}
