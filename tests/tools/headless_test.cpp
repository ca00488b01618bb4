#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include "tests/tools/run_command.h"


namespace {

TEST(Headless, HelpListsItself) {
  int status = -1;
  std::string out = RunTool("help", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("help"), std::string::npos);
}

TEST(Headless, UnknownCommandIsAOneLineError) {
  int status = 0;
  std::string out = RunTool("no-such-command", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("unknown command"), std::string::npos);
  EXPECT_EQ(out.find('\n'), out.size() - 1);
}

}  // namespace
