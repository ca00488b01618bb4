/*
 * Checks printf-style formatting at three levels: against the C library where both agree, through
 * a bounded buffer, and through a caller-supplied sink. Format serves most cases and compares the
 * returned count with the text length, so an expectation on its text checks the count as well.
 * RecordingSink puts a callback in place of the buffer and logs what it is offered, which shows
 * how output is split and what a short or failed write does. Rules that depart from C's printf are
 * held as literal strings.
 */
#include "platform/sys_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The length is measured up to the first terminator, so a format whose output holds a zero byte
// would fail the count check.
std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list arguments;
  va_start(arguments, format);
  int n = sys_vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  EXPECT_EQ(n, static_cast<int>(std::string(buffer).size()));
  return buffer;
}

// Where the layer's rules agree with C's printf, glibc is the reference.
TEST(SysFormat, AgreesWithCPrintfOnCommonIntegerAndTextConversions) {
  struct Case {
    const char* format;
    int value;
  };
  // The h size keeps the low 16 bits: 65535 prints as -1 with %hd, and 0x18000 becomes 0x8000,
  // which is -32768. The smallest int is written as a subtraction because 2147483648 does not fit
  // an int literal.
  const Case cases[] = {
      {"%d", 0},        {"%d", -42},      {"%i", 2147483647}, {"%d", -2147483647 - 1},
      {"%5d", 42},      {"%-5d|", 42},    {"%05d", 42},       {"%05d", -42},
      {"%+d", 42},      {"%+d", -42},     {"% d", 42},        {"% +d", 42},
      {"%+5d", 42},     {"%.3d", 5},      {"%8.3d", -5},      {"%-8.3d|", 5},
      {"%u", -1},       {"%x", 255},      {"%X", 255},        {"%8x", 0xBEEF},
      {"%#x", 255},     {"%#X", 255},     {"%#8x", 255},      {"%#08x", 255},
      {"%#-8x|", 255},  {"%o", 8},        {"%#o", 8},         {"%#5o", 8},
      {"%#o", 0},       {"%hd", 65535},   {"%hu", 65535},     {"%hd", 0x18000},
      {"%hx", 0x12345}, {"%c", 'A'},        {"%3c|", 'A'},
      {"%-3c|", 'A'},   {"a%%b", 0},        {"%.0x", 1},
  };
  for (const Case& c : cases) {
    char expected[128];
    std::snprintf(expected, sizeof expected, c.format, c.value);
    EXPECT_EQ(Format(c.format, c.value), expected) << c.format;
  }
  const char* texts[] = {"abcdef", "", "x"};
  const char* text_formats[] = {"%s", "%.3s", "%10s|", "%-10s|", "%2s", "%.0s|", "%*s|"};
  for (const char* t : texts)
    for (const char* f : text_formats) {
      char expected[128];
      // The starred format takes an extra int before the text, so it needs its own call. Width -7
      // means left-justified in 7 columns: "x" gets six spaces after it.
      bool star = std::string(f).find('*') != std::string::npos;
      if (star)
        std::snprintf(expected, sizeof expected, f, -7, t);
      else
        std::snprintf(expected, sizeof expected, f, t);
      EXPECT_EQ(star ? Format(f, -7, t) : Format(f, t), expected) << f << " " << t;
    }
}

