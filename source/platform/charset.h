// Character sets: charset ids and names, decoders from bytes to UTF-16,
// encoders from UTF-16 to bytes (for form values), and the per-character
// converters of the East Asian charsets.
#pragma once

#include <cstdint>

// Charset ids.  Ids above kCharsetLastId act as kCharsetLastId and ids below 0
// as kCharsetUsAscii when decoding or encoding; kCharsetNone means no charset.
constexpr int32_t kCharsetNone = -1;
constexpr int32_t kCharsetUsAscii = 0;
constexpr int32_t kCharsetUtf8 = 1;
constexpr int32_t kCharsetUnicode = 2;  // UTF-16, little-endian
constexpr int32_t kCharsetWindows1250 = 4;
constexpr int32_t kCharsetWindows1251 = 5;
constexpr int32_t kCharsetWindows1252 = 6;
constexpr int32_t kCharsetWindows1253 = 7;
constexpr int32_t kCharsetWindows1254 = 8;
constexpr int32_t kCharsetWindows1255 = 9;
constexpr int32_t kCharsetWindows1256 = 10;
constexpr int32_t kCharsetWindows1257 = 11;
constexpr int32_t kCharsetWindows1258 = 12;
constexpr int32_t kCharsetIso8859_1 = 13;
constexpr int32_t kCharsetIso8859_2 = 14;
constexpr int32_t kCharsetIso8859_3 = 15;
constexpr int32_t kCharsetIso8859_4 = 16;
constexpr int32_t kCharsetIso8859_5 = 17;
constexpr int32_t kCharsetIso8859_6 = 18;
constexpr int32_t kCharsetIso8859_7 = 19;
constexpr int32_t kCharsetIso8859_8 = 20;
constexpr int32_t kCharsetIso8859_9 = 21;
constexpr int32_t kCharsetIso8859_10 = 22;
constexpr int32_t kCharsetIso8859_15 = 23;
constexpr int32_t kCharsetIso2022Jp = 24;
constexpr int32_t kCharsetIso2022Kr = 25;
constexpr int32_t kCharsetK0i8 = 26;
constexpr int32_t kCharsetK0i8R = 27;
constexpr int32_t kCharsetGb2312 = 28;
constexpr int32_t kCharsetHzGb2312 = 29;
constexpr int32_t kCharsetEucCn = 30;
constexpr int32_t kCharsetEucTw = 31;
constexpr int32_t kCharsetBig5 = 32;
constexpr int32_t kCharsetEucKr = 33;
constexpr int32_t kCharsetKsc5601 = 34;
constexpr int32_t kCharsetTis620 = 35;
constexpr int32_t kCharsetEucJp = 36;
constexpr int32_t kCharsetShiftJis = 37;
constexpr int32_t kCharsetLastId = 37;

// One entry of the charset name table.
struct CharsetName {
  const char* name;
  int32_t id;
};

// The 44 names in lookup order: the first name a text starts with wins.
extern const CharsetName kCharsetNameTable[44];
constexpr int32_t kCharsetNameCount = 44;

// The UTF-16 values of the bytes 0x80 to 0x9F in Windows-1252; its five
// unassigned bytes give U+FEFF.
extern const char16_t kWindows1252Table[32];

// The charset id of the first table name that the text starts with (ASCII case
// ignored, compared over the table name's length), or kCharsetNone.
int32_t CharsetIdFromName(const char* name);
int32_t CharsetIdFromWideName(const char16_t* name);

// State of one decoding: the decoder appends to destination[written...] and
// reads from source[position...]; it stops when the destination is full, the
// source is used up, or the next character needs bytes that have not arrived
// yet (they stay for the next call, after the caller adds more data).
struct ConversionRecord {
  char16_t* destination;
  int32_t capacity;       // units the destination holds
  int32_t written;        // units written so far
  const uint8_t* source;
  int32_t sourceLength;   // bytes
  int32_t position;       // bytes consumed so far
  int32_t charset;        // charset id
};

// Runs the decoder of record->charset; 0.
int32_t DecodeCharset(ConversionRecord* record);

// The decoders behind DecodeCharset.
void DecodeSingleByte(ConversionRecord* record);
void DecodeUtf8(ConversionRecord* record);
void DecodeUtf16(ConversionRecord* record);
void DecodeShiftJis(ConversionRecord* record);
void DecodeEucJp(ConversionRecord* record);
void DecodeBig5(ConversionRecord* record);
void DecodeEucKr(ConversionRecord* record);

// Encodes at most `limit` units of the terminated UTF-16 source (0: no limit)
// in the charset.  Each output byte is stored in one unit of the destination
// (values 0x00 to 0xFF; UTF-16 and the copying charsets pass units unchanged).
// With a null destination only the count is computed.  Answers the number of
// output units.
int32_t EncodeCharset(char16_t* destination, const char16_t* source, int32_t limit,
                      int32_t charset);

// Per-character converters.  The ...ToUcs2 functions read one character from
// `bytes`, store its unit and answer the bytes used; a caller passes two bytes
// whenever the first is a lead byte of the charset (see the Is...Lead tests),
// three for an EUC-JP lead 0x8F.  The Ucs2To... functions store the bytes of
// one unit and answer how many (1 or 2).
int32_t ShiftJisToUcs2(char16_t* unit, const uint8_t* bytes);
int32_t EucJpToUcs2(char16_t* unit, const uint8_t* bytes);
int32_t Big5ToUcs2(char16_t* unit, const uint8_t* bytes);
int32_t EucKrToUcs2(char16_t* unit, const uint8_t* bytes);
int32_t Ucs2ToShiftJis(uint8_t* bytes, char16_t unit);
int32_t Ucs2ToEucJp(uint8_t* bytes, char16_t unit);
int32_t Ucs2ToBig5(uint8_t* bytes, char16_t unit);
int32_t Ucs2ToEucKr(uint8_t* bytes, char16_t unit);

// How many bytes the character starting with `lead` takes in the charset.
int32_t ShiftJisCharLength(uint8_t lead);
int32_t EucJpCharLength(uint8_t lead);
int32_t Big5CharLength(uint8_t lead);
int32_t EucKrCharLength(uint8_t lead);
