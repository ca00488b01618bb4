#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/html_body_element.h"
#include "layout/control_notice.h"
#include "tests/document/document_fixture.h"

namespace {

// Global because a native handler is a plain function and has no object to count in.
int g_load_events = 0;
int g_unload_events = 0;
// Answers not handled, so that counting leaves the further treatment of the event alone.
int CountBodyEvents(Browser*, HTMLDocument*, HTMLElement*, EngineEvent* event, const char*) {
  if (event->type == kEventLoad) ++g_load_events;
  if (event->type == kEventUnload) ++g_unload_events;
  return kEventNotHandled;
}

using DocumentTest = EngineTest;

TEST_F(DocumentTest, BodyGetsOneLoadEventPerPage) {
  NamedHandler counter(u"body", CountBodyEvents);
  RecordingBrowser browser;
  // Entered before the document is made, because an element looks up the handler of its tag while
  // it is being constructed.
  browser.tag_handlers[kTagBody] = &counter;
  HTMLDocument document(&browser);
  g_load_events = 0;
  // Were this to leave the count at -1, the two loads below would go 0, 1, 0 and the event would
  // come one EndLoad too early.
  document.EndLoad();  // at 0: nothing
  EXPECT_EQ(document.GetPendingLoadCount(), 0);
  // The count goes 1, 2, 1, 0.
  document.BeginLoad();
  document.BeginLoad();
  document.EndLoad();
  EXPECT_EQ(g_load_events, 0);
  document.EndLoad();
  EXPECT_EQ(g_load_events, 1);
  EXPECT_EQ(document.GetPendingLoadCount(), 0);
  // A later load of the same page (an image) posts no second event.
  document.BeginLoad();
  document.EndLoad();
  EXPECT_EQ(g_load_events, 1);

  // Unload tells BODY, empties the tree and readies it for the next page.
  g_unload_events = 0;
  // Gives Unload a child to remove. The tree owns it from here on, so the test does not delete it.
  document.GetBody()->AppendChild(new TestElement(&document));
  document.Unload();
  EXPECT_EQ(g_unload_events, 1);
  EXPECT_EQ(document.GetBody()->GetFirstChild(), nullptr);
  // This mark is what holds back a second event for the same page. Unload clears it, and so the
  // next pair of calls brings the total to 2.
  EXPECT_FALSE(document.GetBody()->HasHadLoadEvent());
  document.BeginLoad();
  document.EndLoad();
  EXPECT_EQ(g_load_events, 2);
}

TEST_F(DocumentTest, CharsetSourcesAndLock) {
  // Calls run in order. A charset from the load job beats one from META whichever comes first, a
  // later job value replaces an earlier one, and a job value of -1 is ignored: 5 then -1 stays 5,
  // 5 then 9 gives 9.
  const struct {
    std::vector<std::pair<int32_t, int32_t>> calls;  // {charset, source}
    int32_t charset;
  } cases[] = {
      {{{5, kCharsetFromMeta}}, 5},
      {{{5, kCharsetFromLoadJob}, {7, kCharsetFromMeta}}, 5},  // a META after the job is ignored
      {{{7, kCharsetFromMeta}, {5, kCharsetFromLoadJob}}, 5},
      {{{5, kCharsetFromLoadJob}, {-1, kCharsetFromLoadJob}}, 5},
      {{{5, kCharsetFromLoadJob}, {9, kCharsetFromLoadJob}}, 9},
  };
  for (const auto& c : cases) {
    HTMLDocument document;
    for (const auto& call : c.calls) document.SetCharset(call.first, call.second);
    EXPECT_EQ(document.GetCharset(), c.charset);
  }
  // A new pending address unlocks it.
  HTMLDocument document;
  document.SetCharset(5, kCharsetFromLoadJob);
  // The charset falls back to 0 as soon as the address is set, before any loading starts, and META
  // may choose again.
  document.SetPendingURL(u"next.html", nullptr);
  EXPECT_EQ(document.GetCharset(), 0);
  document.SetCharset(7, kCharsetFromMeta);
  EXPECT_EQ(document.GetCharset(), 7);
}

TEST_F(DocumentTest, UrlAndTitleReachTheHost) {
  RecordingBrowser browser;
  HTMLDocument document(&browser);
  // The title hook goes by this pointer, so it must be set before SetTitle is called.
  browser.top = &document;
  Url url(u"HTTP://Example.com/a/b.html#x");
  document.SetURL(&url);
  document.SetTitle(u"Hello");
  ASSERT_EQ(browser.host_events.size(), 2u);
  EXPECT_EQ(browser.host_events[0].code, kHostEventUrlChanged);
  // The scheme is lower-cased, the host keeps its capital, and the fragment is reported too.
  EXPECT_EQ(browser.host_events[0].text, "http://Example.com/a/b.html#x");
  EXPECT_EQ(browser.host_events[1].code, kHostEventTitleChanged);
  EXPECT_EQ(browser.host_events[1].text, "Hello");
  EXPECT_EQ(browser.titles, std::vector<std::string>{"Hello"});
  EXPECT_EQ(Narrow(document.GetTitle()), "Hello");
  EXPECT_EQ(Narrow(document.GetWindowStatus()), "Ready");
  // A frame's document is not the top document: no title hook.
  HTMLDocument frame(&browser);
  frame.SetTitle(u"Inner");
  EXPECT_EQ(browser.titles.size(), 1u);
}

TEST_F(DocumentTest, BaseUrlComesFromTheFirstBaseElement) {
  HTMLDocument document;
  Url url(u"http://h/a/b.html");
  document.SetURL(&url);
  // ToNewString hands over a string that the caller has to release with Url::FreeString, so each
  // use of text below is freed before the pointer is reused.
  char16_t* text = document.GetBaseURL()->ToNewString();
  EXPECT_EQ(Narrow(text), "http://h/a/b.html");
  Url::FreeString(text);
  ParsedTag tag("<base href='/root/' target=main>");
  document.GetHead()->AppendChild(new TestElement(&document, kElementBase, &tag.token));
  static_cast<HTMLElement*>(document.GetHead()->GetFirstChild())->ApplyTagAttributes(&tag.token, &document, 0);
  text = document.GetBaseURL()->ToNewString();
  EXPECT_EQ(Narrow(text), "http://h/root/");
  Url::FreeString(text);
  EXPECT_EQ(Narrow(document.GetBaseTarget()), "main");
  // The reload address is the page's own, whatever the base.
  text = document.GetReloadURL()->ToNewString();
  EXPECT_EQ(Narrow(text), "http://h/a/b.html");
  Url::FreeString(text);
}

TEST(FormatResourceKey, SchemePrefixHostPortAndPath) {
  // The key has an upper-case scheme and keeps the host as written. Port 80 disappears for http,
  // so both spellings share one key, while 8080 stays. An https address gets no scheme prefix.
  const struct {
    const char* url;
    const char* key;
  } cases[] = {
      {"http://Host/img/a.png", "HTTP://Host/img/a.png"},
      {"http://h:8080/x.png", "HTTP://h:8080/x.png"},
      {"http://h:80/x.png", "HTTP://h/x.png"},
      {"local://logo.png", "LOCAL://logo.png"},
      {"file:///tmp/a.png", "FILE:///tmp/a.png"},
      {"https://h/x.png", "h/x.png"},
  };
  for (const auto& c : cases) {
    Url url(Wide(c.url).c_str());
    int32_t size = FormatResourceKey(nullptr, &url);
    EXPECT_EQ(size, static_cast<int32_t>(std::string(c.key).size()) + 1) << c.url;
    // Filled with question marks so that a missing terminator or a short write shows up in the
    // comparison.
    std::u16string key(size, u'?');
    EXPECT_EQ(FormatResourceKey(&key[0], &url), size);
    EXPECT_EQ(Narrow(key.c_str()), c.key);
  }
}

// Image jobs made by the document, counted.
struct FakeJobs {
  // Returns a reference, which lets SetUp put the count back to 0.
  static int& Made() {
    static int made = 0;
    return made;
  }
  static LoadJob* MakeImage(const Url*, const char16_t*, HTMLDocument*, Browser*) {
    ++Made();
    // The number is only dressed up as a pointer: it is not null, so the document takes the job as
    // made, but nothing may dereference it.
    return reinterpret_cast<LoadJob*>(static_cast<intptr_t>(Made()));
  }
  static LoadJob* MakePage(HTMLDocument*, const Url*, int32_t, int32_t, int32_t, int) {
    ++Made();
    // The offset keeps page jobs apart from image jobs.
    return reinterpret_cast<LoadJob*>(static_cast<intptr_t>(0x1000 + Made()));
  }
};

// An element that records the notices it gets.
class NoticedElement : public TestElement {
 public:
  using TestElement::TestElement;
  void Notify(void*, const ControlNotice* notice) override { notices.push_back({notice->kind, notice->code}); }
  std::vector<std::pair<int32_t, int32_t>> notices;
};

// Documents whose jobs are counted instead of run.
class JobDocumentTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // Static, because the setter receives only an address and the table has to stay alive after
    // SetUp returns.
    static const DocumentJobFactories factories = {FakeJobs::MakePage, FakeJobs::MakeImage};
    SetDocumentJobFactories(&factories);
    FakeJobs::Made() = 0;
  }
  void TearDown() override {
    SetDocumentJobFactories(&kNoDocumentJobFactories);
    DocumentTest::TearDown();
  }
  RecordingBrowser browser;
};

