/*
 * Checks how a shared library is loaded on demand into a table of function pointers, with zlib as
 * the real library and made-up names for the failures. Get loads on first use and returns the
 * table, or null with a one-line reason, while IfLoaded reports the table without loading
 * anything. Each test builds its own PortLazyLibrary, so each starts unloaded.
 */
#include "port/shared_library.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

// Declared so that its type is known; no library defines it.
extern "C" int lorvasil_function_no_library_has(int);

namespace {

// The list macro applies X to each function name; the table gets a member of the same name for
// each, called as zlib->crc32(...).
#define ZLIB_FUNCTIONS(X) X(zlibVersion) X(crc32)
PORT_LIBRARY_TABLE(Zlib, ZLIB_FUNCTIONS)

#define ZLIB_AND_MISSING(X) X(zlibVersion) X(lorvasil_function_no_library_has)
PORT_LIBRARY_TABLE(ZlibAndMissing, ZLIB_AND_MISSING)

bool OneLine(const std::string& text) { return text.find('\n') == std::string::npos; }

TEST(SharedLibrary, FunctionsAreCalledThroughTheTable) {
  PortLazyLibrary<Zlib> library({"libz.so.1"});
  EXPECT_EQ(library.IfLoaded(), nullptr);  // nothing is loaded before the first use
  std::string error;
  const Zlib* zlib = library.Get(&error);
  ASSERT_NE(zlib, nullptr) << error;
  EXPECT_EQ(library.IfLoaded(), zlib);
  EXPECT_STREQ(zlib->zlibVersion(), zlibVersion());
  const unsigned char text[] = "lorvasil";
  // The length 8 leaves out the terminating zero of "lorvasil".
  EXPECT_EQ(zlib->crc32(0, text, 8), crc32(0, text, 8));
  EXPECT_EQ(library.Get(), zlib);  // loaded once
}

TEST(SharedLibrary, MissingLibraryGivesOneLineNamingIt) {
  // The names are not alternatives: libz.so.1 loads, yet the missing second file makes the whole
  // Get fail.
  PortLazyLibrary<Zlib> library({"libz.so.1", "libno-such-library-lorvasil.so.0"});
  for (int attempt = 0; attempt < 2; ++attempt) {  // the same answer on every call
    std::string error;
    EXPECT_EQ(library.Get(&error), nullptr);
    EXPECT_EQ(error.rfind("cannot load libno-such-library-lorvasil.so.0: ", 0), 0u) << error;
    // The dynamic loader's reason follows.
    EXPECT_NE(error.find("cannot open shared object file"), std::string::npos) << error;
    EXPECT_TRUE(OneLine(error)) << error;
  }
  EXPECT_EQ(library.IfLoaded(), nullptr);
}

TEST(SharedLibrary, MissingNameGivesOneLineNamingLibraryAndName) {
  // The file is found and zlibVersion exists in it, so a single unresolved name is enough to
  // withhold the whole table.
  PortLazyLibrary<ZlibAndMissing> library({"libz.so.1"});
  std::string error;
  EXPECT_EQ(library.Get(&error), nullptr);
  EXPECT_EQ(error.rfind("cannot load libz.so.1: ", 0), 0u) << error;
  EXPECT_NE(error.find("lorvasil_function_no_library_has"), std::string::npos) << error;
  EXPECT_TRUE(OneLine(error)) << error;
}

TEST(SharedLibrary, OtherFilesOnlyBeforeTheFirstUse) {
  PortLazyLibrary<Zlib> library({"libno-such-library-lorvasil.so.0"});
  EXPECT_TRUE(library.UseFiles({"libz.so.1"}));
  ASSERT_NE(library.Get(), nullptr);
  // Refused because Get has already loaded libz.so.1; the table stays available afterwards.
  EXPECT_FALSE(library.UseFiles({"libno-such-library-lorvasil.so.0"}));
  EXPECT_NE(library.Get(), nullptr);
}

TEST(SharedLibrary, ThreadsThatAskAtOnceGetTheSameTable) {
  PortLazyLibrary<Zlib> library({"libz.so.1"});
  // Sized before the threads start, so each writes its own slot without a lock, and the slots are
  // read only after the joins.
  std::vector<const Zlib*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&library, &seen, i] { seen[i] = library.Get(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const Zlib* table : seen) EXPECT_EQ(table, seen[0]);
  EXPECT_NE(seen[0], nullptr);
}

}  // namespace
