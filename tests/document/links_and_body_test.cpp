// Links followed by click and Enter (targets, history, BASE, charset), their
// tab indexes and states, the BODY's colour attributes, its reset and its
// keys, and the list type texts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/html_body_element.h"
#include "document/html_elements.h"
#include "document/text_node.h"
#include "layout/css_value.h"
#include "layout/image_zoom.h"
#include "platform/engine_options.h"
#include "tests/document/document_fixture.h"
#include "url/url.h"

namespace {

// What the page load factory was asked for.
struct LoadRequest {
  HTMLDocument* document;
  std::string url;
  int32_t charset;
};
// Shared by the whole test program because the page load factory is a plain function with no place
// for a context. SetUp empties it, and a test that counts the loads of one step empties it again
// before that step.
std::vector<LoadRequest> g_loads;

// ToNewString hands over a buffer that goes back through Url::FreeString, so the text is copied
// into the string before the buffer is released.
std::string Printed(const Url* url) {
  char16_t* text = url->ToNewString();
  std::string out = Narrow(text);
  Url::FreeString(text);
  return out;
}

// Answers null, so no job is started: a followed link leaves just its record in g_loads. The
// address is printed at once, so the record doesn't depend on how long the Url lives.
LoadJob* RecordPageLoad(HTMLDocument* document, const Url* url, int32_t charset, int32_t, int32_t, int) {
  g_loads.push_back({document, Printed(url), charset});
  return nullptr;
}
constexpr DocumentJobFactories kRecordingJobs = {RecordPageLoad, nullptr};

// A browser that also records history entries, status texts and commands.
class LinkBrowser : public RecordingBrowser {
 public:
  void PushHistory(const char16_t* url, int32_t, int32_t, HTMLDocument*) override { history.push_back(Narrow(url)); }
  void SetTransientStatus(const char16_t* text, int32_t) override { status = Narrow(text); }
  // The marker differs from an empty text, so a test can tell a cleared status from one set to
  // nothing.
  void ClearTransientStatus(int32_t) override { status = "(none)"; }
  // Only the sign of n is recorded: -1 gives "back", while 0 or more gives "forward".
  int32_t GoHistory(int32_t n) override {
    commands.push_back(n < 0 ? "back" : "forward");
    return 0;
  }
  int32_t Reload() override {
    commands.push_back("reload");
    return 0;
  }
  int32_t GoHome() override {
    commands.push_back("home");
    return 0;
  }
  int32_t Stop() override {
    commands.push_back("stop");
    return 0;
  }
  std::vector<std::string> history;
  std::vector<std::string> commands;
  std::string status = "(none)";
};

class LinksTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    EngineOptions::SetDefaults();
    SetDocumentJobFactories(&kRecordingJobs);
    g_loads.clear();
    document_.reset(new HTMLDocument(&browser_));
    browser_.top = document_.get();
    Url address(u"http://www.example.com/dir/page.html", nullptr);
    document_->SetURL(&address);
  }
  // The document goes first, while the factories, the options and the browser it points to are
  // still there. The empty factory table then goes back for the tests that follow.
  void TearDown() override {
    document_.reset();
    SetDocumentJobFactories(&kNoDocumentJobFactories);
    EngineOptions::Reset();
    EngineTest::TearDown();
  }
  // A link in the body with the attributes given.
  HTMLAnchorElement* Link(const char16_t* href, const char16_t* target = nullptr, const char16_t* charset = nullptr) {
    // An argument left null sets no attribute at all, so Link(nullptr) has no HREF while Link(u"")
    // has an empty one. The link is put in the BODY, and tests don't delete it.
    ParsedTag tag("<a>");
    auto* anchor = new HTMLAnchorElement(&tag.token, document_.get());
    if (href) anchor->SetAttribute(kAttrHref, href, document_.get(), 0);
    if (target) anchor->SetAttribute(kAttrTarget, target, document_.get(), 0);
    if (charset) anchor->SetAttribute(kAttrCharset, charset, document_.get(), 0);
    document_->GetBody()->AppendChild(anchor);
    return anchor;
  }
  // Calls the element's default action directly, with no dispatch before it. The key code travels
  // in the event's x, which stays 0 for clicks, focus and pointer events.
  int Send(HTMLElement* element, int32_t type, intptr_t key = 0) {
    EngineEvent event;
    event.type = type;
    event.x = key;
    return element->DefaultEventAction(&event);
  }

  // Declared before the document, which holds a pointer to it: members are destroyed in reverse
  // order, so the browser outlives the document.
  LinkBrowser browser_;
  std::unique_ptr<HTMLDocument> document_;
};

