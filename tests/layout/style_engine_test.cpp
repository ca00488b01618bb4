/*
 * Feeds style sheet text to a document's StyleEngine and checks which declarations an element ends
 * up with. Sheet passes text to the parser whole or in pieces, Make builds elements below BODY,
 * and Lookup turns the engine's answer into a short string. Rules pile up within a test, so each
 * expectation depends on the sheets before it until Reset. Other tests set time bounds for hostile
 * input, count stored entries to see that they go with their element, and check length
 * conversions, which need no document.
 */
#include "layout/style_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "document/html_values.h"
#include "platform/sys.h"
#include "document/html_tokenizer.h"
#include "document/element_factory.h"
#include "document/html_body_element.h"
#include "layout/css_rule_text.h"
#include "platform/atom_table.h"
#include "platform/wide_string.h"
#include "tests/document/no_services.h"
#include "url/url.h"

namespace {

// The speed bounds below catch a store that walks its lists per rule; the
// sanitizer build runs the same work several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 6;
#else
// Multiplies the time limits: 1 leaves a two-second bound as written, while 6 would stretch it to
// twelve.
constexpr int kSlowdown = 1;
#endif

// Widens byte by byte without decoding UTF-8, which is enough for the ASCII text used here. Going
// through unsigned char keeps high bytes from turning into negative values.
std::u16string W(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out += static_cast<char16_t>(c);
  return out;
}

// A document whose engine is fed sheets, with elements made below BODY.
class StyleEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAtomTable(AtomTable::kGlobalBuckets);
    document_ = new HTMLDocument();
    Url url(u"http://example.com/page.html");
    document_->SetURL(&url);
    // Borrowed from the document; the tests don't release it, and TearDown deletes just the
    // document.
    engine_ = document_->GetStyleEngine();
  }
  void TearDown() override { delete document_; }

  void Sheet(const std::string& text, int origin = kCssOriginLinked, int32_t chunk = 0) {
    std::u16string wide = W(text);
    int32_t total = static_cast<int32_t>(wide.size());
    // Chunk 0 means one piece with the whole text. The piece is at least 1 long, so the arithmetic
    // also holds for empty text.
    int32_t piece = chunk > 0 ? chunk : (total > 0 ? total : 1);
    // Called before and after the text, so that a sheet broken off in the middle does not run on
    // into the next one, even when a test then calls the parser directly.
    engine_->BeginStyleSheet();
    int32_t start = 0;
    do {
      int32_t n = total - start < piece ? total - start : piece;
      // The last argument marks the final piece: ten characters in chunks of 3 go as 3, 3, 3 and
      // 1, with the mark on the last. The loop runs at least once, so even an empty sheet gets its
      // end mark.
      engine_->ParseStyleSheet(wide.c_str() + start, n, origin, nullptr, start + n >= total);
      start += n;
    } while (start < total);
    engine_->BeginStyleSheet();
  }

  // "tag#id.a.b" below the parent (BODY when null).
  HTMLElement* Make(const std::string& tag, HTMLElement* parent = nullptr, const std::string& id = "",
                    const std::string& classes = "") {
    std::u16string name = W(tag);
    HtmlToken token;
    InitTagToken(&token, LookupTagId(name.c_str(), static_cast<int32_t>(name.size())));
    HTMLElement* element = MakeElementForTag(&token, document_);
    (parent ? parent : document_->GetBody())->AppendChild(element);
    // The id and class are set after the element joined the tree; empty strings leave the
    // attributes unset.
    if (!id.empty()) element->SetId(W(id).c_str());
    if (!classes.empty()) element->SetClassName(W(classes).c_str(), document_);
    return element;
  }

  // The answer as text: "-" not set, "inherit", or the value.
  std::string Lookup(HTMLElement* element, int32_t property) {
    CssValue value;
    // A negative answer means no rule sets the property, 1 means it is set to inherit, and
    // otherwise value has been filled.
    int answer = engine_->LookupValue(element, property, &value);
    if (answer < 0) return "-";
    if (answer == 1) return "inherit";
    CssDeclaration d{property, value, 0};
    std::string text = CssDeclarationText(d);
    // The declaration prints as "color: #0000ff"; adding 2 skips the colon and the space and
    // leaves the value.
    return text.substr(text.find(": ") + 2);
  }

  HTMLDocument* document_ = nullptr;
  StyleEngine* engine_ = nullptr;
};