TEST(SysFormat, OwnRulesForSignsPrefixesAndFill) {
  EXPECT_EQ(Format("%5d|%-5d|%05d", 42, 42, 42), "   42|42   |00042");
  EXPECT_EQ(Format("%x", 255), "ff");
  EXPECT_EQ(Format("%#X", 255), "0XFF");
  EXPECT_EQ(Format("%#x", 0), "0x0");  // the prefix is written for 0 as well
  EXPECT_EQ(Format("%#o", 8), "010");
  EXPECT_EQ(Format("%.0d", 0), "0");  // at least one digit
  EXPECT_EQ(Format("%+u|% x|%+o", 5u, 10u, 8u), "+5| a|+10");  // sign flags on unsigned too
  EXPECT_EQ(Format("%hd|%hu", 65535, 65535), "-1|65535");
  EXPECT_EQ(Format("%D|%U|%O", -3, 4294967295u, 8u), "-3|4294967295|10");
  // The octal prefix does not count against the width when zeros fill.
  EXPECT_EQ(Format("%#05o", 8), "000010");
  // With blank fill the prefix does count: 0xff is four characters, so width 6 adds two blanks and
  // widths 4 and 3 add none.
  EXPECT_EQ(Format("%#6x|%#5x|%#4x|%#3x", 255, 255, 255, 255), "  0xff| 0xff|0xff|0xff");
  EXPECT_EQ(Format("%-05d|", 7), "7    |");  // '-' cancels '0'
  EXPECT_EQ(Format("%+ d", 7), "+7");       // '+' cancels ' '
  EXPECT_EQ(Format("%'d%Fd%Nd", 1, 2, 3), "123");
  EXPECT_EQ(Format("%ld|%lx", -7, -1), "-7|ffffffff");  // l is 32 bits, as without it
  // A negative width from the argument list also left-justifies: -4 with 1 gives "1" and three
  // blanks.
  EXPECT_EQ(Format("%*d|%-*d|", -4, 1, 3, 2), "1   |2  |");
  // A negative precision counts as none, so -1 lets the whole text through.
  EXPECT_EQ(Format("%.*s|%.*s", 2, "abc", -1, "abc"), "ab|abc");
}

TEST(SysFormat, CharactersTextsAndOtherConversions) {
  EXPECT_EQ(Format("%c", 0x4142), "B");
  EXPECT_EQ(Format("%lc", 0x4142), "AB");  // high byte, then low byte
  // A high byte of 0xFF or 0 is not written, so only the low byte 0x41 appears.
  EXPECT_EQ(Format("%lc", 0xFF41), "A");
  EXPECT_EQ(Format("%lc", 0x41), "A");
  // The precision cuts the replacement text for null just as it cuts an ordinary text.
  EXPECT_EQ(Format("%s|%.3s", nullptr, nullptr), "(null)|(nu");
  EXPECT_EQ(Format("%q%5y|%3%"), "q    y|  %");  // others are written unchanged, padded
  EXPECT_EQ(Format("abc%"), "abc");     // a format ending after '%' ends there
  EXPECT_EQ(Format("%5"), "");

  int count = -1;
  EXPECT_EQ(Format("abc%n|%d", &count, 5), "abc|5");
  EXPECT_EQ(count, 3);
  // A null target stores nothing but still uses up its argument, so %d reads 9.
  EXPECT_EQ(Format("%n%d", static_cast<int*>(nullptr), 9), "9");

  void* pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234abcd));
  EXPECT_EQ(Format("%p", pointer), "1234abcd");
  EXPECT_EQ(Format("%#p", pointer), "0x1234abcd");
}

TEST(SysFormat, FloatConversionsWriteAFixedTextAndTakeNoArgument) {
  // The 7 has to reach %d: a float conversion that consumed an argument would shift it. The
  // precision in %.2f does not shorten the fixed text.
  for (const char* f : {"%f|%d", "%e|%d", "%E|%d", "%g|%d", "%G|%d", "%Lf|%d", "%.2f|%d"})
    EXPECT_EQ(Format(f, 7), "(non-float printf)|7") << f;
  // The fixed text has 18 characters, so width 20 adds two blanks in front and width -19 one
  // behind.
  EXPECT_EQ(Format("%20f|", 0), "  (non-float printf)|");
  EXPECT_EQ(Format("%-19f|", 0), "(non-float printf) |");
}

