/*
 * Turns property names and keyword texts into small integers and back, using constant tables. A
 * property is found by bisection over one sorted table; its row gives the value kind and, for a
 * keyword property, the group whose name list is searched next. A keyword is stored as its index
 * in that list, except in the weight group, where the lookup and the reverse lookup apply matching
 * shifts. The tables are never written, so the functions may be called in any order.
 */
#include "layout/css_properties.h"

namespace {

// One row per property id. A new row needs its sorted place in the table and a constant at the
// same position in CssPropertyId, because the bisection relies on the order and the id is used
// directly as the index.
struct PropertyEntry {
  const char* name;
  CssValueKind kind;
  // Set only in the rows of kind kCssKindKeyword. Font sizes and border widths have groups too,
  // but no row names them, so GetCssKeywordGroup answers kCssGroupNone for FONT-SIZE and a caller
  // must name kCssGroupFontSize itself.
  CssKeywordGroup group;
};

constexpr CssKeywordGroup kNo = kCssGroupNone;

// Alphabetical: the index is the property id.
const PropertyEntry kProperties[kCssPropertyCount] = {
    {"A:LINK", kCssKindColor, kNo},
    {"A:VISITED", kCssKindColor, kNo},
    {"BACKGROUND", kCssKindShorthand, kNo},
    {"BACKGROUND-ATTACHMENT", kCssKindKeyword, kCssGroupAttachment},
    {"BACKGROUND-COLOR", kCssKindColor, kNo},
    {"BACKGROUND-IMAGE", kCssKindUrl, kNo},
    {"BACKGROUND-POSITION", kCssKindShorthand, kNo},
    {"BACKGROUND-POSITION-X", kCssKindLength, kNo},
    {"BACKGROUND-POSITION-Y", kCssKindLength, kNo},
    {"BACKGROUND-REPEAT", kCssKindKeyword, kCssGroupRepeat},
    {"BORDER", kCssKindShorthand, kNo},
    {"BORDER-BOTTOM", kCssKindShorthand, kNo},
    {"BORDER-BOTTOM-COLOR", kCssKindColor, kNo},
    {"BORDER-BOTTOM-STYLE", kCssKindKeyword, kCssGroupBorderStyle},
    {"BORDER-BOTTOM-WIDTH", kCssKindBorderWidth, kNo},
    {"BORDER-COLOR", kCssKindShorthand, kNo},
    {"BORDER-LEFT", kCssKindShorthand, kNo},
    {"BORDER-LEFT-COLOR", kCssKindColor, kNo},
    {"BORDER-LEFT-STYLE", kCssKindKeyword, kCssGroupBorderStyle},
    {"BORDER-LEFT-WIDTH", kCssKindBorderWidth, kNo},
    {"BORDER-RIGHT", kCssKindShorthand, kNo},
    {"BORDER-RIGHT-COLOR", kCssKindColor, kNo},
    {"BORDER-RIGHT-STYLE", kCssKindKeyword, kCssGroupBorderStyle},
    {"BORDER-RIGHT-WIDTH", kCssKindBorderWidth, kNo},
    {"BORDER-STYLE", kCssKindShorthand, kNo},
    {"BORDER-TOP", kCssKindShorthand, kNo},
    {"BORDER-TOP-COLOR", kCssKindColor, kNo},
    {"BORDER-TOP-STYLE", kCssKindKeyword, kCssGroupBorderStyle},
    {"BORDER-TOP-WIDTH", kCssKindBorderWidth, kNo},
    {"BORDER-WIDTH", kCssKindShorthand, kNo},
    {"BOTTOM", kCssKindLength, kNo},
    {"CLEAR", kCssKindKeyword, kCssGroupClear},
    {"COLOR", kCssKindColor, kNo},
    {"DISPLAY", kCssKindKeyword, kCssGroupDisplay},
    {"FLOAT", kCssKindKeyword, kCssGroupFloat},
    {"FONT", kCssKindShorthand, kNo},
    {"FONT-FAMILY", kCssKindText, kNo},
    {"FONT-SIZE", kCssKindFontSize, kNo},
    {"FONT-STYLE", kCssKindKeyword, kCssGroupFontStyle},
    {"FONT-VARIANT", kCssKindKeyword, kCssGroupVariant},
    {"FONT-WEIGHT", kCssKindKeyword, kCssGroupWeight},
    {"HEIGHT", kCssKindLength, kNo},
    {"LEFT", kCssKindLength, kNo},
    {"LETTER-SPACING", kCssKindNotAccepted, kNo},
    {"LINE-HEIGHT", kCssKindLineHeight, kNo},
    {"LINK-COLOR", kCssKindColor, kNo},
    {"LIST-STYLE", kCssKindShorthand, kNo},
    {"LIST-STYLE-IMAGE", kCssKindUrl, kNo},
    {"LIST-STYLE-POSITION", kCssKindListPosition, kNo},
    {"LIST-STYLE-TYPE", kCssKindKeyword, kCssGroupListType},
    {"MARGIN", kCssKindShorthand, kNo},
    {"MARGIN-BOTTOM", kCssKindLength, kNo},
    {"MARGIN-LEFT", kCssKindLength, kNo},
    {"MARGIN-RIGHT", kCssKindLength, kNo},
    {"MARGIN-TOP", kCssKindLength, kNo},
    {"OUTLINE", kCssKindNotAccepted, kNo},
    {"OUTLINE-COLOR", kCssKindColor, kNo},
    {"OUTLINE-STYLE", kCssKindKeyword, kCssGroupBorderStyle},
    {"OUTLINE-WIDTH", kCssKindBorderWidth, kNo},
    {"PADDING", kCssKindShorthand, kNo},
    {"PADDING-BOTTOM", kCssKindLength, kNo},
    {"PADDING-LEFT", kCssKindLength, kNo},
    {"PADDING-RIGHT", kCssKindLength, kNo},
    {"PADDING-TOP", kCssKindLength, kNo},
    {"POSITION", kCssKindKeyword, kCssGroupPosition},
    {"POSITION-X", kCssKindLength, kNo},
    {"POSITION-Y", kCssKindLength, kNo},
    {"RIGHT", kCssKindLength, kNo},
    {"TEXT-ALIGN", kCssKindKeyword, kCssGroupTextAlign},
    {"TEXT-DECORATION", kCssKindKeyword, kCssGroupDecoration},
    {"TEXT-INDENT", kCssKindLength, kNo},
    {"TEXT-TRANSFORM", kCssKindKeyword, kCssGroupTransform},
    {"TOP", kCssKindLength, kNo},
    {"VERTICAL-ALIGN", kCssKindKeyword, kCssGroupVerticalAlign},
    {"VISIBILITY", kCssKindKeyword, kCssGroupVisibility},
    {"WHITE-SPACE", kCssKindKeyword, kCssGroupWhiteSpace},
    {"WIDTH", kCssKindLength, kNo},
    {"WORD-SPACING", kCssKindLength, kNo},
    {"Z-INDEX", kCssKindInteger, kNo},
};

// A name list and its length. Moving or inserting a name shifts the stored values after it, so the
// keyword constants in the header must change with it.
struct KeywordGroup {
  const char* const* names;
  int32_t count;
  bool sorted;  // searched by bisection; the size groups are searched in order
};

// Smallest first, so the stored values compare by size; this is not alphabetical, which is why the
// group is marked unsorted.
const char* const kFontSizes[] = {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"};
const char* const kBorderWidths[] = {"thin", "medium", "thick"};
// This list and those below are in lower case and ascending character order, as the bisection
// needs. A misplaced name could be missed by the search although it is in the list.
const char* const kTextAligns[] = {"center", "justify", "left", "right"};
const char* const kPositions[] = {"absolute", "fixed", "relative", "static"};
const char* const kVisibilities[] = {"hidden", "hide", "show", "visible"};
const char* const kDecorations[] = {"blink", "line-through", "none", "overline", "underline"};
// Index 0 to 9 is the weight divided by 100. The four words sort after the digits, and "bold" is
// the one name without a stored value of its own.
const char* const kWeights[] = {"000", "100", "200", "300", "400", "500", "600", "700",
                                "800", "900", "bold", "bolder", "lighter", "normal"};
const char* const kVariants[] = {"normal", "small-caps"};
const char* const kFontStyles[] = {"italic", "normal", "oblique"};
const char* const kWhiteSpaces[] = {"normal", "nowrap", "pre"};
const char* const kRepeats[] = {"no-repeat", "repeat", "repeat-x", "repeat-y"};
const char* const kAttachments[] = {"fixed", "scroll"};
const char* const kTransforms[] = {"capitalize", "lowercase", "none", "uppercase"};
// The index of "none" differs from group to group: 5 here, 1 for floats, 3 for displays. A stored
// value therefore means nothing without its group.
const char* const kBorderStyles[] = {"dashed", "dotted", "double", "groove", "inset",
                                     "none",   "outset", "ridge",  "solid"};
const char* const kFloats[] = {"left", "none", "right"};
const char* const kClears[] = {"both", "left", "none", "right"};
const char* const kDisplays[] = {"block", "inline", "list-item", "none"};
const char* const kListTypes[] = {"circle", "decimal", "disc", "lower-alpha", "lower-roman",
                                  "none", "square", "upper-alpha", "upper-roman"};
const char* const kVerticalAligns[] = {"baseline", "bottom", "middle", "sub",
                                       "super", "text-bottom", "text-top", "top"};

// The count comes from the array itself, so it follows the list when names are added; this works
// only on a real array, not on a pointer.
#define LORVASIL_GROUP(names, sorted) {names, static_cast<int32_t>(sizeof(names) / sizeof(names[0])), sorted}
// Indexed by CssKeywordGroup, so the entries must stay in the order of that enum.
const KeywordGroup kGroups[kCssGroupCount] = {
    LORVASIL_GROUP(kFontSizes, false),    LORVASIL_GROUP(kBorderWidths, false),
    LORVASIL_GROUP(kTextAligns, true),    LORVASIL_GROUP(kPositions, true),
    LORVASIL_GROUP(kVisibilities, true),  LORVASIL_GROUP(kDecorations, true),
    LORVASIL_GROUP(kWeights, true),       LORVASIL_GROUP(kVariants, true),
    LORVASIL_GROUP(kFontStyles, true),    LORVASIL_GROUP(kWhiteSpaces, true),
    LORVASIL_GROUP(kRepeats, true),       LORVASIL_GROUP(kAttachments, true),
    LORVASIL_GROUP(kTransforms, true),    LORVASIL_GROUP(kBorderStyles, true),
    LORVASIL_GROUP(kFloats, true),        LORVASIL_GROUP(kClears, true),
    LORVASIL_GROUP(kDisplays, true),      LORVASIL_GROUP(kListTypes, true),
    LORVASIL_GROUP(kVerticalAligns, true),
};
#undef LORVASIL_GROUP

// The index of the weight keywords after "900" within their group.
constexpr int32_t kWeightBoldIndex = 10;

// Units outside a-z pass unchanged, so accented letters match only themselves.
char16_t FoldAscii(char16_t c) { return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c; }

// Compares n units of text with a terminated name, ASCII case ignored: below
// zero when the text sorts first, zero when equal.
int CompareNoCase(const char16_t* text, int32_t n, const char* name) {
  // The text has a length and the name a terminator, so the loop stops at whichever ends first.
  // "FONT" against "FONT-SIZE" runs out of text after four equal units and gives -1, which puts a
  // prefix before the longer name.
  int32_t i = 0;
  for (; i < n && name[i]; ++i) {
    int a = FoldAscii(text[i]);
    int b = FoldAscii(static_cast<unsigned char>(name[i]));
    if (a != b) return a - b;
  }
  if (i < n) return 1;         // the text is longer
  return name[i] ? -1 : 0;     // the name is longer
}

}  // namespace

const char* GetCssPropertyName(int32_t property) {
  return (property >= 0 && property < kCssPropertyCount) ? kProperties[property].name : nullptr;
}

// For "color" the middles are 39, 19, 29, 34, 31 and then 32, which is COLOR.
int32_t LookupCssProperty(const char16_t* name, int32_t length) {
  if (!name || length <= 0) return -1;
  int32_t low = 0;
  int32_t high = kCssPropertyCount - 1;
  while (low <= high) {
    int32_t middle = (low + high) / 2;
    int difference = CompareNoCase(name, length, kProperties[middle].name);
    if (difference == 0) return middle;
    if (difference < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return -1;
}

// Ids outside the table count as not accepted, so the -1 of a failed LookupCssProperty can be
// passed straight in.
CssValueKind GetCssPropertyKind(int32_t property) {
  return (property >= 0 && property < kCssPropertyCount) ? kProperties[property].kind
                                                          : kCssKindNotAccepted;
}

CssKeywordGroup GetCssKeywordGroup(int32_t property) {
  return (property >= 0 && property < kCssPropertyCount) ? kProperties[property].group : kNo;
}

int32_t LookupCssKeyword(CssKeywordGroup group, const char16_t* text, int32_t length) {
  // kCssGroupNone is -1 and is refused here, so the answer of GetCssKeywordGroup can be passed on
  // without a check.
  if (group < 0 || group >= kCssGroupCount || !text || length <= 0) return -1;
  const KeywordGroup& g = kGroups[group];
  int32_t index = -1;
  if (!g.sorted) {
    // The size groups have at most seven names, tried one by one since their order rules out
    // bisection.
    for (int32_t i = 0; i < g.count && index < 0; ++i) {
      if (CompareNoCase(text, length, g.names[i]) == 0) index = i;
    }
  } else {
    int32_t low = 0;
    int32_t high = g.count - 1;
    // Ends when a name matches or the range is empty. "repeat-x" in the repeat group first meets
    // "repeat" at 1, sorts after it, and is found at 2.
    while (low <= high && index < 0) {
      int32_t middle = (low + high) / 2;
      // The groups are sorted by their lower-case names; fold both sides the
      // same way so that "-" and digits sort as in the table.
      int difference = 0;
      int32_t i = 0;
      const char* name = g.names[middle];
      for (; i < length && name[i]; ++i) {
        char16_t a = text[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char16_t>(a + 32);
        difference = static_cast<int>(a) - static_cast<unsigned char>(name[i]);
        if (difference) break;
      }
      // No unit differed, so the lengths decide: leftover text sorts after the name, a leftover
      // name sorts after the text, and only equal lengths match.
      if (!difference) difference = (i < length) ? 1 : (name[i] ? -1 : 0);
      if (difference == 0) {
        index = middle;
      } else if (difference < 0) {
        high = middle - 1;
      } else {
        low = middle + 1;
      }
    }
  }
  if (index < 0) return -1;
  // Converts the place in the list to the stored weight: "bold" at 10 becomes 7, "bolder" at 11
  // becomes 10 and "normal" at 13 becomes 12. Numeric weights skip this and keep their index.
  if (group == kCssGroupWeight && index >= kWeightBoldIndex) {
    // "bold" is "700"; the others follow the numbers.
    return index == kWeightBoldIndex ? static_cast<int32_t>(kCssWeightBold) : index - 1;
  }
  return index;
}

// Undoes LookupCssKeyword, except that "bold" comes back as "700" because both share the value 7.
const char* GetCssKeywordName(CssKeywordGroup group, uint32_t value) {
  if (group < 0 || group >= kCssGroupCount) return nullptr;
  const KeywordGroup& g = kGroups[group];
  if (group == kCssGroupWeight) {
    // Stored values: 0-9 are the numbers; bolder, lighter and normal come
    // after them, one below their place in the group (which also holds
    // "bold").
    if (value <= 9) return g.names[value];
    // Steps over "bold" at index 10: value 10 gives "bolder" at 11, and 12 gives "normal" at 13.
    if (value <= kCssWeightNormal) return g.names[value + 1];
    return nullptr;
  }
  // The count is cast so that the comparison is unsigned; a negative number converted to the value
  // type becomes huge and gives null.
  return value < static_cast<uint32_t>(g.count) ? g.names[value] : nullptr;
}
