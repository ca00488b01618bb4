/*
 * Checks CSS parsing by turning text into typed records and, for most cases, printing those
 * records back to text. A declaration block goes through the fixture's Block, which parses it into
 * a RecordList and prints each entry, so a mismatch may come from the parser or from the printer.
 * Parsing leans on a shared context: an atom table that keeps texts such as font families and a
 * base Url that completes relative image addresses. The name tables, lengths, value formatting and
 * selectors are also tested directly, without a block around them.
 */
#include "layout/css_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/css_rule_text.h"
#include "platform/atom_table.h"
#include "platform/record_list.h"
#include "platform/wide_string.h"
#include "url/url.h"

namespace {

// Widens byte by byte and does not decode UTF-8, so test texts should stay ASCII. Going through
// unsigned char keeps a byte such as 0xE9 from being sign-extended to 0xFFE9.
std::u16string W(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out += static_cast<char16_t>(c);
  return out;
}

// Finds the length by the terminating zero, so the buffer must have been formatted successfully
// before it is passed here.
std::string N(const char16_t* s) { return WideToUtf8(s, std::char_traits<char16_t>::length(s)); }

class CssParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Selectors intern their ids and classes in the engine-wide table, so it has to exist before
    // ParseCssSelector runs.
    CreateAtomTable(AtomTable::kGlobalBuckets);
    // The context merely points at the fixture's members, so a test can swap in another table, as
    // the one with a full table does.
    context_.atoms = &atoms_;
    context_.base = &base_;
  }
  // The declarations of a block, as the css command prints them.
  std::vector<std::string> Block(const std::string& text) {
    RecordList list;
    // The record size must be that of CssDeclaration, because the loop below casts each record
    // back to that type.
    list.Init(sizeof(CssDeclaration));
    std::u16string wide = W(text);
    // The result is not looked at: a rejected declaration shows up as an entry missing from the
    // returned texts.
    ParseCssDeclarationBlock(wide.c_str(), static_cast<int32_t>(wide.size()), &list, context_);
    std::vector<std::string> out;
    RecordListIter iter;
    // Walks the list from its first record on, so the expected vectors check the order in which
    // declarations were added as well as their content.
    for (auto* d = static_cast<CssDeclaration*>(list.First(&iter)); d;
         d = static_cast<CssDeclaration*>(list.Next(&iter))) {
      out.push_back(CssDeclarationText(*d));
    }
    return out;
  }
  AtomTable atoms_{AtomTable::kStyleBuckets};
  // Relative addresses replace the last path segment, so img/a.png ends up under css/img.
  Url base_{u"http://example.com/css/site.css"};
  CssParseContext context_;
};

TEST(CssTables, PropertyNamesAreSortedAndFoundIgnoringCase) {
  for (int32_t p = 1; p < kCssPropertyCount; ++p) {
    // A strict comparison, so a name listed twice fails as well as one out of order.
    EXPECT_LT(std::string(GetCssPropertyName(p - 1)), std::string(GetCssPropertyName(p)));
  }
  for (int32_t p = 0; p < kCssPropertyCount; ++p) {
    // The table holds upper-case names; looking them up in lower case proves that case is ignored,
    // and getting p back proves that each name leads to its own index.
    std::u16string lower = W(GetCssPropertyName(p));
    for (char16_t& c : lower) c = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    EXPECT_EQ(LookupCssProperty(lower.c_str(), static_cast<int32_t>(lower.size())), p);
  }
  EXPECT_EQ(LookupCssProperty(u"colour", 6), -1);
  EXPECT_EQ(GetCssPropertyName(kCssZIndex), std::string("Z-INDEX"));
}