// A sink that records each write and can take less or fail.
// The sink's buffer field points back at the recorder.
struct RecordingSink {
  // The sink stores this object's own address, so a copied recorder would still write into the one
  // it was copied from.
  FormatSink sink{reinterpret_cast<char*>(this), 0, 0, &Write};
  std::vector<std::string> writes;
  std::string taken;
  int take_at_most = 1 << 30;
  int fail_on_write = -1;  // index of the write that fails

  // Pieces go into writes as offered but into taken only as far as accepted, so a short write
  // shows as a difference between the two. A failing write is recorded in neither.
  static int Write(FormatSink* s, const char* bytes, int count) {
    RecordingSink* self = reinterpret_cast<RecordingSink*>(s->buffer);
    if (static_cast<int>(self->writes.size()) == self->fail_on_write) return -5;
    self->writes.emplace_back(bytes, static_cast<size_t>(count));
    int took = count < self->take_at_most ? count : self->take_at_most;
    self->taken.append(bytes, static_cast<size_t>(took));
    return took;
  }
  int Run(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int r = sys_vformat(&sink, format, arguments);
    va_end(arguments);
    return r;
  }
};

TEST(SysFormat, StagesOutputAndAddsUpWhatTheSinkTook) {
  RecordingSink r;
  std::string long_text(200, 'x');
  // The result adds up the accepted bytes: 8 + 200 + 9 + 5 = 222.
  EXPECT_EQ(r.Run("run one %s run two %d", long_text.c_str(), 12345), 222);
  // The literal run in one write, the conversion in 82-byte pieces.
  std::vector<std::string> expected = {"run one ", std::string(82, 'x'), std::string(82, 'x'),
                                       std::string(36, 'x'), " run two ", "12345"};
  EXPECT_EQ(r.writes, expected);

  RecordingSink partial;
  partial.take_at_most = 3;
  // The sink takes 3 bytes of each write and the rest is not offered again: 3 of "abcdef" and 3 of
  // "123456" make 6.
  EXPECT_EQ(partial.Run("abcdef%d", 123456), 6);
  EXPECT_EQ(partial.taken, "abc123");
}

TEST(SysFormat, ANegativeSinkResultStopsFormatting) {
  RecordingSink r;
  r.fail_on_write = 1;
  // Write 0 is the literal "first " and write 1 the digits of the first %d. The sink's -5 comes
  // back in place of the 6 bytes already taken.
  EXPECT_EQ(r.Run("first %d second %d", 1, 2), -5);
  EXPECT_EQ(r.writes, std::vector<std::string>{"first "});
}

TEST(SysFormat, BufferSinkTruncatesAndAlwaysTerminates) {
  char buffer[8];
  // The count is what was stored, not the full length that C's snprintf reports: ten digits into 8
  // bytes give 7.
  EXPECT_EQ(sys_snprintf(buffer, sizeof buffer, "%s", "0123456789"), 7);
  EXPECT_STREQ(buffer, "0123456");
  // "ab", "XYZ" and "cd" fill the 7 usable places, so nothing of 99 is stored.
  EXPECT_EQ(sys_snprintf(buffer, sizeof buffer, "ab%scd%d", "XYZ", 99), 7);
  EXPECT_STREQ(buffer, "abXYZcd");
  EXPECT_EQ(sys_snprintf(buffer, 1, "abc"), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(sys_snprintf(buffer, sizeof buffer, ""), 0);
  EXPECT_STREQ(buffer, "");
  buffer[0] = 'q';
  // With size 0 there is no room even for the terminator; the 'q' shows that the buffer stays
  // untouched.
  EXPECT_EQ(sys_snprintf(buffer, 0, "abc"), 0);
  EXPECT_EQ(buffer[0], 'q');

  char large[64];
  EXPECT_EQ(sys_sprintf(large, "HTTP-GET Connecting to host '%u.%u.%u.%u'...", 127, 0, 0, 1), 42);
  EXPECT_STREQ(large, "HTTP-GET Connecting to host '127.0.0.1'...");
}

}  // namespace
