// lorvasil-headless decode CHARSET FILE
//
// Decodes the file's bytes with the decoder of the named charset and prints
// the text as UTF-8.  The decoder is fed the way a page loader feeds it: a few
// bytes more at a time into a small destination, so characters split between
// reads are put together again.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "tools/charset_text.h"
#include "tools/headless.h"

namespace {

constexpr size_t kReadSize = 5;     // bytes added per read
constexpr int32_t kDestination = 7;  // units decoded per call

// UTF-8 for UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf8Of(std::u16string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      text[i] = 0xFFFD;
    }
  }
  std::string out;
  for (char16_t byte : charset_text::EncodeAll(text, kCharsetUtf8)) out += static_cast<char>(byte);
  return out;
}

int RunDecode(int argc, char** argv) {
  int32_t charset = kCharsetNone;
  std::string data;
  if (int status = charset_text::ReadArguments("decode", argc, argv, &charset, &data)) return status;

  std::u16string text;
  std::vector<uint8_t> pending;
  char16_t destination[kDestination];
  for (size_t next = 0; next < data.size();) {
    size_t take = std::min(kReadSize, data.size() - next);
    pending.insert(pending.end(), data.begin() + static_cast<long>(next),
                   data.begin() + static_cast<long>(next + take));
    next += take;
    for (;;) {
      ConversionRecord record{destination, kDestination, 0, pending.data(),
                              static_cast<int32_t>(pending.size()), 0, charset};
      DecodeCharset(&record);
      text.append(destination, static_cast<size_t>(record.written));
      pending.erase(pending.begin(), pending.begin() + record.position);
      if (record.written == 0 && record.position == 0) break;
    }
  }
  // A character cut off by the end of the file.
  if (!pending.empty()) text += u'\uFFFD';
  std::string out = Utf8Of(text);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("decode", "decode CHARSET FILE   print FILE's bytes decoded from CHARSET as UTF-8",
                          RunDecode)
