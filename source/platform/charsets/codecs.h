// Shared pieces of the decoders and encoders (not for use outside charsets).
#pragma once

#include <cstdint>

#include "platform/charset.h"

namespace charsets {

// Appends one output byte (as a unit) when there is a destination; counts it.
inline void PutByte(char16_t* destination, int32_t& count, uint32_t byte) {
  if (destination) destination[count] = static_cast<char16_t>(byte);
  ++count;
}

// Runs a per-character converter over the record: `length` tells how many
// bytes the character needs, `convert` decodes it and answers the bytes used.
template <int32_t (*length)(uint8_t), int32_t (*convert)(char16_t*, const uint8_t*)>
void DecodeByCharacter(ConversionRecord* record) {
  if (!record || !record->destination || !record->source) return;
  while (record->position < record->sourceLength && record->written < record->capacity) {
    const uint8_t* bytes = record->source + record->position;
    if (length(*bytes) > record->sourceLength - record->position) break;  // wait for more
    char16_t unit = 0;
    record->position += convert(&unit, bytes);
    record->destination[record->written++] = unit;
  }
}

// Encodes unit by unit through a per-character converter.
template <int32_t (*convert)(uint8_t*, char16_t)>
int32_t EncodeByCharacter(char16_t* destination, const char16_t* source, int32_t limit) {
  int32_t count = 0;
  for (int32_t i = 0; source[i] && (limit == 0 || i < limit); ++i) {
    uint8_t bytes[2];
    int32_t n = convert(bytes, source[i]);
    for (int32_t k = 0; k < n; ++k) PutByte(destination, count, bytes[k]);
  }
  return count;
}

// Binary search of a reverse table sorted by Unicode; the code or -1.
int32_t FindCode(const struct CjkPair* pairs, int32_t count, char16_t unicode);

int32_t EncodeCopy(char16_t* destination, const char16_t* source, int32_t limit);
int32_t EncodeSingleByte(char16_t* destination, const char16_t* source, int32_t limit);
int32_t EncodeUtf8(char16_t* destination, const char16_t* source, int32_t limit);
int32_t EncodeUtf16(char16_t* destination, const char16_t* source, int32_t limit);
int32_t EncodeShiftJis(char16_t* destination, const char16_t* source, int32_t limit);
int32_t EncodeEucJp(char16_t* destination, const char16_t* source, int32_t limit);
int32_t EncodeBig5(char16_t* destination, const char16_t* source, int32_t limit);
int32_t EncodeEucKr(char16_t* destination, const char16_t* source, int32_t limit);

}  // namespace charsets
