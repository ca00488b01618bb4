/*
 * Checks conversion between 8-bit and UTF-16 text, and the copying, comparing, searching,
 * formatting and escaping built on it. Bytes widen to the units of the same value and units narrow
 * to their low byte. Duplicated strings go back through the free function of their own kind, and a
 * failed allocation gives null. The escapers and the narrow converter take a null output to
 * measure first, and the tests check the measured length against the written one. Buffers filled
 * with '#' beforehand show exactly where writing stopped.
 */
#include "platform/wide_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/sys.h"

namespace {

// For ASCII input: where char is signed, a byte above 0x7F would be sign-extended, turning 0xE9
// into 0xFFE9.
std::u16string W(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

TEST(WideString, WidensAsLatin1AndNarrowsToTheLowByte) {
  char16_t wide[8];
  NarrowToWideCopy(wide, "\xE9t\xA0\x7F");
  EXPECT_EQ(std::u16string(wide), u"\u00E9t\u00A0\u007F");

  std::string every_byte;
  // Starts at 1 because a zero byte would end the string. The 255 units and a terminator fill the
  // array below exactly.
  for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
  char16_t all[256];
  NarrowToWideCopy(all, every_byte.c_str());
  for (int b = 1; b < 256; ++b) ASSERT_EQ(all[b - 1], b);
  char* back = WideToNarrowDup(all);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(back), every_byte);  // the round trip restores every byte
  FreeNarrowString(back);

  char* low = WideToNarrowDup(u"\u20AC\u0141x");
  // The high byte is dropped without a substitute: 0x20AC leaves 0xAC, and 0x0141 leaves 0x41, the
  // letter A.
  EXPECT_STREQ(low, "\xAC\x41x");
  FreeNarrowString(low);

  char16_t appended[16];
  WidenAscii(appended, "ab");
  AppendNarrowToWide(appended, "c\xE9");
  EXPECT_EQ(std::u16string(appended), u"abc\u00E9");
}

TEST(WideString, BoundedWideningWritesNoTerminatorWhenTheBoundRunsOut) {
  char16_t buffer[8];
  for (char16_t& c : buffer) c = u'#';
  NarrowToWideCopyN(buffer, "hello", 3);
  EXPECT_EQ(std::u16string(buffer, 4), u"hel#");
  for (char16_t& c : buffer) c = u'#';
  NarrowToWideCopyN(buffer, "hi", 5);
  // The terminator follows the text, but the rest of the bound is not padded with zeros as strncpy
  // would do, so the fourth unit is still '#'. The explicit length lets the comparison see past
  // the zero.
  EXPECT_EQ(std::u16string(buffer, 4), std::u16string(u"hi\0#", 4));
}

TEST(WideString, DuplicatesAndFailsCleanly) {
  char16_t* copy = DupWideString(u"text");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy), u"text");
  FreeWideString(copy);
  char* narrow = DupNarrowString("bytes");
  EXPECT_STREQ(narrow, "bytes");
  FreeNarrowString(narrow);
  EXPECT_EQ(DupWideString(nullptr), nullptr);
  EXPECT_EQ(DupNarrowString(nullptr), nullptr);
  EXPECT_EQ(WideToNarrowDup(nullptr), nullptr);
  sys_debug_fail_allocations(0);
  EXPECT_EQ(DupWideString(u"x"), nullptr);
  EXPECT_EQ(WideToNarrowDup(u"x"), nullptr);
  sys_debug_fail_allocations(-1);
}

TEST(WideString, PooledCopiesOfEveryLength) {
  EXPECT_EQ(DupPooledWideString(nullptr), nullptr);
  FreePooledWideString(nullptr);
  // Short texts share the pool's blocks; those past its largest block go
  // to the allocator, and each goes back the way it came.
  for (size_t length : {0u, 1u, 3u, 4u, 255u, 256u, 257u, 5000u}) {
    std::u16string text(length, u'x');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
    char16_t* copy = DupPooledWideString(text.c_str());
    ASSERT_NE(copy, nullptr) << length;
    EXPECT_EQ(std::u16string(copy), text);
    FreePooledWideString(copy);
  }
  sys_debug_fail_allocations(0);
  EXPECT_EQ(DupPooledWideString(u"x"), nullptr);
  sys_debug_fail_allocations(-1);
}

TEST(WideString, TokensAndSpace) {
  char16_t token[8];
  EXPECT_EQ(CopyWideToken(token, u"GET /x", 8), 3);
  EXPECT_EQ(std::u16string(token), u"GET");
  // The capacity includes the terminator, so 4 leaves room for three units; the returned count
  // leaves the terminator out.
  EXPECT_EQ(CopyWideToken(token, u"abcdefghij", 4), 3);
  EXPECT_EQ(std::u16string(token), u"abc");
  EXPECT_EQ(CopyWideToken(token, u"\tx", 8), 0);
  EXPECT_EQ(std::u16string(token), u"");
  const char16_t* text = u" \r\n\t\f\vword ";
  EXPECT_EQ(SkipWideSpace(text), text + 6);
  const char16_t* nbsp = u"\u00A0x";
  EXPECT_EQ(SkipWideSpace(nbsp), nbsp);  // only the six ASCII units count
}