TEST_F(LinksTest, AClickOrEnterFollowsTheLinkWithAHistoryEntry) {
  struct Case {
    int32_t type;
    intptr_t key;
    bool follows;
  };
  // Enter is key 13 and counts when pressed, not when released; another key pressed on the link is
  // left unhandled.
  const Case cases[] = {
      {kEventClick, 0, true},
      {kEventKeyPress, 13, true},
      {kEventKeyPress, 'x', false},
      {kEventKeyUp, 13, false},
  };
  for (const Case& c : cases) {
    // Each case adds a further link to the same BODY, so the records are emptied to count this
    // case alone.
    g_loads.clear();
    browser_.history.clear();
    HTMLAnchorElement* link = Link(u"other.html");
    int answer = Send(link, c.type, c.key);
    if (c.follows) {
      EXPECT_EQ(answer, kEventElementGone);
      // Stops the test here if nothing was loaded, since the next lines index the first record.
      ASSERT_EQ(g_loads.size(), 1u);
      EXPECT_EQ(g_loads[0].url, "http://www.example.com/dir/other.html");
      EXPECT_EQ(g_loads[0].document, document_.get());
      // The history entry is the address of the page being left, not that of the link's target.
      EXPECT_EQ(browser_.history, (std::vector<std::string>{"http://www.example.com/dir/page.html"}));
    } else {
      EXPECT_EQ(answer, kEventNotHandled);
      EXPECT_TRUE(g_loads.empty());
      EXPECT_TRUE(browser_.history.empty());
    }
  }
}

TEST_F(LinksTest, JavascriptLinksLeaveNoHistoryAndLinksWithoutHrefDoNothing) {
  Send(Link(u"javascript:void(0)"), kEventClick);
  EXPECT_TRUE(browser_.history.empty());
  // Drops whatever the javascript link may have asked for, so the last check speaks only for the
  // two links without an address.
  g_loads.clear();
  EXPECT_EQ(Send(Link(nullptr), kEventClick), kEventNotHandled);
  EXPECT_EQ(Send(Link(u""), kEventClick), kEventNotHandled);
  EXPECT_TRUE(g_loads.empty());
}

TEST_F(LinksTest, TheAddressResolvesAgainstBaseAndTheCharsetIsForced) {
  ParsedTag tag("<base>");
  auto* base = new HTMLBaseElement(&tag.token, document_.get());
  base->SetAttribute(kAttrHref, u"http://b.example/x/", document_.get(), 0);
  document_->GetHead()->AppendChild(base);
  Send(Link(u"y.html", nullptr, u"iso-8859-1"), kEventClick);
  ASSERT_EQ(g_loads.size(), 1u);
  EXPECT_EQ(g_loads[0].url, "http://b.example/x/y.html");
  // Only a charset other than -1 is required here; which number stands for the name is left open.
  EXPECT_NE(g_loads[0].charset, -1);
}

TEST_F(LinksTest, ALocalLinkSetsTheImageZoomWord) {
  // Starts from a level other than the expected 4, so the 4 can only come from following the file
  // link.
  SetImageZoomLevel(1);
  Send(Link(u"file:///tmp/picture.jpg"), kEventClick);
  EXPECT_EQ(GetImageZoomLevel(), 4);
}

TEST_F(LinksTest, LinksWithoutHrefOrWithNothingLaidOutAreNotFocusable) {
  HTMLAnchorElement* link = Link(u"a.html");
  // This link has an HREF, so the missing layout alone must give -1.
  EXPECT_EQ(link->GetTabIndex(), -1);  // nothing of it is laid out
  EXPECT_EQ(Link(nullptr)->GetTabIndex(), -1);
}

