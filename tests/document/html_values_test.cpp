/*
 * Checks the parsers and formatters for HTML attribute values: colours, lengths, length lists and
 * plain numbers. The colour and length parsers take UTF-16 text with a length, where 0 means up to
 * the terminator, store the value through a pointer and return how many characters they used, or 0
 * for text they reject. The list parser returns the number of entries stored instead. Most tests
 * walk a table of cases, and the formatting test feeds its output back to the parsers.
 */
#include "document/html_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Turns each char into one UTF-16 unit without decoding, so the table text has to stay ASCII.
std::u16string Wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }

TEST(HtmlValues, Colors) {
  struct Case {
    const char* text;
    uint32_t color;
    int32_t used;
  };
  // Three hex digits are doubled, so #F0A becomes FF00AA. The count includes quotes: 'red' uses 5.
  // Components of rgb() keep their low 8 bits rather than being clamped: 300 - 256 = 44 = 0x2C,
  // and -1 gives 0xFF.
  const Case cases[] = {
      {"#fff", 0xFFFFFF, 4},
      {"#F0A", 0xFF00AA, 4},
      {"ff0000", 0xFF0000, 6},
      {"abc", 0xAABBCC, 3},
      {"red", 0xFF0000, 3},
      {"RED", 0xFF0000, 3},
      {"rEd", 0xFF0000, 3},
      {"'red'", 0xFF0000, 5},
      {"\"#00ff00\"", 0x00FF00, 9},
      {"Gold", 0xFFD700, 4},
      {"GoldenRod", 0xDAA520, 9},
      {"LightGoldenRodYellow", 0xFAFAD2, 20},
      {"Transparent", kNoColor, 11},
      {"rgb( 1 , 2 , 3 )", 0x010203, 16},
      {"RGB(255,128,0)", 0xFF8000, 14},
      {"rgb(300,0,0)", 0x2C0000, 12},
      {"rgb(-1,0,0)", 0xFF0000, 11},
      {"rgb(10%,0,0)", kNoColor, 0},
      {"rgb(1,2)", kNoColor, 0},
      {"rgb(,2,3)", kNoColor, 0},
      {"rgb 1,2,3", kNoColor, 0},
      {"rgba(1,2,3,4)", kNoColor, 0},
      {"10px", kNoColor, 0},
      {"1em", kNoColor, 0},
      {"50%", kNoColor, 0},
      {"#12345", kNoColor, 0},
      {"#1234567", 0x123456, 7},  // six digits are read, the rest is left
      {"#", kNoColor, 0},
      {"'", kNoColor, 0},
      {"", kNoColor, 0},
      {"redx", kNoColor, 0},
  };
  for (const Case& c : cases) {
    std::u16string text = Wide(c.text);
    // Starts from junk, so a rejected text must be seen to store kNoColor itself.
    uint32_t color = 0x12345678;
    EXPECT_EQ(ParseHtmlColor(text.c_str(), 0, &color), c.used) << c.text;
    EXPECT_EQ(color, c.color) << c.text;
  }
  // The length bounds the text: "redx" cut to 3 is a name.
  uint32_t color = 0;
  EXPECT_EQ(ParseHtmlColor(u"redx", 3, &color), 3);
  EXPECT_EQ(color, 0xFF0000u);
  // The variable still holds red from the call before, which shows that null text overwrites it
  // too.
  EXPECT_EQ(ParseHtmlColor(nullptr, 0, &color), 0);
  EXPECT_EQ(color, kNoColor);
}

