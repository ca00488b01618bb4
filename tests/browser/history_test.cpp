// The browser's back and forward lists over local pages: bounded lists,
// same-page scroll updates, walking back and forward, frame documents'
// entries, referrers, the count scripts see, and refusals that change nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/history_list.h"
#include "browser/host_browser.h"
#include "document/html_document.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "tests/port/temp_dir.h"
#include "tools/headless_browser.h"
#include "url/url.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const char16_t* text) { return text ? WideToUtf8(text, sys_wcslen(text)) : "(null)"; }

// The list's addresses, oldest first, with the pages' names only.
std::string Names(const HistoryList& list, const TempDir& dir) {
  std::string out;
  HistoryEntry entry;
  for (int32_t k = list.Count() - 1; k >= 0; --k) {
    EXPECT_EQ(list.PeekFromEnd(&entry, k), 1);
    std::string url = Narrow(entry.url);
    std::string prefix = dir.FileUrl("");
    if (url.compare(0, prefix.size(), prefix) == 0) url = url.substr(prefix.size());
    if (!out.empty()) out += ",";
    out += url;
  }
  return out;
}

class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() : dir_("history") {
    for (char c = 'a'; c <= 'z'; ++c) {
      std::string name(1, c);
      dir_.Write(name + ".html", "<html><body><p>page " + name + "</p></body></html>");
    }
  }
  HostBrowser* host() { return browser_.browser(); }
  // The page typed into the address bar, as the toolbar does.
  void Visit(const std::string& name) {
    host()->LoadUrl(Wide(dir_.FileUrl(name + ".html")).c_str(), 1);
    host()->RunLoadQueue();
  }
  void VisitIn(HTMLDocument* document, const std::string& name) {
    document->NavigateToUserText(Wide(dir_.FileUrl(name + ".html")).c_str(), 1);
    host()->RunLoadQueue();
  }
  std::string Shown(HTMLDocument* document) {
    char16_t* text = document->GetURL()->ToNewString();
    std::string url = Narrow(text);
    Url::FreeString(text);
    std::string prefix = dir_.FileUrl("");
    return url.compare(0, prefix.size(), prefix) == 0 ? url.substr(prefix.size()) : url;
  }
  std::string Back() { return Names(host()->GetBackList(), dir_); }
  std::string Forward() { return Names(host()->GetForwardList(), dir_); }

  TempDir dir_;
  headless::HeadlessBrowser browser_{240, 268};
};

TEST_F(HistoryTest, ANewBrowserCountsOnlyThePageShown) {
  EXPECT_EQ(host()->GetHistoryLength(), 1);
  EXPECT_EQ(host()->GetReferrer(nullptr), nullptr);
  EXPECT_EQ(host()->GoBack(), -1);
  EXPECT_EQ(host()->GoForward(), -1);
  EXPECT_EQ(host()->GoHistory(0), 0);
}

TEST_F(HistoryTest, WalksAsTheStepsSay) {
  struct Step {
    const char* action;  // "visit X", "back", "forward", "go N"
    int32_t answer;
    const char* shown;
    const char* back;
    const char* forward;
    int32_t length;
  };
  const Step steps[] = {
      {"visit a", 0, "a.html", "", "", 1},
      {"visit b", 0, "b.html", "a.html", "", 2},
      {"visit c", 0, "c.html", "a.html,b.html", "", 3},
      // The same page again only updates the stored scroll position.
      {"visit c", 0, "c.html", "a.html,b.html,c.html", "", 4},
      {"visit c", 0, "c.html", "a.html,b.html,c.html", "", 4},
      {"back", 0, "c.html", "a.html,b.html", "c.html", 4},
      // The page left (c) is the newest forward entry already: it is not
      // kept twice.
      {"go -2", 0, "a.html", "", "c.html,b.html", 3},
      {"back", -1, "a.html", "", "c.html,b.html", 3},
      {"go 4", -1, "a.html", "", "c.html,b.html", 3},
      {"forward", 0, "b.html", "a.html", "c.html", 3},
      // A new page after going back empties the forward list.
      {"visit d", 0, "d.html", "a.html,b.html", "", 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.action);
    std::string action = step.action;
    int32_t answer = 0;
    if (action.compare(0, 6, "visit ") == 0) {
      if (action == "visit a") {
        // The first page: the blank page before it has no address to keep.
        browser_.LoadAndWait(Wide(dir_.FileUrl("a.html")).c_str());
      } else {
        Visit(action.substr(6));
      }
    } else {
      int32_t n = action == "back" ? -1 : action == "forward" ? 1 : std::stoi(action.substr(3));
      answer = action == "back" ? host()->GoBack() : action == "forward" ? host()->GoForward() : host()->GoHistory(n);
      host()->RunLoadQueue();
    }
    EXPECT_EQ(answer, step.answer);
    EXPECT_EQ(Shown(host()->GetDocument()), step.shown);
    EXPECT_EQ(Back(), step.back);
    EXPECT_EQ(Forward(), step.forward);
    EXPECT_EQ(host()->GetHistoryLength(), step.length);
  }
}

