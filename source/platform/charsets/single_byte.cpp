// The single-byte decoder (Windows-1252 over ISO-8859-1) and its encoders.
#include "platform/charset.h"
#include "platform/charsets/codecs.h"

void DecodeSingleByte(ConversionRecord* record) {
  if (!record || !record->destination || !record->source) return;
  while (record->position < record->sourceLength && record->written < record->capacity) {
    uint8_t byte = record->source[record->position++];
    record->destination[record->written++] =
        (byte >= 0x80 && byte <= 0x9F) ? kWindows1252Table[byte - 0x80] : char16_t(byte);
  }
}

namespace charsets {

int32_t EncodeCopy(char16_t* destination, const char16_t* source, int32_t limit) {
  int32_t count = 0;
  for (int32_t i = 0; source[i] && (limit == 0 || i < limit); ++i) {
    PutByte(destination, count, source[i]);
  }
  return count;
}

int32_t EncodeUtf16(char16_t* destination, const char16_t* source, int32_t limit) {
  return EncodeCopy(destination, source, limit);
}

namespace {

// The byte the single-byte decoder turns into `unit`, or '?' when none does.
// U+FEFF stands for several unassigned bytes and so has no byte of its own.
uint32_t SingleByteFor(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  if (unit != 0xFEFF) {
    for (uint32_t i = 0; i < 32; ++i) {
      if (kWindows1252Table[i] == unit) return 0x80 + i;
    }
  }
  return '?';
}

}  // namespace

int32_t EncodeSingleByte(char16_t* destination, const char16_t* source, int32_t limit) {
  int32_t count = 0;
  for (int32_t i = 0; source[i] && (limit == 0 || i < limit); ++i) {
    PutByte(destination, count, SingleByteFor(source[i]));
  }
  return count;
}

}  // namespace charsets
