// lorvasil-headless encode [--chunk N] CHARSET FILE
//
// Reads UTF-8 text and writes the bytes the encoder of the named charset makes
// of it, as a form submission would.  The file is read, decoded and encoded
// in blocks (N bytes a read with --chunk N) and written as it goes.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "tools/charset_text.h"
#include "tools/headless.h"

namespace {

// Appends the bytes of units[0..count) in the charset.  The encoder reads
// terminated text, so each NUL is passed on as a 0 byte of its own; the unit
// after the last must be writable.
void EncodeBlock(std::vector<char16_t>* units, size_t count, int32_t charset, std::string* out) {
  size_t size = units->size();
  units->resize(std::max(size, count + 1));
  char16_t saved = (*units)[count];
  (*units)[count] = 0;
  std::vector<char16_t> encoded;
  for (size_t start = 0; start <= count;) {
    const char16_t* piece = units->data() + start;
    size_t length = 0;
    while (piece[length] != 0) ++length;
    if (length > 0) {
      encoded.resize(static_cast<size_t>(EncodeCharset(nullptr, piece, 0, charset)));
      EncodeCharset(encoded.data(), piece, 0, charset);
      for (char16_t unit : encoded) {
        if (charset == kCharsetUnicode) {  // 16-bit units, little-endian
          *out += static_cast<char>(unit & 0xFF);
          *out += static_cast<char>(unit >> 8);
        } else {
          // Only the copying charsets pass on units above 0xFF; they have no byte.
          *out += unit <= 0xFF ? static_cast<char>(unit) : '?';
        }
      }
    }
    start += length;
    if (start < count) *out += charset == kCharsetUnicode ? std::string(2, '\0') : std::string(1, '\0');
    ++start;
  }
  (*units)[count] = saved;
  units->resize(size);
}

int RunEncode(int argc, char** argv) {
  int32_t charset = kCharsetNone;
  int64_t chunk = 1 << 16;
  charset_text::BlockReader reader;
  const char* path = nullptr;
  if (int status =
          charset_text::ReadStreamArguments("encode", argc, argv, &charset, &chunk, &reader, &path)) {
    return status;
  }
  std::string out;
  return charset_text::DecodeBlocks(
      "encode", path, &reader, chunk, kCharsetUtf8, [&](std::vector<char16_t>* text, bool at_end) {
        size_t ready = at_end ? text->size() : charset_text::CompleteUnits(*text);
        EncodeBlock(text, ready, charset, &out);
        text->erase(text->begin(), text->begin() + static_cast<long>(ready));
        if (at_end || out.size() >= (1u << 16)) {
          std::fwrite(out.data(), 1, out.size(), stdout);
          out.clear();
        }
      });
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("encode",
                          "encode [--chunk N] CHARSET FILE   write the bytes of UTF-8 FILE "
                          "encoded in CHARSET",
                          RunEncode)