// Each step adds one stronger or weaker rule to those already stored, so the order of the steps is
// part of the test. The ranking it pins down is inline, then important, then STYLE elements over
// linked sheets, then specificity, then position.
TEST_F(StyleEngineTest, Cascade) {
  HTMLElement* div = Make("div", nullptr, "main", "box");
  HTMLElement* p = Make("p", div, "", "note");
  Sheet("p { color: red } p { color: blue }");
  EXPECT_EQ(Lookup(p, kCssColor), "#0000ff");  // the later of equals
  Sheet("div p { color: green }");
  EXPECT_EQ(Lookup(p, kCssColor), "#008000");  // more specific
  Sheet("p { color: yellow }", kCssOriginStyleElement);
  EXPECT_EQ(Lookup(p, kCssColor), "#ffff00");  // STYLE beats a more specific linked rule
  Sheet("#main .note { color: black }");
  // Even an id and a class together don't lift a linked rule above the STYLE element's plain p.
  EXPECT_EQ(Lookup(p, kCssColor), "#ffff00");
  Sheet("p { color: gray !important }");
  EXPECT_EQ(Lookup(p, kCssColor), "#808080");  // important beats a more specific rule
  document_->SetInlineStyle(p, u"color: white; margin-left: inherit");
  EXPECT_EQ(Lookup(p, kCssColor), "#ffffff");  // inline beats important
  EXPECT_EQ(Lookup(p, kCssMarginLeft), "inherit");
  document_->SetInlineStyle(p, u"color:");       // an empty inline value clears it
  EXPECT_EQ(Lookup(p, kCssColor), "#808080");
  Sheet("p { width: inherit } .box { display: none } div.box#main { height: 5px }");
  EXPECT_EQ(Lookup(p, kCssWidth), "inherit");
  EXPECT_EQ(Lookup(div, kCssDisplay), "none");
  EXPECT_EQ(Lookup(div, kCssHeight), "5");
  // No colour rule matches the DIV itself. The engine reports this as not set and does not look to
  // a parent for a value.
  EXPECT_EQ(Lookup(div, kCssColor), "-");
  // Ids and classes match ignoring case; an unknown pseudo-class never does.
  Sheet("#MAIN { width: 7px } DIV:nonsense { height: 9px }");
  EXPECT_EQ(Lookup(div, kCssWidth), "7");
  // The height stays 5; a match on the unknown pseudo-class would have made it 9.
  EXPECT_EQ(Lookup(div, kCssHeight), "5");
}

TEST_F(StyleEngineTest, PseudoClassesAndCombinators) {
  HTMLElement* a = Make("a");
  HTMLElement* b = Make("b");
  Sheet(":hover { color: red } :focus { color: blue } b > i { color: green } *{margin:0}");
  // The base element matches no pseudo-class; ":hover" alone is tag A.
  EXPECT_EQ(Lookup(a, kCssColor), "-");
  EXPECT_EQ(Lookup(b, kCssColor), "-");
  HTMLElement* i = Make("i", b);
  EXPECT_EQ(Lookup(i, kCssColor), "-");  // the child combinator makes an empty compound
  // The universal selector's margin doesn't reach the element either.
  EXPECT_EQ(Lookup(i, kCssMarginTop), "-");
}

TEST_F(StyleEngineTest, AncestorsAreMatchedNearestFirst) {
  // ul li a: the nearest LI, then a UL above it.
  HTMLElement* ul = Make("ul");
  HTMLElement* li = Make("li", ul);
  HTMLElement* div = Make("div", li);
  HTMLElement* a = Make("a", div);
  HTMLElement* other = Make("a");
  Sheet("ul li a { color: red } li ul a { color: blue } div div a { color: green }");
  // The three selectors are equally specific, so a false match by a later one would show as blue
  // or green. "li ul a" fails because the UL is above the LI, and "div div a" because there is one
  // DIV above the link.
  EXPECT_EQ(Lookup(a, kCssColor), "#ff0000");
  EXPECT_EQ(Lookup(other, kCssColor), "-");
  // A deep tree and a long descendant selector stay fast.
  HTMLElement* parent = nullptr;
  for (int k = 0; k < 2000; ++k) parent = Make("div", parent);
  HTMLElement* leaf = Make("span", parent);
  std::string selector;
  // Twelve times four characters is 48, and "p span" brings it to 54.
  for (int k = 0; k < 12; ++k) selector += "div ";  // within the 63 characters
  // The first selector fails for want of a P, but a matcher that tried each way of placing twelve
  // DIVs among 2000 ancestors would hardly finish. The second one matches and gives the expected
  // blue.
  Sheet(selector + "p span { color: red } " + selector + "span { color: blue }");
  auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < 20; ++k) EXPECT_EQ(Lookup(leaf, kCssColor), "#0000ff");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1 * kSlowdown));
}

