#include <gtest/gtest.h>

#include <cstdio>
#include <string>


namespace {

std::string RunTool(const std::string& arguments, int* status) {
  std::string command = std::string(LORVASIL_HEADLESS_TOOL) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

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
