/*
 * Checks how CSS font values change a font word and how a word is turned back into CSS values.
 * Text runs through the real property parser in Parse, and ComposeFontWord applies the parsed
 * value to a base word that supplies whatever the value leaves alone. Its value arguments come in
 * the order family, size, style, weight, and a null one keeps the base's bits. The helpers Size
 * and Family pass one value each and return just the field under test.
 */
#include "layout/font_word.h"

#include <gtest/gtest.h>

#include <string>

#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/style_engine.h"
#include "platform/atom_table.h"
#include "platform/record_list.h"
#include "tests/platform/headless_port.h"

namespace {

// Values as a style sheet gives them.
class FontWordTest : public ::testing::Test {
 protected:
  // Widens the text one char at a time, which suits the ASCII used here, and expects exactly one
  // declaration. The value is copied out because the list is local. The atom table is a fixture
  // member instead, so it lasts as long as the test. If nothing parses, a zeroed value comes back
  // and the failed expectation names the text.
  CssValue Parse(int32_t property, const std::string& text) {
    std::u16string wide(text.begin(), text.end());
    RecordList list;
    list.Init(sizeof(CssDeclaration));
    CssParseContext context;
    context.atoms = &atoms_;
    EXPECT_EQ(ParseCssPropertyValue(property, wide.c_str(), static_cast<int32_t>(wide.size()),
                                    &list, context, 0),
              1)
        << text;
    RecordListIter iter;
    auto* declaration = static_cast<CssDeclaration*>(list.First(&iter));
    return declaration != nullptr ? declaration->value : CssValue{};
  }
  // The base word carries only the current size, which is what em, ex, percentages, larger and
  // smaller are worked out from.
  FontWord Size(const std::string& text, int32_t current) {
    CssValue value = Parse(kCssFontSize, text);
    return FontWordSize(ComposeFontWord(port_.port, nullptr, &value, nullptr, nullptr,
                                        SetFontWordSize(0, current)));
  }
  // The base is 8 points, bold, italic and family 2. A list with no known name gives 0 rather than
  // this 2, which shows that the base's family is not kept.
  FontWord Family(const std::string& text) {
    CssValue value = Parse(kCssFontFamily, text);
    return FontWordFamily(ComposeFontWord(port_.port, &value, nullptr, nullptr, nullptr,
                                          static_cast<FontWord>(kDefaultFontWord | 3 | (2 << 11))));
  }

