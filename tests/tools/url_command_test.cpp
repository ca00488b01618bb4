/*
 * Checks the url command's printed address and parts against exact text, then checks that bad
 * arguments fail with a single line.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include "tests/tools/run_command.h"

namespace {

TEST(UrlCommand, PrintsTheResolvedAddressAndItsParts) {
  // In the first case ".." climbs from /dir/ to the root, giving /img/a.png, and the base's query
  // is dropped. Quoted values are printed with escapes, so one backslash in a path appears as two.
  const struct {
    const char* arguments;
    const char* output;
  } cases[] = {
      {"url 'http://Example.com:8080/dir/page.html?x=1' '../img/a.png#top'",
       "\"http://Example.com:8080/img/a.png#top\"\nscheme http\nhost \"Example.com\"\nport 8080\n"
       "path \"/img/a.png\"\nfragment \"top\"\n"},
      {"url local://home.html",
       "\"local://home.html\"\nscheme local\nhost \"\"\nport 0\npath \"home.html\"\nfragment \"\"\n"},
      {"url 'file:///c:/dir/x.html' 'y\\z.html'",
       "\"file:///c:/dir/y\\\\z.html\"\nscheme file\nhost \"\"\nport 0\npath \"/c:/dir/y\\\\z.html\"\nfragment \"\"\n"},
      // Through the transcoding service: the port stays in the address it fetches.
      {"url http://h:8080/x --transcoder proxy.example",
       "\"http://h:8080/x\"\nscheme http\nhost \"proxy.example\"\nport 80\n"
       "path \"/gwt/n?u=http://h:8080/x\"\nfragment \"\"\n"},
  };
  for (const auto& c : cases) {
    int status = -1;
    EXPECT_EQ(RunTool(c.arguments, &status), c.output) << c.arguments;
    EXPECT_EQ(status, 0) << c.arguments;
  }
}

TEST(UrlCommand, BadInputIsAOneLineError) {
  const char* cases[] = {"url", "url http://h/ 'cache:x'", "url ''", "url http://h/ --transcoder",
                         "url a b c"};
  for (const char* arguments : cases) {
    // Starts at 0 so that the check below passes only if the run stores a failing status.
    int status = 0;
    std::string out = RunTool(arguments, &status);
    EXPECT_NE(status, 0) << arguments;
    // The first newline must also be the last character, so a second line of output fails.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << arguments << ": " << out;
  }
}

}  // namespace
