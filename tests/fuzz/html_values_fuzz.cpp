// Colours, lengths, length lists and character references.
#include <string>
#include <vector>

#include "document/html_entities.h"
#include "document/html_values.h"
#include "tests/fuzz/fuzz_support.h"

// One text goes through the colour, length and list parsers, whose results are not checked, and
// then through both character reference decoders, which must agree on the decoded length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  fuzz::Input input(data, size);
  std::u16string text = fuzz::WideText(&input);
  int32_t length = static_cast<int32_t>(text.size());
  // Starting at 0 gives the formatter below a defined value even if parsing stores nothing.
  uint32_t color = 0;
  ParseHtmlColor(text.c_str(), length, &color);
  HtmlLength value = 0;
  ParseHtmlLength(text.c_str(), length, &value);
  char16_t formatted[64];
  FormatHtmlLength(value, formatted);
  FormatHtmlColor(color, formatted);
  HtmlLength list[8];
  ParseHtmlLengthList(text.c_str(), list, 8);
  CountListItems(text.c_str());

  // References never make a text longer.
  std::u16string terminated = text;
  // One decoder finds the end by the terminator and the other is given a length, so an embedded
  // zero would make them see different texts.
  for (char16_t& c : terminated) {
    if (c == 0) c = u'&';
  }
  std::vector<char16_t> out(terminated.size() + 1);
  int32_t decoded = DecodeEntities(terminated.c_str(), out.data());
  if (decoded < 0 || decoded > static_cast<int32_t>(terminated.size())) fuzz::Fail("grew");
  std::vector<char16_t> in_place(terminated.begin(), terminated.end());
  in_place.push_back(0);
  int32_t again = DecodeEntitiesInPlace(in_place.data(), static_cast<int32_t>(terminated.size()));
  if (again != decoded) fuzz::Fail("in place differs");
  return 0;
}
