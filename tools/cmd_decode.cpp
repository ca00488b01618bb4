// lorvasil-headless decode [--chunk N] CHARSET FILE
//
// Decodes the file's bytes with the decoder of the named charset and prints
// the text as UTF-8.  The file is read and decoded in blocks as a page loader
// reads it, and the text is written as it is decoded.  --chunk N reads N
// bytes at a time into a destination of N + 2 units, so that small values cut
// characters between reads, which the decoder must put together again.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/wide_string.h"
#include "tools/charset_text.h"
#include "tools/headless.h"

namespace {

int RunDecode(int argc, char** argv) {
  int32_t charset = kCharsetNone;
  int64_t chunk = 1 << 16;
  charset_text::BlockReader reader;
  const char* path = nullptr;
  if (int status =
          charset_text::ReadStreamArguments("decode", argc, argv, &charset, &chunk, &reader, &path)) {
    return status;
  }
  return charset_text::DecodeBlocks(
      "decode", path, &reader, chunk, charset, [](std::vector<char16_t>* text, bool at_end) {
        if (!at_end && text->size() < (1u << 16)) return;
        // A lone surrogate becomes U+FFFD; one that may begin a pair waits.
        size_t ready = at_end ? text->size() : charset_text::CompleteUnits(*text);
        std::string out = WideToUtf8(text->data(), ready);
        std::fwrite(out.data(), 1, out.size(), stdout);
        text->erase(text->begin(), text->begin() + static_cast<long>(ready));
      });
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("decode",
                          "decode [--chunk N] CHARSET FILE   print FILE's bytes decoded from "
                          "CHARSET as UTF-8",
                          RunDecode)
