/*
 * Turns charset names into ids and sends each decoding or encoding to the codec of its id. Byte
 * and UTF-16 names share one lookup, which walks the name table in order. Decoding and encoding
 * both clamp the id first, so their switches see only 0 to kCharsetLastId, and ids without a case
 * of their own take the single-byte codec. No state is kept here: a decoding's progress lives in
 * the caller's record.
 */
#include "platform/charset.h"

#include "platform/charsets/codecs.h"

// Names must be in lower case, since the lookup folds only the caller's text. Several names may
// share an id, as "utf-8" and "utf8" do.
const CharsetName kCharsetNameTable[44] = {
    {"us-ascii", 0},      {"windows-1250", 4},  {"windows-1251", 5},  {"windows-1252", 6},
    {"windows-1253", 7},  {"windows-1254", 8},  {"windows-1255", 9},  {"windows-1256", 10},
    {"windows-1257", 11}, {"windows-1258", 12}, {"iso-8859-1", 13},   {"iso-8859-2", 14},
    {"iso-8859-3", 15},   {"iso-8859-4", 16},   {"iso-8859-5", 17},   {"iso-8859-6", 18},
    {"iso-8859-7", 19},   {"iso-8859-8", 20},   {"iso-8859-8-i", 20}, {"iso-8859-9", 21},
    {"iso-8859-10", 22},  {"iso-8859-15", 23},  {"iso-2022-jp", 24},  {"iso-2022-kr", 25},
    {"k0i8", 26},         {"k0i8-r", 27},       {"gb2312", 28},       {"hz-gb-2312", 29},
    {"euc-cn", 30},       {"euc-tw", 31},       {"big5", 32},         {"euc-kr", 33},
    {"ksc5601", 34},      {"utf-8", 1},         {"utf8", 1},          {"tis-620", 35},
    {"windows-874", 35},  {"euc-jp", 36},       {"shift_jis", 37},    {"shift-jis", 37},
    {"x-sjis", 37},       {"sjis", 37},         {"s-jis", 37},        {"unicode", 2},
};

// Indexed by the byte minus 0x80: 0x80 gives U+20AC and 0x9F gives U+0178.
const char16_t kWindows1252Table[32] = {
    0x20AC, 0xFEFF, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFEFF, 0x017D, 0xFEFF,
    0xFEFF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFEFF, 0x017E, 0x0178,
};

namespace {

inline uint32_t FoldAscii(uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Shared by the 8-bit and UTF-16 lookups; Unit is unsigned char or char16_t.
template <typename Unit>
int32_t LookUpCharset(const Unit* name) {
  if (!name) return kCharsetNone;
  for (const CharsetName& entry : kCharsetNameTable) {
    int32_t i = 0;
    // A text shorter than the table name stops here at its NUL, which differs from the name's next
    // character, so nothing past the terminator is read.
    while (entry.name[i] &&
           FoldAscii(name[i]) == static_cast<uint32_t>(static_cast<unsigned char>(entry.name[i]))) {
      ++i;
    }
    // The table name's end was reached, so the text starts with it: "UTF-8;x" gives 1. An empty
    // text matches no entry.
    if (!entry.name[i]) return entry.id;
  }
  return kCharsetNone;
}

// kCharsetNone (-1) becomes 0, US-ASCII, and 40 becomes 37, Shift_JIS.
inline int32_t ClampId(int32_t id) {
  if (id < 0) return 0;
  return id > kCharsetLastId ? kCharsetLastId : id;
}

}  // namespace

int32_t CharsetIdFromName(const char* name) {
  // Read as unsigned so that bytes from 0x80 up are not sign-extended when widened for the
  // comparison.
  return LookUpCharset(reinterpret_cast<const unsigned char*>(name));
}

int32_t CharsetIdFromWideName(const char16_t* name) { return LookUpCharset(name); }

int32_t DecodeCharset(ConversionRecord* record) {
  if (!record) return 0;
  // Only the choice of decoder uses the clamped id; record->charset itself keeps the caller's
  // value.
  switch (ClampId(record->charset)) {
    case kCharsetUtf8: DecodeUtf8(record); break;
    case kCharsetUnicode: DecodeUtf16(record); break;
    case kCharsetBig5: DecodeBig5(record); break;
    case kCharsetEucKr: DecodeEucKr(record); break;
    case kCharsetEucJp: DecodeEucJp(record); break;
    case kCharsetShiftJis: DecodeShiftJis(record); break;
    default: DecodeSingleByte(record); break;
  }
  return 0;
}

int32_t EncodeCharset(char16_t* destination, const char16_t* source, int32_t limit,
                      int32_t charset) {
  // A null destination is let through, because it asks for the count alone; a limit of 0 means no
  // limit, so only negative ones end here.
  if (!source || limit < 0) return 0;
  switch (ClampId(charset)) {
    // The copying charsets are ids 0 and 13 to 19; ISO-8859-8 (20) and the Windows ids are not
    // among them and reach the default.
    case kCharsetUsAscii:
    case kCharsetIso8859_1:
    case kCharsetIso8859_2:
    case kCharsetIso8859_3:
    case kCharsetIso8859_4:
    case kCharsetIso8859_5:
    case kCharsetIso8859_6:
    case kCharsetIso8859_7:
      return charsets::EncodeCopy(destination, source, limit);
    case kCharsetUtf8: return charsets::EncodeUtf8(destination, source, limit);
    case kCharsetUnicode: return charsets::EncodeUtf16(destination, source, limit);
    case kCharsetBig5: return charsets::EncodeBig5(destination, source, limit);
    case kCharsetEucKr: return charsets::EncodeEucKr(destination, source, limit);
    case kCharsetEucJp: return charsets::EncodeEucJp(destination, source, limit);
    case kCharsetShiftJis: return charsets::EncodeShiftJis(destination, source, limit);
    default:
      // Every other charset is read by the single-byte decoder, so its text
      // is written back as that decoder's bytes.
      return charsets::EncodeSingleByte(destination, source, limit);
  }
}
