#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>
#include "tests/tools/run_command.h"


namespace {

TEST(Headless, HelpListsItself) {
  int status = -1;
  std::string out = RunTool("help", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("help"), std::string::npos);
}

// Every command line of the help has its description in one column, and
// the synopses show every option the commands take.
TEST(Headless, HelpListsEveryOptionInAlignedColumns) {
  int status = -1;
  std::string out = RunTool("help", &status);
  ASSERT_EQ(status, 0);
  size_t begin = out.find("commands:\n");
  ASSERT_NE(begin, std::string::npos);
  size_t end = out.find("\n\n", begin);
  std::string block = out.substr(begin + 10, end - begin - 10);
  std::vector<std::string> lines;
  for (size_t at = 0; at <= block.size();) {
    size_t next = block.find('\n', at);
    if (next == std::string::npos) next = block.size();
    lines.push_back(block.substr(at, next - at));
    at = next + 1;
  }
  size_t column = std::string::npos;
  int described = 0;
  for (const std::string& line : lines) {
    ASSERT_EQ(line.compare(0, 2, "  "), 0) << line;
    // The description starts after the first run of three spaces past the
    // synopsis, or after the indent on a line of its own.
    size_t gap = line.find("   ", 2);
    size_t start = line.find_first_not_of(' ', gap == std::string::npos ? line.size() : gap);
    if (gap == std::string::npos || start == std::string::npos) continue;
    if (column == std::string::npos) column = start;
    EXPECT_EQ(start, column) << line;
    ++described;
  }
  EXPECT_GE(described, 10);
  for (const char* option : {"--bold", "--italic", "--font FACE", "--size PT", "--chunk N",
                             "--transcoder HOST"}) {
    EXPECT_NE(block.find(option), std::string::npos) << option;
  }
}

TEST(Headless, UnknownCommandIsAOneLineError) {
  int status = 0;
  std::string out = RunTool("no-such-command", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("unknown command"), std::string::npos);
  EXPECT_EQ(out.find('\n'), out.size() - 1);
}

}  // namespace
