// When the engine-wide atom table is full (it grows, to a limit), a selector
// naming an id or class
// that cannot be interned matches nothing, rather than matching as if the
// name were not there.  (Its own program: it fills the process's table.)
#include <gtest/gtest.h>

#include <string>

#include "document/element_factory.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_names.h"
#include "document/html_tokenizer.h"
#include "layout/css_rule_text.h"
#include "layout/style_engine.h"
#include "platform/atom_table.h"
#include "tests/document/no_services.h"

namespace {

TEST(FullAtomTable, NamesThatCannotBeInternedMatchNothing) {
  ASSERT_EQ(CreateAtomTable(AtomTable::kGlobalBuckets), 0);
  HTMLDocument document;
  HtmlToken token;
  InitTagToken(&token, LookupTagId(u"span", 4));
  HTMLElement* span = MakeElementForTag(&token, &document);
  document.GetBody()->AppendChild(span);
  // Fill the table to its limit.
  for (uint32_t k = 0; k < AtomTable::kGlobalBuckets * AtomTable::kGlobalGrowth + 10; ++k) {
    std::u16string name = u"filler";
    for (char c : std::to_string(k)) name += static_cast<char16_t>(c);
    InternAtom(name.c_str());
  }
  ASSERT_EQ(InternAtom(u"unseen"), nullptr);
  StyleEngine* engine = document.GetStyleEngine();
  std::u16string sheet = u"span.unseen { color: red } span#unseen { width: 5px } span { height: 1px }";
  engine->ParseStyleSheet(sheet.c_str(), static_cast<int32_t>(sheet.size()), kCssOriginLinked, nullptr, 1);
  CssValue value;
  EXPECT_EQ(engine->LookupValue(span, kCssColor, &value), -1);
  EXPECT_EQ(engine->LookupValue(span, kCssWidth, &value), -1);
  EXPECT_EQ(engine->LookupValue(span, kCssHeight, &value), 0);
  CssSelector* selector = ParseCssSelector(u"span.unseen", 11);
  EXPECT_FALSE(selector->CanMatch());
  EXPECT_EQ(CssSelectorText(selector), "span(lost)");
  delete selector;
}

}  // namespace
