// Charset names, decoders and encoders, checked against glibc's iconv.
#include "platform/charset.h"

#include <iconv.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Converts with iconv(3); false when iconv rejects the input or the charset.
bool Iconv(const char* from, const char* to, const std::string& input, std::string* output) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = input;
  output->assign(in.size() * 4 + 16, '\0');
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = output->data();
  size_t outLeft = output->size();
  size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return false;
  output->resize(output->size() - outLeft);
  return true;
}

std::u16string Utf16FromUtf8(const std::string& utf8) {
  std::string le;
  EXPECT_TRUE(Iconv("UTF-8", "UTF-16LE", utf8, &le));
  std::u16string text;
  for (size_t i = 0; i + 1 < le.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<uint8_t>(le[i]) |
                                         (static_cast<uint8_t>(le[i + 1]) << 8)));
  }
  return text;
}

// Decodes `bytes`, handing the decoder `piece` more bytes at a time and a
// destination of `room` units, the way a page loader feeds its reads.
// Undecoded bytes left at the end are reported through `left`.
std::u16string Decode(int32_t charset, const std::string& bytes, size_t piece, int32_t room,
                      size_t* left = nullptr) {
  std::u16string text;
  std::vector<char16_t> destination(static_cast<size_t>(room));
  Bytes pending;
  size_t next = 0;
  for (;;) {
    size_t take = std::min(piece, bytes.size() - next);
    pending.insert(pending.end(), bytes.begin() + static_cast<long>(next),
                   bytes.begin() + static_cast<long>(next + take));
    next += take;
    for (;;) {
      ConversionRecord record{destination.data(), room, 0, pending.data(),
                              static_cast<int32_t>(pending.size()), 0, charset};
      EXPECT_EQ(DecodeCharset(&record), 0);
      text.append(destination.data(), static_cast<size_t>(record.written));
      pending.erase(pending.begin(), pending.begin() + record.position);
      if (record.written == 0 && record.position == 0) break;
    }
    if (next == bytes.size()) break;
  }
  if (left) *left = pending.size();
  return text;
}

std::string Encode(int32_t charset, const std::u16string& text, int32_t limit = 0) {
  int32_t count = EncodeCharset(nullptr, text.c_str(), limit, charset);
  std::vector<char16_t> units(static_cast<size_t>(count) + 1);
  EXPECT_EQ(EncodeCharset(units.data(), text.c_str(), limit, charset), count);
  std::string bytes;
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_LE(units[i], 0xFF) << "unit " << i;
    bytes.push_back(static_cast<char>(units[i]));
  }
  return bytes;
}

// Empty when equal, otherwise where the texts part and what each holds there.
std::string Difference(const std::u16string& got, const std::u16string& want) {
  if (got == want) return "";
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  char buffer[96];
  snprintf(buffer, sizeof buffer, "differ at unit %zu of %zu/%zu: got U+%04X, want U+%04X", i,
           got.size(), want.size(), i < got.size() ? unsigned(got[i]) : 0u,
           i < want.size() ? unsigned(want[i]) : 0u);
  return buffer;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char buffer[4];
  for (unsigned char c : bytes) {
    snprintf(buffer, sizeof buffer, "%02X ", c);
    out += buffer;
  }
  return out;
}

TEST(CharsetNames, LookUpByPrefixIgnoringCase) {
  struct Case {
    const char* name;
    int32_t id;
  } cases[] = {
      {"UTF-8", kCharsetUtf8},         {"Utf8", kCharsetUtf8},
      {"utf-8;", kCharsetUtf8},        {"utf-8\"", kCharsetUtf8},
      {"latin1", kCharsetNone},        {"", kCharsetNone},
      {"Shift_JIS", kCharsetShiftJis}, {"x-sjis", kCharsetShiftJis},
      {"iso-8859-15", kCharsetIso8859_1}, {"ISO-8859-8-I", kCharsetIso8859_8},
      {"k0i8-r", kCharsetK0i8},        {"windows-874", kCharsetTis620},
      {"EUC-KR", kCharsetEucKr},       {"big5-hkscs", kCharsetBig5},
      {"unicode", kCharsetUnicode},    {"us-asci", kCharsetNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharsetIdFromName(c.name), c.id) << c.name;
    std::u16string wide(c.name, c.name + strlen(c.name));
    EXPECT_EQ(CharsetIdFromWideName(wide.c_str()), c.id) << c.name;
  }
  EXPECT_EQ(CharsetIdFromName(nullptr), kCharsetNone);
  EXPECT_EQ(CharsetIdFromWideName(nullptr), kCharsetNone);
  // A unit above 0xFF never matches a letter of a name.
  EXPECT_EQ(CharsetIdFromWideName(u"\u0175tf-8"), kCharsetNone);
}