TEST_F(StyleEngineTest, OrderSurvivesManyDeclarations) {
  // Past 131072 declarations a later equal rule still wins.
  HTMLElement* p = Make("p");
  std::string sheet;
  // All 140000 rules are equally specific, so their position alone decides. A position that
  // wrapped or stuck at 131072 would let an old 1px win over the 2px below.
  for (int k = 0; k < 140000; ++k) sheet += "p{width:1px}";
  Sheet(sheet);
  Sheet("p { width: 2px }");
  EXPECT_EQ(Lookup(p, kCssWidth), "2");
}

TEST_F(StyleEngineTest, SheetsCutAnywhereGiveTheSameRules) {
  // Writes each callback down as one line of text, so that two parses can be compared as plain
  // lists.
  struct Recorder : StyleEngineListener {
    std::vector<std::string> lines;
    // Selectors end in a comma and declarations in a semicolon, so p{color:red} becomes "p,color:
    // #ff0000;".
    void OnRules(CssSelector* const* s, int32_t n, const RecordList& d, int) override {
      std::string line;
      for (int32_t k = 0; k < n; ++k) line += CssSelectorText(s[k]) + ",";
      // The walk uses a non-const list; it reads the declarations and changes nothing.
      RecordList& list = const_cast<RecordList&>(d);
      RecordListIter iter;
      for (auto* x = static_cast<CssDeclaration*>(list.First(&iter)); x;
           x = static_cast<CssDeclaration*>(list.Next(&iter))) {
        line += CssDeclarationText(*x) + ";";
      }
      lines.push_back(line);
    }
    void OnImport(const char16_t* url) override { lines.push_back("@" + WideToUtf8(url, sys_wcslen(url))); }
  };
  // Packs the awkward cases together: comment marks, braces inside strings and attribute
  // selectors, nested media blocks, stray punctuation and an unclosed end. The two imports of
  // a.css give one line, and h2, the universal rule, [hidden] and @page give none.
  const std::string sheet =
      "<!-- @import url(\"a.css\"); @import 'a.css'; p{color:red} /* a } comment */ -->\n"
      "@media screen,print{h1{margin:0}@media print{h2{color:red}}h3{color:blue}}"
      "*{margin:0}[hidden]{display:none}p.x{color:green}"
      "a[title=\"}\"]{color:red} em{font-family:'x}y'} } ; q{color:#123} @page{margin:1in} "
      "strong{color:red";
  std::vector<std::string> expected;
  // 0 must come first, because the whole-text run supplies the list the others are compared with.
  // Size 1 cuts between all neighbouring characters, so it also splits strings, comments and marks
  // such as -->.
  for (int32_t chunk : {0, 1, 2, 3, 7, 100}) {
    Recorder recorder;
    engine_->SetListener(&recorder);
    // Drops the rules of the previous run, so each chunk size starts from an empty store.
    engine_->Reset();
    Sheet(sheet, kCssOriginLinked, chunk);
    // The recorder dies at the end of this pass, so the engine must let go of it first.
    engine_->SetListener(nullptr);
    if (chunk == 0) {
      expected = recorder.lines;
      std::vector<std::string> want = {
          "@http://example.com/a.css",
          "p,color: #ff0000;",
          "h1,margin-top: 0;margin-left: 0;margin-bottom: 0;margin-right: 0;",
          "h3,color: #0000ff;",
          "p.x,color: #008000;",
          "?,color: #ff0000;",  // "a[title" is no tag: it matches nothing
          "em,font-family: \"x}y\";",
          "q,color: #112233;",
          "strong,color: #ff0000;",  // the last block is closed at the end
      };
      EXPECT_EQ(recorder.lines, want);
    } else {
      EXPECT_EQ(recorder.lines, expected) << "chunk " << chunk;
    }
  }
}

