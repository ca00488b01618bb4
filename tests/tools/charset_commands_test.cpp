// The decode and encode commands on pages converted by the iconv program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include "tests/port/temp_dir.h"
#include "tests/tools/run_command.h"

namespace {

// The fixtures sit in the source tree and are only read; what the tests write goes to the
// temporary directory.
const std::string kFixtures = std::string(LORVASIL_SOURCE_DIR) + "/tests/fixtures/tools/charsets/";

// Runs a shell command; its standard output, and the exit status.
std::string Shell(const std::string& command, int* status) { return RunCommand(command, status); }

// Binary mode keeps every byte as stored. A file that cannot be opened reads as an empty string,
// so it shows up as a failed comparison.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class CharsetCommands : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a directory.
  void SetUp() override { ASSERT_TRUE(temp.ok()); }
  TempDir temp{"charset"};
  // This refers to a string that temp owns, so temp must stay declared before it.
  const std::string& dir = temp.path();
};

// iconv is the independent reference: it turns the UTF-8 fixture into the charset's bytes, decode
// must give the fixture back, and encode must give iconv's bytes. A mistake made alike in both
// commands would cancel out in a plain round trip.
TEST_F(CharsetCommands, DecodeAndEncodeAgreeWithIconv) {
  struct Case {
    const char* charset;
    const char* iconvName;
    const char* fixture;
  } cases[] = {
      {"Shift_JIS", "SHIFT_JIS", "japanese.html"}, {"EUC-JP", "EUC-JP", "japanese.html"},
      {"euc-kr", "EUC-KR", "korean.html"},        {"big5", "BIG5", "chinese.html"},
      {"windows-1252", "CP1252", "latin.html"},   {"utf-8", "UTF-8", "japanese.html"},
      {"unicode", "UTF-16LE", "korean.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    std::string page = kFixtures + c.fixture;
    std::string bytes = dir + "/bytes";
    int status = -1;
    Shell(std::string("iconv -f UTF-8 -t ") + c.iconvName + " '" + page + "' > '" + bytes + "'",
        &status);
    ASSERT_EQ(status, 0);
    std::string decoded =
        Shell(std::string(LORVASIL_HEADLESS_TOOL) + " decode " + c.charset + " '" + bytes + "'",
            &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(decoded, ReadAll(page));
    std::string encoded =
        Shell(std::string(LORVASIL_HEADLESS_TOOL) + " encode " + c.charset + " '" + page + "'",
            &status);
    EXPECT_EQ(status, 0);
    // Comparing inside EXPECT_TRUE keeps the raw bytes of both strings out of the failure message.
    EXPECT_TRUE(encoded == ReadAll(bytes)) << "encoded bytes differ from iconv's";
  }
}

// Reading in large blocks or in tiny pieces (characters cut between reads,
// a destination of a few units) gives the same text and the same bytes.
TEST_F(CharsetCommands, ChunkSizesChangeNothing) {
  const char* charsets[] = {"Shift_JIS", "EUC-JP", "euc-kr", "big5", "utf-8", "unicode"};
  const std::string tool = LORVASIL_HEADLESS_TOOL;
  std::string page = kFixtures + "japanese.html";
  for (const char* charset : charsets) {
    SCOPED_TRACE(charset);
    std::string bytes = dir + "/bytes";
    int status = -1;
    Shell(tool + " encode " + charset + " '" + page + "' > '" + bytes + "'", &status);
    ASSERT_EQ(status, 0);
    // The runs without --chunk set the baseline that each chunk size must reproduce.
    std::string whole = Shell(tool + " decode " + charset + " '" + bytes + "'", &status);
    std::string encoded = ReadAll(bytes);
    for (const char* chunk : {"1", "2", "5", "4096"}) {
      SCOPED_TRACE(chunk);
      EXPECT_EQ(Shell(tool + " decode --chunk " + chunk + " " + charset + " '" + bytes + "'", &status),
                whole);
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(Shell(tool + " encode --chunk " + chunk + " " + charset + " '" + page + "'",
                        &status) == encoded);
    }
  }
}

TEST_F(CharsetCommands, BadInputIsAOneLineError) {
  std::string page = kFixtures + "latin.html";
  const std::string tool = LORVASIL_HEADLESS_TOOL;
  for (const std::string& arguments :
       {"decode latin1 '" + page + "'", "encode x-unknown '" + page + "'",
       std::string("decode utf-8 '") + dir + "/missing'", std::string("encode utf-8 '") + dir + "'",
       std::string("decode utf-8"), "decode --chunk 0 utf-8 '" + page + "'",
       "encode --chunk x utf-8 '" + page + "'"}) {
    SCOPED_TRACE(arguments);
    int status = 0;
    // The order of the redirections matters: stderr first takes over the captured stdout, then
    // stdout is dropped, so out holds error text alone.
    std::string out = Shell(tool + " " + arguments + " 2>&1 >/dev/null", &status);
    EXPECT_NE(status, 0);
    // The next check needs a non-empty string: on an empty one, find gives npos and size() - 1
    // wraps to the same value, so it would pass.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  }
  int status = 0;
  // Here stderr is dropped instead: a refused charset must leave nothing on stdout.
  EXPECT_EQ(Shell(tool + " decode latin1 '" + page + "' 2>/dev/null", &status), "");
}

// A character cut off by the end of the file is shown as U+FFFD.
TEST_F(CharsetCommands, CutCharacterAtTheEnd) {
  std::string path = dir + "/cut";
  // The unnamed stream closes at the end of this statement, so the bytes are in the file before
  // the tool reads it. E2 82 begins a three-byte character, such as E2 82 AC for the euro sign;
  // the two bytes together become one U+FFFD, and the exit status stays 0.
  std::ofstream(path, std::ios::binary) << "ab\xE2\x82";
  int status = -1;
  EXPECT_EQ(Shell(std::string(LORVASIL_HEADLESS_TOOL) + " decode utf-8 '" + path + "'", &status),
            "ab\xEF\xBF\xBD");
  EXPECT_EQ(status, 0);
}

}  // namespace
