// Events and sizes on real trees: labels whose targets would send the event
// walk round in a circle, and SPACER sizes.  (Style answers from sheets are
// checked through the `style` fixtures, which run with the style services.)
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <memory>

#include "document/element_visitor.h"
#include "document/html_body_element.h"
#include "document/engine_event.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_flow_element.h"
#include "platform/text_buffer.h"
#include "layout/css_properties.h"
#include "tests/document/document_fixture.h"

namespace {

// Keyed by element address, and shared between the handler and the test. A rebuilt document can
// place a new element at an old address, so the map has to be cleared before each dispatch that is
// counted.
std::map<HTMLElement*, int> g_runs;

// Answers not handled so that counting does not itself claim the event and the later elements on
// its path still get their turn.
int CountRun(Browser*, HTMLDocument*, HTMLElement* element, EngineEvent*, const char*) {
  ++g_runs[element];
  return kEventNotHandled;
}

class ElementStyleTest : public EngineTest {
 protected:
  // Replaces the document, so element pointers taken before a call are dead after it. A failed
  // ASSERT leaves only this helper, not the test that called it.
  void Build(const std::string& html) {
    document_ = std::make_unique<HTMLDocument>();
    ASSERT_EQ(document_->OpenWriteStream(), 0);
    std::u16string text = Wide(html);
    document_->WriteText(text.data(), static_cast<int32_t>(text.size()));
    document_->CloseWriteStream();
  }
  // Gives null when no element matches. The wide copy is a named local so that the text outlives
  // the walk that compares against it.
  HTMLElement* ById(const char* id) {
    std::u16string wide = Wide(id);
    NameOrIdFinder finder(wide.c_str());
    return document_->Walk(&finder, nullptr);
  }
  // Every element of BODY and below counts the native-handler runs it gets.
  void CountEverywhere() {
    for (HTMLElement* e = static_cast<HTMLElement*>(document_->GetBody()); e; e = e->GetNextInPreOrder()) {
      e->SetOwnedHandler(new NamedHandler(u"count", CountRun));
    }
  }
  // The document goes first, while whatever the base fixture set up is still in place.
  void TearDown() override {
    document_.reset();
    EngineTest::TearDown();
  }
  std::unique_ptr<HTMLDocument> document_;
};

// Each case names the starting element and those that must run exactly once. With label a for=b
// and label b for=a, a click on a must run a, b and the surrounding div once each, although the
// two labels point at each other.
TEST_F(ElementStyleTest, LabelEventsReachTheControlOnceAndEndAtTheRoot) {
  struct Case {
    const char* html;
    const char* start;
    std::vector<const char*> reached;  // each once
  } cases[] = {
      {"<div id=d><label id=l for=x>Name <input id=x></label></div>", "l", {"l", "x", "d"}},
      {"<div id=d><label id=l for=x>Name <input id=x></label></div>", "x", {"x", "l", "d"}},
      {"<div id=d><label id=a for=a>self</label></div>", "a", {"a", "d"}},
      {"<div id=d><label id=a for=b>A</label><label id=b for=a>B</label></div>", "a", {"a", "b", "d"}},
      {"<div id=d><label id=l for=nothing>none</label></div>", "l", {"l", "d"}},
      {"<div id=d><label id=l for=x>L</label></div><p id=p><input id=x></p>", "l", {"l", "x", "d"}},
  };
  for (const Case& c : cases) {
    // The page is built again for each event type, so nothing the click changed can affect the key
    // event.
    for (int type : {kEventClick, kEventKeyDown}) {
      Build(c.html);
      CountEverywhere();
      g_runs.clear();
      HTMLElement* start = ById(c.start);
      ASSERT_NE(start, nullptr) << c.html;
      EngineEvent event;
      event.type = type;
      event.x = type == kEventKeyDown ? 13 : 0;
      start->DispatchEvent(&event);
      for (const char* id : c.reached) EXPECT_EQ(g_runs[ById(id)], 1) << c.html << " " << id;
      EXPECT_EQ(g_runs[static_cast<HTMLElement*>(document_->GetBody())], 1) << c.html;
      // Also covers elements that the case does not list: one of them may run once, but a second
      // run means the walk came round again.
      for (auto& run : g_runs) EXPECT_LE(run.second, 1) << c.html;
    }
  }
}

TEST_F(ElementStyleTest, SpacerSizesAreNeverNegative) {
  Build("<spacer id=a width=-5 height=70000><spacer id=b width=12 height=-1>");
  EXPECT_EQ(ById("a")->GetWidth(), 0);
  // Heights keep their low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(ById("a")->GetHeight(), 70000 & 0xFFFF);
  EXPECT_EQ(ById("b")->GetWidth(), 12);
  EXPECT_EQ(ById("b")->GetHeight(), 0);
}

}  // namespace