// The fixed points of the codecs.
TEST(CharsetPoints, DecodeAndEncode) {
  struct Case {
    const char* charset;
    Bytes bytes;
    std::u16string text;
  } cases[] = {
      {"windows-1252", {0x80, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x9F}, u"\u20AC\uFEFF\uFEFF\uFEFF\uFEFF\uFEFF\u0178"},
      {"us-ascii", {0xE9, 0x80}, u"\u00E9\u20AC"},
      {"iso-8859-1", {0xE9}, u"\u00E9"},
      {"iso-8859-7", {0xE9}, u"\u00E9"},
      {"windows-1251", {0xE9}, u"\u00E9"},
      {"tis-620", {0xE9}, u"\u00E9"},
      {"utf-8", {0xC3, 0xA9}, u"\u00E9"},
      {"shift_jis", {0x82, 0xA0}, u"\u3042"},
      {"shift_jis", {0xB1, 0xA1, 0xDF}, u"\uFF71\uFF61\uFF9F"},
      {"euc-kr", {0xB0, 0xA1}, u"\uAC00"},
      {"euc-kr", {0xB0, 0x41}, u"?A"},
      {"euc-jp", {0xA4, 0xA2, 0x8E, 0xB1}, u"\u3042\uFF71"},
      {"big5", {0xA4, 0x40}, u"\u4E00"},
      {"unicode", {0x41, 0x00, 0xAC, 0x20}, u"A\u20AC"},
  };
  for (const Case& c : cases) {
    int32_t id = CharsetIdFromName(c.charset);
    std::string bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(Decode(id, bytes, bytes.size(), 64), c.text) << c.charset << " " << Hex(bytes);
  }

  struct EncodeCase {
    int32_t charset;
    std::u16string text;
    std::string bytes;
  } encodes[] = {
      {kCharsetUtf8, u"\u00E9", "\xC3\xA9"},
      {kCharsetUtf8, u"\u20AC", "\xE2\x82\xAC"},
      {kCharsetShiftJis, u"\u3042", "\x82\xA0"},
      {kCharsetShiftJis, u"\uFF71", "\xB1"},
      {kCharsetShiftJis, u"\u00E9", "_"},
      {kCharsetEucKr, u"\uAC00", "\xB0\xA1"},
      {kCharsetEucKr, u"\u00E9", "?"},
      {kCharsetEucJp, u"\u00E9", "?"},
      {kCharsetBig5, u"\u4E00", "\xA4\x40"},
      {kCharsetBig5, u"\u5341", "\xA4\x51"},  // not the duplicate at A2 CC
      {kCharsetBig5, u"\u00E9", "?"},
  };
  for (const EncodeCase& c : encodes) {
    EXPECT_EQ(Hex(Encode(c.charset, c.text)), Hex(c.bytes)) << c.charset;
  }
}

struct RoundTrip {
  const char* charset;  // our name
  const char* iconvName;
  const char* utf8;     // text the charset can hold
};

const char kLatinText[] =
    "<p class=\"x\">Caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC" "5 \xE2\x80\x9Cquoted\xE2\x80\x9D "
    "\xE2\x80\x94 \xC5\x93uvre \xE2\x84\xA2 \xC3\x9F\xC3\xBF \xC2\xA0\xC2\xA9</p>\n";
const char kJapaneseText[] =
    "<html lang=\"ja\">\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD"
    "\xE3\x82\xB9\xE3\x83\x88\xE3\x80\x82\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86 \xEF\xBC\xA1\xEF\xBC\x91 "
    "\xCE\xB1\xCE\xB2\xD0\x96 \xE2\x80\xBB\xE2\x86\x92 \xE6\xBC\xA2\xE5\xAD\x97\xE7\x86\x9F\xE8\xAA\x9E "
    "\xE5\xBC\x8C\xE7\x86\x99 & \"quote\"</html>\n";