  AtomTable atoms_{31};
  HeadlessPort port_;
};

TEST_F(FontWordTest, LargerAndSmallerStepThroughTheKeywordsFromEverySize) {
  // Sizes map to keywords (6 xx-small, 7 small, 8 medium, 9-11 large, 12-13
  // x-large, 14 and up xx-large), step one keyword and map back (xx-small 6,
  // x-small 6, small 7, medium 8, large 9, x-large 12, xx-large 14); larger
  // is never below the current size and smaller never above it.  0 stands
  // for "the current size".
  struct Range {
    int32_t from, to, larger, smaller;
  };
  // From 10 points, which counts as large, larger gives x-large 12 and smaller gives medium 8.
  // From 15, counted as xx-large, larger would map to 14, so the size stays 15. From 3, smaller
  // would map to 6, so it stays 3.
  const Range ranges[] = {{1, 5, 6, 0},    {6, 6, 6, 6},    {7, 7, 8, 6},   {8, 8, 9, 7},
                          {9, 11, 12, 8},  {12, 13, 14, 9}, {14, 14, 14, 12},
                          {15, 36, 0, 12}, {37, 300, 0, 12}};
  for (const Range& r : ranges) {
    for (int32_t points = r.from; points <= r.to; ++points) {
      EXPECT_EQ(Size("larger", points), r.larger ? r.larger : points) << points;
      EXPECT_EQ(Size("smaller", points), r.smaller ? r.smaller : points) << points;
    }
  }
  // The parser accepts this keyword, and it leaves the current size as it is.
  EXPECT_EQ(Size("same", 17), 17);
}

TEST_F(FontWordTest, KeywordsAndLengths) {
  struct Case {
    const char* text;
    int32_t current;
    int32_t points;
  };
  // Keywords ignore the current size, while relative units scale it. An ex counts as half an em,
  // so 2ex at 10 is 10. Half of 9 is 4.5 and rounds up to 5. Pixels are 96 to the inch, so 16px is
  // 16 * 72 / 96 = 12 points. Lengths over 511 points stop at 511, the most the size field holds.
  const Case cases[] = {
      {"xx-small", 20, 6}, {"x-small", 20, 6}, {"small", 20, 7},   {"medium", 20, 8},
      {"large", 20, 9},    {"x-large", 8, 12}, {"xx-large", 8, 14}, {"12pt", 8, 12},
      {"2em", 10, 20},     {"1.5em", 8, 12},   {"2ex", 10, 10},    {"150%", 10, 15},
      {"50%", 9, 5},       {"16px", 8, 12},    {"1in", 8, 72},     {"1pc", 8, 12},
      {"520pt", 8, 511},   {"10000pt", 8, 511}, {"40pt", 8, 40},   {"0pt", 8, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Size(c.text, c.current), c.points) << c.text;
}

TEST_F(FontWordTest, WeightsAndStyles) {
  struct Case {
    const char* text;
    bool bold;
  };
  // Bold starts at 700. The words bolder and lighter set or clear the bit outright and do not step
  // from the base's weight.
  const Case weights[] = {{"100", false}, {"200", false}, {"300", false}, {"400", false},
                          {"500", false}, {"600", false}, {"700", true},  {"800", true},
                          {"900", true},  {"bold", true}, {"bolder", true}, {"lighter", false},
                          {"normal", false}};
  // Running each weight over a plain and a bold base proves that the bit is both set and cleared,
  // not just left as it was.
  for (FontWord base : {FontWord{kDefaultFontWord}, FontWord(kDefaultFontWord | kFontWordBold)}) {
    for (const Case& c : weights) {
      CssValue value = Parse(kCssFontWeight, c.text);
      FontWord word = ComposeFontWord(port_.port, nullptr, nullptr, nullptr, &value, base);
      EXPECT_EQ((word & kFontWordBold) != 0, c.bold) << c.text;
      EXPECT_EQ(word & ~kFontWordBold, kDefaultFontWord) << c.text;
    }
  }
  // Here the flag is the expected italic bit. The base is italic, so oblique and normal must clear
  // it.
  const Case styles[] = {{"italic", true}, {"oblique", false}, {"normal", false}};
  for (const Case& c : styles) {
    CssValue value = Parse(kCssFontStyle, c.text);
    FontWord word = ComposeFontWord(port_.port, nullptr, nullptr, &value, nullptr,
                                    static_cast<FontWord>(kDefaultFontWord | kFontWordItalic));
    EXPECT_EQ((word & kFontWordItalic) != 0, c.bold) << c.text;
  }
}

TEST_F(FontWordTest, FamilyListsTakeTheFirstNameThePortKnows) {
  struct Case {
    const char* text;
    int32_t family;
  };
  // Quotes are dropped, names match in either case, and generic names map to a family too. Unknown
  // names are passed over until one matches, and a list without a match gives family 0.
  const Case cases[] = {
      {"Arial", 0},         {"courier", 1},  {"Times, serif", 2},
      {"Verdana", 3},       {"monospace", 1}, {"serif", 2},
      {"sans-serif", 0},    {"'Times'", 2},  {"\"Courier\", Arial", 1},
      {"Unknown Face", 0},  {"Unknown, Courier", 1}, {"Wingdings, monospace", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Family(c.text), c.family) << c.text;
  // The family replaces only the family bits.
  CssValue courier = Parse(kCssFontFamily, "Courier");
  FontWord base = static_cast<FontWord>(SetFontWordSize(0, 13) | kFontWordBold | (3 << 11));
  FontWord word = ComposeFontWord(port_.port, &courier, nullptr, nullptr, nullptr, base);
  // The low eleven bits hold size and style. The base is 0x1835, and swapping family 3 for 1 gives
  // 0x0835.
  EXPECT_EQ(word, static_cast<FontWord>((base & 0x7FF) | (1 << 11)));
  // The second name is tried when the first is unknown. With no match, or without a port, the
  // index is -1, unlike the 0 that composing falls back to.
  EXPECT_EQ(FamilyIndex(port_.port, u"nothing", u"Times"), 2);
  EXPECT_EQ(FamilyIndex(port_.port, u"nothing", nullptr), -1);
  EXPECT_EQ(FamilyIndex(nullptr, u"Arial", nullptr), -1);
  EXPECT_EQ(ComposeFontWord(port_.port, nullptr, nullptr, nullptr, nullptr, 0x1234), 0x1234);
}

// A result of 0 means the value was filled in and -1 means it was not. One value object is reused
// throughout, so each successful call is asserted before its fields are read.
TEST_F(FontWordTest, WordsReadBackAsCssValues) {
  FontWord word = static_cast<FontWord>(SetFontWordSize(0, 13) | kFontWordBold | (1 << 11));
  CssValue value;
  ASSERT_EQ(FontWordToCssValue(port_.port, word, kCssFontFamily, &value), 0);
  EXPECT_EQ(std::u16string(value.text), u"Courier");
  ASSERT_EQ(FontWordToCssValue(port_.port, word, kCssFontSize, &value), 0);
  EXPECT_EQ(value.words[0], kCssFontSizeLength);
  // The first word says that the size is a length, and the length itself starts at word 1.
  CssLength length = CssValueLength(value, 1);
  EXPECT_EQ(length.unit, kCssUnitPt);
  EXPECT_EQ(length.integer, 13);
  EXPECT_EQ(length.fraction, 0);
  ASSERT_EQ(FontWordToCssValue(port_.port, word, kCssFontStyle, &value), 0);
  EXPECT_EQ(value.words[0], kCssFontStyleNormal);
  ASSERT_EQ(FontWordToCssValue(port_.port, word, kCssFontWeight, &value), 0);
  EXPECT_EQ(value.words[0], kCssWeightBold);
  ASSERT_EQ(FontWordToCssValue(port_.port, kDefaultFontWord | kFontWordItalic, kCssFontWeight, &value), 0);
  EXPECT_EQ(value.words[0], 4u);  // "400"
  ASSERT_EQ(FontWordToCssValue(port_.port, kDefaultFontWord | kFontWordItalic, kCssFontStyle, &value), 0);
  EXPECT_EQ(value.words[0], kCssFontStyleItalic);
  // Colour is not part of a font word, and a family name cannot be looked up without a port.
  EXPECT_EQ(FontWordToCssValue(port_.port, word, kCssColor, &value), -1);
  EXPECT_EQ(FontWordToCssValue(nullptr, word, kCssFontFamily, &value), -1);
  // A family index past the table reads as its last row.
  ASSERT_EQ(FontWordToCssValue(port_.port, static_cast<FontWord>(31 << 11), kCssFontFamily, &value), 0);
  // That last row is empty, so the call succeeds but the name is null.
  EXPECT_EQ(value.text, nullptr);
}

}  // namespace
