// A directory listing of a file with any name: the name must never add markup
// to the page (every "<" and "'" of the page belongs to the page itself).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/file_scheme.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/port/temp_dir.h"

namespace {

std::string g_folder;

void Collect(void* context, const char* text) { *static_cast<std::string*>(context) += text; }

size_t Count(const std::string& text, char c) {
  size_t n = 0;
  for (char x : text) n += x == c;
  return n;
}

std::string ListingWith(const std::string& name) {
  std::string path = g_folder + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::string();
  std::fclose(file);
  std::string page;
  WriteDirectoryListingTo(g_folder.c_str(), Collect, &page);
  std::remove(path.c_str());
  return page;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Kept for the whole run; removed when the process ends.
  static TempDir folder("listing-fuzz");
  g_folder = folder.path();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty() || size == 0 || size > 200) return 0;
  std::string name(reinterpret_cast<const char*>(data), size);
  for (char& c : name) {
    if (c == '/' || c == 0) c = '_';
  }
  if (name == "." || name == "..") return 0;
  // Only listed names matter: give the name a listed extension.
  name += ".txt";
  std::string plain = ListingWith("plain.txt");
  std::string page = ListingWith(name);
  if (page.empty() || plain.empty()) return 0;
  for (char c : {'<', '>', '\'', '"'}) {
    if (Count(page, c) != Count(plain, c)) fuzz::Fail("a file name changed the markup");
  }
  return 0;
}