const char kHalfWidthKana[] = "\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xA1\xEF\xBE\x9F<b>";
const char kKoreanText[] =
    "<p>\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4 "
    "\xE6\xBC\xA2\xE5\xAD\x97 \xE2\x80\xBB \xCE\xB1 \xD0\x96 \xE2\x91\xA0 '\xED\x9E\x9D'</p>\n";
const char kChineseText[] =
    "<p>\xE4\xB8\xAD\xE6\x96\x87\xE7\xB9\x81\xE9\xAB\x94\xE5\xAD\x97 \xE4\xB8\x80\xE4\xBA\x8C "
    "\xE5\x8F\xB0\xE7\x81\xA3 \xEF\xBC\x8C\xE3\x80\x82 \xE2\x80\xA6 \xCE\xB1 \"x\"</p>\n";
const char kUnicodeText[] =
    "<p>Caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xED\x95\x9C \xF0\x9F\x98\x80 "
    "\xF0\x90\x8D\x88 \xEF\xBF\xBD \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A</p>\n";

const RoundTrip kRoundTrips[] = {
    {"windows-1252", "CP1252", kLatinText},
    {"iso-8859-1", "ISO-8859-1", "Caf\xC3\xA9 \xC2\xA0\xC3\x9F\xC3\xBF <a href='x'>\n"},
    {"us-ascii", "ASCII", "<a href=\"x\">plain ascii</a>\n"},
    {"utf-8", "UTF-8", kUnicodeText},
    {"unicode", "UTF-16LE", kUnicodeText},
    {"shift_jis", "SHIFT_JIS", kJapaneseText},
    {"shift_jis", "SHIFT_JIS", kHalfWidthKana},
    {"euc-jp", "EUC-JP", kJapaneseText},
    {"euc-jp", "EUC-JP", kHalfWidthKana},
    {"euc-kr", "EUC-KR", kKoreanText},
    {"big5", "BIG5", kChineseText},
};

// Bytes made by iconv decode back to the text, whether the data comes at once,
// one byte at a time or in uneven pieces into a small destination; encoding
// the text gives iconv's bytes back.
TEST(CharsetIconv, VariedTextRoundTrips) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(std::string(c.charset) + " via " + c.iconvName);
    std::string bytes;
    ASSERT_TRUE(Iconv("UTF-8", c.iconvName, c.utf8, &bytes));
    std::u16string text = Utf16FromUtf8(c.utf8);
    int32_t id = CharsetIdFromName(c.charset);
    ASSERT_NE(id, kCharsetNone);
    size_t left = 99;
    EXPECT_EQ(Difference(Decode(id, bytes, bytes.size(), 4096, &left), text), "");
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(Difference(Decode(id, bytes, 1, 4096), text), "");
    EXPECT_EQ(Difference(Decode(id, bytes, 3, 2), text), "");
    if (id == kCharsetUnicode) {
      std::u16string units(text.size(), 0);
      EXPECT_EQ(EncodeCharset(&units[0], text.c_str(), 0, id), int32_t(text.size()));
      EXPECT_EQ(units, text);
    } else {
      EXPECT_EQ(Hex(Encode(id, text)), Hex(bytes));
    }
  }
}

// Every two-byte code iconv accepts decodes as iconv decodes it, and
// encoding that text gives the bytes iconv makes of it.
TEST(CharsetIconv, EveryDoubleByteCodeAgrees) {
  struct Sweep {
    const char* charset;
    const char* iconvName;
    uint32_t firstLead, lastLead;
  } sweeps[] = {
      {"shift_jis", "SHIFT_JIS", 0x81, 0xFC},
      {"euc-jp", "EUC-JP", 0xA1, 0xFE},
      {"big5", "BIG5", 0xA1, 0xF9},
      {"euc-kr", "EUC-KR", 0xA1, 0xFE},
  };
  for (const Sweep& s : sweeps) {
    SCOPED_TRACE(s.charset);
    int32_t id = CharsetIdFromName(s.charset);
    std::string bytes;
    std::string utf8;
    int codes = 0;
    for (uint32_t lead = s.firstLead; lead <= s.lastLead; ++lead) {
      for (uint32_t trail = 0x40; trail <= 0xFE; ++trail) {
        std::string code{static_cast<char>(lead), static_cast<char>(trail)};
        std::string one;
        if (!Iconv(s.iconvName, "UTF-8", code, &one)) continue;
        std::u16string unit = Utf16FromUtf8(one);
        if (unit.size() != 1 || unit[0] < 0x80) continue;  // pairs and single bytes
        bytes += code;
        utf8 += one;
        ++codes;
      }
    }
    EXPECT_GT(codes, 6000);
    std::u16string text = Utf16FromUtf8(utf8);
    EXPECT_EQ(Difference(Decode(id, bytes, bytes.size(), 1 << 16), text), "");
    EXPECT_EQ(Difference(Decode(id, bytes, 1, 7), text), "");
    std::string expected;
    ASSERT_TRUE(Iconv("UTF-8", s.iconvName, utf8, &expected));
    std::string encoded = Encode(id, text);
    size_t at = 0;
    while (at < encoded.size() && at < expected.size() && encoded[at] == expected[at]) ++at;
    EXPECT_EQ(at, expected.size()) << "encoded " << encoded.size() << " bytes, iconv "
                                   << expected.size() << "; first difference at " << at << ": "
                                   << Hex(encoded.substr(at & ~size_t(1), 4)) << "vs "
                                   << Hex(expected.substr(at & ~size_t(1), 4));
  }
}

