// Every charset decoder, fed the same bytes whole and cut at random points,
// must give the same text; the text then goes through the encoder.
#include <cstring>
#include <vector>

#include "platform/charset.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Decodes in pieces the way a stream reader does: unused bytes stay at the
// front of the next piece.
std::u16string Decode(int32_t charset, const uint8_t* bytes, int32_t size, fuzz::Chunks* chunks) {
  std::u16string text;
  std::vector<uint8_t> pending;
  int32_t offset = 0;
  char16_t out[64];
  while (offset < size || !pending.empty()) {
    int32_t take = chunks ? chunks->Next() : size - offset;
    if (take > size - offset) take = size - offset;
    pending.insert(pending.end(), bytes + offset, bytes + offset + take);
    offset += take;
    for (;;) {
      int32_t capacity = chunks ? (chunks->Next() % 63) + 1 : 64;
      ConversionRecord record{out, capacity, 0, pending.data(), static_cast<int32_t>(pending.size()),
                              0, charset};
      DecodeCharset(&record);
      if (record.written < 0 || record.written > capacity || record.position < 0 ||
          record.position > record.sourceLength) {
        fuzz::Fail("decoder out of bounds");
      }
      text.append(out, static_cast<size_t>(record.written));
      pending.erase(pending.begin(), pending.begin() + record.position);
      if (record.position == 0 && record.written == 0) break;
    }
    if (offset >= size) break;  // what is left is an incomplete character
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  fuzz::Input input(data, size);
  int32_t charset = input.Byte() % (kCharsetLastId + 1);
  uint32_t seed = input.Byte();
  const uint8_t* bytes = input.Rest();
  int32_t n = static_cast<int32_t>(input.RestSize());
  std::u16string whole = Decode(charset, bytes, n, nullptr);
  fuzz::Chunks chunks(seed * 2654435761u, 7);
  std::u16string pieces = Decode(charset, bytes, n, &chunks);
  if (whole != pieces) fuzz::Fail("decoding depends on where the bytes are cut");

  std::u16string source = whole;
  for (char16_t& c : source) {
    if (c == 0) c = u' ';
  }
  int32_t count = EncodeCharset(nullptr, source.c_str(), 0, charset);
  std::vector<char16_t> encoded(static_cast<size_t>(count) + 1);
  int32_t written = EncodeCharset(encoded.data(), source.c_str(), 0, charset);
  if (written != count) fuzz::Fail("encoder measures and writes differently");
  return 0;
}