// The states are separate bits: focus sets one, the pointer adds the other, losing the focus
// leaves the pointer's, and the pointer leaving brings the state to 0.
TEST_F(LinksTest, FocusAndPointerStatesShowTheAddressAndMarkTheSubtree) {
  HTMLAnchorElement* link = Link(u"a.html");
  auto* inner = new TestElement(document_.get());
  link->AppendChild(inner);
  Send(link, kEventFocus);
  EXPECT_EQ(link->GetState(), HTMLAnchorElement::kStateFocused);
  EXPECT_TRUE(inner->GetFlags() & HTMLAnchorElement::kFocusedLinkFlag);
  // The status shows the HREF as written, not the resolved address that a load would get.
  EXPECT_EQ(browser_.status, "a.html");
  EXPECT_EQ(link->MatchesPseudoClass(0), 1);
  EXPECT_EQ(link->MatchesPseudoClass(1), 0);
  Send(link, kEventPointerOver);
  EXPECT_EQ(link->GetState(), HTMLAnchorElement::kStateFocused | HTMLAnchorElement::kStatePointerOver);
  EXPECT_EQ(link->MatchesPseudoClass(1), 1);
  // Losing the focus clears the status and the subtree's flag at once, even though the pointer is
  // still over the link.
  Send(link, kEventUnfocus);
  EXPECT_FALSE(inner->GetFlags() & HTMLAnchorElement::kFocusedLinkFlag);
  EXPECT_EQ(browser_.status, "(none)");
  Send(link, kEventPointerOut);
  EXPECT_EQ(link->GetState(), 0);
  // Index 2 is asked once neither state is left; it matches a link with an HREF and not one
  // without.
  EXPECT_EQ(link->MatchesPseudoClass(2), 1);
  EXPECT_EQ(Link(nullptr)->MatchesPseudoClass(2), 0);
}

// A link says its own text when it takes the focus or the pointer (the
// first text read after it); a link holding only a picture has none, so
// nothing is left waiting for some other element's text.
TEST_F(LinksTest, OnlyALinkHoldingTextWaitsToSpeakIt) {
  HTMLAnchorElement* worded = Link(u"a.html");
  worded->AppendChild(new HTMLTextNode(document_.get(), u"next"));
  HTMLAnchorElement* pictured = Link(u"b.html");
  pictured->AppendChild(new TestElement(document_.get()));
  for (int32_t kind : {kEventFocus, kEventPointerOver}) {
    // The flag starts at the opposite of the expected result in both halves, so an event that left
    // it untouched would fail the test.
    SetSpeakOnFocusFlag(false);
    Send(worded, kind);
    EXPECT_TRUE(GetSpeakOnFocusFlag()) << kind;
    SetSpeakOnFocusFlag(true);
    Send(pictured, kind);
    EXPECT_FALSE(GetSpeakOnFocusFlag()) << kind;
  }
  // The flag is not part of the fixture's objects, so it is put back by hand for later tests.
  SetSpeakOnFocusFlag(false);
}

TEST_F(LinksTest, BodyColoursTakeOnlyValidTextsAndResetToTheOptions) {
  HTMLBodyElement* body = document_->GetBody();
  EXPECT_EQ(body->GetLinkColor(), static_cast<uint32_t>(EngineOptions::Get(kOptionLinkColor)));
  EXPECT_EQ(body->SetAttribute(kAttrBgcolor, nullptr, nullptr, 0), 0);
  body->SetAttribute(kAttrBgcolor, u"#112233", nullptr, 0);
  // Names and #rrggbb texts both end as 0xRRGGBB: "red" reads back as 0xFF0000.
  body->SetAttribute(kAttrLink, u"red", nullptr, 0);
  body->SetAttribute(kAttrText, u"#00ff00", nullptr, 0);
  EXPECT_EQ(body->GetBgColor(), 0x112233u);
  EXPECT_EQ(body->GetLinkColor(), 0xFF0000u);
  // A text that is no colour keeps the last valid one rather than going back to the option's.
  body->SetAttribute(kAttrBgcolor, u"not a colour", nullptr, 0);
  EXPECT_EQ(body->GetBgColor(), 0x112233u);
  // The attribute's presence sets the flag; its value is empty.
  body->SetAttribute(kAttrNobackground, u"", nullptr, 0);
  EXPECT_TRUE(body->GetFlags() & HTMLBodyElement::kNoBackgroundFlag);
  // Colours return to the options and the no-background flag is dropped, but the background still
  // counts as given afterwards.
  body->ResetColors();
  EXPECT_EQ(body->GetBgColor(), static_cast<uint32_t>(EngineOptions::Get(kOptionBodyBackgroundColor)));
  EXPECT_EQ(body->GetLinkColor(), static_cast<uint32_t>(EngineOptions::Get(kOptionLinkColor)));
  EXPECT_EQ(body->GetTextColor(), static_cast<uint32_t>(EngineOptions::Get(kOptionTextColor)));
  EXPECT_FALSE(body->GetFlags() & HTMLBodyElement::kNoBackgroundFlag);
  EXPECT_TRUE(body->GetFlags() & HTMLBodyElement::kBackgroundGivenFlag);
  EXPECT_EQ(body->GetFrameSet(), nullptr);
}