// Malformed UTF-8 never turns into markup or other characters: each broken
// piece gives U+FFFD and the byte that broke a sequence is read afresh.
TEST(CharsetUtf8, MalformedAndSupplementary) {
  struct Case {
    Bytes bytes;
    std::u16string text;
  } cases[] = {
      {{0x80, 0x3C}, u"\uFFFD<"},                          // stray continuation
      {{0xC0, 0xBC, 0xC1, 0xBE}, u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong '<', '>'
      {{0xE0, 0x80, 0xA2}, u"\uFFFD\uFFFD\uFFFD"},         // overlong 3-byte
      {{0xED, 0xA0, 0x80}, u"\uFFFD\uFFFD\uFFFD"},         // encoded surrogate
      {{0xF4, 0x90, 0x80, 0x80}, u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {{0xF8, 0x88, 0x80, 0x80, 0x80}, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {{0xC3, 0x22}, u"\uFFFD\""},                         // quote after a lead
      {{0xE2, 0x82, 0x3E}, u"\uFFFD>"},                    // cut 3-byte, then '>'
      {{0xF0, 0x9F, 0x98, 0x3C}, u"\uFFFD<"},
      {{0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600"},           // surrogate pair
      {{0xF4, 0x8F, 0xBF, 0xBF}, u"\U0010FFFF"},
      {{0xEF, 0xBF, 0xBF, 0xFE, 0xFF}, u"\uFFFF\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    std::string bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(Decode(kCharsetUtf8, bytes, bytes.size(), 16), c.text) << Hex(bytes);
    EXPECT_EQ(Decode(kCharsetUtf8, bytes, 1, 16), c.text) << Hex(bytes);
  }
}

// A character cut off at the end of the data, or a pair with room for one
// unit only, waits: nothing is consumed until the rest arrives.
TEST(CharsetDecoders, WaitForTheRestOfACharacter) {
  struct Case {
    int32_t charset;
    Bytes bytes;
    int32_t room;
  } cases[] = {
      {kCharsetUtf8, {0xE9}, 8},
      {kCharsetUtf8, {0xE2, 0x82}, 8},
      {kCharsetUtf8, {0xF0, 0x9F, 0x98}, 8},
      {kCharsetUtf8, {0xF0, 0x9F, 0x98, 0x80}, 1},
      {kCharsetUnicode, {0x41}, 8},
      {kCharsetShiftJis, {0x82}, 8},
      {kCharsetEucJp, {0xA4}, 8},
      {kCharsetEucJp, {0x8F, 0xB0}, 8},
      {kCharsetBig5, {0xA4}, 8},
      {kCharsetEucKr, {0xB0}, 8},
  };
  for (const Case& c : cases) {
    char16_t out[8] = {};
    ConversionRecord record{out, c.room, 0, c.bytes.data(), static_cast<int32_t>(c.bytes.size()),
                            0, c.charset};
    DecodeCharset(&record);
    EXPECT_EQ(record.written, 0) << c.charset;
    EXPECT_EQ(record.position, 0) << c.charset;
  }
}

// Bytes that start no character take one byte in the decoder and in the
// per-character converter alike, and a lead byte followed by something that
// cannot be its trail byte never swallows that byte.
TEST(CharsetDecoders, NoLeadBytesTakeOneByte) {
  const int32_t sjis = kCharsetShiftJis;
  for (uint8_t byte : {0x80, 0xA0, 0xFD, 0xFE, 0xFF}) {
    EXPECT_EQ(ShiftJisCharLength(byte), 1) << int(byte);
    uint8_t bytes[2] = {byte, 0};
    char16_t unit = 0;
    EXPECT_EQ(ShiftJisToUcs2(&unit, bytes), 1) << int(byte);
    EXPECT_EQ(unit, 0xFFFD);
    std::string alone(1, static_cast<char>(byte));
    EXPECT_EQ(Decode(sjis, alone, 1, 4), u"\uFFFD") << int(byte);
  }
  struct Case {
    int32_t charset;
    Bytes bytes;
    std::u16string text;
  } cases[] = {
      {kCharsetShiftJis, {0x82, 0x3C}, u"\uFFFD<"},
      {kCharsetShiftJis, {0x82, 0x0A}, u"\uFFFD\n"},
      {kCharsetShiftJis, {0xF0, 0x40}, u"\u3013"},  // user-defined rows: no character
      {kCharsetEucJp, {0xA4, 0x3C}, u"\uFFFD<"},
      {kCharsetEucJp, {0x8E, 0x22}, u"\uFFFD\""},
      {kCharsetEucJp, {0x8F, 0xB0, 0xA1}, u"\u3013"},  // JIS X 0212: no table
      {kCharsetBig5, {0xA4, 0x3C}, u"\u00A4<"},
      {kCharsetEucKr, {0xB0, 0x3C}, u"?<"},
  };
  for (const Case& c : cases) {
    std::string bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(Decode(c.charset, bytes, 1, 4), c.text) << c.charset << " " << Hex(bytes);
  }
}

// Charsets without an encoder of their own write the single-byte decoder's
// bytes, '?' for a unit that has none; the copying charsets pass units on.
TEST(CharsetEncoders, SingleByteAndCopying) {
  const std::u16string text = u"a\u00E9\u20AC\u2018\u0178\u0100\u0080\uFEFF";
  for (const char* name : {"windows-1252", "windows-1251", "iso-8859-8", "tis-620", "k0i8"}) {
    EXPECT_EQ(Hex(Encode(CharsetIdFromName(name), text)),
              Hex(std::string("a\xE9\x80\x91\x9F???", 8)))
        << name;
  }
  std::u16string copied(text.size(), 0);
  EXPECT_EQ(EncodeCharset(&copied[0], text.c_str(), 0, kCharsetIso8859_1), int32_t(text.size()));
  EXPECT_EQ(copied, text);
  EXPECT_EQ(EncodeCharset(&copied[0], text.c_str(), 0, kCharsetUnicode), int32_t(text.size()));
  EXPECT_EQ(copied, text);
}

TEST(CharsetEncoders, LimitsAndIdRange) {
  // The limit counts source units; 0 means up to the terminator.
  EXPECT_EQ(Encode(kCharsetUtf8, u"\u00E9\u00E9\u00E9", 2), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(EncodeCharset(nullptr, u"abc", 0, kCharsetUtf8), 3);
  EXPECT_EQ(EncodeCharset(nullptr, nullptr, 0, kCharsetUtf8), 0);
  // A pair becomes one 4-byte sequence unless the limit cuts it; lone
  // surrogates are written on their own.
  EXPECT_EQ(Hex(Encode(kCharsetUtf8, u"\U0001F600")), Hex("\xF0\x9F\x98\x80"));
  EXPECT_EQ(Hex(Encode(kCharsetUtf8, u"\U0001F600", 1)), Hex("\xED\xA0\xBD"));
  EXPECT_EQ(Hex(Encode(kCharsetUtf8, u"\xDE00")), Hex("\xED\xB8\x80"));
  // Ids above the table act as the last one (Shift_JIS), below it as us-ascii.
  EXPECT_EQ(Hex(Encode(99, u"\u3042")), Hex("\x82\xA0"));
  std::string e9(1, '\xE9');
  EXPECT_EQ(Decode(99, "\x82\xA0", 2, 4), u"\u3042");
  EXPECT_EQ(Decode(-5, e9, 1, 4), u"\u00E9");
  EXPECT_EQ(Hex(Encode(kCharsetShiftJis, u"\uFFFF")), Hex("\xFF\xFF"));
}

}  // namespace