namespace {

class MarkupTest : public ElementStyleTest {
 protected:
  // Serializes the element with its own tag. Attribute values come out quoted whatever the source
  // had, so id=d is compared as id="d".
  std::string Outer(HTMLElement* e) {
    TextBuffer buffer;
    e->WriteOuterHTML(&buffer);
    return Narrow(buffer.GetText());
  }
};

TEST_F(MarkupTest, InnerHtmlReplacesTheContentAndClosesNothingOutside) {
  Build("<div id=d>old</div><p id=after>after</p>");
  HTMLElement* d = ById("d");
  // The second P implies the end of the first, which is why the result has two closed siblings and
  // not a nested pair.
  d->SetInnerHTML(u"<p>a<p>b");
  EXPECT_EQ(Outer(d), "<div id=\"d\"><p>a</p><p>b</p></div>");
  EXPECT_NE(ById("after"), nullptr);
  EXPECT_EQ(ById("after")->GetParent(), static_cast<HTMLElement*>(document_->GetBody()));
  // The stray end tags find no DIV inside the fragment, so they close neither the B nor d itself,
  // and z still lands in the B.
  d->SetInnerHTML(u"x &amp; <b>y</div></div>z");
  EXPECT_EQ(Outer(d), "<div id=\"d\">x &amp; <b>yz</b></div>");
  d->SetInnerHTML(u"");
  EXPECT_EQ(Outer(d), "<div id=\"d\"></div>");
}

TEST_F(MarkupTest, InnerHtmlIsRefusedWhileTheElementIsBeingParsed) {
  Build("<div id=d>old</div>");
  HTMLElement* d = ById("d");
  // Sets by hand the state an element has during parsing. Both setters must then leave content and
  // attributes alone, including the class=x in the second.
  d->SetFlags(kFlagOpenInBuilder);
  d->SetInnerHTML(u"new");
  d->SetOuterHTML(u"<div id=d class=x>new");
  d->ClearFlags(kFlagOpenInBuilder);
  EXPECT_EQ(Outer(d), "<div id=\"d\">old</div>");
}

TEST_F(MarkupTest, OuterHtmlChangesAttributesAndContentNeverTheTag) {
  Build("<p id=p>old</p>");
  HTMLElement* p = ById("p");
  // Markup that starts with another tag, or with no tag at all as in the next call, is dropped
  // whole: even its text does not replace the old content.
  p->SetOuterHTML(u"<div>new");
  EXPECT_EQ(Outer(p), "<p id=\"p\">old</p>");
  p->SetOuterHTML(u"plain text");
  EXPECT_EQ(Outer(p), "<p id=\"p\">old</p>");
  p->SetOuterHTML(u"<p class=x>new <i>it</i>");
  EXPECT_EQ(p->GetClassCount(), 1);
  EXPECT_EQ(p->GetId() ? Narrow(p->GetId()) : "", "p");  // not named: kept
  TextBuffer inner;
  p->WriteInnerHTML(&inner);
  EXPECT_EQ(Narrow(inner.GetText()), "new <i>it</i>");
}

}  // namespace
