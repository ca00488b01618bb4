// lorvasil-headless encode CHARSET FILE
//
// Reads UTF-8 text and writes the bytes the encoder of the named charset makes
// of it, as a form submission would.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "tools/charset_text.h"
#include "tools/headless.h"

namespace {

std::u16string FromUtf8(const std::string& data) {
  std::vector<char16_t> units(data.size() + 1);
  ConversionRecord record{units.data(), static_cast<int32_t>(units.size()), 0,
                          reinterpret_cast<const uint8_t*>(data.data()),
                          static_cast<int32_t>(data.size()), 0, kCharsetUtf8};
  DecodeCharset(&record);
  std::u16string text(units.data(), static_cast<size_t>(record.written));
  if (record.position < record.sourceLength) text += u'\uFFFD';  // cut off at the end
  return text;
}

int RunEncode(int argc, char** argv) {
  int32_t charset = kCharsetNone;
  std::string data;
  if (int status = charset_text::ReadArguments("encode", argc, argv, &charset, &data)) return status;

  std::string out;
  for (char16_t unit : charset_text::EncodeAll(FromUtf8(data), charset)) {
    if (charset == kCharsetUnicode) {  // 16-bit units, little-endian
      out += static_cast<char>(unit & 0xFF);
      out += static_cast<char>(unit >> 8);
    } else {
      // Only the copying charsets pass on units above 0xFF; they have no byte.
      out += unit <= 0xFF ? static_cast<char>(unit) : '?';
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("encode", "encode CHARSET FILE   write the bytes of UTF-8 FILE encoded in CHARSET",
                          RunEncode)
