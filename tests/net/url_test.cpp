/*
 * Checks the Url class mostly through tables: each row is parsed or changed, then read back
 * through the getters and the printed form. The helpers W and N convert between the narrow
 * literals of the tables and UTF-16. Some state lives outside the Url objects, namely the
 * transcoding host, the URL variables and the allocation failure switch, and tests that touch it
 * reset it. Further tests cover the path and variable functions on their own, and the scheme table
 * that gives names, default ports and stream operations.
 */
#include <gtest/gtest.h>

#include <string>

#include "url/protocol_table.h"
#include "url/transcoding_proxy.h"
#include "url/url.h"
#include "platform/sys.h"

namespace {

// Widens byte by byte, so it is right for ASCII text only.
std::u16string W(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// A null pointer gives an empty string, so the tables need not tell a missing field from an empty
// one.
std::string N(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

std::string TextForm(const Url& url) {
  char16_t* text = url.ToNewString();
  std::string out = N(text);
  // ToNewString hands over an allocated string. It is copied into `out` before being given back.
  Url::FreeString(text);
  return out;
}

// Every test starts without a transcoding service.
class UrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a host the getters show the stored address. The service stays enabled, so a test
    // only has to set a host to switch the view on. TearDown does the same, which keeps the
    // setting from reaching tests outside this fixture.
    TranscodingProxy::SetHost(nullptr);
    TranscodingProxy::SetEnabled(true);
  }
  void TearDown() override { SetUp(); }
};

// One row of the parse table: the input, the text ToNewString should give, and the value of each
// getter. The port is 0 for schemes that have no host.
struct ParseCase {
  const char* base;  // null: no base
  const char* text;
  const char* printed;
  int32_t scheme;
  const char* host;
  int port;
  const char* path;
  const char* fragment;
  const char* user;
};

const ParseCase kParseCases[] = {
    // Absolute addresses.
    {nullptr, "http://example.com", "http://example.com/", kSchemeHttp, "example.com", 80, "/", "", ""},
    {nullptr, "http://example.com:8080/x", "http://example.com:8080/x", kSchemeHttp, "example.com", 8080, "/x", "", ""},
    {nullptr, "http://h/p?q=1#frag", "http://h/p?q=1#frag", kSchemeHttp, "h", 80, "/p?q=1", "frag", ""},
    {nullptr, "HtTp://Example.COM/A", "http://Example.COM/A", kSchemeHttp, "Example.COM", 80, "/A", "", ""},
    {nullptr, "  https://h/s", "https://h/s", kSchemeHttps, "h", 443, "/s", "", ""},
    {nullptr, "http://h:/x", "http://h/x", kSchemeHttp, "h", 80, "/x", "", ""},
    {nullptr, "http://h/a/./b/../c", "http://h/a/c", kSchemeHttp, "h", 80, "/a/c", "", ""},
    // One letter more than a table name is no scheme: an http reference
    // without a base, hung off "localhost".
    {nullptr, "httpx://h/a", "http://localhost/httpx://h/a", kSchemeHttp, "localhost", 80, "/httpx://h/a", "", ""},
    {nullptr, "a/b", "http://localhost/a/b", kSchemeHttp, "localhost", 80, "/a/b", "", ""},
    // Relative references against a base with a query.
    {"http://h/dir/page.html?x=1", "img/a.png", "http://h/dir/img/a.png", kSchemeHttp, "h", 80, "/dir/img/a.png", "", ""},
    {"http://h/dir/page.html?x=1", "?q=2", "http://h/dir/page.html?q=2", kSchemeHttp, "h", 80, "/dir/page.html?q=2", "", ""},
    {"http://h/dir/page.html?x=1", "#top", "http://h/dir/page.html?x=1#top", kSchemeHttp, "h", 80, "/dir/page.html?x=1", "top", ""},
    {"http://h/dir/page.html?x=1", "/abs", "http://h/abs", kSchemeHttp, "h", 80, "/abs", "", ""},
    {"http://h/dir/page.html?x=1", "//other.org/y", "http://other.org/y", kSchemeHttp, "other.org", 80, "/y", "", ""},
    {"http://h/list", "?page=2", "http://h/list?page=2", kSchemeHttp, "h", 80, "/list?page=2", "", ""},
    {"http://h:8080/a/b", "c", "http://h:8080/a/c", kSchemeHttp, "h", 8080, "/a/c", "", ""},
    {"http://h/a/b", "https://s/x", "https://s/x", kSchemeHttps, "s", 443, "/x", "", ""},
    // A base of another scheme takes no part.
    {"file:///tmp/a.html", "http:x", "http://localhost/x", kSchemeHttp, "localhost", 80, "/x", "", ""},
    // ftp and telnet users.
    {nullptr, "ftp://bob@host/pub", "ftp://bob@host/pub", kSchemeFtp, "host", 21, "/pub", "", "bob"},
    {nullptr, "ftp://host/pub", "ftp://host/pub", kSchemeFtp, "host", 21, "/pub", "", "anonymous"},
    {nullptr, "ftp://bob:pw@host/a#b", "ftp://bob:pw@host/a#b", kSchemeFtp, "host", 21, "/a#b", "", "bob:pw"},
    {nullptr, "telnet://h", "telnet://", kSchemeTelnet, "h", 20, "/", "", "anonymous"},
    // The path schemes.
    {nullptr, "local://home.html", "local://home.html", kSchemeLocal, "", 0, "home.html", "", ""},
    {nullptr, "file:///c:/x", "file:///c:/x", kSchemeFile, "", 0, "/c:/x", "", ""},
    {nullptr, "file:../x", "file://../x", kSchemeFile, "", 0, "../x", "", ""},
    {nullptr, "FILE:/tmp/x#y", "file:///tmp/x#y", kSchemeFile, "", 0, "/tmp/x", "y", ""},
    {"file:///home/u/a.html", "b.html", "file:///home/u/b.html", kSchemeFile, "", 0, "/home/u/b.html", "", ""},
    {"local://home.html", "help.html", "local://help.html", kSchemeLocal, "", 0, "help.html", "", ""},
    {nullptr, "offline://x/y", "offline://x/y", kSchemeOffline, "", 0, "x/y", "", ""},
    // javascript keeps everything as its path and prints no more.
    {nullptr, "javascript:alert('a#b')", "javascript://", kSchemeJavascript, "", 0, "alert('a#b')", "", ""},
    {nullptr, "javascript://x", "javascript://", kSchemeJavascript, "", 0, "x", "", ""},
};

TEST_F(UrlTest, ParsesAndResolves) {
  for (const ParseCase& c : kParseCases) {
    // All rows fail at the same source lines, so the trace names the row.
    SCOPED_TRACE(std::string(c.base ? c.base : "(none)") + " + " + c.text);
    Url base;
    if (c.base) {
      ASSERT_EQ(base.Parse(W(c.base).c_str(), nullptr), 0);
    }
    Url url;
    // Rows without a base pass null, not the empty Url, so the fallback to "localhost" is what
    // gets tested.
    ASSERT_EQ(url.Parse(W(c.text).c_str(), c.base ? &base : nullptr), 0);
    EXPECT_EQ(TextForm(url), c.printed);
    EXPECT_EQ(url.GetScheme(), c.scheme);
    EXPECT_EQ(N(url.GetHost()), c.host);
    EXPECT_EQ(url.GetPort(), c.port);
    EXPECT_EQ(N(url.GetPath()), c.path);
    EXPECT_EQ(N(url.GetFragment()), c.fragment);
    EXPECT_EQ(N(url.GetUser()), c.user);
    // Parse does not split the user part: "bob:pw" stays whole in the user field and the password
    // stays empty.
    EXPECT_EQ(N(url.GetPassword()), "");
  }
}

TEST_F(UrlTest, RefusesEmptyTextAndUnparsableSchemes) {
  Url url;
  EXPECT_EQ(url.Parse(nullptr, nullptr), -1);
  EXPECT_EQ(url.Parse(u"", nullptr), -1);
  // "locals" and "cache" are names in the scheme table, yet Parse refuses both.
  EXPECT_EQ(url.Parse(u"locals://x", nullptr), -1);
  EXPECT_EQ(url.Parse(u"cache:x", nullptr), -1);
  EXPECT_EQ(url.UrlFromNarrow(nullptr), -1);
}

TEST_F(UrlTest, ReparsingClearsTheOldFields) {
  Url url(u"ftp://bob@h/a#frag");
  // A local address has neither user, host nor port, so anything found in them below would be left
  // over from the ftp address.
  ASSERT_EQ(url.Parse(u"local://x.html", nullptr), 0);
  EXPECT_EQ(N(url.GetUser()), "");
  EXPECT_EQ(N(url.GetHost()), "");
  EXPECT_EQ(N(url.GetFragment()), "");
  EXPECT_EQ(url.GetPort(), 0);
  // A Url can be resolved against itself.
  Url page(u"http://h/dir/a.html");
  // Base and target are the same object, so the base's path must not be lost before the new one
  // has been built from it.
  ASSERT_EQ(page.Parse(u"b.html", &page), 0);
  EXPECT_EQ(TextForm(page), "http://h/dir/b.html");
}

TEST_F(UrlTest, CutsLongTextAt1023Units) {
  std::u16string text = u"http://h/" + std::u16string(1491, u'a');  // 1500 units
  Url url(text.c_str());
  EXPECT_EQ(sys_wcslen(url.GetPath()), 1023u - 8u);
}

TEST_F(UrlTest, UrlFromNarrowWidensAtMost383Bytes) {
  std::string text = "http://h/" + std::string(500, 'b');
  Url url;
  ASSERT_EQ(url.UrlFromNarrow(text.c_str()), 0);
  // The same sum with the shorter limit: 383 - 8 = 375 of the path's 501 units remain.
  EXPECT_EQ(sys_wcslen(url.GetPath()), 383u - 8u);
}

TEST(NormalizePathSegments, RemovesDotSegments) {
  // A ".." removes the segment before it only when more path follows, so "/a/.." and "/a/." stay
  // as they are. A leading ".." with nothing before it is kept, but a second one removes it like a
  // name: "../../x" gives "/x". An empty segment counts as one, so "/a//../c" becomes "/a/c".
  // Backslashes separate segments too, and names that merely contain dots are left alone.
  const struct {
    const char* path;
    const char* normalized;
  } cases[] = {
      {"/a/b/../c", "/a/c"},     {"/a/../c", "/c"},         {"/../c", "/c"},
      {"a/../c", "/c"},          {"../x", "../x"},          {"../../x", "/x"},
      {"/a/.", "/a/."},          {"/a/..", "/a/.."},        {"./a", "a"},
      {"/a/./b/././c", "/a/b/c"}, {"/a/b/../../c", "/c"},   {"/a//../c", "/a/c"},
      {"\\a\\..\\b", "\\b"},     {"/.a/..b/c.", "/.a/..b/c."},
      // The query is not part of the path.
      {"/p?u=/a/../b", "/p?u=/a/../b"}, {"/a/../p?x=./y", "/p?x=./y"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::u16string path = W(c.path);
    // Works in place in the string's own buffer. The result can be shorter than path.size() says,
    // so it is read through c_str() up to its new terminator.
    NormalizePathSegments(&path[0]);
    EXPECT_EQ(N(path.c_str()), c.normalized) << c.path;
  }
  NormalizePathSegments(nullptr);
}

// A variable's writer: it fills in at most `capacity` units and returns how many, without a
// terminator. ExpandUrlVariables calls it with the room that is left.
int WriteHome(char16_t* destination, int capacity) {
  const char16_t value[] = u"/home";
  int n = 0;
  for (; n < capacity && value[n]; ++n) destination[n] = value[n];
  return n;
}

TEST(ExpandUrlVariables, KeepsEscapesAndDropsUnknownVariables) {
  // A percent sign with two hex digits is kept as an escape; one that starts neither an escape nor
  // a variable is dropped, so "%20%4" gives "%204". Output stops at the capacity even inside a
  // value: "a%HOME%" with 4 units has room for three of "/home" after the "a".
  const struct {
    const char* source;
    int capacity;
    const char* expanded;
  } cases[] = {
      {"%41", 100, "%41"},   {"a%NAME%b", 100, "ab"}, {"50%", 100, "50"},
      {"a%zzb", 100, "azzb"}, {"x%HOME%y", 100, "x/homey"}, {"%20%4", 100, "%204"},
      {"abcdef", 3, "abc"},  {"a%HOME%", 4, "a/ho"},
  };
  // The variable table is shared, so it is emptied before and after the cases.
  ClearUrlVariables();
  ASSERT_EQ(AddUrlVariable(u"HOME", WriteHome), 0);
  for (const auto& c : cases) {
    // The capacity does not count the terminator: at most 100 units plus one.
    char16_t out[101];
    int n = ExpandUrlVariables(out, W(c.source).c_str(), c.capacity);
    EXPECT_EQ(N(out), c.expanded) << c.source;
    EXPECT_EQ(n, static_cast<int>(std::string(c.expanded).size())) << c.source;
  }
  ClearUrlVariables();
  char16_t out[16];
  // HOME is no longer registered, so it now expands to nothing like any unknown name.
  ExpandUrlVariables(out, u"x%HOME%y", 15);
  EXPECT_EQ(N(out), "xy");
}

TEST_F(UrlTest, SetQueryReplacesTheQuery) {
  const struct {
    const char* path;
    const char* result;
  } cases[] = {{"", "?a=1"}, {"/s", "/s?a=1"}, {"/s?old=2", "/s?a=1"}, {"/s?", "/s?a=1"}};
  for (const auto& c : cases) {
    Url url(u"http://h");
    url.SetRawPath(W(c.path).c_str());
    // The text is given without its question mark. Everything from the old one on is replaced, so
    // "/s?old=2" and "/s?" both end as "/s?a=1".
    url.SetQuery(u"a=1");
    EXPECT_EQ(N(url.GetPath()), c.result) << c.path;
  }
}

TEST_F(UrlTest, EqualsComparesSchemeHostPortAndPath) {
  // Letter case is ignored in the host but not in the path. Fragment and user take no part, and an
  // empty query still makes a difference: "/p" is not "/p?".
  const struct {
    const char* a;
    const char* b;
    int equal;
  } cases[] = {
      {"http://Host/p", "http://hOST/p", 1},
      {"http://h/p#one", "http://h/p#two", 1},
      {"ftp://bob@h/p", "ftp://h/p", 1},
      {"http://h/P", "http://h/p", 0},
      {"http://h/p", "http://h:81/p", 0},
      {"http://h/p", "https://h/p", 0},
      {"http://h/p", "http://h/p?", 0},
  };
  for (const auto& c : cases) {
    Url a(W(c.a).c_str()), b(W(c.b).c_str());
    EXPECT_EQ(a.Equals(b), c.equal) << c.a << " vs " << c.b;
    // The comparison has to give the same answer from both sides.
    EXPECT_EQ(b.Equals(a), c.equal) << c.b << " vs " << c.a;
  }
}

TEST_F(UrlTest, AssignCopiesTheFieldsOfTheScheme) {
  Url ftp(u"ftp://bob@h:2121/x#f");
  Url copy(ftp);
  EXPECT_EQ(TextForm(copy), "ftp://bob@h:2121/x#f");
  EXPECT_TRUE(copy.Equals(ftp));

  Url js(u"javascript:a/../b");
  Url js_copy(js);
  // A javascript path is script text and must not be normalized: as a path, "a/../b" would become
  // "/b".
  EXPECT_EQ(N(js_copy.GetRawPath()), "a/../b");

  // Fields the new scheme does not use stay as they were.
  Url target(u"ftp://carol@h/x");
  Url local(u"local://home.html#top");
  target.Assign(local);
  EXPECT_EQ(target.GetScheme(), kSchemeLocal);
  EXPECT_EQ(N(target.GetRawPath()), "home.html");
  // The ftp user remains because local addresses have none to copy. This differs from Parse, which
  // clears the old fields.
  EXPECT_EQ(N(target.GetUser()), "carol");
  EXPECT_EQ(TextForm(target), "local://home.html#top");
}

TEST_F(UrlTest, TranscodedViewReportsTheServiceWithThePortKept) {
  Url with_port(u"http://h:8080/x");
  Url plain(u"http://h/x");
  Url local(u"local://home.html");
  Url on_service(u"http://www.proxy.example/y");
  // No host set: nothing is transcoded.
  EXPECT_EQ(N(plain.GetHost()), "h");
  EXPECT_FALSE(plain.IsTranscoded());

  // The Urls above were made before the host was set. Their answers change anyway, because the
  // getters work out the view at each call and leave the stored fields alone.
  TranscodingProxy::SetHost("proxy.example");
  EXPECT_EQ(N(with_port.GetHost()), "proxy.example");
  EXPECT_EQ(N(with_port.GetPath()), "/gwt/n?u=http://h:8080/x");
  // This is the port for reaching the service; the original 8080 travels inside the path.
  EXPECT_EQ(with_port.GetPort(), 80);
  EXPECT_EQ(N(plain.GetPath()), "/gwt/n?u=http://h/x");
  EXPECT_EQ(N(plain.GetPath()), "/gwt/n?u=http://h/x");  // the same at every call
  // Equals still tells the two apart, since the port in the original address is part of the
  // transcoded path.
  EXPECT_EQ(with_port.Equals(plain), 0);
  EXPECT_EQ(N(local.GetPath()), "home.html");
  // An address already on the service is not wrapped again, and its subdomain is kept.
  EXPECT_EQ(N(on_service.GetHost()), "www.proxy.example");
  EXPECT_EQ(N(on_service.GetPath()), "/y");
  // The text form is the stored address.
  EXPECT_EQ(TextForm(with_port), "http://h:8080/x");

  Url again(u"http://h/x");
  EXPECT_EQ(again.Equals(plain), 1);
  // The copy takes its fields through the getters, so the service's host and path become its
  // stored address. Being on the service already, it is not wrapped a second time.
  Url copy(plain);
  EXPECT_EQ(N(copy.GetHost()), "proxy.example");
  EXPECT_EQ(N(copy.GetPath()), "/gwt/n?u=http://h/x");
  EXPECT_EQ(copy.Equals(plain), 1);

  TranscodingProxy::SetEnabled(false);
  // Switching the service off is enough to bring the stored address back; the host setting stays.
  EXPECT_EQ(N(plain.GetHost()), "h");
  EXPECT_EQ(N(with_port.GetPath()), "/x");
  EXPECT_EQ(with_port.GetPort(), 8080);
  // The copy was made through the view and stays on the service.
  EXPECT_EQ(N(copy.GetHost()), "proxy.example");
}

TEST_F(UrlTest, OutOfMemoryLeavesFieldsEmpty) {
  Url base(u"http://h/dir/a.html");
  Url url;
  // From here on allocations fail, until -1 turns this off again. That is done straight after
  // Parse, so that the checks and later tests run normally.
  sys_debug_fail_allocations(0);
  int result = url.Parse(u"b.html", &base);
  sys_debug_fail_allocations(-1);
  // Parse still reports success: a field that could not be allocated simply reads as empty. The
  // scheme is a number and needs no memory.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(N(url.GetPath()), "");
  EXPECT_EQ(N(url.GetHost()), "");
  EXPECT_EQ(url.GetScheme(), kSchemeHttp);
}

TEST(ProtocolTable, NamesPortsAndSlots) {
  // The rows stand in the order of the scheme numbers, since the loop index is used as the scheme.
  const struct {
    const char* name;
    int port;
  } expected[kSchemeCount] = {{"http", 80},  {"ftp", 21},    {"telnet", 20},    {"file", 0},  {"https", 443},
                              {"local", 0},  {"locals", 80}, {"javascript", 0}, {"cache", 0}, {"offline", 0}};
  for (int i = 0; i < kSchemeCount; ++i) {
    EXPECT_STREQ(GetSchemeName(i), expected[i].name);
    EXPECT_EQ(GetDefaultPort(i), expected[i].port);
  }
  EXPECT_EQ(GetProtocolRecord(-1), nullptr);
  EXPECT_EQ(GetProtocolRecord(kSchemeCount), nullptr);
  EXPECT_EQ(FindScheme(u"LOCALs", 6), kSchemeLocals);
  // Only the first four units count here, and "loca" is no scheme: a name has to match in full.
  EXPECT_EQ(FindScheme(u"local", 4), -1);
  // "locals" refuses every stream operation and has no charset.
  const ProtocolOperations& locals = GetProtocolRecord(kSchemeLocals)->operations;
  // The arguments are null, so these operations must refuse without looking at them.
  EXPECT_EQ(locals.Open(nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(locals.Read(nullptr, nullptr, 0), -1);
  EXPECT_EQ(locals.Close(nullptr), -1);
  // This slot is null rather than a refusing function, so it has to be tested before it is called.
  EXPECT_EQ(locals.Charset, nullptr);
}

}  // namespace