TEST_F(StyleEngineTest, BadInputEndsQuickly) {
  // 1 << 20 is 1048576 characters, enough to make quadratic work stand out.
  const std::string mb(1 << 20, '{');
  std::string nested;
  // None of these 100000 media blocks is ever closed, yet the rule inside the innermost must still
  // be stored.
  for (int k = 0; k < 100000; ++k) nested += "@media all{";
  nested += "p{color:red}";
  // In pieces of 100 this block arrives in 10486 calls and never ends. A parser that went over all
  // the kept text on each call would miss the time limit.
  std::string open_block = "p{" + std::string(1 << 20, 'a');
  std::string selector(1 << 20, 'a');
  selector += "{color:red}";
  struct Case {
    const std::string* text;
    int32_t chunk;
  } cases[] = {{&mb, 0}, {&mb, 100}, {&nested, 0}, {&nested, 100}, {&open_block, 100}, {&selector, 0}};
  for (const Case& c : cases) {
    auto start = std::chrono::steady_clock::now();
    Sheet(*c.text, kCssOriginLinked, c.chunk);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1 * kSlowdown));
  }
  std::u16string comment = u"/* never closed p{color:red}";
  // The end mark arrives inside an open comment, and the call has to return all the same.
  engine_->ParseStyleSheet(comment.c_str(), static_cast<int32_t>(comment.size()), 1, nullptr, 1);
  HTMLElement* p = Make("p");
  EXPECT_EQ(Lookup(p, kCssColor), "#ff0000");  // from the nested media rule
}

TEST_F(StyleEngineTest, ManyDistinctSelectorsOfOneEntryStayFast) {
  // 20000 selectors of tag triples that all end in P and set COLOR, each
  // declared twice: every store walks one list of 20000 records.
  std::vector<std::string> tags;
  // Takes up to 30 tags whose names are letters alone, which leaves out names such as h1. At least
  // 28 are needed, as 27 cubed is 19683 and falls short of 20000.
  for (int32_t t = 0; t < kTagCount && tags.size() < 30; ++t) {
    std::string name = GetTagName(t);
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos) tags.push_back(name);
  }
  std::string sheet;
  // The second pass repeats the same selectors, so each store has to find an existing record among
  // thousands.
  for (int pass = 0; pass < 2; ++pass) {
    int n = 0;
    for (const std::string& a : tags) {
      for (const std::string& b : tags) {
        for (const std::string& c : tags) {
          // n goes on counting past the limit, so both passes take exactly the same first 20000
          // triples.
          if (n++ < 20000) sheet += a + " " + b + " " + c + " p{color:red}";
        }
      }
    }
  }
  auto start = std::chrono::steady_clock::now();
  Sheet(sheet);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2 * kSlowdown));
  // 40000 rules were parsed, but equal selectors share one record and the repeats add none.
  EXPECT_EQ(engine_->GetSelectorCount(), 20000u);
}

TEST_F(StyleEngineTest, ManyRulesAndInlineStylesFit) {
  // Far more entries than the initial buckets: the sets grow.
  std::string sheet;
  // Two declarations for each of 1500 classes already make 3000 entries, before the inline styles
  // are added.
  for (int k = 0; k < 1500; ++k) sheet += ".c" + std::to_string(k) + "{color:red;width:1px}";
  Sheet(sheet);
  std::vector<HTMLElement*> elements;
  for (int k = 0; k < 1500; ++k) {
    HTMLElement* e = Make("span", nullptr, "", "c" + std::to_string(k));
    e->SetAttribute(kAttrStyle, u"height: 3px; margin: 1px", document_, 1);
    elements.push_back(e);
  }
  EXPECT_EQ(Lookup(elements[1499], kCssColor), "#ff0000");
  EXPECT_EQ(Lookup(elements[1499], kCssMarginRight), "1");
  EXPECT_GT(engine_->GetRuleEntryCount(), StyleEngine::kRuleBuckets);
  // An element that dies takes its inline declarations along, so a new one
  // at the same address inherits nothing.
  uint32_t before = engine_->GetRuleEntryCount();
  // The element is taken out of the tree before it is deleted, so BODY isn't left with a pointer
  // to it.
  document_->GetBody()->RemoveChild(elements[0]);
  delete elements[0];
  // The drop is exact, so this number has to change along with the style text set above.
  EXPECT_EQ(engine_->GetRuleEntryCount(), before - 6);
  HTMLElement* fresh = Make("span");
  EXPECT_EQ(Lookup(fresh, kCssHeight), "-");
}

