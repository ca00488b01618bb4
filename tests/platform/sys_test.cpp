/*
 * Pins down the platform layer's memory, text, number, file and tick functions, with most weight
 * on rules that differ from the C library: comparisons answer exactly -1, 0 or 1, several calls
 * accept null, and parsed numbers wrap in 32 bits. Most rules are tables of cases run in a loop,
 * and the two number parsers share one table. The allocation failure switch and the manual clock
 * are process-wide, so the tests that set them must also reset them. File tests work inside a
 * temporary directory held by their fixture.
 */
#include "platform/sys.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "port/clock.h"
#include "tests/port/temp_dir.h"

namespace {

// --- Memory -------------------------------------------------------------------

TEST(SysMemory, AllocatesZeroesResizesAndDuplicates) {
  char* block = static_cast<char*>(sys_malloc(16));
  ASSERT_NE(block, nullptr);
  // The 16 bytes are 15 characters and the terminator, so the text can be compared as a string
  // after the block has been resized.
  std::memcpy(block, "0123456789abcde", 16);
  block = static_cast<char*>(sys_realloc(block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "0123456789abcde");
  sys_free(block);
  sys_free(nullptr);

  // Count times size gives 300 bytes, and the loop checks each of them.
  unsigned char* zeroed = static_cast<unsigned char*>(sys_calloc(100, 3));
  ASSERT_NE(zeroed, nullptr);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(zeroed[i], 0) << i;
  sys_free(zeroed);

  char* copy = sys_strdup("text");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "text");
  sys_free(copy);
  EXPECT_EQ(sys_strdup(nullptr), nullptr);
}

TEST(SysMemory, FailureSwitchFailsAfterTheGivenCount) {
  // The first two requests, a and b, succeed; the next three fail, whether they come through
  // malloc, strdup or realloc.
  sys_debug_fail_allocations(2);
  void* a = sys_malloc(8);
  void* b = sys_calloc(1, 8);
  void* c = sys_malloc(8);
  char* d = sys_strdup("x");
  void* e = sys_realloc(a, 64);  // fails: `a` stays valid
  // -1 turns the switch off. Left on, it would make allocations in later tests fail.
  sys_debug_fail_allocations(-1);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(e, nullptr);
  void* f = sys_malloc(8);
  EXPECT_NE(f, nullptr);
  // The failed resize left this block with its owner, so it is still freed here, once.
  sys_free(a);
  sys_free(b);
  sys_free(f);
}

// --- 8-bit text -------------------------------------------------------------------

struct CompareCase {
  const char* a;
  const char* b;
  // Used by the two limited comparisons only.
  size_t n;
  // Expected results in order: raw, case-folded, limited, and limited with folding.
  int cmp, icmp, ncmp, nicmp;
};

TEST(SysText, ComparisonsAnswerMinusOneZeroOrOne) {
  // '[' is 0x5B, above 'A' (0x41) but below 'a' (0x61), so its two cases show that folding goes to
  // lower case. A limit of 5 on "abc" stops at the terminator, and a limit of 0 makes any two
  // texts equal.
  const CompareCase cases[] = {
      {"ABC", "abd", 3, -1, -1, -1, -1},
      {"a", "A", 1, 1, 0, 1, 0},
      {"abc", "abc", 5, 0, 0, 0, 0},
      {"abcX", "abcY", 3, -1, -1, 0, 0},
      {"ab", "abc", 3, -1, -1, -1, -1},
      {"Zebra", "apple", 1, -1, 1, -1, 1},  // 'Z' < 'a' raw, 'z' > 'a' folded
      {"[", "a", 1, -1, -1, -1, -1},       // '[' lies between 'Z' and 'a'
      {"[", "A", 1, 1, -1, 1, -1},
      // High bytes compare as signed values: 0xE9 is negative.
      {"\xE9", "a", 1, -1, -1, -1, -1},
      {"x", "y", 0, -1, -1, 0, 0},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(sys_strcmp(c.a, c.b), c.cmp);
    EXPECT_EQ(sys_stricmp(c.a, c.b), c.icmp);
    EXPECT_EQ(sys_strncmp(c.a, c.b, c.n), c.ncmp);
    EXPECT_EQ(sys_strnicmp(c.a, c.b, c.n), c.nicmp);
    // Swapping the operands must flip the sign, and 0 stays 0.
    EXPECT_EQ(sys_stricmp(c.b, c.a), -c.icmp);
  }
  // As signed bytes 0x80 and 0x7F would be -128 and 127 and would sort the other way round, so the
  // middle byte tells the two rules apart.
  unsigned char x[] = {1, 0x80, 3};
  unsigned char y[] = {1, 0x7F, 3};
  EXPECT_EQ(sys_memcmp(x, y, 3), 1);  // memory compares unsigned
  EXPECT_EQ(sys_memcmp(y, x, 3), -1);
  EXPECT_EQ(sys_memcmp(x, y, 1), 0);
}

TEST(SysText, CopiesAndAppends) {
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  sys_strncpy(buffer, "hello", 3);
  EXPECT_EQ(std::string(buffer, 6), "hel###");  // no terminator
  std::memset(buffer, '#', sizeof buffer);
  // C's strncpy would pad with zeros up to the limit. Here "hello" and its terminator take six
  // bytes, and bytes 6 and 7 keep their '#'.
  sys_strncpy(buffer, "hello", 10);
  EXPECT_EQ(std::string(buffer, 8), std::string("hello\0##", 8));  // rest untouched

  sys_strcpy(buffer, "abc");
  // A null source acts as an empty text: the copy clears the buffer, and the append further down
  // changes nothing.
  sys_strcpy(buffer, nullptr);
  EXPECT_STREQ(buffer, "");
  sys_strcpy(buffer, "ab");
  sys_strcat(buffer, "cd");
  sys_strcat(buffer, nullptr);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(sys_strlen(buffer), 4u);

  EXPECT_EQ(sys_strchr(buffer, 'c'), buffer + 2);
  // The terminator counts as part of the text, so searching for 0 finds it at index 4.
  EXPECT_EQ(sys_strchr(buffer, 0), buffer + 4);
  EXPECT_EQ(sys_strchr(buffer, 'z'), nullptr);

  char overlap[] = "abcdef";
  // Source bytes 0-3 and target bytes 2-5 overlap. A plain forward copy would overwrite "cd"
  // before reading it and give "ababab".
  sys_memmove(overlap + 2, overlap, 4);
  EXPECT_STREQ(overlap, "ababcd");
  // The move goes the other way this time, where copying from the back would spoil the source.
  sys_memmove(overlap, overlap + 1, 5);
  EXPECT_STREQ(overlap, "babcdd");
  sys_memset(overlap, 'z', 2);
  EXPECT_STREQ(overlap, "zzbcdd");
}

TEST(SysText, FindsParts) {
  const char* text = "Content-Type: text/HTML";
  EXPECT_EQ(sys_strstr(text, "text"), text + 14);
  EXPECT_EQ(sys_strstr(text, "html"), nullptr);
  EXPECT_EQ(sys_stristr(text, "html"), text + 19);
  EXPECT_EQ(sys_stristr(text, "content-type"), text);
  // An empty search text is not found, whereas C's strstr returns the start of the text.
  EXPECT_EQ(sys_strstr(text, ""), nullptr);
  EXPECT_EQ(sys_strstr("ab", "abc"), nullptr);
  // The attempt at index 0 matches "aa" and then fails on 'b'. The search has to resume at index
  // 1, not behind the characters already matched.
  const char* repeated = "aaab";
  EXPECT_EQ(sys_strstr(repeated, "aab"), repeated + 1);
}

TEST(SysText, AppendMeasuresWithNullBufferThenWrites) {
  // The result is the position after the append, 5 + 3 = 8, even though nothing is written.
  EXPECT_EQ(sys_strappend(nullptr, 5, "abc", 3), 8);
  EXPECT_EQ(sys_strappend(nullptr, 5, "abc", 0), 5);

  // The usual two-pass builder.
  auto build = [](char* out) {
    // Each result is the position for the next call: 4, then 15, then 18. The last count of 3
    // includes the terminator of the literal, so 18 is the full size to allocate.
    int n = sys_strappend(out, 0, "GET ", 4);
    n = sys_strappend(out, n, "/index.html", 11);
    return sys_strappend(out, n, "\r\n", 3);  // with terminator
  };
  int size = build(nullptr);
  ASSERT_EQ(size, 18);
  // The string has exactly the measured size, so the writing pass has no spare room.
  std::string out(static_cast<size_t>(size), '#');
  EXPECT_EQ(build(&out[0]), size);
  EXPECT_STREQ(out.c_str(), "GET /index.html\r\n");
}

// --- UTF-16 text -------------------------------------------------------------------

TEST(SysWideText, ComparesUnitsAsUnsigned) {
  EXPECT_EQ(sys_wcscmp(u"abc", u"abc"), 0);
  EXPECT_EQ(sys_wcscmp(u"\u00E9", u"a"), 1);  // unlike the signed 8-bit compare
  // Read as a signed 16-bit value, 0xFFFF would be -1 and sort below 0x0100.
  EXPECT_EQ(sys_wcscmp(u"\uFFFF", u"\u0100"), 1);
  EXPECT_EQ(sys_wcscmp(u"ab", u"abc"), -1);
  EXPECT_EQ(sys_wcsicmp(u"HTTP", u"http"), 0);
  EXPECT_EQ(sys_wcsicmp(u"\u00C9", u"\u00E9"), -1);  // only A-Z fold
  EXPECT_EQ(sys_wcsncmp(u"abcX", u"abcY", 3), 0);
  EXPECT_EQ(sys_wcsncmp(u"x", u"y", 0), 0);
  EXPECT_EQ(sys_wcsnicmp(u"FILE://", u"file:", 5), 0);
  // Up to five units the texts match. The sixth compares '/' with the terminator, which makes the
  // first text greater.
  EXPECT_EQ(sys_wcsnicmp(u"FILE://", u"file:", 6), 1);
}

TEST(SysWideText, CopiesSearchesAndAppends) {
  char16_t buffer[16];
  sys_wcscpy(buffer, u"ab");
  sys_wcscat(buffer, u"cd");
  EXPECT_EQ(std::u16string(buffer), u"abcd");
  EXPECT_EQ(sys_wcslen(buffer), 4u);
  EXPECT_EQ(sys_wcschr(buffer, u'c'), buffer + 2);
  EXPECT_EQ(sys_wcschr(buffer, 0), buffer + 4);
  EXPECT_EQ(sys_wcschr(buffer, u'z'), nullptr);

  for (char16_t& c : buffer) c = u'#';
  // As in the 8-bit version, reaching the limit leaves the copy without a terminator.
  sys_wcsncpy(buffer, u"hello", 3);
  EXPECT_EQ(std::u16string(buffer, 4), u"hel#");
}

TEST(SysWideText, BoundedAppendTerminatesAfterTheUnitsAppended) {
  struct Case {
    const char16_t* source;
    size_t n;
    const char16_t* result;
    // Index at which the zero must stand; the unit after it must still hold its '#'.
    size_t terminator;
  };
  const Case cases[] = {
      {u"cde", 3, u"abcde", 5},  // 3 units onto length 2: terminator at 5
      {u"cdefg", 3, u"abcde", 5},
      {u"c", 3, u"abc", 3},  // a shorter source: right after it, never past
      {u"", 4, u"ab", 2},
      {u"cd", 0, u"ab", 2},
  };
  for (const Case& c : cases) {
    char16_t buffer[12];
    for (char16_t& u : buffer) u = u'#';
    // This writes indexes 0 to 2 only, so a change at terminator + 1 can come only from the
    // append.
    sys_wcscpy(buffer, u"ab");
    sys_wcsncat(buffer, c.source, c.n);
    EXPECT_EQ(std::u16string(buffer), c.result);
    EXPECT_EQ(buffer[c.terminator], 0);
    EXPECT_EQ(buffer[c.terminator + 1], u'#') << "written past the appended units";
  }
}

// --- Numbers ---------------------------------------------------------------------

TEST(SysNumbers, ParsesWithTheCallersBase) {
  struct Case {
    const char* text;
    int base;
    int32_t value;
  };
  // Base 0 reads the base from the prefix: 0x means 16 and a leading 0 means 8. Base 16 accepts
  // the 0x prefix, while base 10 stops at the 'x' and gives 0. Parsing ends at the first character
  // that is not a digit of the base, so "12" in base 2 gives 1. 4294967297 is 2^32 + 1 and wraps
  // to 1.
  const Case cases[] = {
      {"0x1A", 0, 26},      {"010", 0, 8},         {"010", 10, 10},
      {"0a", 16, 10},       {"  -42xyz", 10, -42}, {"", 10, 0},
      {"0X1f", 16, 31},     {"1f", 16, 31},        {"0x1f", 10, 0},
      {"+7", 10, 7},        {"\t\n\v\f\r 9", 10, 9}, {"z", 36, 35},
      {"Zz", 36, 35 * 36 + 35}, {"12", 2, 1},      {"-", 10, 0},
      {"0", 0, 0},          {"09", 0, 0},          {"2147483647", 10, INT32_MAX},
      {"-2147483648", 10, INT32_MIN},
      // Digits accumulate in 32 bits and wrap.
      {"4294967297", 10, 1}, {"ffffffff", 16, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" base " + std::to_string(c.base));
    EXPECT_EQ(sys_strtol(c.text, c.base), c.value);
    // The cases are ASCII, so widening each character gives the same text in 16-bit units.
    std::u16string wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(sys_wcstol(wide.c_str(), c.base), c.value);
  }
  EXPECT_EQ(sys_strtol(nullptr, 10), 0);
  // 16-bit white space is units 9-13 and 32 only.
  EXPECT_EQ(sys_wcstol(u"\u00A05", 10), 0);
}

TEST(SysNumbers, AgreesWithTheCRuntimeWithinRange) {
  const char* texts[] = {" 123", "-0777", "0x7fffFFFF", "  +0x10", "0", "-2147483647", "1234abc",
                         "077", "0xg"};
  for (const char* text : texts)
    for (int base : {0, 8, 10, 16, 36}) {
      SCOPED_TRACE(std::string(text) + " base " + std::to_string(base));
      // strtol sets errno on failure but does not clear it on success, so it is reset before each
      // call.
      errno = 0;
      long expected = std::strtol(text, nullptr, base);
      // Results outside 32 bits are left out, because there the layer wraps. "0x7fffFFFF" in base
      // 36 is such a case, since 'x' is then a digit.
      if (errno || expected > INT32_MAX || expected < INT32_MIN) continue;
      EXPECT_EQ(sys_strtol(text, base), expected);
    }
}

TEST(SysNumbers, WritesDigitsInAnyBase) {
  // The longest result is 32 binary digits and a terminator.
  char buffer[40];
  // The minus sign is written in every base, so this is "-ff" and not the two's complement digits.
  EXPECT_STREQ(sys_ltoa(-255, buffer, 16), "-ff");
  // This is the one value whose magnitude does not fit an int32_t.
  EXPECT_STREQ(sys_ltoa(INT32_MIN, buffer, 10), "-2147483648");
  EXPECT_STREQ(sys_ltoa(0, buffer, 10), "0");
  EXPECT_STREQ(sys_itoa(-12, buffer, 10), "-12");
  EXPECT_STREQ(sys_ultoa(0xFFFFFFFFu, buffer, 2), "11111111111111111111111111111111");
  EXPECT_STREQ(sys_ultoa(0xFFFFFFFFu, buffer, 10), "4294967295");
  EXPECT_STREQ(sys_ultoa(35, buffer, 36), "z");
  EXPECT_STREQ(sys_ultoa(8, buffer, 8), "10");
  // Bases outside 2 to 36 give an empty text, so the buffer is terminated even then.
  EXPECT_STREQ(sys_ultoa(5, buffer, 1), "");
  EXPECT_STREQ(sys_ultoa(5, buffer, 37), "");
  for (uint32_t v : {1u, 9u, 10u, 4095u, 65536u, 123456789u}) {
    char expected[40];
    std::snprintf(expected, sizeof expected, "%o", v);
    EXPECT_STREQ(sys_ultoa(v, buffer, 8), expected);
    std::snprintf(expected, sizeof expected, "%x", v);
    EXPECT_STREQ(sys_ultoa(v, buffer, 16), expected);
  }
}

TEST(SysCharClasses, AreAsciiOnly) {
  for (int c = 0; c < 256; ++c) {
    bool digit = c >= '0' && c <= '9';
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The answers are reduced to zero or nonzero, as the functions may return any nonzero value
    // for a match.
    EXPECT_EQ(sys_isdigit(c) != 0, digit) << c;
    EXPECT_EQ(sys_isalnum(c) != 0, digit || alpha) << c;
    EXPECT_EQ(sys_iswdigit(static_cast<char16_t>(c)) != 0, digit) << c;
    EXPECT_EQ(sys_iswspace(static_cast<char16_t>(c)) != 0, (c >= 9 && c <= 13) || c == 32) << c;
  }
  EXPECT_FALSE(sys_iswdigit(u'\u0660'));  // ARABIC-INDIC DIGIT ZERO
  EXPECT_FALSE(sys_iswspace(u'\u2003'));
}

// --- Files ---------------------------------------------------------------------

TEST(SysFiles, ModeTextFollowsTheFlags) {
  struct Case {
    int flags;
    const char* mode;
  };
  // In these cases 0x80 adds "b" and 0x100 adds "t"; with both set, as in 0x182, only "b" is
  // written. 0x20 wins over 0x1, so 0x29 gives the same "w+" as 0x28.
  const Case cases[] = {
      {0x82, "rb"},  {0x94, "wb"},  {0x91, "ab"},   {0x2, "r"},     {0x102, "rt"},
      {0x182, "rb"}, {0xA, "rr+"},  {0x8, "r+"},    {0x28, "w+"},   {0x9, "a+"},
      {0x29, "w+"},  {0x88, "r+b"}, {0x1, "a"},     {0x4, "w"},     {0, ""},
  };
  for (const Case& c : cases) {
    char mode[8];
    EXPECT_STREQ(sys_file_mode(c.flags, mode), c.mode) << std::hex << c.flags;
  }
}

class SysFilesOnDisk : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a directory.
  void SetUp() override { ASSERT_TRUE(temp_.ok()); }
  TempDir temp_{"sys_test"};
  // Refers to the path inside temp_, which must therefore be declared, and so constructed, first.
  const std::string& dir_ = temp_.path();
};