TEST_F(JobDocumentTest, ElementsWaitForOneJobPerResource) {
  HTMLDocument document(&browser);
  Url url(u"http://h/dir/page.html");
  document.SetURL(&url);
  NoticedElement first(&document), second(&document), third(&document);
  document.RequestResource(u"img/a.png", &first);
  document.RequestResource(u"/dir/img/a.png", &second);
  document.RequestResource(u"http://h:8080/dir/img/a.png", &third);
  EXPECT_EQ(FakeJobs::Made(), 2);  // one for h, one for h:8080
  EXPECT_EQ(browser.jobs.size(), 2u);
  EXPECT_EQ(browser.locks, 0);
  EXPECT_EQ(document.CountResourceWaiters(u"HTTP://h/dir/img/a.png"), 2);

  const ControlNotice ready = {3, 7};
  // The notice goes to the elements filed under this key, so the one waiting on port 8080 hears
  // nothing.
  document.NotifyResourceWaiters(u"HTTP://h/dir/img/a.png", nullptr, &ready);
  EXPECT_EQ(first.notices.size(), 1u);
  EXPECT_EQ(second.notices.size(), 1u);
  EXPECT_TRUE(third.notices.empty());

  // An element waits for the resource it asked for last only.
  document.RequestResource(u"http://h:8080/dir/img/a.png", &first);
  EXPECT_EQ(document.CountResourceWaiters(u"HTTP://h/dir/img/a.png"), 1);
  EXPECT_EQ(document.CountResourceWaiters(u"HTTP://h:8080/dir/img/a.png"), 2);
  document.CancelResourceWait(&third);
  EXPECT_EQ(document.CountResourceWaiters(u"HTTP://h:8080/dir/img/a.png"), 1);
  // A dying element that waits leaves its list.
  {
    NoticedElement waiting(&document);
    document.RequestResource(u"b.png", &waiting);
    // The destructor goes by this flag to take the element off its list, and the test sets it by
    // hand.
    waiting.SetFlags(kFlagWaitsForResource);
  }
  // 0 means the entry exists with nobody waiting; after it is dropped the answer is -1. The last
  // waiter leaving does not remove the entry.
  EXPECT_EQ(document.CountResourceWaiters(u"HTTP://h/dir/b.png"), 0);
  document.DropResourceWaiters(u"HTTP://h/dir/b.png");
  EXPECT_EQ(document.CountResourceWaiters(u"HTTP://h/dir/b.png"), -1);

  // Without a job maker the request is dropped again.
  SetDocumentJobFactories(&kNoDocumentJobFactories);
  document.RequestResource(u"c.png", &first);
  EXPECT_EQ(document.CountResourceWaiters(u"HTTP://h/dir/c.png"), -1);
  // Without a browser nothing is requested at all.
  HTMLDocument alone;
  alone.RequestResource(u"http://h/x.png", &first);
  EXPECT_EQ(alone.CountResourceWaiters(u"HTTP://h/x.png"), -1);
}