TEST(CssTables, KeywordsAreFoundAndNamedBack) {
  for (int32_t g = 0; g < kCssGroupCount; ++g) {
    auto group = static_cast<CssKeywordGroup>(g);
    // No upper limit is needed: a null name ends the group. This works as long as values run from
    // 0 without gaps, since a gap would end the loop early and leave later keywords untested.
    for (uint32_t v = 0;; ++v) {
      const char* name = GetCssKeywordName(group, v);
      if (!name) break;
      std::u16string upper = W(name);
      for (char16_t& c : upper) c = (c >= 'a' && c <= 'z') ? c - 32 : c;
      EXPECT_EQ(LookupCssKeyword(group, upper.c_str(), static_cast<int32_t>(upper.size())),
                static_cast<int32_t>(v))
          << name;
    }
  }
  // Weights: "bold" is 700; bolder, lighter and normal print as themselves.
  EXPECT_EQ(LookupCssKeyword(kCssGroupWeight, u"bold", 4), 7);
  EXPECT_STREQ(GetCssKeywordName(kCssGroupWeight, kCssWeightBolder), "bolder");
  EXPECT_STREQ(GetCssKeywordName(kCssGroupWeight, kCssWeightLighter), "lighter");
  EXPECT_STREQ(GetCssKeywordName(kCssGroupWeight, kCssWeightNormal), "normal");
  EXPECT_STREQ(GetCssKeywordName(kCssGroupWeight, 7), "700");
  EXPECT_EQ(GetCssKeywordName(kCssGroupWeight, 13), nullptr);
}

TEST(CssLengths, ParseAndFormat) {
  // A length is a unit, a whole part and a fraction in 65536ths. For 1.05 the digit 5 adds 65536 *
  // 5 / 100, cut to 3276, which prints as .04998. The sign sits in the whole part: -3.25mm is -3
  // with 16383. Upper-case suffixes are not recognised and leave pixels, so 2IN is 2 pixels, and
  // pixels print without a suffix.
  struct Case {
    const char* text;
    int result;
    CssLength length;
    const char* printed;
  } cases[] = {
      {"1.5em", 0, {kCssUnitEm, 1, 32768}, "1.5em"},
      {"1.05em", 0, {kCssUnitEm, 1, 3276}, "1.04998em"},
      {"12PX", 0, {kCssUnitPx, 12, 0}, "12"},       // suffixes are case-sensitive
      {"2IN", 0, {kCssUnitPx, 2, 0}, "2"},
      {"2in", 0, {kCssUnitIn, 2, 0}, "2in"},
      {"AUTO", 0, {kCssUnitAuto, 0, 0}, "auto"},
      {"50%", 0, {kCssUnitPercent, 50, 0}, "50%"},
      {" .5pt", 0, {kCssUnitPt, 0, 32768}, "0.5pt"},
      // Each digit adds its share truncated, so .25 is 16383/65536.
      {"-3.25mm", 0, {kCssUnitMm, -3, 16383}, "-3.24998mm"},
      {"+4pc", 0, {kCssUnitPc, 4, 0}, "4pc"},
      {"0.999999ex", 0, {kCssUnitEx, 0, 65532}, "0.99993ex"},  // five digits are read
      {"99999999px", 0, {kCssUnitPx, 32767, 0}, "32767"},   // saturates
      {"-99999999px", 0, {kCssUnitPx, -32768, 0}, "-32768"},
      {"30000in", 0, {kCssUnitIn, 30000, 0}, "30000in"},
      {"red", -1, {}, nullptr},
      {"", -1, {}, nullptr},
      {"em", -1, {}, nullptr},
  };
  for (const Case& c : cases) {
    std::u16string text = W(c.text);
    CssLength length{};
    ASSERT_EQ(ParseCssLength(text.c_str(), static_cast<int32_t>(text.size()), &length), c.result) << c.text;
    // After a failed parse there is no length to compare or print.
    if (c.result != 0) continue;
    EXPECT_EQ(length.unit, c.length.unit) << c.text;
    EXPECT_EQ(length.integer, c.length.integer) << c.text;
    EXPECT_EQ(length.fraction, c.length.fraction) << c.text;
    char16_t buffer[32];
    ASSERT_GE(FormatCssLength(buffer, length, 32), 0);
    EXPECT_EQ(N(buffer), c.printed) << c.text;
  }
  char16_t tiny[3];
  // "1.5em" needs five characters and a terminator, so three are too few and the answer is -1.
  EXPECT_EQ(FormatCssLength(tiny, CssLength{kCssUnitEm, 1, 32768}, 3), -1);
}