TEST(WideString, FormatsNumbers) {
  struct Case {
    int32_t value;
    int min_digits;
    int capacity;
    bool hex;
    bool upper;
    const char16_t* text;
  };
  // The minimum counts digits and not the sign, so -5 with 3 gives "-005", and zero with a minimum
  // of 0 gives no digits at all. The capacity leaves out the terminator: 255 with capacity 2
  // writes "FF" and a zero after it, so the buffer needs one unit more. Negative hex is a sign and
  // a magnitude, not two's complement. INT_MIN has no positive int32_t counterpart, so its
  // magnitude needs unsigned arithmetic.
  const Case cases[] = {
      {-5, 3, 10, false, false, u"-005"},
      {0, 1, 10, false, false, u"0"},
      {0, 0, 10, false, false, u""},
      {INT_MIN, 0, 20, false, false, u"-2147483648"},
      {12345, 0, 3, false, false, u"123"},  // capacity cuts the text
      {7, 20, 30, false, false, u"00000000000007"},  // at most 14 digits
      {255, 2, 2, true, true, u"FF"},
      {255, 0, 8, true, false, u"ff"},
      {0xABC, 6, 8, true, false, u"000abc"},
      {-26, 0, 8, true, true, u"-1A"},
  };
  for (const Case& c : cases) {
    char16_t buffer[40];
    for (char16_t& u : buffer) u = u'#';
    int n = c.hex ? FormatHexWide(buffer, c.value, c.min_digits, c.capacity, c.upper)
                  : FormatDecimalWide(buffer, c.value, c.min_digits, c.capacity);
    EXPECT_EQ(std::u16string(buffer), c.text) << c.value;
    EXPECT_EQ(n, static_cast<int>(std::u16string(c.text).size()));
  }
}

TEST(WideString, ComparesWideWithNarrow) {
  EXPECT_EQ(CompareWideNarrow(u"abc", "abc"), 0);
  EXPECT_EQ(CompareWideNarrow(u"abc", "abd"), 'c' - 'd');
  // The result is the difference of the first unlike units, here the wide terminator minus 'c'.
  EXPECT_EQ(CompareWideNarrow(u"ab", "abc"), -'c');
  EXPECT_EQ(CompareWideNarrow(u"\u00E9", "\xE9"), 0);  // the byte as unsigned
  EXPECT_EQ(CompareWideNarrow(u"\u0100", "\xFF"), 1);
  EXPECT_EQ(CompareWideNarrowN(u"abcX", "abcY", 3), 0);
  EXPECT_EQ(CompareWideNarrowN(u"x", "y", 0), 0);
  EXPECT_EQ(CompareWideNarrowNoCase(u"Content-Type", "CONTENT-type"), 0);
  EXPECT_EQ(CompareWideNarrowNoCase(u"\u00E9", "\xC9"), 0x20);  // no folding beyond ASCII
  EXPECT_EQ(CompareWideNarrowNoCaseN(u"FILE://", "file:", 5), 0);
  // A length of -1 compares as far as the narrow text reaches, which makes it a prefix test. With
  // 6, the narrow terminator is compared with '/' and differs.
  EXPECT_EQ(CompareWideNarrowNoCaseN(u"FILE://", "file:", -1), 0);
  EXPECT_NE(CompareWideNarrowNoCaseN(u"FILE://", "file:", 6), 0);
}

TEST(WideString, FindsNarrowTextInWideText) {
  const char16_t* text = u"see File: here";
  EXPECT_EQ(FindNarrowInWide(text, "File"), text + 4);
  EXPECT_EQ(FindNarrowInWide(text, "file"), nullptr);
  EXPECT_EQ(FindNarrowInWideNoCase(text, "FILE:"), text + 4);
  EXPECT_EQ(FindNarrowInWide(text, ""), text);
  // Unlike strstr, an empty needle is not found in an empty text, though it is found at the start
  // of any other text tried here.
  EXPECT_EQ(FindNarrowInWide(u"", ""), nullptr);
  EXPECT_EQ(FindNarrowInWide(u"", "x"), nullptr);
  EXPECT_EQ(FindNarrowInWide(u"ab", "abc"), nullptr);
  const char16_t* repeated = u"aaab";
  // The try at offset 0 fails on its third unit. The search must resume at offset 1, not at the
  // mismatch, or it would miss this match.
  EXPECT_EQ(FindNarrowInWide(repeated, "aab"), repeated + 1);

  const char16_t* url = u"path?q=1#top";
  // The earliest hit in the text wins, whatever the order of the set: '?' at 4 comes before '#' at
  // 8.
  EXPECT_EQ(FindAnyNarrowCharInWide(url, "#?"), url + 4);
  EXPECT_EQ(SpanToAnyNarrowChar(url, "#?"), 4);
  EXPECT_EQ(FindAnyNarrowCharInWide(url, "!"), nullptr);
  // With no hit, the span is the whole length, where the find above returns null.
  EXPECT_EQ(SpanToAnyNarrowChar(url, "!"), 12);
  EXPECT_EQ(SpanToAnyNarrowChar(u"ca\u00E9", "\xE9"), 2);
}