TEST(HtmlValues, Lengths) {
  struct Case {
    const char* text;
    HtmlLength value;
    int32_t used;
  };
  // Blanks before the unit are used up but those after it are not: " 50 % " stops at 5 of its 6
  // characters. With no unit the blanks after the number count, so "\t7\n" uses 3. A star needs
  // something before it, hence "*" fails while "**" yields one relative unit.
  const Case cases[] = {
      {"120", MakeHtmlLength(kHtmlLengthPixels, 120), 3},
      {" 50 % ", MakeHtmlLength(kHtmlLengthPercent, 50), 5},
      {"50%", MakeHtmlLength(kHtmlLengthPercent, 50), 3},
      {"3*", MakeHtmlLength(kHtmlLengthRelative, 3), 2},
      {"**", MakeHtmlLength(kHtmlLengthRelative, 1), 1},
      {"*", 0, 0},
      {"x", 0, 0},
      {"", 0, 0},
      {"-5", MakeHtmlLength(kHtmlLengthPixels, -5), 2},
      {"12px", MakeHtmlLength(kHtmlLengthPixels, 12), 2},
      {"\t7\n", MakeHtmlLength(kHtmlLengthPixels, 7), 3},
  };
  for (const Case& c : cases) {
    std::u16string text = Wide(c.text);
    HtmlLength value = 99;
    EXPECT_EQ(ParseHtmlLength(text.c_str(), 0, &value), c.used) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  HtmlLength value = 99;
  EXPECT_EQ(ParseHtmlLength(nullptr, 0, &value), 0);
  EXPECT_EQ(value, 0u);
  // The magnitude comes back with its sign after being packed together with the unit.
  EXPECT_EQ(HtmlLengthMagnitude(MakeHtmlLength(kHtmlLengthPixels, -5)), -5);
}

TEST(HtmlValues, LengthLists) {
  // The nines mark slots the parser has not written; the third must survive the first call.
  HtmlLength values[4] = {9, 9, 9, 9};
  EXPECT_EQ(ParseHtmlLengthList(u"10,,20%", values, 4), 2);
  EXPECT_EQ(values[0], MakeHtmlLength(kHtmlLengthPixels, 10));
  EXPECT_EQ(values[1], MakeHtmlLength(kHtmlLengthPercent, 20));
  EXPECT_EQ(values[2], 9u);

  // A bare star is stored as 0 and still takes a slot, unlike the empty entry above, which is
  // skipped.
  EXPECT_EQ(ParseHtmlLengthList(u"*,*", values, 4), 2);
  EXPECT_EQ(values[0], 0u);
  EXPECT_EQ(values[1], 0u);

  EXPECT_EQ(ParseHtmlLengthList(u"1,2,3,4,5", values, 3), 3);
  EXPECT_EQ(values[2], MakeHtmlLength(kHtmlLengthPixels, 3));
  EXPECT_EQ(ParseHtmlLengthList(u"1,2", values, 0), 0);
  EXPECT_EQ(ParseHtmlLengthList(u"", values, 4), 0);

  // This counts the commas plus one, empty entries included, so it can exceed what the parser
  // stores: 3 here against 2 above.
  EXPECT_EQ(CountListItems(u"10,,20%"), 3);
  EXPECT_EQ(CountListItems(u""), 1);
  EXPECT_EQ(CountListItems(nullptr), 0);
}

TEST(HtmlValues, ResolveLengths) {
  struct Case {
    HtmlLength length;
    int32_t base;
    int32_t pixels;
  };
  // Percentages truncate: 50% of 201 is 100.5, giving 100. The answer -1 means no size, and pixel
  // lengths ignore the base. 1000% of the largest int is held at that maximum.
  const Case cases[] = {
      {MakeHtmlLength(kHtmlLengthPercent, 50), 201, 100},
      {MakeHtmlLength(kHtmlLengthPercent, 50), 0, 0},
      {MakeHtmlLength(kHtmlLengthPercent, 50), -1, -1},
      {MakeHtmlLength(kHtmlLengthPixels, 120), 7, 120},
      {MakeHtmlLength(kHtmlLengthPixels, 120), -7, 120},
      {MakeHtmlLength(kHtmlLengthRelative, 3), 100, -1},
      {0, 100, -1},
      // A negative length is no size rather than some 268 million pixels.
      {MakeHtmlLength(kHtmlLengthPixels, -5), 100, -1},
      {MakeHtmlLength(kHtmlLengthPercent, -5), 100, -1},
      // No overflow on large bases.
      {MakeHtmlLength(kHtmlLengthPercent, 1000), 0x7FFFFFFF, 0x7FFFFFFF},
      {MakeHtmlLength(kHtmlLengthPercent, 200), 1000000000, 2000000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveHtmlLength(c.length, c.base), c.pixels) << std::hex << c.length << " " << c.base;
  }
}

TEST(HtmlValues, FormatsParseBack) {
  const char* lengths[] = {"120", "50%", "3*", "-5", "0"};
  for (const char* text : lengths) {
    std::u16string wide = Wide(text);
    HtmlLength value = 0;
    ParseHtmlLength(wide.c_str(), 0, &value);
    char16_t buffer[kHtmlFormatBufferSize];
    int32_t n = FormatHtmlLength(value, buffer);
    EXPECT_EQ(std::u16string(buffer, n), wide);
    EXPECT_EQ(buffer[n], 0);
  }
  char16_t buffer[kHtmlFormatBufferSize];
  EXPECT_EQ(FormatHtmlLength(0, buffer), 0);
  // -134217728 is -2^27, the lowest value of a signed 28-bit field. The 10 counts the sign and
  // nine digits, not the terminator.
  EXPECT_EQ(FormatHtmlLength(MakeHtmlLength(kHtmlLengthPixels, -134217728), buffer), 10);
  EXPECT_EQ(std::u16string(buffer), u"-134217728");

  struct ColorCase {
    uint32_t color;
    const char16_t* text;
  };
  const ColorCase colors[] = {{0xFF8000, u"#ff8000"}, {0x000000, u"#000000"}, {kNoColor, u""}};
  for (const ColorCase& c : colors) {
    EXPECT_EQ(FormatHtmlColor(c.color, buffer), static_cast<int32_t>(std::u16string(c.text).size()));
    EXPECT_EQ(std::u16string(buffer), c.text);
    uint32_t parsed = 0;
    if (c.color != kNoColor) {
      ParseHtmlColor(buffer, 0, &parsed);
      EXPECT_EQ(parsed, c.color);
    }
  }
}

TEST(HtmlValues, Numbers) {
  int32_t value = 0;
  EXPECT_EQ(ParseDecimalNumber(u"-42x", 8, &value), 3);
  EXPECT_EQ(value, -42);
  // A lone minus sign is used up although no digit follows, so a nonzero return does not prove
  // that a number was read.
  EXPECT_EQ(ParseDecimalNumber(u"-", 8, &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(ParseDecimalNumber(u"123456", 3, &value), 3);
  EXPECT_EQ(value, 123);
  EXPECT_EQ(ParseDecimalNumber(u"99999999999", 11, &value), 11);  // wraps, no overflow trap
  EXPECT_EQ(ParseHexNumber(u"fFz", 6, &value), 2);
  EXPECT_EQ(value, 0xFF);
  EXPECT_EQ(ParseHexNumber(u"123456789", 6, &value), 6);
  EXPECT_EQ(value, 0x123456);
}

}  // namespace
