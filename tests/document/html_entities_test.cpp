/*
 * Checks the decoding of HTML character references at three levels: one reference after its "&", a
 * whole NUL-terminated string, and the contents of a `TextBuffer`. The single-reference cases fix
 * how many units are consumed, which is what the string decoder needs in order to go on behind a
 * reference. The string and buffer tests then check that text may be decoded over itself and stays
 * terminated.
 */
#include "document/html_entities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text_buffer.h"

namespace {

// Each byte becomes one code unit with no UTF-8 decoding, so the sources passed in have to be
// ASCII.
std::u16string Wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }

TEST(HtmlEntities, DecodeEntity) {
  struct Case {
    const char* text;  // after the "&"
    char16_t code;
    // Units consumed after the "&", counting the ";" only when it is there: "amp;" gives 4 and
    // "ampx" gives 3. 0 means the text is no reference.
    int32_t used;
  };
  // Numbers wrap to 16 bits: 65601 - 65536 and -65471 + 65536 are both 65, hence 'A'.
  const Case cases[] = {
      {"amp;", '&', 4},
      {"ampx", '&', 3},
      {"amp", '&', 3},
      {"nbspx;", 0, 0},
      {"nbsp;", 0xA0, 5},
      {"nbsp", 0xA0, 4},
      {"AElig;", 0xC6, 6},
      {"aelig;", 0xE6, 6},
      {"AELIG;", 0, 0},
      {"trade;", 0x2122, 6},
      {"lsquo;", '\'', 6},
      {"mdash;", '-', 6},
      {"ltx", '<', 2},
      {"l;", 0, 0},
      {"x", 0, 0},
      {";", 0, 0},
      {"#65;", 'A', 4},
      {"#65", 'A', 3},
      {"#x41;", 'A', 5},
      {"#X41", 'A', 4},
      {"#150;", 0x2013, 5},
      {"#128;", 0x20AC, 5},
      {"#129;", 0xFEFF, 5},
      {"#159;", 0x0178, 5},
      {"#65601;", 'A', 7},
      {"#123456789;", 0x614E, 9},  // eight digits are read: 12345678 & 0xFFFF
      {"#-65471;", 'A', 8},
      {"#x10041;", 'A', 8},
      // Nothing decodes to a NUL, which would cut the text short.
      {"#0;", 0xFFFD, 3},
      {"#65536;", 0xFFFD, 7},
      {"#x10000;", 0xFFFD, 8},
      {"#x0", 0xFFFD, 3},
      // A reference without digits is left as text.
      {"#;", 0, 0},
      {"#x;", 0, 0},
      {"#-;", 0, 0},
      {"#", 0, 0},
  };
  for (const Case& c : cases) {
    std::u16string text = Wide(c.text);
    char16_t code = 0;
    EXPECT_EQ(DecodeEntity(text.c_str(), &code), c.used) << c.text;
    // Rows with `used` 0 carry a filler code, so the output is compared only after a successful
    // decode.
    if (c.used > 0) {
      EXPECT_EQ(code, c.code) << c.text;
    }
  }
}

// A table out of code-unit order would lose names in the halving search.
TEST(HtmlEntities, EveryNameDecodes) {
  for (int32_t i = 0; i < kEntityNameCount; ++i) {
    if (i > 0) {
      // Strictly less, so a duplicated name fails as well.
      EXPECT_LT(std::strcmp(EntityNameTable[i - 1].name, EntityNameTable[i].name), 0) << i;
    }
    std::u16string text = Wide(EntityNameTable[i].name) + u";";
    char16_t code = 0;
    EXPECT_EQ(DecodeEntity(text.c_str(), &code), static_cast<int32_t>(text.size()))
        << EntityNameTable[i].name;
    EXPECT_EQ(code, EntityNameTable[i].code) << EntityNameTable[i].name;
  }
}

TEST(HtmlEntities, DecodeEntities) {
  struct Case {
    const char* source;
    const char16_t* decoded;
  };
  const Case cases[] = {
      {"A&amp;B", u"A&B"},
      {"&lt;p&gt; &quot;x&quot;", u"<p> \"x\""},
      {"fish &chips", u"fish &chips"},
      {"&ampx &nbspx; &#65;&#x42;", u"&x &nbspx; AB"},
      {"trailing &", u"trailing &"},
      {"&&amp;", u"&&"},
      {"&#0;end", u"\uFFFDend"},
      {"", u""},
  };
  for (const Case& c : cases) {
    std::u16string source = Wide(c.source);
    // One unit more than the source leaves room for the terminator even if nothing shrinks. The
    // '?' filling makes the check of `separate[n]` prove that the decoder wrote the NUL itself.
    std::u16string separate(source.size() + 1, u'?');
    int32_t n = DecodeEntities(source.c_str(), &separate[0]);
    EXPECT_EQ(std::u16string(separate.c_str(), n), c.decoded) << c.source;
    EXPECT_EQ(separate[n], 0);
    // In place gives the same.
    std::u16string in_place = source;
    n = DecodeEntities(in_place.c_str(), &in_place[0]);
    EXPECT_EQ(std::u16string(in_place.c_str(), n), c.decoded) << c.source;
  }
}

TEST(HtmlEntities, TextBufferDecodesInPlaceAcrossNuls) {
  TextBuffer buffer(32);
  std::u16string text = u"a&amp;b";
  text += char16_t(0);
  text += u"c&lt;d&#0;";
  // The length is passed explicitly because the text holds a NUL in its middle.
  ASSERT_EQ(buffer.AppendWide(text.data(), static_cast<int32_t>(text.size())), 0);
  buffer.DecodeEntities();
  std::u16string expected = u"a&b";
  expected += char16_t(0);
  expected += u"c<d\uFFFD";
  EXPECT_EQ(std::u16string(buffer.GetText(), buffer.GetLength()), expected);
  EXPECT_EQ(buffer.GetText()[buffer.GetLength()], 0);

  TextBuffer empty;
  empty.DecodeEntities();
  EXPECT_EQ(empty.GetLength(), 0);
}

}  // namespace
