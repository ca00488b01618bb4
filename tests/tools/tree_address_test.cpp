/*
 * Feeds the tree command local and file addresses and checks the dumped tree for each kind of
 * content: a built-in page, HTML, plain text, a directory and a missing file. The files are made
 * in a temporary directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/port/temp_dir.h"
#include "tests/tools/run_command.h"

namespace {

TEST(TreeCommand, LoadsAddressesAsTheBrowserDoes) {
  TempDir temp("tree-address");
  const std::string& dir = temp.path();
  temp.Write("page.html", "<title>T</title><p>hello");
  temp.Write("notes.txt", "a<b");

  int status = -1;
  std::string home = RunTool("tree local://home.html", &status);
  EXPECT_EQ(status, 0);
  // rfind with position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(home.rfind("title \"", 0), 0u) << home;
  EXPECT_EQ(home.find("Server not Found!"), std::string::npos);

  std::string page = RunTool("tree file://" + dir + "/page.html", &status);
  EXPECT_EQ(page, "title \"T\"\nBODY\n  P\n    #text \"hello\"\n");

  std::string text = RunTool("tree file://" + dir + "/notes.txt", &status);
  // Plain text is wrapped in a PRE, and its "<" stays text instead of opening a tag.
  EXPECT_NE(text.find("PRE\n"), std::string::npos) << text;
  EXPECT_NE(text.find("#text \"a<b\""), std::string::npos) << text;

  std::string listing = RunTool("tree file://" + dir + "/", &status);
  EXPECT_EQ(listing.rfind("title \"Index of " + dir + "/\"\n", 0), 0u) << listing;
  EXPECT_NE(listing.find("A href=\"file://notes.txt\""), std::string::npos) << listing;
  EXPECT_EQ(listing.find("page.html"), std::string::npos);

  std::string missing = RunTool("tree file://" + dir + "/missing.html", &status);
  // A missing file still exits with 0, because an error page is loaded in its place.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(missing.rfind("title \"Error\"\n", 0), 0u) << missing;
}

}  // namespace