TEST_F(SysFilesOnDisk, WritesReadsAndReportsCounts) {
  std::string path = dir_ + "/data.bin";
  SysFile* file = nullptr;
  // By the mode table above, 0x94 opens as "wb", 0x91 as "ab" and 0x82 as "rb".
  ASSERT_EQ(sys_file_open(&file, path.c_str(), 0x94), 0);
  std::string bytes;
  // Steps of 7 run through all 256 byte values, including zero and the line-end characters, so
  // text translation or a stop at zero would show.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
  EXPECT_EQ(sys_file_write(file, bytes.data(), 1000), 1000);
  EXPECT_EQ(sys_file_close(file), 0);

  ASSERT_EQ(sys_file_open(&file, path.c_str(), 0x91), 0);  // append
  EXPECT_EQ(sys_file_write(file, "tail", 4), 4);
  EXPECT_EQ(sys_file_close(file), 0);

  ASSERT_EQ(sys_file_open(&file, path.c_str(), 0x82), 0);
  std::string read;
  // The file has 1004 bytes, so reads of 300 end with a short one of 104 before the 0 at the end
  // of the file.
  char buffer[300];
  int n;
  while ((n = sys_file_read(file, buffer, sizeof buffer)) > 0) read.append(buffer, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(read, bytes + "tail");
  // A negative count answers -1, which stays distinct from the 0 at the end of the file.
  EXPECT_EQ(sys_file_read(file, buffer, -1), -1);
  EXPECT_EQ(sys_file_close(file), 0);
}

TEST_F(SysFilesOnDisk, OpenFailuresAnswerMinusOne) {
  // The start value is not null, so the check below proves that a failed open stores null. It is
  // never used as a file.
  SysFile* file = reinterpret_cast<SysFile*>(1);
  EXPECT_EQ(sys_file_open(&file, (dir_ + "/absent").c_str(), 0x82), -1);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(sys_file_open(&file, dir_.c_str(), 0x82), -1);  // a directory
  EXPECT_EQ(sys_file_open(&file, nullptr, 0x82), -1);
  EXPECT_EQ(sys_file_open(nullptr, dir_.c_str(), 0x82), -1);
  EXPECT_EQ(sys_file_close(nullptr), -1);
}

// --- Ticks ------------------------------------------------------------------------

TEST(SysTicks, ReadThePortClockAndWrap) {
  port_clock_set_manual(true);
  // The clock starts 16 ticks before the 32-bit wrap, so advancing by 32 ends at 16.
  port_clock_set(0xFFFFFFF0u);
  uint32_t before = sys_get_ticks();
  EXPECT_EQ(before, 0xFFFFFFF0u);
  port_clock_advance(0x20);
  uint32_t after = sys_get_ticks();
  EXPECT_EQ(after, 0x10u);
  EXPECT_EQ(after - before, 0x20u);  // differences survive the wrap
  // The second half measures real time, and a clock left on manual would stand still for later
  // tests.
  port_clock_set_manual(false);

  uint32_t a = sys_get_ticks();
  usleep(20000);
  uint32_t elapsed = sys_get_ticks() - a;
  // The lower bound leaves room for coarse ticks and the wide upper bound for a busy machine.
  EXPECT_GE(elapsed, 15u);
  EXPECT_LT(elapsed, 5000u);
}

}  // namespace
