// Helpers of the commands that read text files (decode, encode, tokens, tree).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "tools/headless.h"

namespace charset_text {

// The whole file, or false when it cannot be read.
inline bool ReadFile(const char* path, std::string* data) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  data->clear();
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) data->append(buffer, n);
  bool ok = !std::ferror(file);  // a directory opens but cannot be read
  std::fclose(file);
  return ok;
}

// Reads the CHARSET and FILE arguments of a command: 0, or the exit status
// after the one-line error has been printed.
inline int ReadArguments(const char* command, int argc, char** argv, int32_t* charset,
                         std::string* data) {
  if (argc != 3) return headless::Fail(command, std::string("usage: ") + command + " CHARSET FILE");
  *charset = CharsetIdFromName(argv[1]);
  if (*charset == kCharsetNone) {
    return headless::Fail(command, "unknown charset " + headless_quote(argv[1]));
  }
  if (!ReadFile(argv[2], data)) return headless::Fail(command, std::string("cannot read ") + argv[2]);
  return 0;
}

// EncodeCharset over text that may hold NULs (the encoder stops at a
// terminator, so each NUL is passed on as a 0 unit of its own).
inline std::vector<char16_t> EncodeAll(const std::u16string& text, int32_t charset) {
  std::vector<char16_t> units;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\0', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string piece = text.substr(start, end - start);
    size_t at = units.size();
    units.resize(at + static_cast<size_t>(EncodeCharset(nullptr, piece.c_str(), 0, charset)));
    EncodeCharset(units.data() + at, piece.c_str(), 0, charset);
    if (end < text.size()) units.push_back(0);
    start = end + 1;
  }
  return units;
}

// The whole text of UTF-8 bytes as UTF-16, with two spare units after it
// (room for terminators).  An incomplete sequence at the very end gives
// U+FFFD.
inline std::vector<char16_t> DecodeUtf8(const std::string& bytes, int32_t* length) {
  std::vector<char16_t> text(bytes.size() + 2);
  ConversionRecord record{text.data(), static_cast<int32_t>(bytes.size()), 0,
                          reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<int32_t>(bytes.size()), 0, kCharsetUtf8};
  DecodeCharset(&record);
  if (record.position < record.sourceLength) text[record.written++] = 0xFFFD;
  *length = record.written;
  return text;
}

// Reads the arguments "[--chunk N] FILE" of the tokens and tree commands
// into *chunk (left as it is without --chunk) and *path: 0, or the exit
// status after the one-line error has been printed.
inline int ReadChunkArguments(const char* command, const char* usage, int argc, char** argv,
                              int64_t* chunk, const char** path) {
  *path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--chunk") {
      if (i + 1 >= argc) return headless::Fail(command, "--chunk needs a number");
      char* end = nullptr;
      *chunk = std::strtoll(argv[++i], &end, 10);
      if (*argv[i] == 0 || *end != 0 || *chunk < 1 || *chunk > 0x7FFFFFFF) {
        return headless::Fail(command, std::string("bad chunk size \"") + argv[i] + "\"");
      }
    } else if (*path == nullptr && (argument.empty() || argument[0] != '-')) {
      *path = argv[i];
    } else {
      return headless::Fail(command, usage);
    }
  }
  if (*path == nullptr) return headless::Fail(command, usage);
  return 0;
}

}  // namespace charset_text