// Shorthands come out as their separate properties, in an order that can depend on the number of
// values: two margins give top, left, bottom, right, while three give top, right, bottom, left
// with left copying the second. A bad word is not treated alike everywhere: "margin: 1px foo"
// keeps the 1px for all sides, but "border-style: solid wavy" adds nothing.
TEST_F(CssParserTest, PropertyValues) {
  struct Case {
    const char* block;
    // Matched exactly and in order; an empty list means the block must add nothing. Some values
    // change on the way: "clear: all" prints as both, a line height of 1.2 as 1.19999 because its
    // fraction is cut to 13107, and a z-index too large for 32 bits as 2147483647.
    std::vector<std::string> declarations;
  } cases[] = {
      {"color: red", {"color: #ff0000"}},
      {"color: #ABC", {"color: #aabbcc"}},
      {"color: rgb(1, 2, 3)", {"color: #010203"}},
      {"color: transparent", {"color: transparent"}},
      {"color: nonsense", {}},
      {"COLOR: Blue ! ie", {"color: #0000ff !important"}},
      {"color: red !important", {"color: #ff0000 !important"}},
      {"color:", {"color: (empty)"}},
      {"color: inherit", {"color: inherit"}},
      {"margin: inherit",
       {"margin-top: inherit", "margin-right: inherit", "margin-bottom: inherit", "margin-left: inherit"}},
      {"margin: 1em 2em", {"margin-top: 1em", "margin-left: 2em", "margin-bottom: 1em", "margin-right: 2em"}},
      {"margin: 1px", {"margin-top: 1", "margin-left: 1", "margin-bottom: 1", "margin-right: 1"}},
      {"margin: 1px 2px 3px", {"margin-top: 1", "margin-right: 2", "margin-bottom: 3", "margin-left: 2"}},
      {"padding: 1px 2px 3px 4px",
       {"padding-top: 1", "padding-right: 2", "padding-bottom: 3", "padding-left: 4"}},
      {"margin: 0 auto", {"margin-top: 0", "margin-left: auto", "margin-bottom: 0", "margin-right: auto"}},
      {"margin: 1px foo", {"margin-top: 1", "margin-left: 1", "margin-bottom: 1", "margin-right: 1"}},
      {"margin: foo", {}},
      {"border-color: red blue",
       {"border-top-color: #ff0000", "border-right-color: #0000ff", "border-bottom-color: #ff0000",
        "border-left-color: #0000ff"}},
      {"border-style: solid dotted none inset",
       {"border-top-style: solid", "border-right-style: dotted", "border-bottom-style: none",
        "border-left-style: inset"}},
      {"border-style: solid wavy", {}},
      {"border-width: thin 2px",
       {"border-top-width: thin", "border-right-width: 2", "border-bottom-width: thin",
        "border-left-width: 2"}},
      {"border-width: thin huge", {}},
      {"border-top: 1px solid red",
       {"border-top-width: 1", "border-top-style: solid", "border-top-color: #ff0000"}},
      {"border-left: red thick wavy", {"border-left-color: #ff0000", "border-left-width: thick"}},
      {"border: 2px dashed",
       {"border-top-width: 2", "border-top-style: dashed", "border-left-width: 2", "border-left-style: dashed",
        "border-bottom-width: 2", "border-bottom-style: dashed", "border-right-width: 2",
        "border-right-style: dashed"}},
      {"background: url(img/a.png) no-repeat fixed #fff right top",
       {"background-image: url(\"http://example.com/css/img/a.png\")", "background-repeat: no-repeat",
        "background-attachment: fixed", "background-color: #ffffff", "background-position-x: 100%",
        "background-position-y: 0%"}},
      {"background: none", {"background-image: none"}},
      {"background: rgb(10, 20, 30)", {"background-color: #0a141e"}},
      {"background-position: top center", {"background-position-x: 50%", "background-position-y: 0%"}},
      {"background-position: 10px 2em", {"background-position-x: 10", "background-position-y: 2em"}},
      {"background-position: nowhere", {}},
      {"background-position-x: 10px", {}},  // set through BACKGROUND-POSITION only
      {"background-image: url( 'a b.png' )", {"background-image: url(\"http://example.com/css/a b.png\")"}},
      {"background-image: URL(\"x\\(1\\).gif\")", {"background-image: url(\"http://example.com/css/x(1).gif\")"}},
      {"background-image: none", {"background-image: none"}},
      {"background-image: a.png", {}},
      {"list-style: square inside url(m.gif)",
       {"list-style-type: square", "list-style-position: inside",
        "list-style-image: url(\"http://example.com/css/m.gif\")"}},
      {"list-style: none none", {"list-style-type: none", "list-style-image: none"}},
      {"list-style-position: outside", {"list-style-position: outside"}},
      {"font: italic small-caps bold 12pt/14pt Georgia, serif",
       {"font-style: italic", "font-weight: 700", "font-variant: small-caps", "font-size: 12pt",
        "line-height: 14pt", "font-family: \"Georgia, serif\""}},
      {"font: 80% sans-serif", {"font-size: 80%", "font-family: \"sans-serif\""}},
      {"font: normal normal normal larger/normal Arial",
       {"font-style: normal", "font-weight: normal", "font-variant: normal", "font-size: larger",
        "line-height: normal", "font-family: \"Arial\""}},
      {"font-family: 'Times New Roman'", {"font-family: \"Times New Roman\""}},
      {"font-family: \"A\", 'B'", {"font-family: \"\\\"A\\\", 'B'\""}},
      {"font-size: x-large", {"font-size: x-large"}},
      {"font-size: smaller", {"font-size: smaller"}},
      {"font-size: -2px", {}},
      {"font-weight: bolder", {"font-weight: bolder"}},
      {"font-weight: lighter", {"font-weight: lighter"}},
      {"font-weight: normal", {"font-weight: normal"}},
      {"font-weight: 300", {"font-weight: 300"}},
      {"line-height: 1.2", {"line-height: 1.19999"}},
      {"clear: all", {"clear: both"}},
      {"display: list-item", {"display: list-item"}},
      {"display: flex", {}},
      {"z-index: -12", {"z-index: -12"}},
      {"z-index: 99999999999", {"z-index: 2147483647"}},
      {"z-index: auto", {}},
      {"letter-spacing: 2px", {}},
      {"outline: thin solid", {}},
      {"outline-width: medium", {"outline-width: medium"}},
      {"vertical-align: text-top", {"vertical-align: text-top"}},
      {"width: 50%; height: auto", {"width: 50%", "height: auto"}},
      {"nonsense: 1px; color: red", {"color: #ff0000"}},
      // A declaration without a colon stops at its ";" and adds nothing.
      {"color red; background: blue", {"background-color: #0000ff"}},
      {"color red } background: blue", {}},
      // A value cut at a character that cannot stand in one; the rest of the
      // declaration is skipped.
      {"width: 10px+5px; color: red", {"width: 10", "color: #ff0000"}},
      {"font-family: \"a;b\"; color: red", {"font-family: \"a;b\"", "color: #ff0000"}},
  };
  // Each block gets its own list, but the atom table is shared, so texts interned by earlier cases
  // are still there for later ones.
  for (const Case& c : cases) EXPECT_EQ(Block(c.block), c.declarations) << c.block;
}

