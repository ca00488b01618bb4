/*
 * Turns CSS text into typed declarations and selectors, and typed values back into text.
 * ParseCssDeclarationBlock cuts a block into names and values, ParseCssDeclaration strips
 * importance and outer quotes, and ParseCssPropertyValue chooses between a single value, a
 * shorthand spread over its members, and the empty or inherited form; results are appended to the
 * caller's list. Texts and URLs are interned, so those declarations point into the atom table of
 * the parse context. ParseCssSelector stands apart and builds a chain of compounds. The formatters
 * read the word layouts the value parsers write, so both must change together.
 */
#include "layout/css_parser.h"

#include <initializer_list>

#include "document/html_names.h"
#include "document/html_values.h"
#include "platform/atom_table.h"
#include "platform/record_list.h"
#include "platform/sys.h"
#include "platform/sys_format.h"
#include "url/url.h"

namespace {

// --- Characters ---------------------------------------------------------------

bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
// Letters include every unit beyond ASCII, so names in other scripts are
// read whole.
bool IsLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }
bool IsNameChar(char16_t c) { return IsLetter(c) || IsDigit(c) || c == '-' || c == '_'; }
char16_t LowerAscii(char16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c; }

// A character that may stand in a declaration value outside quotes.
bool IsValueChar(char16_t c) {
  // Neither ";" nor "}" is accepted, so an unquoted value stops at the end of its declaration or
  // block. Inside quotes ParseCssDeclarationBlock does not ask this function.
  if (IsLetter(c) || IsDigit(c) || IsSpace(c)) return true;
  switch (c) {
    case ',': case '.': case '#': case '(': case ')': case '%': case ':': case '/':
    case '\\': case '\'': case '"': case '_': case '!': case '-':
      return true;
    default:
      return false;
  }
}

// Only the text is lowered, so the word must be given in lower case. Both must end together: "red"
// equals neither "re" nor "reds".
bool EqualsNoCase(const char16_t* text, int32_t n, const char* word) {
  int32_t i = 0;
  for (; i < n && word[i]; ++i) {
    if (LowerAscii(text[i]) != static_cast<unsigned char>(word[i])) return false;
  }
  return i == n && !word[i];
}

bool StartsWithNoCase(const char16_t* text, int32_t n, const char* word) {
  int32_t i = 0;
  for (; word[i]; ++i) {
    if (i >= n || LowerAscii(text[i]) != static_cast<unsigned char>(word[i])) return false;
  }
  return true;
}

// A piece of a value: start and length.
struct Word {
  // Points into the text that was split and has no terminator, so it is usable only while that
  // text lives and together with its length.
  const char16_t* text;
  int32_t length;
};

constexpr int32_t kMaxWords = 8;

// Splits at white space (and at "/" when asked) outside parentheses, so that
// "rgb(1, 2, 3)" and "url( a )" stay one word.  Answers the words found, at
// most `capacity`.
int32_t SplitWords(const char16_t* text, int32_t length, Word* words, int32_t capacity,
                   bool slash_splits) {
  int32_t count = 0;
  int32_t i = 0;
  while (i < length && count < capacity) {
    while (i < length && (IsSpace(text[i]) || (slash_splits && text[i] == '/'))) ++i;
    if (i >= length) break;
    int32_t start = i;
    int32_t depth = 0;
    while (i < length) {
      char16_t c = text[i];
      // The depth is updated before the test for a separator, so the blanks inside "rgb(1, 2, 3)
      // 4px" do not count and the text gives two words. A stray ")" leaves the depth at 0, and an
      // unclosed "(" takes the rest of the text into its word.
      if (c == '(') ++depth;
      if (c == ')' && depth > 0) --depth;
      if (depth == 0 && (IsSpace(c) || (slash_splits && c == '/'))) break;
      ++i;
    }
    words[count++] = Word{text + start, i - start};
  }
  return count;
}

// --- Declarations into the list ---------------------------------------------------

void Push(RecordList* list, int32_t property, const CssValue& value, uint32_t flags) {
  CssDeclaration declaration;
  declaration.property = property;
  declaration.value = value;
  declaration.flags = flags;
  list->PushBack(&declaration);
}

CssValue ZeroValue() {
  // All words are set, so those a value kind does not use read as 0 rather than as garbage.
  CssValue value;
  value.words[0] = value.words[1] = value.words[2] = 0;
  value.text = nullptr;
  return value;
}

CssValue WordValue(uint32_t word) {
  CssValue value = ZeroValue();
  value.words[0] = word;
  return value;
}

// --- Numbers ------------------------------------------------------------------------

// Decimal digits from text[*i], saturating at `limit`; answers the digits read.
int32_t ReadDigits(const char16_t* text, int32_t length, int32_t* i, int64_t limit, int64_t* out) {
  int64_t value = 0;
  int32_t digits = 0;
  while (*i < length && IsDigit(text[*i])) {
    // Clamping after each digit keeps the product far from the 64-bit range, while the remaining
    // digits are still consumed. With a limit of 32768, "99999" goes 9, 99, 999, 9999, 32768, and
    // the index ends behind all five.
    value = value * 10 + (text[*i] - '0');
    if (value > limit) value = limit;
    ++*i;
    ++digits;
  }
  *out = value;
  return digits;
}

