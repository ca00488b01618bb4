// Deferred navigation (META refresh) on the browser's timers, fired on the
// port clock the test sets, and history pushes of the pages left.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/host_browser.h"
#include "document/html_document.h"
#include "platform/sys.h"
#include "platform/timer_manager.h"
#include "platform/wide_string.h"
#include "port/clock.h"
#include "tests/port/temp_dir.h"
#include "tools/headless_browser.h"

namespace {

// Widens each char by itself, so it is right for ASCII text only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Records the pages the history is told about.
class HistoryBrowser : public HostBrowser {
 public:
  explicit HistoryBrowser(const BrowserHostRecord* host) : HostBrowser(host, u"") {}
  // Writes a push down as "address x y" and does not pass it on to HostBrowser, so the browser's
  // real back list stays out of these tests.
  void PushHistory(const char16_t* url, int32_t x, int32_t y, HTMLDocument*) override {
    pushes.push_back(WideToUtf8(url, sys_wcslen(url)) + " " + std::to_string(x) + " " + std::to_string(y));
  }
  std::vector<std::string> pushes;
};
// Handed to HeadlessBrowser so that it builds a HistoryBrowser, which is what makes the
// static_casts in the tests valid.
HostBrowser* MakeHistoryBrowser(const BrowserHostRecord* host) { return new HistoryBrowser(host); }

// The addresses of the navigation requests since the last call.
std::vector<std::string> Requests(headless::HeadlessBrowser* browser) {
  std::vector<std::string> out;
  for (const headless::RecordedHostEvent& event : browser->events()) {
    if (event.code == kHostEventNavigationRequest) out.push_back(WideToUtf8(event.text.data(), event.text.size()));
  }
  // Drops events of the other kinds too. Tests also call Requests just to throw away what the
  // first load sent.
  browser->ClearEvents();
  return out;
}

// The members are built before SetUp and destroyed after TearDown, so the clock is manual only
// between the two. The browser is declared after the folder and is therefore destroyed while its
// files still exist.
class DeferredNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_clock_set_manual(true);
    ASSERT_TRUE(folder_.ok());
  }
  void TearDown() override { port_clock_set_manual(false); }
  // Moves the clock and then runs the due timers once. No real time passes.
  void Tick(uint32_t ms) {
    port_clock_advance(ms);
    browser_.browser()->GetTimerManager()->Dispatch();
  }
  TempDir folder_{"refresh"};
  headless::HeadlessBrowser browser_{240, 268, MakeHistoryBrowser};
};

TEST_F(DeferredNavigationTest, TheLaterRefreshOfAPageReplacesTheEarlierOne) {
  folder_.Write("second.html", "<p>second</p>");
  folder_.Write("third.html", "<p>third</p>");
  folder_.Write("page.html",
                "<html><head><meta http-equiv=refresh content=\"3; url=second.html\">"
                "<meta http-equiv=refresh content=\"10;URL=third.html\"></head><body>x</body></html>");
  ASSERT_EQ(browser_.LoadAndWait(Wide(folder_.FileUrl("page.html")).c_str()), 0);
  Requests(&browser_);
  // 3.5 seconds in, past the first refresh's 3 seconds, and nothing is asked for: it was replaced.
  // At 9.5 seconds the second is not yet due, and at 10.5 seconds it has fired.
  Tick(3500);
  EXPECT_EQ(Requests(&browser_), std::vector<std::string>{});
  Tick(6000);
  EXPECT_EQ(Requests(&browser_), std::vector<std::string>{});
  Tick(1000);
  EXPECT_EQ(Requests(&browser_), std::vector<std::string>{folder_.FileUrl("third.html")});
  auto* history = static_cast<HistoryBrowser*>(browser_.browser());
  // The page pushed is the one being left, at its scroll position of 0 0, and not the one being
  // loaded.
  EXPECT_EQ(history->pushes, std::vector<std::string>{folder_.FileUrl("page.html") + " 0 0"});
  browser_.browser()->RunLoadQueue();
  // Nothing is left pending.
  Tick(20000);
  EXPECT_EQ(Requests(&browser_), std::vector<std::string>{});
}

TEST_F(DeferredNavigationTest, LeavingThePageCancelsItsRefresh) {
  folder_.Write("other.html", "<p>other</p>");
  folder_.Write("page.html", "<meta http-equiv=refresh content=\"2; url=never.html\"><p>x</p>");
  ASSERT_EQ(browser_.LoadAndWait(Wide(folder_.FileUrl("page.html")).c_str()), 0);
  ASSERT_EQ(browser_.LoadAndWait(Wide(folder_.FileUrl("other.html")).c_str()), 0);
  Requests(&browser_);
  // Well past the 2 seconds of the page that was left, so its timer would have fired by now.
  Tick(5000);
  EXPECT_EQ(Requests(&browser_), std::vector<std::string>{});
}

TEST_F(DeferredNavigationTest, ARefreshWithoutAnAddressReloadsAndJavascriptKeepsNoHistory) {
  folder_.Write("page.html", "<meta http-equiv=refresh content=\"1\"><p>x</p>");
  ASSERT_EQ(browser_.LoadAndWait(Wide(folder_.FileUrl("page.html")).c_str()), 0);
  Requests(&browser_);
  Tick(1000);
  // With no address in the content, the request names the page itself.
  EXPECT_EQ(Requests(&browser_), std::vector<std::string>{folder_.FileUrl("page.html")});
  browser_.browser()->RunLoadQueue();
  HTMLDocument* document = browser_.document();
  auto* history = static_cast<HistoryBrowser*>(browser_.browser());
  history->pushes.clear();
  document->NavigateLater(u"javascript:void(0)", 500);
  // The request made here is not read yet, which is why the next count of requests is 2.
  Tick(500);
  EXPECT_EQ(history->pushes, std::vector<std::string>{});
  // A delay of 0 loads at once; a negative one does nothing.
  document->NavigateLater(u"now.html", 0);
  EXPECT_EQ(Requests(&browser_).size(), 2u);  // the javascript: job and now.html
  // Nothing is asked for, neither at once nor after another second.
  document->NavigateLater(u"never.html", -5);
  Tick(1000);
  EXPECT_EQ(Requests(&browser_), std::vector<std::string>{});
}

TEST_F(DeferredNavigationTest, TypedAddressesPushTheirPageIntoTheHistory) {
  folder_.Write("page.html", "<p>x</p>");
  ASSERT_EQ(browser_.LoadAndWait(Wide(folder_.FileUrl("page.html")).c_str()), 0);
  auto* history = static_cast<HistoryBrowser*>(browser_.browser());
  // The two loads differ in their last argument, 1 and then 0, and together give a single push. It
  // holds the address shown before them, without the #x.
  browser_.browser()->LoadUrl(Wide(folder_.FileUrl("page.html#x")).c_str(), 1);
  browser_.browser()->LoadUrl(Wide(folder_.FileUrl("missing.html")).c_str(), 0);
  EXPECT_EQ(history->pushes, std::vector<std::string>{folder_.FileUrl("page.html") + " 0 0"});
}

}  // namespace