TEST_F(StyleEngineTest, InlinePropertiesAndSharedSelectors) {
  HTMLElement* p = Make("p");
  // The priority mark is accepted in a single property's value and isn't part of what Lookup
  // returns.
  engine_->SetInlineProperty(p, kCssColor, u"#010203 !important", nullptr);
  engine_->SetInlineProperty(p, kCssMargin, u"2px", nullptr);
  EXPECT_EQ(Lookup(p, kCssColor), "#010203");
  // The margin shorthand set one by one is spread over its sides.
  EXPECT_EQ(Lookup(p, kCssMarginBottom), "2");
  engine_->SetInlineProperty(p, kCssColor, u"", nullptr);  // cleared
  EXPECT_EQ(Lookup(p, kCssColor), "-");
  // Equal selectors are one shared compound chain.
  CssSelector* a = engine_->InternSelector(u"UL  li.X", 8);
  CssSelector* b = engine_->InternSelector(u"ul li.x", 7);
  EXPECT_EQ(a, b);
  // Each intern call adds a reference, so two releases are owed below.
  EXPECT_EQ(a->GetReferences(), 2);
  engine_->ReleaseSelector(a);
  engine_->ReleaseSelector(b);
}

TEST_F(StyleEngineTest, PropertiesSetOneByOneGoWithTheirElement) {
  // What a script's element.style.x = ... stores, without a style attribute.
  uint32_t before = engine_->GetRuleEntryCount();
  HTMLElement* p = Make("p");
  engine_->SetInlineProperty(p, kCssHeight, u"7px", nullptr);
  EXPECT_EQ(Lookup(p, kCssHeight), "7");
  EXPECT_GT(engine_->GetRuleEntryCount(), before);
  document_->GetBody()->RemoveChild(p);
  delete p;
  EXPECT_EQ(engine_->GetRuleEntryCount(), before);
  EXPECT_EQ(Lookup(Make("p"), kCssHeight), "-");
}

TEST_F(StyleEngineTest, LockDefersDeletion) {
  StyleEngine* engine = new StyleEngine(nullptr);
  engine->Lock();
  // Under a lock this just marks the engine for deletion, which lets code in the middle of using
  // it finish.
  engine->Release();
  EXPECT_TRUE(engine->IsPendingDelete());
  std::u16string text = u"p{color:red}";
  // An engine marked for deletion refuses new text with -1. The 12 is the length of the text.
  EXPECT_EQ(engine->ParseStyleSheet(text.c_str(), 12, 1, nullptr, 1), -1);
  // The answer 1 tells the caller that the engine is gone, so its pointer must not be touched
  // again.
  EXPECT_EQ(engine->Unlock(), 1);  // deleted now
  StyleEngine* other = new StyleEngine(nullptr);
  other->Lock();
  other->Lock();
  // Locks nest, and without a pending Release both unlocks answer 0 and leave the engine alive.
  // The Release after them ends it.
  EXPECT_EQ(other->Unlock(), 0);
  EXPECT_EQ(other->Unlock(), 0);
  other->Release();
}

TEST_F(StyleEngineTest, ResetEmptiesTheStore) {
  HTMLElement* p = Make("p");
  Sheet("p{color:red;background-image:url(x.png)} @import 'a.css';");
  EXPECT_EQ(Lookup(p, kCssBackgroundImage), "url(\"http://example.com/x.png\")");
  // Shows that the store holds something first; otherwise the zero after Reset would prove
  // nothing.
  uint32_t selectors = engine_->GetSelectorCount();
  EXPECT_GT(selectors, 0u);
  engine_->Reset();
  EXPECT_EQ(Lookup(p, kCssColor), "-");
  EXPECT_EQ(engine_->GetSelectorCount(), 0u);
}