int ParseInteger(const char16_t* text, int32_t length, int32_t* out) {
  int32_t i = 0;
  while (i < length && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  // The limit is one above INT32_MAX so that -2147483648 can be read exactly; the positive side is
  // clamped below. No digits at all is a failure, and text after the digits is ignored, so "12px"
  // gives 12.
  if (ReadDigits(text, length, &i, int64_t{1} << 31, &value) == 0) return -1;
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  *out = static_cast<int32_t>(value);
  return 0;
}

// --- Texts and URLs -----------------------------------------------------------------

// Interns a text in the engine's table.  Each text keeps a single reference:
// the texts live until the engine is reset, however often they are used.
const char16_t* InternText(AtomTable* atoms, const char16_t* text) {
  if (!atoms) return nullptr;
  const char16_t* interned = atoms->Intern(text);
  if (interned && atoms->GetRefCount(interned) > 1) atoms->Release(interned);
  return interned;
}

const char16_t* InternRange(AtomTable* atoms, const char16_t* text, int32_t length) {
  char16_t* copy = static_cast<char16_t*>(sys_malloc((static_cast<size_t>(length) + 1) * sizeof(char16_t)));
  if (!copy) return nullptr;
  sys_memcpy(copy, text, static_cast<size_t>(length) * sizeof(char16_t));
  copy[length] = 0;
  const char16_t* interned = InternText(atoms, copy);
  sys_free(copy);
  return interned;
}

// A url() value resolved and interned, or "none" (text null).  Answers false
// when it is neither, or when the result cannot be interned.
bool ParseUrlValue(const char16_t* text, int32_t length, const CssParseContext& context,
                   CssValue* value) {
  *value = ZeroValue();
  if (EqualsNoCase(text, length, "none")) return true;
  // Five units are the least that can hold "url(" and something after it. An address that comes
  // out empty, as in "url()", is refused below rather than resolved against the base.
  if (length < 5 || !StartsWithNoCase(text, length, "url(")) return false;
  char16_t raw[kCssMaxValue + 1];
  int32_t n = 0;
  if (!ExtractCssUrl(text, length, false, raw, kCssMaxValue + 1, &n) || n == 0) return false;
  Url url;
  if (url.Parse(raw, context.base) != 0) return false;
  char16_t* resolved = url.ToNewString();
  if (!resolved) return false;
  value->text = InternText(context.atoms, resolved);
  Url::FreeString(resolved);
  return value->text != nullptr;
}

// --- Value parsers by kind ------------------------------------------------------------

bool ParseColorValue(const char16_t* text, int32_t length, CssValue* value) {
  uint32_t color = kNoColor;
  if (length <= 0 || ParseHtmlColor(text, length, &color) <= 0) return false;
  *value = WordValue(color);
  return true;
}

bool ParseKeywordValue(CssKeywordGroup group, const char16_t* text, int32_t length, CssValue* value) {
  int32_t index = LookupCssKeyword(group, text, length);
  // CLEAR also takes "all", when the keyword lookup does not find it, as another name for both
  // sides.
  if (index < 0 && group == kCssGroupClear && EqualsNoCase(text, length, "all")) {
    index = kCssClearBoth;
  }
  if (index < 0) return false;
  *value = WordValue(static_cast<uint32_t>(index));
  return true;
}

bool ParseLengthValue(const char16_t* text, int32_t length, CssValue* value) {
  CssLength parsed;
  if (ParseCssLength(text, length, &parsed) != 0) return false;
  *value = ZeroValue();
  SetCssValueLength(value, parsed);
  return true;
}

bool ParseBorderWidthValue(const char16_t* text, int32_t length, CssValue* value) {
  *value = ZeroValue();
  // words[0] tells which form follows: a keyword index in words[1], or a length stored from
  // words[1] on. FormatCssValueByKind reads the same layout.
  int32_t keyword = LookupCssKeyword(kCssGroupBorderWidth, text, length);
  if (keyword >= 0) {
    value->words[0] = kCssBorderWidthKeyword;
    value->words[1] = static_cast<uint32_t>(keyword);
    return true;
  }
  CssLength parsed;
  if (ParseCssLength(text, length, &parsed) != 0) return false;
  value->words[0] = kCssBorderWidthLength;
  SetCssValueLength(value, parsed, 1);
  return true;
}

bool ParseFontSizeValue(const char16_t* text, int32_t length, CssValue* value) {
  *value = ZeroValue();
  static const char* const kRelative[] = {"smaller", "larger", "same"};
  for (uint32_t k = 0; k < 3; ++k) {
    // The three names stand in the order of the constants from kCssFontSizeSmaller on, so the
    // position gives the code: "larger" is at 1 and becomes kCssFontSizeSmaller + 1. The formatter
    // subtracts the same base to get back to the name.
    if (EqualsNoCase(text, length, kRelative[k])) {
      value->words[0] = kCssFontSizeRelative;
      value->words[1] = kCssFontSizeSmaller + k;
      return true;
    }
  }
  int32_t keyword = LookupCssKeyword(kCssGroupFontSize, text, length);
  if (keyword >= 0) {
    value->words[0] = kCssFontSizeKeyword;
    value->words[1] = static_cast<uint32_t>(keyword);
    return true;
  }
  CssLength parsed;
  if (ParseCssLength(text, length, &parsed) != 0 || parsed.integer < 0) return false;
  value->words[0] = kCssFontSizeLength;
  SetCssValueLength(value, parsed, 1);
  return true;
}

bool ParseLineHeightValue(const char16_t* text, int32_t length, CssValue* value) {
  *value = ZeroValue();
  if (EqualsNoCase(text, length, "normal")) {
    value->words[0] = kCssLineHeightNormal;
    // The length part is filled with 1em as well, so code that reads only the length still finds a
    // usable one.
    SetCssValueLength(value, CssLength{kCssUnitEm, 1, 0}, 1);
    return true;
  }
  CssLength parsed;
  if (ParseCssLength(text, length, &parsed) != 0) return false;
  value->words[0] = kCssLineHeightLength;
  SetCssValueLength(value, parsed, 1);
  return true;
}

bool ParseListPositionValue(const char16_t* text, int32_t length, CssValue* value) {
  if (EqualsNoCase(text, length, "inside")) {
    *value = WordValue(kCssListPositionInside);
  } else if (EqualsNoCase(text, length, "outside")) {
    *value = WordValue(kCssListPositionOutside);
  } else {
    return false;
  }
  return true;
}

bool ParseTextValue(const char16_t* text, int32_t length, const CssParseContext& context,
                    CssValue* value) {
  *value = ZeroValue();
  value->text = InternRange(context.atoms, text, length);
  return value->text != nullptr;
}

// A single (non-shorthand) property's value.
bool ParseSingleValue(int32_t property, const char16_t* text, int32_t length,
                      const CssParseContext& context, CssValue* value) {
  // A failed parser may already have cleared the value, so callers may use it only after true.
  // Shorthands and other kinds without a case here fall to false.
  switch (GetCssPropertyKind(property)) {
    case kCssKindColor: return ParseColorValue(text, length, value);
    case kCssKindKeyword: return ParseKeywordValue(GetCssKeywordGroup(property), text, length, value);
    case kCssKindText: return ParseTextValue(text, length, context, value);
    case kCssKindUrl: return ParseUrlValue(text, length, context, value);
    case kCssKindLength: return ParseLengthValue(text, length, value);
    case kCssKindBorderWidth: return ParseBorderWidthValue(text, length, value);
    case kCssKindFontSize: return ParseFontSizeValue(text, length, value);
    case kCssKindLineHeight: return ParseLineHeightValue(text, length, value);
    case kCssKindListPosition: return ParseListPositionValue(text, length, value);
    case kCssKindInteger: {
      int32_t number = 0;
      if (ParseInteger(text, length, &number) != 0) return false;
      *value = WordValue(static_cast<uint32_t>(number));
      return true;
    }
    default:
      return false;
  }
}

// --- Shorthands -------------------------------------------------------------------------

// Side properties in the order top, right, bottom, left.
const int32_t kMarginSides[4] = {kCssMarginTop, kCssMarginRight, kCssMarginBottom, kCssMarginLeft};
const int32_t kPaddingSides[4] = {kCssPaddingTop, kCssPaddingRight, kCssPaddingBottom, kCssPaddingLeft};
const int32_t kColorSides[4] = {kCssBorderTopColor, kCssBorderRightColor, kCssBorderBottomColor,
                                kCssBorderLeftColor};
const int32_t kStyleSides[4] = {kCssBorderTopStyle, kCssBorderRightStyle, kCssBorderBottomStyle,
                                kCssBorderLeftStyle};
const int32_t kWidthSides[4] = {kCssBorderTopWidth, kCssBorderRightWidth, kCssBorderBottomWidth,
                                kCssBorderLeftWidth};
// A side shorthand: width, colour, style of one side.
struct SideProperties {
  int32_t shorthand, width, color, style;
};
const SideProperties kSides[4] = {
    {kCssBorderTop, kCssBorderTopWidth, kCssBorderTopColor, kCssBorderTopStyle},
    {kCssBorderRight, kCssBorderRightWidth, kCssBorderRightColor, kCssBorderRightStyle},
    {kCssBorderBottom, kCssBorderBottomWidth, kCssBorderBottomColor, kCssBorderBottomStyle},
    {kCssBorderLeft, kCssBorderLeftWidth, kCssBorderLeftColor, kCssBorderLeftStyle},
};
// BORDER sets the sides in this order: top, left, bottom, right.
const int32_t kBorderSideOrder[4] = {0, 3, 2, 1};

// The properties a shorthand sets, for "inherit" and empty values.
int32_t ShorthandMembers(int32_t property, int32_t* members) {
  // The caller's array must have room for the longest list, the 12 entries of BORDER: four sides
  // with width, colour and style each.
  auto copy = [members](std::initializer_list<int32_t> list) {
    int32_t n = 0;
    for (int32_t p : list) members[n++] = p;
    return n;
  };
  switch (property) {
    case kCssBackground:
      return copy({kCssBackgroundImage, kCssBackgroundRepeat, kCssBackgroundAttachment,
                   kCssBackgroundColor, kCssBackgroundPositionX, kCssBackgroundPositionY});
    case kCssBackgroundPosition: return copy({kCssBackgroundPositionX, kCssBackgroundPositionY});
    case kCssBorder: {
      int32_t n = 0;
      for (int32_t s : kBorderSideOrder) {
        members[n++] = kSides[s].width;
        members[n++] = kSides[s].color;
        members[n++] = kSides[s].style;
      }
      return n;
    }
    case kCssBorderTop: case kCssBorderRight: case kCssBorderBottom: case kCssBorderLeft:
      for (const SideProperties& side : kSides) {
        if (side.shorthand == property) return copy({side.width, side.color, side.style});
      }
      return 0;
    case kCssBorderColor: return copy({kColorSides[0], kColorSides[1], kColorSides[2], kColorSides[3]});
    case kCssBorderStyle: return copy({kStyleSides[0], kStyleSides[1], kStyleSides[2], kStyleSides[3]});
    case kCssBorderWidth: return copy({kWidthSides[0], kWidthSides[1], kWidthSides[2], kWidthSides[3]});
    case kCssFont:
      return copy({kCssFontStyle, kCssFontWeight, kCssFontVariant, kCssFontSize, kCssLineHeight,
                   kCssFontFamily});
    case kCssListStyle: return copy({kCssListStyleType, kCssListStylePosition, kCssListStyleImage});
    case kCssMargin: return copy({kMarginSides[0], kMarginSides[1], kMarginSides[2], kMarginSides[3]});
    case kCssPadding: return copy({kPaddingSides[0], kPaddingSides[1], kPaddingSides[2], kPaddingSides[3]});
    default: return 0;
  }
}

// Which of the 1 to 4 values each side (top, right, bottom, left) takes.
void SideValueIndexes(int32_t count, int32_t* index) {
  static const int32_t kTable[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  // The count must be 1 to 4, because count - 1 picks the row. For "1px 2px 3px" the row is 0, 1,
  // 2, 1: top 1px, right 2px, bottom 3px and left the same as right.
  for (int32_t s = 0; s < 4; ++s) index[s] = kTable[count - 1][s];
}

// MARGIN and PADDING: lengths; with one or two values the sides come out
// top, left, bottom, right, with three or four top, right, bottom, left.
int32_t ParseLengthSides(const int32_t* sides, const char16_t* text, int32_t length,
                         RecordList* list, uint32_t flags) {
  Word words[kMaxWords];
  int32_t n = SplitWords(text, length, words, kMaxWords, false);
  CssValue values[4];
  int32_t count = 0;
  for (int32_t w = 0; w < n && count < 4; ++w) {
    // A word that is no length leaves count alone and its slot is overwritten by the next, so "1px
    // x 2px" counts as two values.
    if (ParseLengthValue(words[w].text, words[w].length, &values[count])) ++count;
  }
  if (count == 0) return 0;
  int32_t index[4];
  SideValueIndexes(count, index);
  static const int32_t kShortOrder[4] = {0, 3, 2, 1};
  static const int32_t kLongOrder[4] = {0, 1, 2, 3};
  // The order affects only the sequence in the list. Each side still takes its own value through
  // index, so "1px 2px" is pushed as top 1px, left 2px, bottom 1px, right 2px.
  const int32_t* order = count <= 2 ? kShortOrder : kLongOrder;
  for (int32_t k = 0; k < 4; ++k) Push(list, sides[order[k]], values[index[order[k]]], flags);
  return 4;
}

// BORDER-COLOR, BORDER-STYLE, BORDER-WIDTH: every word must be a value of
// the side property; the sides come out top, right, bottom, left.
int32_t ParseBorderSides(const int32_t* sides, const char16_t* text, int32_t length,
                         RecordList* list, const CssParseContext& context, uint32_t flags) {
  Word words[kMaxWords];
  int32_t n = SplitWords(text, length, words, kMaxWords, false);
  // kMaxWords is above 4 so that a fifth word is seen and refuses the whole value instead of being
  // dropped unseen.
  if (n == 0 || n > 4) return 0;
  CssValue values[4];
  for (int32_t w = 0; w < n; ++w) {
    // The first side's property parses the words for all four, so the sides passed in must share a
    // kind of value. Nothing is pushed until every word has parsed, and a bad word leaves the list
    // untouched.
    if (!ParseSingleValue(sides[0], words[w].text, words[w].length, context, &values[w])) return 0;
  }
  int32_t index[4];
  SideValueIndexes(n, index);
  for (int32_t s = 0; s < 4; ++s) Push(list, sides[s], values[index[s]], flags);
  return 4;
}

// One side's width, colour and style in any order; other words are ignored.
int32_t ParseBorderSide(const SideProperties& side, const char16_t* text, int32_t length,
                        RecordList* list, uint32_t flags) {
  // Only the first three words are looked at. Each is tried as width, then colour, then style, and
  // a part given twice is pushed twice, both counted in the result.
  Word words[3];
  int32_t n = SplitWords(text, length, words, 3, false);
  int32_t added = 0;
  for (int32_t w = 0; w < n; ++w) {
    CssValue value;
    if (ParseBorderWidthValue(words[w].text, words[w].length, &value)) {
      Push(list, side.width, value, flags);
    } else if (ParseColorValue(words[w].text, words[w].length, &value)) {
      Push(list, side.color, value, flags);
    } else if (ParseKeywordValue(kCssGroupBorderStyle, words[w].text, words[w].length, &value)) {
      Push(list, side.style, value, flags);
    } else {
      continue;
    }
    ++added;
  }
  return added;
}

bool HorizontalPosition(const Word& word, CssValue* value) {
  static const char* const kNames[] = {"left", "center", "right"};
  for (int16_t k = 0; k < 3; ++k) {
    if (EqualsNoCase(word.text, word.length, kNames[k])) {
      *value = ZeroValue();
      // The position in the table times 50 is the percentage: left 0%, center 50%, right 100%.
      SetCssValueLength(value, CssLength{kCssUnitPercent, static_cast<int16_t>(k * 50), 0});
      return true;
    }
  }
  return ParseLengthValue(word.text, word.length, value);
}

// Works as HorizontalPosition, with top 0%, center 50% and bottom 100%. Both accept "center" and
// lengths, which is why ParsePositionWords has to settle which word serves which axis.
bool VerticalPosition(const Word& word, CssValue* value) {
  static const char* const kNames[] = {"top", "center", "bottom"};
  for (int16_t k = 0; k < 3; ++k) {
    if (EqualsNoCase(word.text, word.length, kNames[k])) {
      *value = ZeroValue();
      SetCssValueLength(value, CssLength{kCssUnitPercent, static_cast<int16_t>(k * 50), 0});
      return true;
    }
  }
  return ParseLengthValue(word.text, word.length, value);
}

// The first word that reads as a horizontal position gives X, the first
// other word that reads as a vertical one gives Y.
int32_t ParsePositionWords(const Word* words, int32_t n, RecordList* list, uint32_t flags) {
  CssValue x, y;
  int32_t x_word = -1;
  // X is settled first over all words, then Y from the others. In "top left" the word "top" is no
  // horizontal position, so X comes from word 1 and Y from word 0; in "10px 20px" X takes word 0
  // and Y word 1. An axis without a word is not pushed.
  for (int32_t w = 0; w < n && x_word < 0; ++w) {
    if (HorizontalPosition(words[w], &x)) x_word = w;
  }
  int32_t y_word = -1;
  for (int32_t w = 0; w < n && y_word < 0; ++w) {
    if (w != x_word && VerticalPosition(words[w], &y)) y_word = w;
  }
  int32_t added = 0;
  if (x_word >= 0) {
    Push(list, kCssBackgroundPositionX, x, flags);
    ++added;
  }
  if (y_word >= 0) {
    Push(list, kCssBackgroundPositionY, y, flags);
    ++added;
  }
  return added;
}

int32_t ParseBackground(const char16_t* text, int32_t length, RecordList* list,
                        const CssParseContext& context, uint32_t flags) {
  Word words[6];
  int32_t n = SplitWords(text, length, words, 6, false);
  CssValue image, repeat, attachment, color;
  bool has_image = false, has_repeat = false, has_attachment = false, has_color = false;
  Word positions[6];
  int32_t position_count = 0;
  for (int32_t w = 0; w < n; ++w) {
    const Word& word = words[w];
    // Once a part is found, a later word that would also fit it goes on to the next tests and may
    // end among the positions, where it counts only if it reads as one.
    if (!has_image && ParseUrlValue(word.text, word.length, context, &image)) {
      has_image = true;
    } else if (!has_repeat && ParseKeywordValue(kCssGroupRepeat, word.text, word.length, &repeat)) {
      has_repeat = true;
    } else if (!has_attachment &&
               ParseKeywordValue(kCssGroupAttachment, word.text, word.length, &attachment)) {
      has_attachment = true;
    } else if (!has_color && ParseColorValue(word.text, word.length, &color)) {
      has_color = true;
    } else {
      positions[position_count++] = word;
    }
  }
  int32_t added = 0;
  // The parts are pushed in this fixed order whatever the order in the text: "red url(a.gif)"
  // gives the image first, then the colour.
  if (has_image) Push(list, kCssBackgroundImage, image, flags), ++added;
  if (has_repeat) Push(list, kCssBackgroundRepeat, repeat, flags), ++added;
  if (has_attachment) Push(list, kCssBackgroundAttachment, attachment, flags), ++added;
  if (has_color) Push(list, kCssBackgroundColor, color, flags), ++added;
  return added + ParsePositionWords(positions, position_count, list, flags);
}

int32_t ParseListStyle(const char16_t* text, int32_t length, RecordList* list,
                       const CssParseContext& context, uint32_t flags) {
  Word words[6];
  int32_t n = SplitWords(text, length, words, 6, false);
  CssValue type, position, image;
  bool has_type = false, has_position = false, has_image = false;
  for (int32_t w = 0; w < n; ++w) {
    const Word& word = words[w];
    // A word that fits more than one part goes to the first one still open, and a word that fits
    // none is skipped. ParseUrlValue accepts "none", so that word sets an image without a URL when
    // it gets that far.
    if (!has_type && ParseKeywordValue(kCssGroupListType, word.text, word.length, &type)) {
      has_type = true;
    } else if (!has_position && ParseListPositionValue(word.text, word.length, &position)) {
      has_position = true;
    } else if (!has_image && ParseUrlValue(word.text, word.length, context, &image)) {
      has_image = true;
    }
  }
  int32_t added = 0;
  if (has_type) Push(list, kCssListStyleType, type, flags), ++added;
  if (has_position) Push(list, kCssListStylePosition, position, flags), ++added;
  if (has_image) Push(list, kCssListStyleImage, image, flags), ++added;
  return added;
}

// Style, weight, variant (each the first only), size, a line height right
// after the size; the first other word starts the family, which takes the
// rest of the text.
int32_t ParseFont(const char16_t* text, int32_t length, RecordList* list,
                  const CssParseContext& context, uint32_t flags) {
  // These index values, found and kProperties alike, so a new part needs a place in both the enum
  // and that table, in the same order.
  enum { kStyle, kWeight, kVariant, kSize, kLineHeight, kFamily, kParts };
  CssValue values[kParts];
  bool found[kParts] = {};
  int32_t i = 0;
  bool after_size = false;
  while (i < length) {
    while (i < length && (IsSpace(text[i]) || text[i] == '/')) ++i;
    if (i >= length) break;
    int32_t start = i;
    while (i < length && !IsSpace(text[i]) && text[i] != '/') ++i;
    const char16_t* word = text + start;
    int32_t n = i - start;
    if (after_size) {
      // Only the word right after the size may be a line height, and one that is not falls through
      // to the other tests. In "bold 12px/14px Arial, serif" the size is 12px and the line height
      // 14px, "Arial," fits no part and the family becomes "Arial, serif". A blank serves as well
      // as the slash.
      after_size = false;
      if (ParseLineHeightValue(word, n, &values[kLineHeight])) {
        found[kLineHeight] = true;
        continue;
      }
    }
    if (!found[kStyle] && ParseKeywordValue(kCssGroupFontStyle, word, n, &values[kStyle])) {
      found[kStyle] = true;
    } else if (!found[kWeight] && ParseKeywordValue(kCssGroupWeight, word, n, &values[kWeight])) {
      found[kWeight] = true;
    } else if (!found[kVariant] && ParseKeywordValue(kCssGroupVariant, word, n, &values[kVariant])) {
      found[kVariant] = true;
    } else if (!found[kSize] && ParseFontSizeValue(word, n, &values[kSize])) {
      found[kSize] = true;
      after_size = true;
    } else {
      // The word is not cut at its own end: blanks, commas and slashes up to the end of the text
      // belong to the family, and only trailing white space is dropped.
      int32_t end = length;
      while (end > start && IsSpace(text[end - 1])) --end;
      found[kFamily] = ParseTextValue(word, end - start, context, &values[kFamily]);
      break;
    }
  }
  static const int32_t kProperties[kParts] = {kCssFontStyle, kCssFontWeight, kCssFontVariant,
                                               kCssFontSize,  kCssLineHeight, kCssFontFamily};
  int32_t added = 0;
  for (int32_t k = 0; k < kParts; ++k) {
    if (found[k]) Push(list, kProperties[k], values[k], flags), ++added;
  }
  return added;
}

int32_t ParseShorthand(int32_t property, const char16_t* text, int32_t length, RecordList* list,
                       const CssParseContext& context, uint32_t flags) {
  switch (property) {
    case kCssBackground: return ParseBackground(text, length, list, context, flags);
    case kCssBackgroundPosition: {
      Word words[2];
      int32_t n = SplitWords(text, length, words, 2, false);
      return ParsePositionWords(words, n, list, flags);
    }
    case kCssBorder: {
      int32_t added = 0;
      // The same text is read once for each side, so "1px solid red" adds 3 declarations four
      // times, 12 in all.
      for (int32_t s : kBorderSideOrder) added += ParseBorderSide(kSides[s], text, length, list, flags);
      return added;
    }
    case kCssBorderTop: case kCssBorderRight: case kCssBorderBottom: case kCssBorderLeft:
      for (const SideProperties& side : kSides) {
        if (side.shorthand == property) return ParseBorderSide(side, text, length, list, flags);
      }
      return 0;
    case kCssBorderColor: return ParseBorderSides(kColorSides, text, length, list, context, flags);
    case kCssBorderStyle: return ParseBorderSides(kStyleSides, text, length, list, context, flags);
    case kCssBorderWidth: return ParseBorderSides(kWidthSides, text, length, list, context, flags);
    case kCssFont: return ParseFont(text, length, list, context, flags);
    case kCssListStyle: return ParseListStyle(text, length, list, context, flags);
    case kCssMargin: return ParseLengthSides(kMarginSides, text, length, list, flags);
    case kCssPadding: return ParseLengthSides(kPaddingSides, text, length, list, flags);
    default: return 0;
  }
}

// --- Formatting ---------------------------------------------------------------------

// Appends a narrow text; false when it does not fit (with the terminator).
bool Put(char16_t* buffer, int32_t size, int32_t* n, const char* text) {
  for (; *text; ++text) {
    // One unit is held back for the terminator: a size of 5 takes at most 4 characters. On failure
    // the characters already copied stay without a new terminator, so the caller must not use the
    // buffer as text.
    if (*n + 1 >= size) return false;
    buffer[(*n)++] = static_cast<unsigned char>(*text);
  }
  buffer[*n] = 0;
  return true;
}

bool PutWide(char16_t* buffer, int32_t size, int32_t* n, const char16_t* text) {
  for (; *text; ++text) {
    if (*n + 1 >= size) return false;
    buffer[(*n)++] = *text;
  }
  buffer[*n] = 0;
  return true;
}

int32_t Finish(bool ok, int32_t n) { return ok ? n : -1; }

// The whole buffer is the text: its length, or -1 when it does not fit.
int32_t PutAll(char16_t* buffer, int32_t size, const char* text) {
  int32_t n = 0;
  bool ok = Put(buffer, size, &n, text);
  return ok ? n : -1;
}

int32_t FormatColor(char16_t* buffer, uint32_t color, int32_t size) {
  // FormatHtmlColor is given no size, so the least room is checked here first. A value with any of
  // the top eight bits set is no plain RGB colour and is written as "transparent", whose length
  // PutAll checks itself.
  if (size < 8) return -1;
  if (color & 0xFF000000u) return PutAll(buffer, size, "transparent");
  return FormatHtmlColor(color, buffer);
}

int32_t FormatKeyword(char16_t* buffer, CssKeywordGroup group, uint32_t index, int32_t size) {
  const char* name = GetCssKeywordName(group, index);
  return name ? PutAll(buffer, size, name) : -1;
}

}  // namespace

// Takes the URL text out of "url(...)" (optional white space and quote; a
// backslash before a parenthesis, a comma or a quote keeps that character)
// or of a plain, optionally quoted text when `plain` is allowed.  Answers
// false when there is none.
bool ExtractCssUrl(const char16_t* text, int32_t length, bool plain, char16_t* out, int32_t capacity,
                int32_t* out_length) {
  int32_t i = 0;
  while (i < length && IsSpace(text[i])) ++i;
  bool function = length - i >= 4 && StartsWithNoCase(text + i, length - i, "url(");
  if (function) {
    i += 4;
  } else if (!plain) {
    return false;
  }
  while (i < length && IsSpace(text[i])) ++i;
  char16_t quote = 0;
  // An opening quote decides the end mark: the same quote again. Without one, url() ends at ")"
  // and plain text at white space or ";".
  if (i < length && (text[i] == '"' || text[i] == '\'')) quote = text[i++];
  int32_t n = 0;
  bool closed = false;
  while (i < length) {
    char16_t c = text[i];
    // The escape is tested before the end marks, so an escaped quote or parenthesis does not end
    // the text: url("a\"b") gives a"b. A backslash before another character is kept as it is.
    if (c == '\\' && i + 1 < length &&
        (text[i + 1] == '(' || text[i + 1] == ')' || text[i + 1] == ',' || text[i + 1] == '"' ||
         text[i + 1] == '\'')) {
      c = text[i + 1];
      i += 2;
    } else if (quote ? c == quote : (function ? c == ')' : (IsSpace(c) || c == ';'))) {
      closed = true;
      break;
    } else {
      ++i;
    }
    // Characters beyond the capacity are dropped while the scan goes on; one unit stays free for
    // the terminator. The capacity must be at least 1.
    if (n < capacity - 1) out[n++] = c;
  }
  (void)closed;
  // Unquoted text inside url() loses its trailing white space.
  if (function && !quote) {
    while (n > 0 && IsSpace(out[n - 1])) --n;
  }
  out[n] = 0;
  *out_length = n;
  return true;
}

// --- Selectors ------------------------------------------------------------------------

CssSelector::~CssSelector() {
  if (atoms) {
    atoms->Release(id);
    atoms->Release(class_name);
  }
  // The chain to the left is deleted one compound at a time, so a long chain
  // cannot exhaust the stack.
  CssSelector* compound = left;
  left = nullptr;
  while (compound) {
    CssSelector* next = compound->left;
    // The link is cut before the delete, so the nested destructor finds no chain and does not
    // recurse.
    compound->left = nullptr;
    delete compound;
    compound = next;
  }
}

int32_t CssSelector::Equals(const HashableObject* other) const {
  const CssSelector* a = this;
  const CssSelector* b = dynamic_cast<const CssSelector*>(other);
  while (a && b) {
    // Names are compared by pointer, which works because equal names are interned to one address.
    if (a->id != b->id || a->class_name != b->class_name || a->tag != b->tag ||
        a->lost_name != b->lost_name || a->pseudo[0] != b->pseudo[0] ||
        a->pseudo[1] != b->pseudo[1] || a->pseudo[2] != b->pseudo[2]) {
      return 0;
    }
    a = a->left;
    b = b->left;
  }
  // Both chains must run out together; "ul li" and "li" agree on the first compound but differ in
  // length.
  return a == nullptr && b == nullptr;
}

// Mixes what Equals compares, walking the same chain, except lost_name; leaving it out costs only
// collisions, since equal selectors still hash alike. Names go in by address, so the result holds
// only within one run.
uint32_t CssSelector::Hash() const {
  uint32_t h = 2166136261u;
  auto mix = [&h](uint64_t v) {
    h ^= static_cast<uint32_t>(v) ^ static_cast<uint32_t>(v >> 32);
    h *= 16777619u;
  };
  for (const CssSelector* c = this; c; c = c->left) {
    mix(reinterpret_cast<uintptr_t>(c->id) >> 3);
    mix(reinterpret_cast<uintptr_t>(c->class_name) >> 3);
    mix(static_cast<uint32_t>(c->tag));
    mix(static_cast<uint32_t>(c->pseudo[0] + 8 * c->pseudo[1] + 64 * c->pseudo[2]));
  }
  return h;
}

uint32_t CssSelector::Specificity() const {
  uint32_t tags = 0, classes = 0, ids = 0;
  for (const CssSelector* c = this; c; c = c->left) {
    if (c->tag != kCssNoTag) ++tags;
    if (c->class_name) ++classes;
    for (int32_t k = 0; k < 3 && c->pseudo[k] != kCssPseudoNone; ++k) ++classes;
    if (c->id) ++ids;
  }
  // Each count is capped to its bit field: 5 bits for tags, 4 for classes and pseudo-classes, 3
  // for ids. Without the caps 32 tags would carry over into one class. "#nav p.note" has one of
  // each and gives 1 + 32 + 512 = 545.
  if (tags > 31) tags = 31;
  if (classes > 15) classes = 15;
  if (ids > 7) ids = 7;
  return tags | classes << 5 | ids << 9;
}

// Looks at this compound alone, not at the chain to its left. A name that could not be interned,
// an unknown tag or an unknown pseudo-class rules it out, and so does having no condition at all,
// as with a bare "*".
bool CssSelector::CanMatch() const {
  if (lost_name || tag == kCssUnknownTag) return false;
  for (int32_t k = 0; k < 3; ++k) {
    if (pseudo[k] == kCssPseudoUnknown) return false;
  }
  return id || class_name || tag != kCssNoTag || pseudo[0] != kCssPseudoNone;
}

namespace {

int32_t PseudoClassCode(const char16_t* name, int32_t length) {
  // Recognised by prefix, ignoring case and hyphens ("first-line" reads as
  // "firstline").
  char16_t folded[kCssMaxSelector + 1];
  int32_t n = 0;
  for (int32_t i = 0; i < length && n < kCssMaxSelector; ++i) {
    if (name[i] != '-') folded[n++] = LowerAscii(name[i]);
  }
  static const struct {
    const char* name;
    int32_t code;
  } kNames[] = {{"active", kCssPseudoActive},           {"link", kCssPseudoLink},
                {"visited", kCssPseudoVisited},         {"hover", kCssPseudoHover},
                {"firstline", kCssPseudoFirstLine},     {"firstletter", kCssPseudoFirstLetter},
                {"focus", kCssPseudoFocus}};
  for (const auto& entry : kNames) {
    // The table name need only begin the text, so "linked" reads as link too.
    if (StartsWithNoCase(folded, n, entry.name)) return entry.code;
  }
  return kCssPseudoUnknown;
}

// An id or class name interned lower-cased in the engine-wide table.
const char16_t* InternName(const char16_t* name, int32_t length) {
  char16_t copy[kCssMaxSelector + 1];
  // An empty or overlong name gives null, which ParseCompound records as lost_name; "p." therefore
  // matches nothing instead of every p.
  if (length <= 0 || length > kCssMaxSelector) return nullptr;
  sys_memcpy(copy, name, static_cast<size_t>(length) * sizeof(char16_t));
  copy[length] = 0;
  return InternAtom(copy);
}

void ParseCompound(const char16_t* text, int32_t length, CssSelector* compound) {
  // The table is kept in the compound so that its destructor can give the names back.
  compound->atoms = GetAtomTable();
  int32_t pseudo_count = 0;
  int32_t i = 0;
  while (i < length) {
    char16_t c = text[i];
    if (c == '#' || c == '.') {
      int32_t start = ++i;
      while (i < length && IsNameChar(text[i])) ++i;
      const char16_t* atom = InternName(text + start, i - start);
      const char16_t** slot = c == '#' ? &compound->id : &compound->class_name;
      // A second id or class replaces the first.
      if (compound->atoms) compound->atoms->Release(*slot);
      *slot = atom;
      if (!atom) compound->lost_name = true;
    } else if (c == ':') {
      int32_t start = ++i;
      while (i < length && IsNameChar(text[i])) ++i;
      if (pseudo_count < 3) compound->pseudo[pseudo_count++] = PseudoClassCode(text + start, i - start);
    } else if (IsLetter(c) || IsDigit(c)) {
      int32_t start = i;
      while (i < length && (IsLetter(text[i]) || IsDigit(text[i]))) ++i;
      // A name is a tag only where a tag stands, first in the compound: one
      // after another part ("a[title]", "#x[lang]") would widen what matches,
      // so it makes the compound match nothing.
      bool in_place = start == 0 || (start == 1 && text[0] == '*');
      compound->tag = in_place ? LookupTagId(text + start, i - start) : kCssUnknownTag;
      // A negative answer of the lookup becomes kCssUnknownTag, so that an unknown name stays
      // apart from a compound without a tag.
      if (compound->tag < 0) compound->tag = kCssUnknownTag;
    } else {
      ++i;  // "*", ">", "+", "[" and the like
    }
  }
  // A compound with no tag gets one from its first pseudo-class: ":link" becomes a:link and
  // ":first-line" becomes p:first-line. An unknown tag is not replaced, and a compound such as
  // ".x:hover" also ends up bound to a.
  if (compound->tag == kCssNoTag) {
    static const char16_t kA[] = u"a";
    static const char16_t kP[] = u"p";
    switch (compound->pseudo[0]) {
      case kCssPseudoActive: case kCssPseudoHover: case kCssPseudoLink: case kCssPseudoVisited:
        compound->tag = LookupTagId(kA, 1);
        break;
      case kCssPseudoFirstLetter: case kCssPseudoFirstLine:
        compound->tag = LookupTagId(kP, 1);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Reads from left to right, each new compound taking the earlier ones as its left neighbour. "ul
// li a" answers the compound for a, whose left is li, whose left in turn is ul. The caller owns
// the answer, and deleting it deletes the chain to its left.
CssSelector* ParseCssSelector(const char16_t* text, int32_t length) {
  CssSelector* rightmost = nullptr;
  int32_t i = 0;
  while (i < length) {
    while (i < length && IsSpace(text[i])) ++i;
    if (i >= length) break;
    int32_t start = i;
    while (i < length && !IsSpace(text[i])) ++i;
    CssSelector* compound = new CssSelector();
    ParseCompound(text + start, i - start, compound);
    compound->left = rightmost;
    if (rightmost) rightmost->right = compound;
    rightmost = compound;
  }
  if (!rightmost) rightmost = new CssSelector();  // an empty selector matches nothing
  return rightmost;
}

// --- Lengths ------------------------------------------------------------------------------

int ParseCssLength(const char16_t* text, int32_t length, CssLength* out) {
  if (!text || length <= 0) return -1;
  if (EqualsNoCase(text, length, "auto")) {
    *out = CssLength{kCssUnitAuto, 0, 0};
    return 0;
  }
  static const struct {
    const char* suffix;
    CssUnit unit;
  } kUnits[] = {{"in", kCssUnitIn}, {"mm", kCssUnitMm}, {"cm", kCssUnitCm},
                {"ex", kCssUnitEx}, {"em", kCssUnitEm}, {"pt", kCssUnitPt},
                {"pc", kCssUnitPc}, {"px", kCssUnitPx}, {"%", kCssUnitPercent}};
  // A number without a unit counts as pixels, so "12" is 12px.
  CssUnit unit = kCssUnitPx;
  bool found = false;
  for (const auto& entry : kUnits) {
    int32_t n = static_cast<int32_t>(sys_strlen(entry.suffix));
    // The unit may stand anywhere in the text, which lets "5 px" through. The table order decides
    // when more than one would fit.
    for (int32_t i = 0; i + n <= length && !found; ++i) {
      bool match = true;
      for (int32_t k = 0; k < n && match; ++k) match = text[i + k] == static_cast<char16_t>(entry.suffix[k]);
      if (match) {
        unit = entry.unit;
        found = true;
      }
    }
    if (found) break;
  }
  int32_t i = 0;
  while (i < length && IsSpace(text[i])) ++i;
  if (i >= length) return -1;
  char16_t first = text[i];
  // This test, not the unit search, turns words away: "thin" contains "in" but starts with no
  // digit, sign or point.
  if (!IsDigit(first) && first != '-' && first != '+' && first != '.') return -1;
  bool negative = false;
  if (first == '-' || first == '+') {
    negative = first == '-';
    ++i;
  }
  int64_t integer = 0;
  // The limit of 32768 keeps -32768 within reach; the positive side is clamped to 32767 below. The
  // digit count is not needed, because ".5em" has none before the point.
  ReadDigits(text, length, &i, 32768, &integer);
  uint32_t fraction = 0;
  if (i < length && text[i] == '.') {
    ++i;
    uint32_t scale = 10;
    for (int32_t k = 0; k < 5 && i < length && IsDigit(text[i]); ++k, ++i, scale *= 10) {
      // Each digit adds its share of 65536, rounded down: ".5" gives 5 * 65536 / 10 = 32768, and
      // ".25" gives 13107 + 3276 = 16383. Digits after the fifth are left unread.
      fraction += static_cast<uint32_t>(text[i] - '0') * 65536u / scale;
    }
    if (fraction > 65535) fraction = 65535;
  }
  if (negative) integer = -integer;
  if (integer > INT16_MAX) integer = INT16_MAX;
  if (integer < INT16_MIN) integer = INT16_MIN;
  *out = CssLength{unit, static_cast<int16_t>(integer), static_cast<uint16_t>(fraction)};
  return 0;
}

CssLength CssValueLength(const CssValue& value, int first_word) {
  CssLength length;
  // The length is stored as raw bytes over the words, so it must be read from the same first word
  // it was written to: 0 for plain lengths, 1 where words[0] names the form.
  sys_memcpy(&length, &value.words[first_word], sizeof length);
  return length;
}

void SetCssValueLength(CssValue* value, const CssLength& length, int first_word) {
  sys_memcpy(&value->words[first_word], &length, sizeof length);
}

int32_t FormatCssLength(char16_t* buffer, const CssLength& length, int32_t size) {
  int32_t n = 0;
  if (size < 1) return -1;
  buffer[0] = 0;
  if (length.unit == kCssUnitAuto) return PutAll(buffer, size, "auto");
  char digits[32];
  sys_snprintf(digits, sizeof digits, "%d", static_cast<int>(length.integer));
  bool ok = Put(buffer, size, &n, digits);
  // 3125 / 2048 is 100000 / 65536 in lowest terms, which keeps the product within 32 bits: 65535 *
  // 3125 is below 205 million. A stored 32768 becomes 50000 and prints as ".5".
  uint32_t fraction = static_cast<uint32_t>(length.fraction) * 3125u / 2048u;  // in 1/100000
  if (ok && fraction) {
    char text[8];
    // Five digits are written from the right so that leading zeros survive: 6250 becomes "06250"
    // and, with the trailing zero cut, "0625".
    for (int k = 4; k >= 0; --k, fraction /= 10) text[k] = static_cast<char>('0' + fraction % 10);
    int end = 5;
    while (end > 0 && text[end - 1] == '0') --end;
    text[end] = 0;
    ok = Put(buffer, size, &n, ".") && Put(buffer, size, &n, text);
  }
  // Indexed by the unit's value, so the order must follow CssUnit. The empty entry is for pixels,
  // which ParseCssLength reads back from a bare number.
  static const char* const kSuffix[] = {"em", "ex", "", "in", "cm", "mm", "pt", "pc", "auto", "%"};
  if (ok && length.unit <= kCssUnitPercent) ok = Put(buffer, size, &n, kSuffix[length.unit]);
  return Finish(ok, n);
}

int32_t FormatCssValueByKind(char16_t* buffer, int32_t property, const CssValue& value,
                             int32_t size) {
  if (!buffer || size < 1) return -1;
  buffer[0] = 0;
  int32_t n = 0;
  switch (GetCssPropertyKind(property)) {
    case kCssKindColor:
      return FormatColor(buffer, value.words[0], size);
    case kCssKindKeyword:
      return FormatKeyword(buffer, GetCssKeywordGroup(property), value.words[0], size);
    case kCssKindText:
    case kCssKindUrl:
      if (!value.text) return PutAll(buffer, size, "none");
      return PutWide(buffer, size, &n, value.text) ? n : -1;
    case kCssKindLength:
      return FormatCssLength(buffer, CssValueLength(value), size);
    case kCssKindBorderWidth:
      if (value.words[0] == kCssBorderWidthKeyword) {
        return FormatKeyword(buffer, kCssGroupBorderWidth, value.words[1], size);
      }
      return FormatCssLength(buffer, CssValueLength(value, 1), size);
    case kCssKindFontSize:
      if (value.words[0] == kCssFontSizeKeyword) {
        return FormatKeyword(buffer, kCssGroupFontSize, value.words[1], size);
      }
      if (value.words[0] == kCssFontSizeRelative) {
        static const char* const kRelative[] = {"smaller", "larger", "same"};
        // A code below the base wraps around to a large unsigned number, so k < 3 refuses it along
        // with codes that are too high.
        uint32_t k = value.words[1] - kCssFontSizeSmaller;
        return k < 3 ? PutAll(buffer, size, kRelative[k]) : -1;
      }
      return FormatCssLength(buffer, CssValueLength(value, 1), size);
    case kCssKindLineHeight:
      if (value.words[0] == kCssLineHeightNormal) return PutAll(buffer, size, "normal");
      return FormatCssLength(buffer, CssValueLength(value, 1), size);
    case kCssKindListPosition:
      return PutAll(buffer, size, value.words[0] ? "outside" : "inside");
    case kCssKindInteger: {
      char digits[16];
      sys_snprintf(digits, sizeof digits, "%d", static_cast<int>(static_cast<int32_t>(value.words[0])));
      return PutAll(buffer, size, digits);
    }
    default:
      return -1;
  }
}

int32_t FormatCssValue(char16_t* buffer, int32_t property, const CssValue& value, int32_t size) {
  // These properties are answered with -1 whatever their value; FormatCssValueByKind itself makes
  // no such exception.
  switch (property) {
    case kCssOutline: case kCssOutlineColor: case kCssOutlineStyle: case kCssOutlineWidth:
    case kCssZIndex:
      return -1;
    default:
      return FormatCssValueByKind(buffer, property, value, size);
  }
}

// --- Declarations ---------------------------------------------------------------------------

int32_t ParseCssPropertyValue(int32_t property, const char16_t* value, int32_t length,
                              RecordList* list, const CssParseContext& context, int important) {
  if (!list || property < 0 || property >= kCssPropertyCount) return 0;
  if (!value) length = 0;
  uint32_t flags = important ? static_cast<uint32_t>(kCssImportant) : 0u;
  bool empty = length == 0;
  bool inherit = !empty && EqualsNoCase(value, length, "inherit");
  CssValueKind kind = GetCssPropertyKind(property);
  // Tested before the empty and inherited forms, so a property that is not accepted cannot be set
  // through those either.
  if (kind == kCssKindNotAccepted) return 0;
  if (empty || inherit) {
    flags |= empty ? kCssEmpty : kCssInherit;
    int32_t members[12];
    int32_t n = kind == kCssKindShorthand ? ShorthandMembers(property, members) : 0;
    if (kind != kCssKindShorthand) members[n++] = property;
    // An empty or inherited shorthand is spread over its members, so "margin: inherit" adds four
    // declarations. Their values are all zero and only the flags have meaning, so a reader has to
    // look at the flags first.
    for (int32_t k = 0; k < n; ++k) Push(list, members[k], ZeroValue(), flags);
    return n;
  }
  // The forms above return first, so an empty or inherited value reaches the two position sides as
  // well; a real value for them is turned away below.
  if (kind == kCssKindShorthand) return ParseShorthand(property, value, length, list, context, flags);
  // The position sides are set through BACKGROUND-POSITION only.
  if (property == kCssBackgroundPositionX || property == kCssBackgroundPositionY) return 0;
  CssValue parsed;
  if (!ParseSingleValue(property, value, length, context, &parsed)) return 0;
  Push(list, property, parsed, flags);
  return 1;
}

int32_t ParseCssDeclaration(const char16_t* name, int32_t name_length, const char16_t* value,
                            int32_t value_length, RecordList* list, const CssParseContext& context) {
  int32_t property = LookupCssProperty(name, name_length);
  if (property < 0) return 0;
  // "!" (outside quotes) cuts the value and makes it important, whatever word
  // follows.
  int important = 0;
  char16_t quote = 0;
  for (int32_t i = 0; i < value_length; ++i) {
    char16_t c = value[i];
    // The character after a backslash is jumped over, so an escaped quote or "!" has no effect.
    if (c == '\\') {
      ++i;
    } else if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '!') {
      value_length = i;
      important = 1;
      break;
    }
  }
  while (value_length > 0 && IsSpace(value[value_length - 1])) --value_length;
  // The length test keeps a lone quote from serving as both ends.
  if (value_length >= 2 && (value[0] == '"' || value[0] == '\'') && value[value_length - 1] == value[0]) {
    ++value;
    value_length -= 2;
  }
  return ParseCssPropertyValue(property, value, value_length, list, context, important);
}

int32_t ParseCssDeclarationBlock(const char16_t* text, int32_t length, RecordList* list,
                                 const CssParseContext& context) {
  int32_t i = 0;
  // Skips to the end of the declaration: past its ";", or up to the "}"
  // that ends the block; quotes and escapes are honoured, and a line end
  // ends an unclosed quote.
  auto skip_declaration = [&](char16_t quote) {
    while (i < length) {
      char16_t c = text[i];
      if (c == '\\') {
        // This may step past the end when the backslash is the last character, which is why i is
        // clamped after the loop.
        i += 2;
        continue;
      }
      if (quote) {
        if (c == quote || c == '\n') quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == ';') {
        ++i;
        return;
      } else if (c == '}') {
        // The brace is left in place, because the main loop has to see it to end the block.
        return;
      }
      ++i;
    }
    if (i > length) i = length;
  };
  while (i < length) {
    while (i < length && (IsSpace(text[i]) || text[i] == ';')) ++i;
    if (i >= length) break;
    if (text[i] == '}') return i + 1;
    // The name: letters, digits, "!" and "-", at most 31 of them kept.
    int32_t name_start = i;
    while (i < length && (IsLetter(text[i]) || IsDigit(text[i]) || text[i] == '!' || text[i] == '-')) ++i;
    int32_t name_length = i - name_start;
    if (name_length > kCssMaxPropertyName) name_length = kCssMaxPropertyName;
    // Up to the ":"; a declaration without one ends at ";" or "}" (outside
    // quotes).
    {
      char16_t quote = 0;
      while (i < length) {
        char16_t c = text[i];
        if (c == '\\') {
          i += 2;
          continue;
        }
        if (quote) {
          if (c == quote || c == '\n') quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == ':' || c == ';' || c == '}') {
          break;
        }
        ++i;
      }
      if (i > length) i = length;
    }
    // No ":" was found, so the text is dropped as a declaration. The loop head then skips the ";"
    // or meets the "}".
    if (i >= length || text[i] != ':') continue;
    ++i;
    while (i < length && IsSpace(text[i])) ++i;
    // The value: at most 127 characters; the rest of the declaration is
    // skipped.
    char16_t value[kCssMaxValue + 1];
    int32_t n = 0;
    char16_t quote = 0;
    while (i < length) {
      char16_t c = text[i];
      if (quote) {
        // A line end inside an open quote ends the value, so an unclosed quote does not swallow
        // the lines after it.
        if (c == '\n') break;
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (!IsValueChar(c)) {
        // A character that may not stand in a value ends it; what was read up to there is still
        // parsed and the rest is skipped below.
        break;
      }
      if (n >= kCssMaxValue) break;
      value[n++] = c;
      ++i;
      // The escaped character is copied untested, so "\;" does not end the value. The backslash is
      // kept with it, because the later steps read the escape again.
      if (c == '\\' && i < length && n < kCssMaxValue) {
        value[n++] = text[i++];
      }
    }
    value[n] = 0;
    if (name_length > 0) {
      // The count is not used: a declaration that adds nothing does not stop the block.
      ParseCssDeclaration(text + name_start, name_length, value, n, list, context);
    }
    // The quote still open is passed on, so that when the value hit its limit inside a quoted
    // text, a ";" in the rest of that text is not taken for the end.
    skip_declaration(quote);
  }
  return i;
}
