#include "document/html_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/html_values.h"

namespace {

std::u16string Wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }

std::string Folded(const char* s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

struct Table {
  const char* what;
  const char* const* names;
  int32_t count;
  int32_t (*lookup)(const char16_t*, int32_t);
};

int32_t LookupColorName(const char16_t* name, int32_t length) {
  return LookupHtmlName(name, ColorNameTable, length, kColorNameCount);
}

const Table kTables[] = {
    {"tags", TagNameTable, kTagCount, LookupTagId},
    {"input types", InputTypeTable, kInputTypeCount, LookupInputType},
    {"image align", ImageAlignTable, kImageAlignCount, LookupImageAlign},
    {"vertical align", VerticalAlignTable, kVerticalAlignCount, LookupVerticalAlign},
    {"area shapes", AreaShapeTable, kAreaShapeCount, LookupAreaShape},
    {"colours", ColorNameTable, kColorNameCount, LookupColorName},
};

// The lookups search by halving, so a table out of search order loses names
// silently: every table must be in order and find each of its names in any
// letter case.
TEST(HtmlNames, TablesAreInSearchOrderAndFindEveryName) {
  for (const Table& table : kTables) {
    for (int32_t i = 1; i < table.count; ++i) {
      EXPECT_LT(Folded(table.names[i - 1]), Folded(table.names[i]))
          << table.what << " entry " << i;
    }
    for (int32_t i = 0; i < table.count; ++i) {
      std::u16string name = Wide(table.names[i]);
      EXPECT_EQ(table.lookup(name.c_str(), 0), i) << table.what << " " << table.names[i];
      std::u16string upper = Wide(Folded(table.names[i]).c_str());
      EXPECT_EQ(table.lookup(upper.c_str(), static_cast<int32_t>(upper.size())), i)
          << table.what << " " << table.names[i];
    }
  }
}

TEST(HtmlNames, EveryAttributeFindsItsOwnId) {
  for (int32_t id = 0; id < kAttributeCount; ++id) {
    std::u16string name = Wide(Folded(AttributeNameTable[id]).c_str());
    EXPECT_EQ(LookupAttributeId(name.c_str(), 0), id) << AttributeNameTable[id];
  }
}

TEST(HtmlNames, LookupsNeedTheWholeName) {
  struct Case {
    const char* name;
    int32_t length;
    int32_t (*lookup)(const char16_t*, int32_t);
    int32_t expected;
  };
  const Case cases[] = {
      {"accept-charset", 0, LookupAttributeId, kAttrAcceptCharset},
      {"accept", 0, LookupAttributeId, kAttrAccept},
      {"ACCEPT-CHARSET", 0, LookupAttributeId, 1},
      {"acc", 0, LookupAttributeId, -1},
      {"accepts", 0, LookupAttributeId, -1},
      {"HEAD", 0, LookupTagId, -1},
      {"Input", 0, LookupTagId, kTagInput},
      {"inputs", 5, LookupTagId, kTagInput},  // only the given length counts
      {"inp", 0, LookupTagId, -1},
      {"h7", 0, LookupTagId, -1},
      {"", 0, LookupTagId, -1},
      {"a-", 0, LookupTagId, -1},
      {"Submit", 0, LookupInputType, kInputSubmit},
      {"AbsMiddle", 0, LookupImageAlign, kImageAlignAbsMiddle},
      {"Middle", 0, LookupVerticalAlign, kVerticalAlignMiddle},
      {"polygon", 0, LookupAreaShape, -1},
      {"POLY", 0, LookupAreaShape, kAreaShapePoly},
  };
  for (const Case& c : cases) {
    std::u16string name = Wide(c.name);
    EXPECT_EQ(c.lookup(name.c_str(), c.length), c.expected) << c.name;
  }
  // Folding is ASCII only: U+0130 (dotted capital I) is not "i".
  std::u16string dotted = u"\u0130";
  EXPECT_EQ(LookupTagId(dotted.c_str(), 0), -1);
  // Units outside ASCII, a NUL inside the given length and names longer
  // than any entry match nothing.
  const std::u16string misses[] = {u"d\u00EDv", u"\u0170", std::u16string(u"p\0", 2),
                                   std::u16string(u"id\0", 3), u"accept-charsetaccept-charset",
                                   std::u16string(40, u'a'), u"p\u0100"};
  for (const std::u16string& miss : misses) {
    int32_t length = static_cast<int32_t>(miss.size());
    EXPECT_EQ(LookupTagId(miss.data(), length), -1);
    EXPECT_EQ(LookupAttributeId(miss.data(), length), -1);
  }
  EXPECT_EQ(LookupHtmlName(u"a", TagNameTable, 0, 0), -1);
}

// The entry a name is, letter case aside, by a plain scan of the table: -1
// for none, and for a name holding a NUL or a unit outside ASCII.
int32_t ScannedId(const char* const* names, int32_t count, const std::u16string& name) {
  std::string folded;
  for (char16_t c : name) {
    if (c == 0 || c >= 0x80) return -1;
    folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (folded == names[i]) return i;
  }
  return -1;
}

// The hashed tag and attribute lookups answer what a scan of their table
// answers for every entry changed at any one place: a unit replaced by a
// NUL, by a unit outside ASCII, by its other letter case or by the next
// character, and the name cut short or run on.
TEST(HtmlNames, HashedLookupsAnswerAsAScanOfTheTable) {
  struct Indexed {
    const char* const* names;
    int32_t count;
    int32_t (*lookup)(const char16_t*, int32_t);
  };
  const Indexed tables[] = {{TagNameTable, kTagCount, LookupTagId},
                            {AttributeNameTable, kAttributeCount, LookupAttributeId}};
  for (const Indexed& table : tables) {
    for (int32_t i = 0; i < table.count; ++i) {
      const std::u16string name = Wide(table.names[i]);
      std::vector<std::u16string> variants = {name, name + u"x", name.substr(0, name.size() - 1)};
      for (size_t k = 0; k < name.size(); ++k) {
        char16_t c = name[k];
        for (char16_t changed : {char16_t(0), char16_t(c ^ 0x20), char16_t(c + 1),
                                 char16_t(c | 0x80), char16_t(c | 0x100), char16_t(c | 0xFF00)}) {
          std::u16string variant = name;
          variant[k] = changed;
          variants.push_back(variant);
        }
      }
      for (const std::u16string& variant : variants) {
        int32_t length = static_cast<int32_t>(variant.size());
        SCOPED_TRACE(std::string(table.names[i]) + " variant of length " + std::to_string(length));
        EXPECT_EQ(table.lookup(variant.data(), length),
                  ScannedId(table.names, table.count, variant));
      }
    }
  }
}

TEST(HtmlNames, NamesOfIds) {
  EXPECT_STREQ(GetTagName(0), "a");
  EXPECT_STREQ(GetTagName(91), "var");
  EXPECT_EQ(GetTagName(92), nullptr);
  EXPECT_EQ(GetTagName(-1), nullptr);
  EXPECT_STREQ(GetAttributeNameOrNull(123), "wrap");
  EXPECT_EQ(GetAttributeNameOrNull(124), nullptr);
  EXPECT_STREQ(GetAttributeName(124), "abbr");
  EXPECT_STREQ(GetAttributeName(-5), "abbr");
  EXPECT_STREQ(GetAttributeName(kAttrHttpEquiv), "http-equiv");
}

TEST(HtmlNames, TagTypesOfTagFamilies) {
  struct Case {
    const char* tag;
    int32_t type;
  };
  const Case cases[] = {
      {"h1", kElementHeading}, {"h6", kElementHeading}, {"samp", kElementCode},
      {"tt", kElementCode},    {"s", kElementStrike},   {"strike", kElementStrike},
      {"th", kElementTableCell}, {"td", kElementTableCell}, {"var", kElementItalic},
      {"ul", kElementList},    {"ol", kElementList},    {"menu", kElementGeneric},
      {"input", kElementButtonInput}, {"br", kElementBr}, {"hr", kElementHr},
      {"textarea", kElementTextArea}, {"u", kElementUnderline},
  };
  for (const Case& c : cases) {
    std::u16string name = Wide(c.tag);
    int32_t id = LookupTagId(name.c_str(), 0);
    ASSERT_GE(id, 0) << c.tag;
    EXPECT_EQ(TagTypeTable[id], c.type) << c.tag;
  }
}

}  // namespace
