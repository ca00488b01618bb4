// Helpers of the commands that read text files (decode, encode, tokens, tree).
#pragma once

#include <cstdint>
#include <cstdio>
#include <algorithm>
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

// A file read in blocks.
class BlockReader {
 public:
  ~BlockReader() {
    if (file_) std::fclose(file_);
  }
  bool Open(const char* path) {
    file_ = std::fopen(path, "rb");
    return file_ != nullptr;
  }
  // Reads at most `size` bytes into `into`: the bytes read, 0 at the end of
  // the file, -1 when it cannot be read (a directory opens but cannot be read).
  long Read(uint8_t* into, size_t size) {
    size_t n = std::fread(into, 1, size, file_);
    if (n == 0 && std::ferror(file_)) return -1;
    return static_cast<long>(n);
  }

 private:
  std::FILE* file_ = nullptr;
};

// Decodes bytes as they arrive, as a page load does: each Feed decodes what
// it can, `capacity` units a call; the bytes of a character that is not
// complete yet wait for the next Feed.
class StreamDecoder {
 public:
  StreamDecoder(int32_t charset, size_t capacity) : charset_(charset), destination_(capacity) {}
  void Feed(const uint8_t* bytes, size_t length, std::vector<char16_t>* out) {
    // The bytes are decoded where they are, unless a character the last
    // Feed cut off waits for its rest.
    const uint8_t* source = bytes;
    size_t size = length;
    bool joined = !pending_.empty();
    if (joined) {
      pending_.insert(pending_.end(), bytes, bytes + length);
      source = pending_.data();
      size = pending_.size();
    }
    size_t start = 0;
    for (;;) {
      ConversionRecord record{destination_.data(), static_cast<int32_t>(destination_.size()), 0,
                              source + start, static_cast<int32_t>(size - start), 0, charset_};
      DecodeCharset(&record);
      out->insert(out->end(), destination_.data(), destination_.data() + record.written);
      start += static_cast<size_t>(record.position);
      if (record.written == 0 && record.position == 0) break;
    }
    if (joined) {
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(start));
    } else {
      pending_.assign(source + start, source + size);
    }
  }
  // The end of the input: a character cut off by it is one U+FFFD.
  void Finish(std::vector<char16_t>* out) {
    if (!pending_.empty()) out->push_back(0xFFFD);
    pending_.clear();
  }

 private:
  int32_t charset_;
  std::vector<uint8_t> pending_;
  std::vector<char16_t> destination_;
};

// Reads the rest of the file `read_size` bytes at a time and decodes each
// block into *text (through a destination of read_size + 2 units, at most
// 65538): `take` (text, at_end) is called after each block and once more at
// the end, and removes from *text what it has used.  0, or the exit status
// after the one-line error has been printed.
template <typename Take>
int DecodeBlocks(const char* command, const char* path, BlockReader* reader, int64_t read_size,
                 int32_t charset, Take take) {
  constexpr int64_t kMostUnits = 1 << 16;
  StreamDecoder decoder(charset, static_cast<size_t>(std::min(read_size, kMostUnits) + 2));
  std::vector<uint8_t> bytes(static_cast<size_t>(read_size));
  std::vector<char16_t> text;
  for (;;) {
    long n = reader->Read(bytes.data(), bytes.size());
    if (n < 0) return headless::Fail(command, std::string("cannot read ") + path);
    if (n == 0) break;
    decoder.Feed(bytes.data(), static_cast<size_t>(n), &text);
    take(&text, false);
  }
  decoder.Finish(&text);
  take(&text, true);
  return 0;
}

// How many of the units can be handed on now: all but a high surrogate at the
// end, whose partner may come with the next block.
inline size_t CompleteUnits(const std::vector<char16_t>& units) {
  size_t n = units.size();
  return n > 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF ? n - 1 : n;
}

// Reads the arguments "[--chunk N] CHARSET FILE" of decode and encode and
// opens FILE: 0, or the exit status after the one-line error has been
// printed.  *chunk is left as it is without --chunk.
inline int ReadStreamArguments(const char* command, int argc, char** argv, int32_t* charset,
                               int64_t* chunk, BlockReader* reader, const char** path) {
  std::string usage = std::string("usage: ") + command + " [--chunk N] CHARSET FILE";
  std::vector<const char*> names;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--chunk") {
      char* end = nullptr;
      if (i + 1 >= argc) return headless::Fail(command, "--chunk needs a number");
      *chunk = std::strtoll(argv[++i], &end, 10);
      if (*argv[i] == 0 || *end != 0 || *chunk < 1 || *chunk > (1 << 24)) {
        return headless::Fail(command, std::string("bad chunk size \"") + argv[i] + "\"");
      }
    } else {
      names.push_back(argv[i]);
    }
  }
  if (names.size() != 2) return headless::Fail(command, usage);
  *charset = CharsetIdFromName(names[0]);
  if (*charset == kCharsetNone) {
    return headless::Fail(command, "unknown charset " + headless_quote(names[0]));
  }
  *path = names[1];
  if (!reader->Open(*path)) return headless::Fail(command, std::string("cannot read ") + *path);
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