TEST_F(LinksTest, BodyKeysRunBrowserCommandsOnlyWithABrowser) {
  struct Case {
    intptr_t key;
    int answer;
    const char* command;
  };
  // Three outcomes: keys 0x1000D to 0x10011 each run one command and answer kEventElementGone,
  // 0x1000B and 0x1000C are handled without a command, and the others are left unhandled.
  const Case cases[] = {
      {0x10001, kEventNotHandled, nullptr}, {0x10002, kEventNotHandled, nullptr},
      {0x10003, kEventNotHandled, nullptr}, {0x10004, kEventNotHandled, nullptr},
      {0x1000B, kEventHandled, nullptr},    {0x1000C, kEventHandled, nullptr},
      {0x1000D, kEventElementGone, "back"}, {0x1000E, kEventElementGone, "forward"},
      {0x1000F, kEventElementGone, "reload"}, {0x10010, kEventElementGone, "home"},
      {0x10011, kEventElementGone, "stop"}, {0x1001A, kEventNotHandled, nullptr},
      {0x1001B, kEventNotHandled, nullptr}, {0x10012, kEventNotHandled, nullptr},
  };
  for (const Case& c : cases) {
    browser_.commands.clear();
    EXPECT_EQ(Send(document_->GetBody(), kEventKeyDown, c.key), c.answer) << std::hex << c.key;
    if (c.command) {
      EXPECT_EQ(browser_.commands, (std::vector<std::string>{c.command})) << std::hex << c.key;
    } else {
      EXPECT_TRUE(browser_.commands.empty()) << std::hex << c.key;
    }
  }
  // With no browser to take the command, the same five keys are answered as not handled.
  HTMLDocument alone;
  for (intptr_t key = 0x1000D; key <= 0x10011; ++key) {
    EXPECT_EQ(Send(alone.GetBody(), kEventKeyDown, key), kEventNotHandled);
  }
}

TEST_F(LinksTest, ANestedListHasNoSpacingOrBottomMarginAndBothTakeTheIndent) {
  ParsedTag ol_tag("<ol>"), ul_tag("<ul>"), li_tag("<li>");
  auto* outer = new HTMLOListElement(&ol_tag.token, document_.get());
  auto* item = new HTMLListItemElement(&li_tag.token, document_.get());
  auto* inner = new HTMLUListElement(&ul_tag.token, document_.get());
  document_->GetBody()->AppendChild(outer);
  outer->AppendChild(item);
  item->AppendChild(inner);
  // The level counts the lists around a list, looking past the LI between them: the OL has none,
  // the UL inside its item has one.
  EXPECT_EQ(outer->GetNestingLevel(), 0);
  EXPECT_EQ(inner->GetNestingLevel(), 1);
  EXPECT_EQ(inner->GetBlockSpacing(), 0);
  EXPECT_EQ(item->GetList(), outer);
  CssValue value;
  // An answer of 0 means the element supplies a default and -1 that it has none, so the nested
  // list gives no bottom margin of its own.
  EXPECT_EQ(outer->GetDefaultStyle(51, &value), 0);  // MARGIN-BOTTOM
  EXPECT_EQ(inner->GetDefaultStyle(51, &value), -1);
  // The casts give both pointers one type, which the braced list needs.
  for (HTMLListElement* list : {static_cast<HTMLListElement*>(outer), static_cast<HTMLListElement*>(inner)}) {
    ASSERT_EQ(list->GetDefaultStyle(61, &value), 0);  // PADDING-LEFT
    CssLength indent;
    // The length is copied out of the value's raw words, which avoids reading them through a
    // pointer of another type.
    std::memcpy(&indent, value.words, sizeof(indent));
    EXPECT_EQ(indent.integer, EngineOptions::Get(kOptionListIndent));
  }
}

// One-character types depend on case ("a" and "A" differ) while words do not ("DiSc" is a disc),
// and the whole text must match: "ii" is no type although "i" is.
TEST(ListTypes, OnlyTheKnownTextsAreTypes) {
  struct Case {
    const char16_t* text;
    uint32_t type;
  };
  const Case cases[] = {
      {u"1", kListDecimal},      {u"a", kListLowerAlpha}, {u"A", kListUpperAlpha}, {u"i", kListLowerRoman},
      {u"I", kListUpperRoman},   {u"ii", kListNone},      {u"DiSc", kListDisc},    {u"circle", kListCircle},
      {u"SQUARE", kListSquare},  {u"", kListNone},        {u"x", kListNone},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseListType(c.text), c.type) << Narrow(c.text);
}

}  // namespace