TEST(CssLengthConversions, Table) {
  struct Case {
    // The third number is a fraction in 65536ths: {1, 32768} is 1.5. With an em of 19 that gives
    // 28.5, rounded to 29, and -3.5 pixels become -4, so halves move away from zero.
    CssLength length;
    // base is what percentages refer to, and em and ex are the font's sizes; results of these
    // three are the same in pixels and points. One inch is 90 pixels but 12 points are 16, so
    // don't derive one unit's row from another's.
    int32_t base, em, ex, pixels, points;
  } cases[] = {
      {{kCssUnitIn, 1, 0}, 0, 0, 0, 90, 72},
      {{kCssUnitPt, 12, 0}, 0, 0, 0, 16, 12},
      {{kCssUnitPercent, 50, 0}, 200, 0, 0, 100, 100},
      {{kCssUnitEm, 1, 32768}, 0, 19, 9, 29, 29},
      {{kCssUnitEx, 2, 0}, 0, 19, 9, 18, 18},
      {{kCssUnitPx, 15, 0}, 0, 0, 0, 15, 11},
      {{kCssUnitCm, 1, 0}, 0, 0, 0, 35, 28},
      {{kCssUnitMm, 10, 0}, 0, 0, 0, 35, 28},
      {{kCssUnitPc, 2, 0}, 0, 0, 0, 30, 24},
      {{kCssUnitAuto, 0, 0}, 0, 0, 0, 0, 0},
      {{kCssUnitPx, -3, 32768}, 0, 0, 0, -4, -3},
      // Overflow saturates instead of wrapping.
      {{kCssUnitIn, 30000, 0}, 0, 0, 0, 2700000, 2160000},
      {{kCssUnitPercent, 32767, 0}, 0x7FFFFFFF, 0, 0, 2147483647, 2147483647},
      {{kCssUnitEm, 32767, 0}, 0, 0x7FFFFFFF, 0, 2147483647, 2147483647},
      {{kCssUnitEm, -32768, 0}, 0, 0x7FFFFFFF, 0, INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CssLengthToPixels(c.length, c.base, c.em, c.ex), c.pixels) << c.length.unit << " " << c.length.integer;
    EXPECT_EQ(CssLengthToPoints(c.length, c.base, c.em, c.ex), c.points) << c.length.unit << " " << c.length.integer;
  }
  CssLength out;
  // Too large a value is cut to 32767, the most the 16-bit integer part can hold, and still counts
  // as success.
  EXPECT_EQ(HtmlLengthToCssLength(MakeHtmlLength(kHtmlLengthPixels, 99999), &out), 0);
  EXPECT_EQ(out.unit, kCssUnitPx);
  EXPECT_EQ(out.integer, 32767);
  EXPECT_EQ(HtmlLengthToCssLength(0, &out), 0);
  EXPECT_EQ(out.unit, kCssUnitAuto);
  // Kind 7 is no known length kind, so the conversion reports -1, while 0 above is a valid length
  // and means auto.
  EXPECT_EQ(HtmlLengthToCssLength(MakeHtmlLength(7, 1), &out), -1);
  // A percentage stays one, since its base isn't known here, whereas 2 em at a size of 10 becomes
  // 20 pixels.
  EXPECT_EQ(CssLengthToHtmlLength(CssLength{kCssUnitPercent, 40, 0}, 0, 0), MakeHtmlLength(kHtmlLengthPercent, 40));
  EXPECT_EQ(CssLengthToHtmlLength(CssLength{kCssUnitEm, 2, 0}, 10, 5), MakeHtmlLength(kHtmlLengthPixels, 20));
  EXPECT_EQ(CssLengthToHtmlLength(CssLength{kCssUnitAuto, 0, 0}, 10, 5), 0u);
  // An ex depends on the font in use; a point is the same everywhere.
  EXPECT_EQ(IsContextDependentLength(CssLength{kCssUnitEx, 1, 0}), 1);
  EXPECT_EQ(IsContextDependentLength(CssLength{kCssUnitPt, 1, 0}), 0);
}

}  // namespace
