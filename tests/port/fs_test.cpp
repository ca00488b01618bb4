/*
 * Runs the port's file calls on real files in a temporary folder and checks handles, attributes,
 * sizes and wildcard searches. The fixture's helpers create input with plain stdio, so a fault in
 * the port's own writing cannot hide one in its reading, and they collect a whole search into a
 * vector that tests compare by name, size or attributes. The wildcard matcher needs no files and
 * is tested outside the fixture, on pairs of name and pattern.
 */
#include "port/fs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/port/temp_dir.h"

namespace {

class PortFs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.ok()); }
  std::string Path(const std::string& name) const { return temp_.Path(name); }
  // ASSERT_NE needs a void function and leaves only this helper, so after a failure here the
  // calling test still goes on.
  void WriteFile(const std::string& name, const std::string& bytes) const {
    FILE* f = std::fopen(Path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::vector<PortDirEntry> List(const std::string& pattern) const {
    std::vector<PortDirEntry> found;
    PortDirEntry entry;
    // The first match arrives with the search itself, so the loop stores an entry before it asks
    // for the next. Null means no match or no such folder, and there is then nothing to close.
    PortDirSearch* search = port_find_first(pattern.c_str(), &entry);
    if (!search) return found;
    do found.push_back(entry);
    while (port_find_next(search, &entry));
    // Asking again after the end must still answer 0.
    EXPECT_EQ(port_find_next(search, &entry), 0);
    port_find_close(search);
    return found;
  }
  static std::vector<std::string> Names(const std::vector<PortDirEntry>& entries) {
    std::vector<std::string> names;
    for (const PortDirEntry& e : entries) names.push_back(e.name);
    return names;
  }
  TempDir temp_{"port_fs"};
  const std::string& dir_ = temp_.path();
};

TEST_F(PortFs, ReadsAndWritesFiles) {
  PortFile* f = port_file_open(Path("data").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(port_file_write(f, "0123456789", 10), 10);
  EXPECT_EQ(port_file_close(f), 0);

  f = port_file_open(Path("data").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[8];
  EXPECT_EQ(port_file_read(f, buffer, 8), 8);
  EXPECT_EQ(std::string(buffer, 8), "01234567");
  // Ten bytes read eight at a time come as 8, then 2, then 0 at the end of the file; -1 is kept
  // for errors.
  EXPECT_EQ(port_file_read(f, buffer, 8), 2);
  EXPECT_EQ(port_file_read(f, buffer, 8), 0);
  EXPECT_EQ(port_file_write(f, "x", 1), -1);  // opened for reading only
  EXPECT_EQ(port_file_close(f), 0);

  EXPECT_EQ(port_file_open(Path("absent").c_str(), "rb"), nullptr);
  EXPECT_EQ(port_file_open(dir_.c_str(), "rb"), nullptr);  // directories are not files
  EXPECT_EQ(port_file_open(Path("data").c_str(), "b"), nullptr);  // no such mode
  EXPECT_EQ(port_file_close(nullptr), -1);
}

TEST_F(PortFs, ReportsAttributesAndSizes) {
  WriteFile("plain.txt", "12345");
  WriteFile(".hidden", "");
  WriteFile("locked", "x");
  ASSERT_EQ(chmod(Path("locked").c_str(), 0444), 0);
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);

  // The comparisons are exact: kPortFileNormal stands for a file with no other attribute and is
  // not combined with the hidden or read-only one.
  EXPECT_EQ(port_file_attributes(Path("plain.txt").c_str()), kPortFileNormal);
  EXPECT_EQ(port_file_attributes(Path(".hidden").c_str()), kPortFileHidden);
  EXPECT_EQ(port_file_attributes(Path("locked").c_str()), kPortFileReadOnly);
  EXPECT_EQ(port_file_attributes(Path("sub").c_str()), kPortFileDirectory);
  EXPECT_EQ(port_file_attributes(Path("sub/").c_str()), kPortFileDirectory);
  EXPECT_EQ(port_file_attributes(Path("missing").c_str()), kPortFileInvalidAttributes);
  EXPECT_EQ(port_file_attributes(""), kPortFileInvalidAttributes);
  // The invalid value has the directory bit set, so code that tests only that bit takes a missing
  // path for a folder. Compare with kPortFileInvalidAttributes first.
  EXPECT_TRUE(port_file_attributes(Path("missing").c_str()) & kPortFileDirectory);

  EXPECT_EQ(port_file_size(Path("plain.txt").c_str()), 5);
  // A folder has size 0, like an empty file; only a missing path gives -1.
  EXPECT_EQ(port_file_size(Path("sub").c_str()), 0);
  EXPECT_EQ(port_file_size(Path("missing").c_str()), -1);
}

TEST_F(PortFs, EnumeratesMatchingNamesInByteOrder) {
  // The files are created out of order, so the sorted result cannot come from creation order. In
  // byte order '.' precedes capitals and capitals precede small letters, which puts README before
  // a.jpg.
  WriteFile("b.txt", "bb");
  WriteFile("a.jpg", "aaaa");
  WriteFile("c.html", "");
  WriteFile("README", "r");
  WriteFile(".profile", "");
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
  // Must not turn up in the listing of the parent: a search does not go down into folders.
  WriteFile("sub/inner.txt", "i");
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);

  // "*.*" also finds names without a dot, such as README, and the folder's own "." and ".."
  // entries are left out.
  std::vector<PortDirEntry> all = List(dir_ + "\\*.*");
  EXPECT_EQ(Names(all), (std::vector<std::string>{".profile", "README", "a.jpg", "b.txt", "c.html",
                                                  "dangling", "sub"}));
  ASSERT_EQ(all.size(), 7u);
  // The indexes follow the sorted names: 0 is .profile, 2 is a.jpg, 5 is dangling and 6 is sub.
  EXPECT_EQ(all[2].size, 4u);
  EXPECT_EQ(all[2].attributes, kPortFileNormal);
  EXPECT_EQ(all[0].attributes, kPortFileHidden);
  EXPECT_EQ(all[5].attributes, kPortFileNormal);  // a dangling link is listed as a file
  EXPECT_EQ(all[6].attributes, kPortFileDirectory);
  EXPECT_EQ(all[6].size, 0u);

  EXPECT_EQ(Names(List(dir_ + "/*")), Names(all));
  EXPECT_EQ(Names(List(dir_ + "/*.txt")), std::vector<std::string>{"b.txt"});
  // Here the dot is literal: one character, then a dot. In .profile the "?" takes the leading dot
  // and "p" is not another, so it does not match.
  EXPECT_EQ(Names(List(dir_ + "/?.*")), (std::vector<std::string>{"a.jpg", "b.txt", "c.html"}));
  EXPECT_TRUE(List(dir_ + "/*.gif").empty());
  EXPECT_TRUE(List(dir_ + "/missing\\*.*").empty());
  // Backslashes inside the directory part name folders too.
  EXPECT_EQ(Names(List(dir_ + "\\sub\\*.*")), std::vector<std::string>{"inner.txt"});

  // A leading backslash alone means the root folder, where the test expects to find tmp.
  std::vector<std::string> root = Names(List("\\*.*"));
  EXPECT_NE(std::find(root.begin(), root.end(), "tmp"), root.end());
}

TEST(PortFsNames, MatchWildcards) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // Matching is case-sensitive and covers the whole name. A star may have to give up its first
  // fit: for "abcbc" and "a*bc", stopping at the first "bc" leaves "bc" over, so the star must
  // take "bc" itself. In "mississippi" the stars take "m" and "issip".
  const Case cases[] = {
      {"anything", "*.*", true}, {"noext", "*.*", true},   {"a.b", "*", true},
      {"a.txt", "*.txt", true},  {"a.txt.gz", "*.txt", false}, {"a.TXT", "*.txt", false},
      {"ab", "a?", true},        {"a", "a?", false},         {"abc", "a*c", true},
      {"abcbc", "a*bc", true},   {"abd", "a*c", false},      {"", "*", true},
      {"x", "", false},          {"mississippi", "*iss*pi", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(port_name_matches(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

}  // namespace
