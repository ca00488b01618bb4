/*
 * Exercises the cookie jar from both ends: a cookie header is stored for a requesting host and
 * path, and the header sent back for another request shows which cookies match it. Storing answers
 * 0, or -1 when the cookie is refused. Stored cookies share one size budget, which the tests
 * follow through insertion, eviction and removal. The last tests enter through the wide-character
 * and document-level calls, which end in the same jar.
 */
#include "net/cookie_jar.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sys.h"
#include "url/transcoding_proxy.h"
#include "url/url.h"

namespace {

// The jar is static and outlives each test, so it is emptied on both sides: a test neither
// inherits cookies nor leaves its own behind.
class CookieJarTest : public ::testing::Test {
 protected:
  void SetUp() override { CookieJar::Clear(); }
  void TearDown() override { CookieJar::Clear(); }

  // Asks twice: a null buffer only yields the length, which sizes the string for the second call.
  // The length leaves out the terminator, otherwise comparisons with texts such as "a=1" would
  // fail.
  static std::string Header(const char* host, const char* path, bool secure = false) {
    int32_t n = CookieJar::BuildCookieHeader(nullptr, host, path, secure);
    std::string out(static_cast<size_t>(n), '\0');
    EXPECT_EQ(CookieJar::BuildCookieHeader(out.data(), host, path, secure), n);
    return out;
  }
};

TEST_F(CookieJarTest, DefaultPathAndDomainComeFromTheRequest) {
  ASSERT_EQ(CookieJar::SetCookie("a=1", "h", "/dir/page?x"), 0);
  RecordListIter iter;
  CookieRecord* cookie = CookieJar::First(&iter);
  ASSERT_NE(cookie, nullptr);
  EXPECT_STREQ(cookie->domain, "h");
  // Without a path attribute the cookie takes the request's whole path up to the "?", last segment
  // included. It is then sent to paths below that one, such as "/dir/page/sub".
  EXPECT_STREQ(cookie->path, "/dir/page");
  EXPECT_EQ(Header("h", "/dir/page/sub"), "a=1");
  EXPECT_EQ(Header("h", "/other"), "");
  EXPECT_EQ(Header("H", "/DIR/page"), "a=1");  // hosts and paths ignore ASCII case
}

TEST_F(CookieJarTest, InsertionOrderAndReplacement) {
  ASSERT_EQ(CookieJar::SetCookie("a=1", "h", "/"), 0);
  ASSERT_EQ(CookieJar::SetCookie(" b=2; Path=/", "h", "/"), 0);
  EXPECT_EQ(Header("h", "/x"), "a=1; b=2");
  ASSERT_EQ(CookieJar::SetCookie("a=3", "h", "/"), 0);
  // Replacing removes the old cookie and appends the new one, so "a" moves behind "b" while the
  // count stays 2.
  EXPECT_EQ(Header("h", "/x"), "b=2; a=3");
  EXPECT_EQ(CookieJar::Count(), 2);
  // A past expiry does not delete: no current date can be read.
  ASSERT_EQ(CookieJar::SetCookie("a=4; expires=Thu, 01 Jan 1970 00:00:00 GMT", "h", "/"), 0);
  EXPECT_EQ(Header("h", "/x"), "b=2; a=4");
}

// "pathx" is taken as a path and "SECURE" counts in capitals: only the start of an attribute's
// name is looked at, in either case.
TEST_F(CookieJarTest, AttributesAreReadByTheirFirstLetters) {
  ASSERT_EQ(CookieJar::SetCookie("s=1; SECURE; pathx=/p; domain=example.com", "www.example.com", "/q"), 0);
  RecordListIter iter;
  CookieRecord* cookie = CookieJar::First(&iter);
  ASSERT_NE(cookie, nullptr);
  EXPECT_EQ(cookie->secure, 1);
  EXPECT_STREQ(cookie->path, "/p");
  EXPECT_STREQ(cookie->domain, "example.com");
  // Stored but never sent on a plain request.
  EXPECT_EQ(Header("www.example.com", "/p"), "");
  EXPECT_EQ(Header("www.example.com", "/p", true), "s=1");
  // A cookie needs an "=" after its name; without one, or with only blanks, nothing is stored.
  EXPECT_EQ(CookieJar::SetCookie("novalue", "h", "/"), -1);
  EXPECT_EQ(CookieJar::SetCookie("  ", "h", "/"), -1);
  // The bare "path" at the end has no value, so the request's path without its query, "/a", stays
  // in force. The lookup below finds it although name, host and path differ in case.
  ASSERT_EQ(CookieJar::SetCookie("e=1; expires=Sun, 06 Nov 1994 08:49:37 GMT; path", "h", "/a?b"), 0);
  cookie = CookieJar::FindExact("E", "H", "/A");
  ASSERT_NE(cookie, nullptr);
  EXPECT_EQ(cookie->expiry.year, 1994);
}

TEST_F(CookieJarTest, DomainAttributes) {
  struct Case {
    const char* host;
    const char* header;
    int result;
    const char* also_sent_to;  // another host that gets it, or null
  } cases[] = {
      {"a.example.com", "c=1; domain=example.com", 0, "b.example.com"},
      {"a.example.com", "c=1; domain=.example.com", 0, "example.com"},
      {"a.example.com", "c=1; domain=other.com", -1, nullptr},
      {"a.example.com", "c=1; domain=ample.com", -1, nullptr},  // no "." boundary
      {"a.example.com", "c=1; domain=com", -1, nullptr},         // no inner dot
      {"a.example.com", "c=1; domain=.com", -1, nullptr},
      {"a.example.com", "c=1; domain=com.", -1, nullptr},
      {"localhost", "c=1; domain=localhost", 0, nullptr},        // the host itself
      {"127.0.0.1", "c=1; domain=0.0.1", -1, nullptr},           // an address only for itself
      {"127.0.0.1", "c=1; domain=127.0.0.1", 0, nullptr},
      {"a.b.co.uk", "c=1; domain=co.uk", 0, "x.co.uk"},          // two-label suffixes pass
  };
  for (const Case& c : cases) {
    // Emptied for each row, so a cookie accepted earlier cannot satisfy a later check.
    CookieJar::Clear();
    EXPECT_EQ(CookieJar::SetCookie(c.header, c.host, "/"), c.result) << c.host << " " << c.header;
    if (c.result == 0) {
      EXPECT_EQ(Header(c.host, "/"), "c=1") << c.host << " " << c.header;
    }
    if (c.also_sent_to != nullptr) {
      EXPECT_EQ(Header(c.also_sent_to, "/"), "c=1") << c.header;
    }
    EXPECT_EQ(Header("unrelated.org", "/"), "");
  }
}

TEST_F(CookieJarTest, TheBudgetEvictsTheOldestAndRefusesAGiantCookie) {
  // Each cookie costs 1 (domain) + 1 (path) + 4 (name) + 958 (value) + 36 = 1000.
  std::string value(958, 'v');
  for (int i = 0; i < 40; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "n%03d", i);
    ASSERT_EQ(CookieJar::SetCookie((std::string(name) + "=" + value + "; path=/").c_str(), "h", "/"), 0);
    // Holds after each insertion, evicting or not: what is left plus what the stored cookies cost
    // is the whole budget.
    EXPECT_EQ(CookieJar::BudgetLeft() + CookieJar::Count() * 1000, CookieJar::kBudget);
  }
  // 32 cookies cost 32000 of 32768, and the 768 left cannot hold another 1000. From the 33rd on,
  // each insertion pushes out one, so 40 insertions leave n008 to n039.
  EXPECT_EQ(CookieJar::Count(), 32);
  RecordListIter iter;
  EXPECT_STREQ(CookieJar::First(&iter)->name, "n008");  // 0 to 7 were evicted

