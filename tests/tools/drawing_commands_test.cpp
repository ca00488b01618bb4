/*
 * Runs the stock-images and text commands and checks their exit status, their printed lines and
 * the pixels of the PNG they write, read back with PortReadPng. Expected text widths come from
 * ReferenceExtents on the same font file, so the font must be installed at the path in kSans.
 * Images go under the build directory and are removed at the end of a test; a failed ASSERT
 * returns earlier and leaves the image there to look at.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "port/png_file.h"
#include "tests/port/font_reference.h"
#include "tests/tools/run_command.h"

namespace {

const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct ToolRun {
  int status;
  std::string out;  // stdout and stderr
};

ToolRun RunTool(const std::string& arguments) {
  ToolRun run{-1, ""};
  // The leading :: is needed: inside this namespace the plain name finds the one-argument function
  // above and hides the global one.
  run.out = ::RunTool(arguments, &run.status);
  return run;
}

std::string OutPath(const char* name) {
  return std::string(LORVASIL_BINARY_DIR) + "/tests/" + name;
}

TEST(StockImagesCommand, DrawsTheImagesSideBySideOnWhite) {
  std::string path = OutPath("tools_stock_images.png");
  ToolRun run = RunTool("stock-images " + path);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "image 0 7x5 at 2,2");
  EXPECT_NE(run.out.find("image 14 5x5 at 166,2\n"), std::string::npos);
  auto png = PortReadPng(path);
  ASSERT_TRUE(png);
  // The last image starts at 166 and is 5 wide, and a margin of 2 follows: 166 + 5 + 2 = 173.
  EXPECT_EQ(png->width(), 173);
  EXPECT_EQ(png->height(), 17);
  EXPECT_EQ(png->GetPixel(2, 2), 0xFFFFFFu);  // transparent corner of the up arrow
  EXPECT_EQ(png->GetPixel(5, 2), 0x000000u);  // its tip
  EXPECT_EQ(png->GetPixel(38, 2), 0x909090u);  // grey rim of the checked radio button
  // Offset 4,4 is the last pixel of the 5x5 image, so the square must be filled to its corner.
  EXPECT_EQ(png->GetPixel(166 + 4, 2 + 4), 0x000000u);  // square bullet
  EXPECT_EQ(png->GetPixel(172, 16), 0xFFFFFFu);
  std::remove(path.c_str());
}

// In the argument string the literal is split after \xAC because a hex escape would otherwise take
// the following 5 as another digit.
TEST(TextCommand, PrintsOneExtentPerUnitAndDrawsTheLine) {
  std::string path = OutPath("tools_text.png");
  // A surrogate pair, pinned font: the extents are the font's own at
  // 9 points (12 pixels), computed from the font file.
  ToolRun run = RunTool("text \"Hello, W\xC3\xB6rld \xE2\x82\xAC" "5 \xE2\x80\x94 AV Ta fi \xF0\x9D\x94\xB8!\" --font " +
                    kSans + " --size 9 " + path);
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<int> reference =
      ReferenceExtents(kSans, 12, u"Hello, W\u00f6rld \u20ac5 \u2014 AV Ta fi \U0001D538!");
  // The line has 29 characters, but the surrogate pair counts as two units.
  ASSERT_EQ(reference.size(), 30u);
  std::string expected;
  for (int width : reference) expected += (expected.empty() ? "" : " ") + std::to_string(width);
  EXPECT_EQ(run.out, expected + "\n");
  // Extents are measured from the start of the line, so the last one is the full width.
  const int width = reference.back();
  auto png = PortReadPng(path);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width(), width + 8);
  EXPECT_EQ(png->height(), 14 + 8);  // the 9-point line height and the margins
  int dark = 0;
  for (int y = 0; y < png->height(); ++y)
    for (int x = 0; x < png->width(); ++x) {
      // Ink may pass the last extent by two pixels. With a height of 22, the rows allowed are 4 to
      // 20.
      bool in_text = x >= 4 && x < 4 + width + 2 && y >= 4 && y < png->height() - 1;
      if (png->GetPixel(x, y) != 0xFFFFFFu) {
        ++dark;
        EXPECT_TRUE(in_text) << x << "," << y;
      }
    }
  // A blank image would pass the loop above, so some ink is required.
  EXPECT_GT(dark, 100);
  std::remove(path.c_str());
}

TEST(TextCommand, BadInputIsAOneLineError) {
  const std::string out = " " + OutPath("tools_text_bad.png");
  const std::string cases[] = {
      "text \"\xFF\" --font " + kSans + " --size 9" + out,
      "text x --font /nonexistent/font.ttf --size 9" + out,
      "text x --font " + kSans + " --size 0" + out,
      "text x --font " + kSans + " --size 12pt" + out,
      "text x --size 9" + out,
      "text x --font " + kSans + " --size",
      "text x --font " + kSans + " --size 9 /nonexistent-dir/out.png",
  };
  for (const std::string& arguments : cases) {
    ToolRun run = RunTool(arguments);
    EXPECT_NE(run.status, 0) << arguments;
    // Since out holds both streams, this also fails if anything is printed before the error.
    EXPECT_EQ(run.out.find("lorvasil-headless text: "), 0u) << run.out;
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
  }
}

}  // namespace