TEST(WideString, FormEscapes) {
  struct Case {
    const char16_t* text;
    const char* escaped;
  };
  // Units up to 0xFF become a single byte, so U+00E9 is %E9 and not its UTF-8 form; larger ones
  // become UTF-8, as U+20AC gives E2 82 AC. A surrogate pair is joined into one four-byte
  // sequence, and a lone surrogate becomes U+FFFD, EF BF BD.
  const Case cases[] = {
      {u"a b\r\n", "a+b%0D%0A"},  // CR LF is one line break
      {u"\r", "%0D%0A"},
      {u"\n", "%0D%0A"},
      {u"x\n\ry", "x%0D%0A%0D%0Ay"},  // LF then CR: two breaks
      {u"\r\r\n", "%0D%0A%0D%0A"},
      {u"~", "%7E"},
      {u"Az09@$-_.!*(),", "Az09@$-_.!*(),"},
      {u"&=+%/", "%26%3D%2B%25%2F"},
      {u"\u00E9\u00FF", "%E9%FF"},
      {u"\u20AC", "%E2%82%AC"},
      {u"\u07FF", "%DF%BF"},
      {u"\U0001F600", "%F0%9F%98%80"},
      {u"\xD800x", "%EF%BF%BDx"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    int measured = FormEscapeWide(nullptr, c.text);
    char16_t buffer[64];
    int written = FormEscapeWide(buffer, c.text);
    EXPECT_EQ(std::u16string(buffer), W(c.escaped));
    EXPECT_EQ(measured, written);
    EXPECT_EQ(written, static_cast<int>(std::string(c.escaped).size()));
  }
  // A null text gives -1, which keeps it apart from an empty one, whose length is 0.
  EXPECT_EQ(FormEscapeWide(nullptr, nullptr), -1);
}

TEST(WideString, HtmlEscapesAndConverters) {
  EXPECT_STREQ(HtmlEscapeOf(u'"'), "&quot;");
  EXPECT_STREQ(HtmlEscapeOf(u'&'), "&amp;");
  EXPECT_STREQ(HtmlEscapeOf(u'<'), "&lt;");
  EXPECT_STREQ(HtmlEscapeOf(u'>'), "&gt;");
  EXPECT_STREQ(HtmlEscapeOf(u'\u00A0'), "&nbsp;");
  // Null means the unit has no escape and can be copied as it is.
  EXPECT_EQ(HtmlEscapeOf(u'\''), nullptr);
  EXPECT_EQ(HtmlEscapeOf(u'a'), nullptr);

  const char16_t* source = u"<a href=\"x\">&\u00A0</a>";
  int n = static_cast<int>(sys_wcslen(source));
  int measured = HtmlEscapeConverter(nullptr, source, n);
  char16_t out[80];
  EXPECT_EQ(HtmlEscapeConverter(out, source, n), measured);
  // The result is read by its length, so this does not depend on a terminator being written.
  EXPECT_EQ(std::u16string(out, static_cast<size_t>(measured)),
            u"&lt;a href=&quot;x&quot;&gt;&amp;&nbsp;&lt;/a&gt;");

  EXPECT_EQ(CopyNarrowConverter(nullptr, "abc", 10), 3);  // stops at the terminator
  EXPECT_EQ(CopyNarrowConverter(out, "ab\xE9", 2), 2);
  EXPECT_EQ(std::u16string(out, 2), u"ab");
}

TEST(WideString, CollapsesWhitespaceRuns) {
  struct Case {
    const char16_t* text;
    const char16_t* collapsed;
  };
  // Runs at either end shrink to one space and are not trimmed away. U+00A0 is not whitespace
  // here, so it survives next to a space.
  const Case cases[] = {
      {u"  a \t\r\n b  ", u" a b "},
      {u"a\u000Bb\u000Cc", u"a b c"},
      {u"plain", u"plain"},
      {u"   ", u" "},
      {u"", u""},
      {u"a\u00A0 b", u"a\u00A0 b"},
  };
  for (const Case& c : cases) {
    char16_t separate[32];
    EXPECT_EQ(CollapseWhitespace(separate, c.text), static_cast<int>(std::u16string(c.collapsed).size()));
    EXPECT_EQ(std::u16string(separate), c.collapsed);
    std::u16string in_place = c.text;
    // Collapsing in place works because the output is never longer than the input read so far. The
    // string object keeps its old size, so the check below reads up to the new terminator.
    CollapseWhitespace(&in_place[0], in_place.c_str());
    EXPECT_EQ(std::u16string(in_place.c_str()), c.collapsed);
  }
  char16_t out[4] = {u'x'};
  EXPECT_EQ(CollapseWhitespace(out, nullptr), 0);
  // The array began with 'x', so a zero here proves that a null source still yields a terminated
  // empty text.
  EXPECT_EQ(out[0], 0);
  // A null output gives 0 and not a measured length, unlike the escapers.
  EXPECT_EQ(CollapseWhitespace(nullptr, u"a"), 0);
}

}  // namespace