TEST_F(CssParserTest, LongTextIsCutAndSkipped) {
  // 127 characters of the value are kept. The rest must be skipped up to the semicolon, or the
  // color after it would be lost.
  std::string value(300, 'a');
  EXPECT_EQ(Block("font-family: " + value + "; color: red"),
            (std::vector<std::string>{"font-family: \"" + std::string(127, 'a') + "\"", "color: #ff0000"}));
  // These 45 characters begin with a real property name. The declaration must be dropped rather
  // than taken for color, and parsing goes on with width.
  std::string name = "color" + std::string(40, 'x');
  EXPECT_EQ(Block(name + ": red; width: 1px"), std::vector<std::string>{"width: 1"});
}

TEST_F(CssParserTest, TextsThatCannotBeInternedAddNothing) {
  // Room for one text, which the first family takes. Asking for the same text again still works on
  // the full table, because it is found rather than added.
  AtomTable tiny(1);
  context_.atoms = &tiny;
  EXPECT_EQ(Block("font-family: a"), std::vector<std::string>{"font-family: \"a\""});
  // The only entry is taken: a new text adds nothing (not "none").
  EXPECT_EQ(Block("background-image: url(b.png); font-family: c"), std::vector<std::string>{});
  EXPECT_EQ(Block("font-family: a"), std::vector<std::string>{"font-family: \"a\""});
}

