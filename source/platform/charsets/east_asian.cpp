// Shift_JIS, EUC-JP, Big5 and EUC-KR: per-character converters, decoders and
// encoders over the JIS X 0208, Big5 and KS X 1001 tables.
#include "platform/charset.h"
#include "platform/charsets/cjk_tables.h"
#include "platform/charsets/codecs.h"

namespace {

constexpr char16_t kGeta = 0x3013;         // a JIS code with no character
constexpr char16_t kReplacement = 0xFFFD;  // bytes that are no character at all

inline bool InRange(uint32_t byte, uint32_t first, uint32_t last) {
  return byte >= first && byte <= last;
}

// Turns the 1-based row and cell into an index of the flat 94 by 94 table: row 16, cell 1 is (16 -
// 1) * 94 + 0 = 1410. Positions off the grid and zero entries both come out as kGeta, so callers
// need no range check.
char16_t JisCharacter(int32_t row, int32_t cell) {  // row and cell from 1
  if (row < 1 || row > 94 || cell < 1 || cell > 94) return kGeta;
  char16_t unit = kJisX0208ToUnicode[(row - 1) * 94 + (cell - 1)];
  return unit ? unit : kGeta;
}

// row << 8 | cell of the unit in JIS X 0208, or -1.
int32_t JisCode(char16_t unit) {
  return charsets::FindCode(kUnicodeToJisX0208, kUnicodeToJisX0208Count, unit);
}

inline bool IsShiftJisTrail(uint32_t byte) {
  return InRange(byte, 0x40, 0x7E) || InRange(byte, 0x80, 0xFC);
}

// ASCII as itself, otherwise the two bytes the reverse table gives (lead
// first), or '?'.
int32_t UnitToPair(uint8_t* bytes, char16_t unit, const CjkPair* pairs, int32_t count) {
  // ASCII skips the search and takes the -1 path, where it is written as itself. The buffer needs
  // room for two bytes; the return value says how many were filled.
  int32_t code = unit < 0x80 ? -1 : charsets::FindCode(pairs, count, unit);
  if (code < 0) {
    bytes[0] = unit < 0x80 ? static_cast<uint8_t>(unit) : '?';
    return 1;
  }
  bytes[0] = static_cast<uint8_t>(code >> 8);
  bytes[1] = static_cast<uint8_t>(code & 0xFF);
  return 2;
}

inline bool IsBig5Trail(uint32_t byte) {
  return InRange(byte, 0x40, 0x7E) || InRange(byte, 0xA1, 0xFE);
}

}  // namespace

