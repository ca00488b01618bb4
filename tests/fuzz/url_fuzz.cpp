// Url parsing against a base, printing, copying and comparing.
#include <string>

#include "url/url.h"
#include "tests/fuzz/fuzz_support.h"

// Text before the first newline is the base and the rest the reference; without a newline a fixed
// base is used. Only the comparison of a copy can fail the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  fuzz::Input input(data, size);
  std::u16string text = fuzz::WideText(&input);
  size_t split = text.find(u'\n');
  std::u16string base_text = split == std::u16string::npos ? u"http://example.test/a/b/c" : text.substr(0, split);
  std::u16string reference = split == std::u16string::npos ? text : text.substr(split + 1);
  Url base(base_text.c_str());
  Url url(reference.c_str(), &base);
  if (char16_t* printed = url.ToNewString()) {
    Url again(printed);
    Url::FreeString(printed);
    again.Equals(url);
  }
  Url copy(url);
  if (copy.Equals(url) != 1 && url.GetScheme() >= 0) {
    // A copy compares equal to what it was copied from.
    fuzz::Fail("copy differs");
  }
  // This changes the copy, so it must follow the comparison.
  copy.SetQuery(u"q=1");
  url.GetHost();
  url.GetPath();
  std::u16string path = reference;
  // Gives the in-place call a terminator inside the string, even when the reference is empty.
  path += u'\0';
  NormalizePathSegments(&path[0]);
  return 0;
}