TEST(CssFormat, ValuesByKind) {
  CssValue v;
  // Several cases below set just one word, so the others start from a known 0.
  v.words[0] = v.words[1] = v.words[2] = 0;
  char16_t buffer[64];
  // Colours are held as 0x00RRGGBB, so this prints as #ff8000. That is seven characters plus a
  // terminator, which is why a limit of 7 fails.
  v.words[0] = 0x00FF8000;
  ASSERT_GT(FormatCssValue(buffer, kCssColor, v, 64), 0);
  EXPECT_EQ(N(buffer), "#ff8000");
  EXPECT_EQ(FormatCssValue(buffer, kCssColor, v, 7), -1);
  v.words[0] = kCssWeightNormal;
  ASSERT_GT(FormatCssValue(buffer, kCssFontWeight, v, 64), 0);
  EXPECT_EQ(N(buffer), "normal");
  // The first word tells what kind of size this is and the second which relative size it names.
  v.words[0] = kCssFontSizeRelative;
  v.words[1] = kCssFontSizeSame;
  ASSERT_GT(FormatCssValue(buffer, kCssFontSize, v, 64), 0);
  EXPECT_EQ(N(buffer), "same");
  v.words[0] = 5;
  // FormatCssValue refuses z-index, outline-color and the margin shorthand, whatever the value
  // holds. FormatCssValueByKind does print the z-index.
  EXPECT_EQ(FormatCssValue(buffer, kCssZIndex, v, 64), -1);
  EXPECT_EQ(FormatCssValue(buffer, kCssOutlineColor, v, 64), -1);
  EXPECT_EQ(FormatCssValue(buffer, kCssMargin, v, 64), -1);
  EXPECT_GT(FormatCssValueByKind(buffer, kCssZIndex, v, 64), 0);
  EXPECT_EQ(N(buffer), "5");
  // A null text means no image and prints as "none", so a url that could not be interned must not
  // be stored as null.
  v.text = nullptr;
  ASSERT_GT(FormatCssValue(buffer, kCssBackgroundImage, v, 64), 0);
  EXPECT_EQ(N(buffer), "none");
}

TEST_F(CssParserTest, Selectors) {
  // Specificity adds 1 for a tag, 1 << 5 for each class or pseudo-class and 1 << 9 for an id, over
  // the whole chain: DIV#Main.Nav is 1 + 32 + 512 = 545. A bare :hover or :visited brings the tag
  // a and :first-line brings p, each worth 1, while :focus brings none. An unknown tag still
  // counts 1 but cannot match.
  struct Case {
    const char* text;
    const char* printed;
    bool can_match;
    uint32_t specificity;
  } cases[] = {
      {"p", "p", true, 1},
      {"DIV#Main.Nav", "div#main.nav", true, 1 | 1 << 5 | 1 << 9},
      {"a:hover", "a:hover", true, 1 | 1 << 5},
      {":hover", "a:hover", true, 1 | 1 << 5},
      {":visited", "a:visited", true, 1 | 1 << 5},
      {":first-line", "p:first-line", true, 1 | 1 << 5},
      {":focus", ":focus", true, 1 << 5},
      {"p:nonsense", "p:?", false, 1 | 1 << 5},
      {"blink", "?", false, 1},
      {"*", "(empty)", false, 0},
      {"ul li a", "ul li a", true, 3},
      {"div > p", "div (empty) p", true, 2},
      // The link pseudo-class brings the tag A; a fourth pseudo-class is skipped.
      {".a:link:hover:active:focus", "a.a:link:hover:active", true, 1 | 4 << 5},
  };
  for (const Case& c : cases) {
    std::u16string text = W(c.text);
    CssSelector* s = ParseCssSelector(text.c_str(), static_cast<int32_t>(text.size()));
    // Text that can match nothing still yields a selector, marked by CanMatch, and the test
    // deletes it like the others.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(CssSelectorText(s), c.printed) << c.text;
    EXPECT_EQ(s->CanMatch(), c.can_match) << c.text;
    EXPECT_EQ(s->Specificity(), c.specificity) << c.text;
    delete s;
  }
  // Equal chains are equal and hash alike; a different ancestor is not.
  CssSelector* a = ParseCssSelector(u"ul  .x", 6);
  // Differs from a in letter case and in the number of spaces; c differs in its ancestor tag.
  CssSelector* b = ParseCssSelector(u"UL .X", 5);
  CssSelector* c = ParseCssSelector(u"ol .x", 5);
  EXPECT_TRUE(a->Equals(b));
  // Equal selectors must hash alike, or a lookup by hash would miss one of them. The reverse is
  // not demanded, so c's hash is left unchecked.
  EXPECT_EQ(a->Hash(), b->Hash());
  EXPECT_FALSE(a->Equals(c));
  delete a;
  delete b;
  delete c;
}

}  // namespace
