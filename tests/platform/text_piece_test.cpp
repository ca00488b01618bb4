#include "platform/text_piece.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/sys.h"

namespace {

std::u16string TextOf(const TextPiece& piece) {
  std::u16string text(static_cast<size_t>(piece.GetLength()) + 1, u'#');
  EXPECT_EQ(piece.CopyToTerminated(&text[0]), piece.GetLength());
  EXPECT_EQ(text.back(), 0);
  text.pop_back();
  return text;
}

std::u16string Widen(const char* ascii) { return std::u16string(ascii, ascii + strlen(ascii)); }

// A piece that counts the pieces alive, to see which ones a list deletes.
class CountedPiece : public StringPiece {
 public:
  explicit CountedPiece(const char16_t* text) : StringPiece(text) { ++live; }
  ~CountedPiece() override { --live; }
  static int live;
};
int CountedPiece::live = 0;

TEST(TextPiece, RomanNumerals) {
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {
      {1, "i"},          {4, "iv"},         {12, "xii"},        {49, "xlix"},
      {1994, "mcmxciv"}, {3888, "mmmdccclxxxviii"}, {4999, "mmmmcmxcix"},
      // Values without a numeral are written in decimal digits.
      {0, "0"},          {-7, "-7"},        {5000, "5000"},     {9000, "9000"},
      {INT_MIN, "-2147483648"},            {INT_MAX, "2147483647"},
  };
  for (const Case& c : cases) {
    RomanNumeralPiece numeral(c.value);
    EXPECT_EQ(TextOf(numeral), Widen(c.text)) << c.value;
  }
  RomanNumeralPiece numeral(3);
  numeral.Build(40);
  EXPECT_EQ(TextOf(numeral), u"xl");
}

TEST(TextPiece, NumbersAndStrings) {
  EXPECT_EQ(NumberPiece(-42).GetLength(), 3);
  EXPECT_EQ(TextOf(NumberPiece(-42)), u"-42");
  EXPECT_EQ(TextOf(NumberPiece(0)), u"0");

  StringPiece none(nullptr);
  EXPECT_EQ(none.GetLength(), 0);
  char16_t untouched = u'x';
  none.CopyTo(&untouched);
  EXPECT_EQ(untouched, u'x');

  // 8-bit text, longer than any copying chunk, widened byte by byte.
  std::string narrow(70, 'a');
  narrow += "\xE9z";
  StringPiece piece = StringPiece::FromNarrow(narrow.c_str());
  std::u16string expected(70, u'a');
  expected += u"\u00E9z";
  EXPECT_EQ(TextOf(piece), expected);
  piece.SetText(u"wide");  // replaces the 8-bit text
  EXPECT_EQ(TextOf(piece), u"wide");

  UpperCaseStringPiece upper(u"mixed Case \u00E9z");
  EXPECT_EQ(TextOf(upper), u"MIXED CASE \u00E9Z");
  upper.SetNarrowText("abc");
  EXPECT_EQ(TextOf(upper), u"ABC");
}

TEST(TextPiece, ListsGrowAndOwnTheirParts) {
  {
    TextPieceList list(5);
    StringPiece borrowed(u"-");
    for (int i = 0; i < 5; ++i) ASSERT_EQ(list.Append(new CountedPiece(u"ab"), true), 0);
    EXPECT_EQ(list.Capacity(), 5);
    ASSERT_EQ(list.Append(&borrowed, false), 0);
    EXPECT_EQ(list.Capacity(), 10);
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(TextOf(list), u"ababababab-");
    EXPECT_EQ(list.Append(nullptr, true), -1);

    char16_t* joined = list.Join();
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(std::u16string(joined), u"ababababab-");
    TextPiece::FreeJoined(joined);

    list.Clear();
    EXPECT_EQ(CountedPiece::live, 0);
    EXPECT_EQ(list.GetLength(), 0);
    ASSERT_EQ(list.Append(new CountedPiece(u"c"), true), 0);
  }
  EXPECT_EQ(CountedPiece::live, 0);  // the destructor deleted the owned part

  // A list that never got its array deletes an owned piece it refuses.
  sys_debug_fail_allocations(0);
  TextPieceList empty(5);
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(empty.Capacity(), 0);
  EXPECT_EQ(empty.Append(new CountedPiece(u"x"), true), -1);
  EXPECT_EQ(CountedPiece::live, 0);

  // A list whose array cannot grow keeps its parts.
  TextPieceList full(1);
  StringPiece a(u"a"), b(u"b");
  ASSERT_EQ(full.Append(&a, false), 0);
  sys_debug_fail_allocations(0);
  EXPECT_EQ(full.Append(&b, false), -1);
  EXPECT_EQ(full.Join(), nullptr);
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(TextOf(full), u"a");
}

// Upper-case list markers: a holder over a numeral with an upper-casing
// listener.
TEST(TextPiece, HolderPassesTextThroughItsListener) {
  RomanNumeralPiece numeral(12);
  // Listeners outlive the holder, which lets go of them when it dies.
  UpperCaseStringPiece listener;
  UpperCaseStringPiece second;
  TextPieceHolder holder(&numeral, &listener);
  EXPECT_EQ(holder.GetLength(), 3);
  EXPECT_EQ(TextOf(holder), u"XII");

  RomanNumeralPiece other(4);
  holder.SetPiece(&other);
  EXPECT_EQ(TextOf(holder), u"IV");

  // A failed join leaves the listener with no text rather than freed text.
  sys_debug_fail_allocations(0);
  holder.SetPiece(&numeral);
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(listener.GetLength(), 0);
  EXPECT_EQ(TextOf(holder), u"");

  holder.SetPiece(&numeral);
  holder.SetListener(&second);
  EXPECT_EQ(listener.GetLength(), 0);  // the old listener let go
  EXPECT_EQ(TextOf(second), u"XII");
  holder.SetPiece(nullptr);
  EXPECT_EQ(second.GetLength(), 0);

  TextPieceHolder alone(&numeral, nullptr);
  EXPECT_EQ(alone.GetLength(), 0);
}

}  // namespace