namespace charsets {

// The pairs must ascend by unicode, or the search misses characters that are in the table. With
// count 0, hi starts at -1 and the answer is -1 at once.
int32_t FindCode(const CjkPair* pairs, int32_t count, char16_t unicode) {
  int32_t lo = 0;
  int32_t hi = count - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    if (pairs[mid].unicode == unicode) return pairs[mid].code;
    if (pairs[mid].unicode < unicode) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

}  // namespace charsets

// ---- Shift_JIS

int32_t ShiftJisCharLength(uint8_t lead) {
  // The bytes 0xA1 to 0xDF, between the two lead ranges, are one-byte half-width katakana.
  // DecodeByCharacter waits for a second byte whenever this says 2, which is what lets
  // ShiftJisToUcs2 read bytes[1].
  return (InRange(lead, 0x81, 0x9F) || InRange(lead, 0xE0, 0xFC)) ? 2 : 1;
}

int32_t ShiftJisToUcs2(char16_t* unit, const uint8_t* bytes) {
  uint32_t lead = bytes[0];
  if (lead < 0x80) {
    *unit = static_cast<char16_t>(lead);
    return 1;
  }
  if (InRange(lead, 0xA1, 0xDF)) {
    *unit = static_cast<char16_t>(0xFF61 + (lead - 0xA1));
    return 1;
  }
  // 0x80, 0xA0 and 0xFD to 0xFF are no lead bytes; a lead without a trail
  // byte after it is given up alone, so the next byte is read again.
  if (ShiftJisCharLength(static_cast<uint8_t>(lead)) == 1 || !IsShiftJisTrail(bytes[1])) {
    *unit = kReplacement;
    return 1;
  }
  uint32_t trail = bytes[1];
  // A lead byte covers two rows: the odd one is computed here, and a trail from 0x9F up moves on
  // to the even one. For 0x88 0x9F, (0x88 - 0x81) * 2 + 1 = 15, then row 16, cell 1. Leads from
  // 0xF0 give rows above 94, which JisCharacter answers with kGeta.
  int32_t row = static_cast<int32_t>((lead < 0xA0 ? lead - 0x81 : lead - 0xC1) * 2 + 1);
  int32_t cell;
  if (trail >= 0x9F) {
    ++row;
    cell = static_cast<int32_t>(trail - 0x9E);
  } else {
    // Trails 0x40 to 0x7E are cells 1 to 63 and 0x80 to 0x9E are cells 64 to 94; the second
    // constant closes the gap at 0x7F, which is no trail byte.
    cell = static_cast<int32_t>(trail - (trail < 0x80 ? 0x40 : 0x41) + 1);
  }
  *unit = JisCharacter(row, cell);
  return 2;
}

int32_t Ucs2ToShiftJis(uint8_t* bytes, char16_t unit) {
  if (unit < 0x80) {
    bytes[0] = static_cast<uint8_t>(unit);
    return 1;
  }
  if (InRange(unit, 0xFF61, 0xFF9F)) {
    bytes[0] = static_cast<uint8_t>(0xA1 + (unit - 0xFF61));
    return 1;
  }
  if (unit == 0xFFFF) {
    bytes[0] = bytes[1] = 0xFF;
    return 2;
  }
  int32_t code = JisCode(unit);
  if (code < 0) {
    bytes[0] = '_';
    return 1;
  }
  int32_t row = code >> 8;
  int32_t cell = code & 0xFF;
  // Inverse of the row arithmetic in ShiftJisToUcs2. Row 62 gives 31 + 0x80 = 0x9F and row 63
  // gives 32 + 0xC0 = 0xE0, so the leads jump over the katakana bytes.
  int32_t lead = (row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0);
  int32_t trail;
  if (row % 2) {
    trail = cell + 0x3F + (cell >= 64 ? 1 : 0);
  } else {
    trail = cell + 0x9E;
  }
  bytes[0] = static_cast<uint8_t>(lead);
  bytes[1] = static_cast<uint8_t>(trail);
  return 2;
}

void DecodeShiftJis(ConversionRecord* record) {
  charsets::DecodeByCharacter<ShiftJisCharLength, ShiftJisToUcs2>(record);
}

// ---- EUC-JP

int32_t EucJpCharLength(uint8_t lead) {
  // This is how many bytes EucJpToUcs2 may look at, not how many it uses: a high byte that starts
  // no character also asks for 2 but is then given up alone.
  if (lead < 0x80) return 1;
  return lead == 0x8F ? 3 : 2;
}

// Besides JIS X 0208 (two bytes 0xA1 to 0xFE), 0x8E introduces a half-width
// katakana and 0x8F a JIS X 0212 character, which has no table here.
int32_t EucJpToUcs2(char16_t* unit, const uint8_t* bytes) {
  uint32_t lead = bytes[0];
  if (lead < 0x80) {
    *unit = static_cast<char16_t>(lead);
    return 1;
  }
  if (lead == 0x8E && InRange(bytes[1], 0xA1, 0xDF)) {
    *unit = static_cast<char16_t>(0xFF61 + (bytes[1] - 0xA1));
    return 2;
  }
  if (lead == 0x8F && InRange(bytes[1], 0xA1, 0xFE) && InRange(bytes[2], 0xA1, 0xFE)) {
    *unit = kGeta;
    return 3;
  }
  if (!InRange(lead, 0xA1, 0xFE) || !InRange(bytes[1], 0xA1, 0xFE)) {
    *unit = kReplacement;  // no character starts here; the next byte is read again
    return 1;
  }
  *unit = JisCharacter(static_cast<int32_t>((lead & 0x7F) - 32),
                       static_cast<int32_t>((bytes[1] & 0x7F) - 32));
  return 2;
}

int32_t Ucs2ToEucJp(uint8_t* bytes, char16_t unit) {
  if (unit < 0x80) {
    bytes[0] = static_cast<uint8_t>(unit);
    return 1;
  }
  if (InRange(unit, 0xFF61, 0xFF9F)) {
    bytes[0] = 0x8E;
    bytes[1] = static_cast<uint8_t>(0xA1 + (unit - 0xFF61));
    return 2;
  }
  int32_t code = JisCode(unit);
  if (code < 0) {
    bytes[0] = '?';
    return 1;
  }
  // Row and cell move up by 0xA0, the reverse of the masking in EucJpToUcs2: row 16, cell 1
  // becomes 0xB0 0xA1.
  bytes[0] = static_cast<uint8_t>((code >> 8) + 0xA0);
  bytes[1] = static_cast<uint8_t>((code & 0xFF) + 0xA0);
  return 2;
}

void DecodeEucJp(ConversionRecord* record) {
  charsets::DecodeByCharacter<EucJpCharLength, EucJpToUcs2>(record);
}

// ---- Big5

int32_t Big5CharLength(uint8_t lead) { return InRange(lead, 0xA1, 0xF9) ? 2 : 1; }

int32_t Big5ToUcs2(char16_t* unit, const uint8_t* bytes) {
  uint32_t lead = bytes[0];
  if (InRange(lead, 0xA1, 0xF9) && IsBig5Trail(bytes[1])) {
    uint32_t trail = bytes[1];
    // A lead byte has 157 table entries: 63 for trails 0x40 to 0x7E (offsets 0 to 62) and 94 for
    // 0xA1 to 0xFE (offsets 63 to 156).
    uint32_t offset = trail <= 0x7E ? trail - 0x40 : trail - 0x62;
    char16_t value = kBig5ToUnicode[(lead - 0xA1) * 157 + offset];
    *unit = value ? value : kReplacement;
    return 2;
  }
  *unit = static_cast<char16_t>(lead);
  // ASCII, bytes outside the lead range and a lead with a wrong trail pass through as the unit of
  // the same value.
  return 1;
}

int32_t Ucs2ToBig5(uint8_t* bytes, char16_t unit) {
  return UnitToPair(bytes, unit, kUnicodeToBig5, kUnicodeToBig5Count);
}

void DecodeBig5(ConversionRecord* record) {
  charsets::DecodeByCharacter<Big5CharLength, Big5ToUcs2>(record);
}

// ---- EUC-KR

int32_t EucKrCharLength(uint8_t lead) { return InRange(lead, 0xA1, 0xFE) ? 2 : 1; }

int32_t EucKrToUcs2(char16_t* unit, const uint8_t* bytes) {
  uint32_t lead = bytes[0];
  if (lead < 0x80) {
    *unit = static_cast<char16_t>(lead);
    return 1;
  }
  // A malformed byte gives '?' and uses one byte, while a well-formed pair with an empty table
  // entry gives kReplacement below and uses two.
  if (!InRange(lead, 0xA1, 0xFE) || !InRange(bytes[1], 0xA1, 0xFE)) {
    *unit = '?';
    return 1;
  }
  char16_t value = kKsX1001ToUnicode[(lead - 0xA1) * 94 + (bytes[1] - 0xA1)];
  *unit = value ? value : kReplacement;
  return 2;
}

int32_t Ucs2ToEucKr(uint8_t* bytes, char16_t unit) {
  return UnitToPair(bytes, unit, kUnicodeToKsX1001, kUnicodeToKsX1001Count);
}

void DecodeEucKr(ConversionRecord* record) {
  charsets::DecodeByCharacter<EucKrCharLength, EucKrToUcs2>(record);
}

// ---- encoders

namespace charsets {

// EncodeByCharacter hands its converter a buffer of two bytes, so none of the four used here may
// write more.
int32_t EncodeShiftJis(char16_t* destination, const char16_t* source, int32_t limit) {
  return EncodeByCharacter<Ucs2ToShiftJis>(destination, source, limit);
}

int32_t EncodeEucJp(char16_t* destination, const char16_t* source, int32_t limit) {
  return EncodeByCharacter<Ucs2ToEucJp>(destination, source, limit);
}

int32_t EncodeBig5(char16_t* destination, const char16_t* source, int32_t limit) {
  return EncodeByCharacter<Ucs2ToBig5>(destination, source, limit);
}

int32_t EncodeEucKr(char16_t* destination, const char16_t* source, int32_t limit) {
  return EncodeByCharacter<Ucs2ToEucKr>(destination, source, limit);
}

}  // namespace charsets