TEST_F(HistoryTest, BackTwoFromCLoadsAAndLeavesForwardAsCThenB) {
  browser_.LoadAndWait(Wide(dir_.FileUrl("a.html")).c_str());
  Visit("b");
  Visit("c");
  EXPECT_EQ(host()->GoHistory(-2), 0);
  host()->RunLoadQueue();
  EXPECT_EQ(Shown(host()->GetDocument()), "a.html");
  EXPECT_EQ(Back(), "");
  EXPECT_EQ(Forward(), "c.html,b.html");
  EXPECT_EQ(host()->GetHistoryLength(), 3);
}

TEST_F(HistoryTest, TwentyFiveVisitsKeepTheLastTwenty) {
  browser_.LoadAndWait(Wide(dir_.FileUrl("a.html")).c_str());
  std::string expected;
  for (char c = 'b'; c <= 'z'; ++c) Visit(std::string(1, c));
  // 25 pages were left (a to y); the five oldest are gone.
  for (char c = 'f'; c <= 'y'; ++c) expected += std::string(expected.empty() ? "" : ",") + c + ".html";
  EXPECT_EQ(Back(), expected);
  EXPECT_EQ(host()->GetHistoryLength(), 21);
}

TEST_F(HistoryTest, TheSamePageAgainKeepsOnlyItsNewScrollPosition) {
  HistoryList list(HistoryList::kBrowserCapacity);
  HTMLDocument* document = host()->GetDocument();
  list.Push(DupWideString(u"file:///a"), 0, 0, document);
  list.Push(DupWideString(u"file:///a"), 5, 70, document);
  HTMLDocument other(nullptr);
  list.Push(DupWideString(u"file:///a"), 1, 1, &other);  // another document: a new entry
  ASSERT_EQ(list.Count(), 2);
  HistoryEntry entry;
  ASSERT_EQ(list.FindLastForDocument(&entry, document), 1);
  EXPECT_EQ(entry.scroll_x, 5);
  EXPECT_EQ(entry.scroll_y, 70);
  list.ForgetDocument(&other);
  EXPECT_EQ(list.Count(), 1);
  list.Push(nullptr, 0, 0, document);  // nothing without an address
  EXPECT_EQ(list.Count(), 1);
  ASSERT_EQ(list.Pop(&entry), 1);
  EXPECT_EQ(Narrow(entry.url), "file:///a");
  FreeWideString(entry.url);
  EXPECT_EQ(list.Pop(&entry), 0);
}

TEST_F(HistoryTest, AFrameGoesBackAloneAndTakesItsEntriesWhenItDies) {
  browser_.LoadAndWait(Wide(dir_.FileUrl("a.html")).c_str());
  Visit("b");
  auto* frame = new HTMLDocument(host());
  frame->Clear();
  VisitIn(frame, "f");
  VisitIn(frame, "g");
  Visit("c");
  EXPECT_EQ(Back(), "a.html,f.html,b.html");
  // The referrer of a document is its own newest entry; without one, anyone's.
  EXPECT_EQ(Narrow(host()->GetReferrer(frame)), dir_.FileUrl("f.html"));
  EXPECT_EQ(Narrow(host()->GetReferrer(nullptr)), dir_.FileUrl("b.html"));
  EXPECT_EQ(Narrow(host()->GetReferrer(host()->GetDocument())), dir_.FileUrl("b.html"));

  // Going back to c's predecessor reloads the top document; going back to f
  // reloads the frame only.
  ASSERT_EQ(host()->GoBack(), 0);
  host()->RunLoadQueue();
  EXPECT_EQ(Shown(host()->GetDocument()), "b.html");
  ASSERT_EQ(host()->GoBack(), 0);
  host()->RunLoadQueue();
  EXPECT_EQ(Shown(frame), "f.html");
  EXPECT_EQ(Shown(host()->GetDocument()), "b.html");
  EXPECT_EQ(Back(), "a.html");
  EXPECT_EQ(Forward(), "c.html,g.html");

  delete frame;
  EXPECT_EQ(Back(), "a.html");
  EXPECT_EQ(Forward(), "c.html");
  EXPECT_EQ(host()->GetHistoryLength(), 3);
}

TEST_F(HistoryTest, AWalkThatRunsOutOfMemoryChangesNothing) {
  browser_.LoadAndWait(Wide(dir_.FileUrl("a.html")).c_str());
  Visit("b");
  Visit("c");
  sys_debug_fail_allocations(0);
  int32_t answer = host()->GoBack();
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(Back(), "a.html,b.html");
  EXPECT_EQ(Forward(), "");
  EXPECT_EQ(Shown(host()->GetDocument()), "c.html");
  // Nor does a push that cannot copy its address.
  sys_debug_fail_allocations(0);
  host()->PushHistory(u"file:///x", 0, 0, host()->GetDocument());
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(Back(), "a.html,b.html");
  // Once memory is back, the walk goes ahead.
  EXPECT_EQ(host()->GoBack(), 0);
  host()->RunLoadQueue();
  EXPECT_EQ(Shown(host()->GetDocument()), "b.html");
}

}  // namespace