TEST_F(JobDocumentTest, LoadingAFragmentOfTheShownPageMakesNoJob) {
  HTMLDocument document(&browser);
  Url shown(u"http://h/page.html#part1");
  document.SetURL(&shown);
  Url part2(u"page.html#part2", &shown);
  // Differs from the shown address in the fragment alone, so Load succeeds by storing the new
  // fragment.
  EXPECT_EQ(document.Load(&part2, 1), 0);
  EXPECT_EQ(FakeJobs::Made(), 0);
  EXPECT_EQ(Narrow(document.GetURL()->GetFragment()), "part2");

  Url other(u"http://h/other.html");
  EXPECT_EQ(document.Load(&other, 1), 0);
  EXPECT_EQ(FakeJobs::Made(), 1);
  EXPECT_EQ(browser.stops, 1);
  EXPECT_EQ(browser.jobs.size(), 1u);
  EXPECT_EQ(browser.locks, 0);

  Url no_scheme;
  // An address without a scheme is refused.
  EXPECT_EQ(document.Load(&no_scheme, 0), -1);
  SetDocumentJobFactories(&kNoDocumentJobFactories);
  EXPECT_EQ(document.Load(&other, 0), -1);  // no job can be made
}

TEST_F(JobDocumentTest, PendingUrlOfADeepFrameIsDropped) {
  // A chain of 11 documents, each shown in a frame of the one above.
  std::vector<HTMLDocument*> documents;
  std::vector<TestElement*> frames;
  documents.push_back(new HTMLDocument(&browser));
  for (int i = 0; i < 10; ++i) {
    TestElement* frame = new TestElement(documents.back(), kElementIFrame);
    documents.back()->GetBody()->AppendChild(frame);
    documents.push_back(new HTMLDocument(&browser));
    // Depth is found through these links: each document is tied to an element in the tree of the
    // one above it, so documents[i] has depth i.
    documents.back()->SetFrameElement(frame);
  }
  EXPECT_EQ(documents[9]->GetFrameDepth(), 9);
  EXPECT_EQ(documents[10]->GetFrameDepth(), 10);
  Url base(u"http://h/");
  documents[9]->SetPendingURL(u"a.html", &base);
  EXPECT_EQ(documents[9]->LoadPendingURL(0), 0);
  EXPECT_EQ(FakeJobs::Made(), 1);
  documents[10]->SetPendingURL(u"a.html", &base);
  // Depth 9 still loads and depth 10 does not. The pending address is dropped with the refusal, so
  // a later call does not try it again.
  EXPECT_EQ(documents[10]->LoadPendingURL(0), -1);
  EXPECT_EQ(documents[10]->GetPendingURL(), nullptr);
  EXPECT_EQ(FakeJobs::Made(), 1);
  // Deepest first, since each document refers to a frame element owned by the document above it.
  for (int i = 10; i >= 0; --i) delete documents[i];
}

TEST_F(DocumentTest, WriteInputNeedsTheTreeBuilder) {
  // With no operations installed each write call fails with -1 and no stream is left open.
  SetWriteStackOperations(&kNoWriteStackOperations);
  HTMLDocument document;
  EXPECT_EQ(document.OpenWriteStream(), -1);
  EXPECT_FALSE(document.HasWriteStream());
  EXPECT_EQ(document.Write(u"<p>x"), -1);
  EXPECT_EQ(document.WriteLine(u"x"), -1);
  EXPECT_EQ(document.WriteText(u"x", 1), -1);
  // The operations are shared by the whole process, so they are put back for the tests that write
  // pages.
  InstallWriteStack();
}

}  // namespace
