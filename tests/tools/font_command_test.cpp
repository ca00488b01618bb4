/*
 * Runs the font command with style options and compares its whole output: the packed font word
 * with its fields, the line metrics and the CSS form. The word and CSS lines are written out by
 * hand, while the metrics line is built from FontLineHeight, so it follows the port's own numbers.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics_port.h"
#include "tests/tools/run_command.h"

namespace {

// The division drops the remainder: a line height of 14 gives 56 / 5 = 11, so the ascent is 12.
std::string Font(int32_t points) {
  int32_t line = FontLineHeight(points);
  return "font line-height " + std::to_string(line) + " ascent " + std::to_string(line * 4 / 5 + 1) +
         "\n";
}

TEST(FontCommand, ComposesWordsAsElementsDo) {
  struct Case {
    const char* arguments;
    std::string expected;
  };
  // Bit 0 of the word is bold, bit 1 italic, the nine bits from bit 2 the size, and the family
  // starts at bit 11. So 0x1043 is 2 * 0x800 + 16 * 4 + 3: family 2, 16 points, bold and italic.
  // Nine bits hold at most 511, hence the result for 520pt. Base 0x001f is 7 points, bold and
  // italic; the options clear both bits and step the size to 6, giving 0x0018.
  const Case cases[] = {
      {"", "word 0x0020 family 0 size 8 bold 0 italic 0\n" + Font(8) +
               "css \"Arial\" 8pt normal 400\n"},
      {"--size larger", "word 0x0024 family 0 size 9 bold 0 italic 0\n" + Font(9) +
                            "css \"Arial\" 9pt normal 400\n"},
      {"--base 0x0050 --size larger",  // 20 points stay 20
       "word 0x0050 family 0 size 20 bold 0 italic 0\n" + Font(20) +
           "css \"Arial\" 20pt normal 400\n"},
      {"--base 0x001f --size smaller --weight normal --style normal",
       "word 0x0018 family 0 size 6 bold 0 italic 0\n" + Font(6) + "css \"Arial\" 6pt normal 400\n"},
      {"--family \"'Times', serif\" --size 2em --style italic --weight bold",
       "word 0x1043 family 2 size 16 bold 1 italic 1\n" + Font(16) +
           "css \"Times\" 16pt italic 700\n"},
      {"--family monospace --size 150% --weight 900",
       "word 0x0831 family 1 size 12 bold 1 italic 0\n" + Font(12) +
           "css \"Courier\" 12pt normal 700\n"},
      // 40 points are drawn with the 36-point font; 520 points stay in the
      // word's field.
      {"--size 40pt", "word 0x00a0 family 0 size 40 bold 0 italic 0\n" + Font(36) +
                          "css \"Arial\" 40pt normal 400\n"},
      {"--size 520pt", "word 0x07fc family 0 size 511 bold 0 italic 0\n" + Font(36) +
                           "css \"Arial\" 511pt normal 400\n"},
      {"--family Unknown --style oblique --weight 600",
       "word 0x0020 family 0 size 8 bold 0 italic 0\n" + Font(8) + "css \"Arial\" 8pt normal 400\n"},
  };
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(RunTool(std::string("font ") + c.arguments, &status), c.expected) << c.arguments;
    EXPECT_EQ(status, 0) << c.arguments;
  }
}

TEST(FontCommand, BadArgumentsAreOneLineErrors) {
  // 0x10000 is one more than a 16-bit word can hold.
  for (const char* arguments :
       {"--size bogus", "--weight heavy", "--style slanted", "--size", "--base 0x10000",
        "--base -1", "--base zz", "--colour red", "--size inherit"}) {
    int status = -1;
    std::string out = RunTool(std::string("font ") + arguments, &status);
    EXPECT_NE(status, 0) << arguments;
    // With a start position of 0, rfind can match only at the beginning of the output.
    EXPECT_EQ(out.rfind("lorvasil-headless font: ", 0), 0u) << arguments << ": " << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << arguments << ": " << out;
  }
}

}  // namespace