  // Costs 32769, one more than the whole budget. It is refused before anything is evicted, so the
  // 32 cookies stay.
  std::string giant = "g=" + std::string(32769 - 36 - 1 - 1 - 1, 'x') + "; path=/";
  EXPECT_EQ(CookieJar::SetCookie(giant.c_str(), "h", "/"), -1);
  EXPECT_EQ(CookieJar::Count(), 32);
  // Costs exactly the budget, so it is accepted, but only after every other cookie has gone.
  std::string fits = "g=" + std::string(32768 - 36 - 1 - 1 - 1, 'x') + "; path=/";
  EXPECT_EQ(CookieJar::SetCookie(fits.c_str(), "h", "/"), 0);
  EXPECT_EQ(CookieJar::Count(), 1);
  EXPECT_EQ(CookieJar::BudgetLeft(), 0);
  CookieJar::Clear();
  EXPECT_EQ(CookieJar::BudgetLeft(), CookieJar::kBudget);
}

TEST_F(CookieJarTest, RemoveAndWideEntry) {
  ASSERT_EQ(CookieJar::SetCookieWide(u"w=\u00e9t\u00e9", u"h", u"/p"), 0);
  CookieRecord* cookie = CookieJar::FindExact("w", "h", "/p");
  ASSERT_NE(cookie, nullptr);
  // U+00E9 is stored as the single byte E9, not as a UTF-8 pair.
  EXPECT_STREQ(cookie->value, "\xe9t\xe9");
  EXPECT_EQ(CookieJar::Remove(cookie), 0);
  EXPECT_EQ(CookieJar::Count(), 0);
  EXPECT_EQ(CookieJar::BudgetLeft(), CookieJar::kBudget);
  // A record that is not in the jar is refused, even though its type is right.
  CookieRecord stranger{};
  EXPECT_EQ(CookieJar::Remove(&stranger), -1);
  // A long value through the wide entry is kept whole.
  std::u16string long_value = u"l=" + std::u16string(1000, u'z');
  ASSERT_EQ(CookieJar::SetCookieWide(long_value.c_str(), u"h", u"/"), 0);
  EXPECT_EQ(sys_strlen(CookieJar::FindExact("l", "h", "/")->value), 1000u);
}

TEST_F(CookieJarTest, DocumentCookiesBelongToThePagesOwnAddress) {
  // With a proxy host set, the cookie must still be filed under the page's own host, and under its
  // path without the query.
  TranscodingProxy::SetHost("proxy.example");
  Url page(u"http://site.example/dir/page.html?q=1");
  ASSERT_EQ(SetDocumentCookie(&page, u"d=1"), 0);
  CookieRecord* cookie = CookieJar::FindExact("d", "site.example", "/dir/page.html");
  EXPECT_NE(cookie, nullptr);
  Url other(u"http://other.example/dir/page.html");
  char* text = DocumentCookieText(&other);
  ASSERT_NE(text, nullptr);
  // No matching cookie gives an empty string rather than null, and the caller frees that one too.
  EXPECT_STREQ(text, "");
  sys_free(text);
  text = DocumentCookieText(&page);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "d=1");
  sys_free(text);
  // The proxy host is static as well and is not reset by the fixture, so the test clears it
  // itself.
  TranscodingProxy::SetHost(nullptr);
}

}  // namespace
