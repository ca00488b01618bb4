// UTF-8 and UTF-16 decoding, UTF-8 encoding.
#include "platform/charset.h"
#include "platform/charsets/codecs.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

// Well-formed sequences only: a lead byte fixes the number of continuation
// bytes and the range of the first one (which rules out overlong forms,
// surrogates and values above U+10FFFF).  A byte that cannot start a sequence,
// or a sequence broken by a byte that does not continue it, gives one U+FFFD;
// the breaking byte is read again as the start of the next character.  A valid
// sequence cut off by the end of the data waits for the rest.
void DecodeUtf8(ConversionRecord* record) {
  if (!record || !record->destination || !record->source) return;
  const uint8_t* src = record->source;
  while (record->position < record->sourceLength && record->written < record->capacity) {
    int32_t pos = record->position;
    uint32_t lead = src[pos];
    if (lead < 0x80) {
      // Pages are mostly ASCII: a run of it is widened eight bytes at a time.
      int32_t run = record->sourceLength - pos;
      if (run > record->capacity - record->written) run = record->capacity - record->written;
      char16_t* out = record->destination + record->written;
      int32_t n = 0;
      while (n + 8 <= run) {
        uint64_t word;
        std::memcpy(&word, src + pos + n, 8);
        if (word & 0x8080808080808080ull) break;
        for (int32_t k = 0; k < 8; ++k) out[n + k] = src[pos + n + k];
        n += 8;
      }
      while (n < run && src[pos + n] < 0x80) {
        out[n] = src[pos + n];
        ++n;
      }
      record->written += n;
      record->position = pos + n;
      continue;
    }
    int32_t need;
    uint32_t low = 0x80, high = 0xBF;  // range of the first continuation byte
    uint32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      value = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      value = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      record->destination[record->written++] = kReplacement;
      record->position = pos + 1;
      continue;
    }
    int32_t got = 0;
    bool broken = false;
    while (got < need) {
      if (pos + 1 + got >= record->sourceLength) return;  // cut off: wait for more
      uint32_t next = src[pos + 1 + got];
      if (next < low || next > high) {
        broken = true;
        break;
      }
      value = (value << 6) | (next & 0x3F);
      low = 0x80;
      high = 0xBF;
      ++got;
    }
    if (broken) {
      record->destination[record->written++] = kReplacement;
      record->position = pos + 1 + got;
      continue;
    }
    if (value > 0xFFFF) {
      if (record->capacity - record->written < 2) return;  // no room for the pair
      value -= 0x10000;
      record->destination[record->written++] = static_cast<char16_t>(0xD800 + (value >> 10));
      record->destination[record->written++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else {
      record->destination[record->written++] = static_cast<char16_t>(value);
    }
    record->position = pos + 1 + need;
  }
}

void DecodeUtf16(ConversionRecord* record) {
  if (!record || !record->destination || !record->source) return;
  while (record->sourceLength - record->position >= 2 && record->written < record->capacity) {
    const uint8_t* p = record->source + record->position;
    record->destination[record->written++] = static_cast<char16_t>(p[0] | (p[1] << 8));
    record->position += 2;
  }
}

namespace charsets {

// A surrogate pair becomes its 4-byte sequence; a lone surrogate is written
// on its own as 3 bytes.
int32_t EncodeUtf8(char16_t* destination, const char16_t* source, int32_t limit) {
  int32_t count = 0;
  for (int32_t i = 0; source[i] && (limit == 0 || i < limit); ++i) {
    uint32_t unit = source[i];
    if (unit < 0x80) {
      PutByte(destination, count, unit);
    } else if (unit < 0x800) {
      PutByte(destination, count, 0xC0 | (unit >> 6));
      PutByte(destination, count, 0x80 | (unit & 0x3F));
    } else if (unit >= 0xD800 && unit <= 0xDBFF && source[i + 1] >= 0xDC00 &&
               source[i + 1] <= 0xDFFF && (limit == 0 || i + 1 < limit)) {
      uint32_t value = 0x10000 + ((unit - 0xD800) << 10) + (source[i + 1] - 0xDC00);
      ++i;
      PutByte(destination, count, 0xF0 | (value >> 18));
      PutByte(destination, count, 0x80 | ((value >> 12) & 0x3F));
      PutByte(destination, count, 0x80 | ((value >> 6) & 0x3F));
      PutByte(destination, count, 0x80 | (value & 0x3F));
    } else {
      PutByte(destination, count, 0xE0 | (unit >> 12));
      PutByte(destination, count, 0x80 | ((unit >> 6) & 0x3F));
      PutByte(destination, count, 0x80 | (unit & 0x3F));
    }
  }
  return count;
}

}  // namespace charsets
