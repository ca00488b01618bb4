/*
 * Runs whole page loads through a headless browser, then checks the dumped tree, the document's
 * address and the state the load leaves behind. Local pages and temporary files go through the
 * installed schemes, while the FakeHttp tests swap the http handlers so that reads can fail, end
 * at once or report progress. Those handlers are plain functions, so the view they watch and the
 * values they record pass through globals. The last tests build jobs directly on a document,
 * without a browser, to check load counting and lifetime.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "document/html_document.h"
#include "document/tree_dump.h"
#include "layout/display_manager.h"
#include "net/engine_services.h"
#include "net/page_load_job.h"
#include "url/protocol_table.h"
#include "net/stream_pool.h"
#include "url/url.h"
#include "net/url_stream.h"
#include "platform/mime_types.h"
#include "tests/port/temp_dir.h"
#include "tools/headless_browser.h"

// Documents made directly by the tests get their services as the program's
// start-up gives them.
const bool kServicesInstalled = (InstallEngineServices(), true);

namespace {

// Going through unsigned char keeps bytes above 0x7F from being sign-extended where char is
// signed: 0xE9 becomes U+00E9, not U+FFE9. Bytes are widened one by one and not decoded as UTF-8.
std::u16string Wide(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out += static_cast<char16_t>(c);
  return out;
}

// Loads an address into a fresh browser and answers the document's tree.
std::string LoadTree(headless::HeadlessBrowser* browser, const std::string& address) {
  EXPECT_EQ(browser->LoadAndWait(Wide(address).c_str()), 0) << address;
  // Each load, failed ones included, must have given its stream back by the time LoadAndWait
  // returns, so a leaked stream shows up at the load that caused it.
  EXPECT_EQ(StreamPool::Instance().Available(), StreamPool::kStreams);
  return DumpDocumentTree(browser->document());
}

// ToNewString hands over a buffer that has to go back through Url::FreeString. A null text gives
// an empty string, and the cast keeps the low byte only, which is enough for the ASCII addresses
// compared here.
std::string Address(const HTMLDocument* document) {
  char16_t* text = document->GetURL()->ToNewString();
  std::string out;
  for (const char16_t* p = text; p && *p; ++p) out += static_cast<char>(*p);
  Url::FreeString(text);
  return out;
}

// Calling rfind with position 0 tests for a prefix, so the error title has to be the first line of
// the dump. The second search also fixes the nesting, because the dump shows depth by indentation.
bool IsErrorPage(const std::string& tree) {
  return tree.rfind("title \"Error\"\n", 0) == 0 &&
         tree.find("H1\n    B\n      #text \"Server not Found!\"\n") != std::string::npos;
}

TEST(PageLoadJob, LocalPagesLoadInAnyCaseAndUnknownNamesShowTheErrorPage) {
  headless::HeadlessBrowser browser;
  // Upper case and a fragment do not stop the page from being found, yet the document keeps the
  // address exactly as it was asked for.
  std::string home = LoadTree(&browser, "local://HOME.HTML#top");
  EXPECT_NE(home.find("BODY"), std::string::npos);
  EXPECT_EQ(home.find("Server not Found!"), std::string::npos);
  EXPECT_EQ(Address(browser.document()), "local://HOME.HTML#top");

  // A query is not dropped the way a fragment is, so this name matches no page. The document still
  // takes the requested address, not one belonging to the error page.
  std::string unknown = LoadTree(&browser, "local://home.html?x=1");
  EXPECT_TRUE(IsErrorPage(unknown)) << unknown;
  EXPECT_EQ(Address(browser.document()), "local://home.html?x=1");
}

TEST(PageLoadJob, FilesTextPicturesAndFolders) {
  TempDir dir;
  std::string text = dir.FileUrl("notes.txt");
  // Plain text is shown under PRE, where < and & must stay ordinary characters. The line end
  // becomes a BR, so the two lines are separate text nodes.
  dir.Write("notes.txt", "a<b & c\r\nnext line");
  std::string picture = dir.FileUrl("photo.gif");
  // The signature alone is enough content, because the check is only that the page holds an IMG
  // pointing at the file's own address.
  dir.Write("photo.gif", "GIF89a");
  dir.Write("page.html", "<p>x");
  dir.MakeFolder("folder");
  headless::HeadlessBrowser browser;

  std::string plain = LoadTree(&browser, text);
  EXPECT_NE(plain.find("PRE\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("#text \"a<b & c\""), std::string::npos) << plain;
  EXPECT_NE(plain.find("BR"), std::string::npos);
  EXPECT_NE(plain.find("#text \"next line\""), std::string::npos);

  std::string image = LoadTree(&browser, picture);
  EXPECT_NE(image.find("IMG src=\"" + picture + "\""), std::string::npos) << image;

  // The trailing slash names the folder itself, which is answered with a generated listing page.
  std::string listing = LoadTree(&browser, "file://" + dir.path() + "/");
  EXPECT_NE(listing.find("title \"Index of " + dir.path() + "/\""), std::string::npos) << listing;
  EXPECT_NE(listing.find("A href=\"file://notes.txt\""), std::string::npos) << listing;
  EXPECT_NE(listing.find("IMG src=\"local://up002.png\""), std::string::npos);
  // The listing shows text files, pictures and folders, so page.html is left out although it
  // exists.
  EXPECT_EQ(listing.find("page.html"), std::string::npos);

  std::string missing = LoadTree(&browser, "file://" + dir.path() + "/missing/");
  EXPECT_TRUE(IsErrorPage(missing)) << missing;
  // The listing's BODY colour does not stay on the next page.
  EXPECT_NE(missing.find("\nBODY\n"), std::string::npos) << missing;
}

TEST(PageLoadJob, ListedNamesShowAsTheirCharactersAndTheirLinksOpen) {
  TempDir dir;
  // The link escapes each UTF-8 byte, so C3 A9 becomes %C3%A9, while the visible text keeps the
  // character. The question mark of the second name must become %3F, since a bare one would start
  // a query.
  dir.Write("caf\xC3\xA9.txt", "accent");
  dir.Write("why?.txt", "question");
  headless::HeadlessBrowser browser;
  std::string listing = LoadTree(&browser, "file://" + dir.path() + "/");
  EXPECT_NE(listing.find("A href=\"file://caf%C3%A9.txt\"\n          #text \"caf\xC3\xA9.txt\""),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("A href=\"file://why%3F.txt\""), std::string::npos) << listing;
  for (const char* link : {"caf%C3%A9.txt", "why%3F.txt"}) {
    std::string page = LoadTree(&browser, "file://" + dir.path() + "/" + link);
    // PRE appears only if the escaped name was turned back into the real file name and the file
    // opened as plain text.
    EXPECT_NE(page.find("PRE\n"), std::string::npos) << link << "\n" << page;
  }
}

TEST(PageLoadJob, MetaCharsetAppliesWhenNobodyNamedOneAndTextBeforeItIsWrittenOnce) {
  TempDir dir;
  std::string utf8 = "file://" + dir.Write(
      "utf8.html",
      "<html><head><title>caf\xC3\xA9</title>"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
      "<body><p>na\xC3\xAFve \xE2\x82\xAC</p></body></html>");
  // Here a paragraph stands before the meta element, so text has already been read when the
  // charset becomes known. In windows-1252 the byte E9 is é and 80 is the euro sign, which the
  // dump shows in UTF-8 as C3 A9 and E2 82 AC.
  std::string cp1252 = "file://" + dir.Write(
      "cp1252.html",
      "<p>before</p><meta http-equiv=\"Content-Type\" content=\"text/html; "
      "charset=windows-1252\"><p>caf\xE9 \x80</p>");
  headless::HeadlessBrowser browser;
  std::string tree = LoadTree(&browser, utf8);
  EXPECT_NE(tree.find("#text \"na\xC3\xAFve \xE2\x82\xAC\""), std::string::npos) << tree;

  tree = LoadTree(&browser, cp1252);
  EXPECT_NE(tree.find("#text \"caf\xC3\xA9 \xE2\x82\xAC\""), std::string::npos) << tree;
  size_t first = tree.find("before");
  ASSERT_NE(first, std::string::npos) << tree;
  // The search resumes one character past the first hit, so a second hit would mean the text
  // before the meta element was written again after the charset changed.
  EXPECT_EQ(tree.find("before", first + 1), std::string::npos) << tree;
}

// A scheme that opens and then fails its first read.
int OpenOk(UrlStream*, const Url*, const SysDate*, const ProtocolRecord*) { return 0; }
// A negative result is a failed read, while 0 means the end of the data. The load treats the two
// differently: the first leads to the error page, the second, with no bytes before it, leaves the
// old page in place.
int FailRead(UrlStream*, void*, int32_t) { return -1; }
int EmptyRead(UrlStream*, void*, int32_t) { return 0; }
int CloseOk(UrlStream*) { return 0; }
// Reports status on every call, then delivers the page once. The first read copies 5 bytes,
// without the terminator, and sets scheme_data[0]; the second sees that mark and answers 0 for the
// end. This needs scheme_data[0] to be zero when the stream opens.
int ReadWithStatus(UrlStream* stream, void* buffer, int32_t capacity) {
  if (stream->status_callback != nullptr) stream->status_callback(stream->status_context, u"Reading...");
  static const char kPage[] = "<p>ok";
  if (stream->scheme_data[0] != 0 || capacity < 5) return 0;
  stream->scheme_data[0] = 1;
  std::memcpy(buffer, kPage, 5);
  return 5;
}
int HtmlType(UrlStream*) { return kMimeTextHtml; }

// The handlers belong to a process-wide table, so the http entry is copied before each test and
// put back afterwards. TearDown runs even when an assertion has ended the test early, so a fake
// never reaches later tests.
class FakeHttp : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetProtocolRecord(kSchemeHttp)->operations; }
  void TearDown() override { SetProtocolOperations(kSchemeHttp, saved_); }
  void Install(int (*read)(UrlStream*, void*, int32_t)) {
    // The empty braces clear the operations that are not set below.
    ProtocolOperations fake{};
    fake.Open = OpenOk;
    fake.Read = read;
    fake.Close = CloseOk;
    fake.ContentType = HtmlType;
    SetProtocolOperations(kSchemeHttp, fake);
  }
  ProtocolOperations saved_{};
};

TEST_F(FakeHttp, AFailedReadShowsTheErrorPageNeverTheOldPage) {
  headless::HeadlessBrowser browser;
  // Loading a good page first gives the failing load an old page that it could wrongly leave on
  // show.
  LoadTree(&browser, "local://home.html");
  Install(FailRead);
  std::string tree = LoadTree(&browser, "http://example.test/page.html");
  EXPECT_TRUE(IsErrorPage(tree)) << tree;
  EXPECT_EQ(Address(browser.document()), "http://example.test/page.html");
}

TEST_F(FakeHttp, ProgressTextsReachTheBrowserOfTheJobsDocument) {
  headless::HeadlessBrowser browser;
  Install(ReadWithStatus);
  std::string tree = LoadTree(&browser, "http://example.test/status.html");
  EXPECT_NE(tree.find("#text \"ok\""), std::string::npos) << tree;
  // The stream's text is shown while the queue runs, between the queue's own.
  std::vector<std::u16string> statuses;
  // Other kinds of host event are skipped, so the comparison below fixes only the order of the
  // status texts, from the first empty one to the empty one that clears the line.
  for (const auto& event : browser.events()) {
    if (event.code == kHostEventStatusText) statuses.push_back(event.text);
  }
  // (one text per read: the page's bytes, then the end)
  EXPECT_EQ(statuses, (std::vector<std::u16string>{u"", u"Loading...", u"Reading...",
                                                   u"Reading...", u""}));
}

// The document's view, as the read sees it.
DisplayManager* g_watched_view = nullptr;
// Gets one entry for each read. It outlives a test, so the test clears it before loading.
std::vector<int32_t> g_locks_seen;
int ReadWatchingTheView(UrlStream* stream, void* buffer, int32_t capacity) {
  g_locks_seen.push_back(g_watched_view->GetDrawLock());
  return ReadWithStatus(stream, buffer, capacity);
}

TEST_F(FakeHttp, TheViewDrawsNothingWhileThePageIsWritten) {
  headless::HeadlessBrowser browser;
  // Taken before the load and used during and after it, so the document has to keep the same view
  // object throughout.
  g_watched_view = browser.document()->GetView();
  ASSERT_NE(g_watched_view, nullptr);
  g_locks_seen.clear();
  Install(ReadWatchingTheView);
  LoadTree(&browser, "http://example.test/status.html");
  // The two reads are the page's bytes and then the end. Both must see exactly one lock, and the
  // count must be back at 0 afterwards, or the view would stay undrawn.
  EXPECT_EQ(g_locks_seen, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(g_watched_view->GetDrawLock(), 0);
}

TEST_F(FakeHttp, AnEmptyAnswerLeavesThePageAndItsAddress) {
  headless::HeadlessBrowser browser;
  std::string home = LoadTree(&browser, "local://home.html");
  Install(EmptyRead);
  // The first read already answers 0, so nothing is written: the tree equals the home page's and
  // the address stays the old one, unlike after a failed read.
  EXPECT_EQ(LoadTree(&browser, "http://example.test/empty"), home);
  EXPECT_EQ(Address(browser.document()), "local://home.html");
}

TEST(PageLoadJob, LoadCountEndsOnceHoweverOftenTheJobIsAborted) {
  HTMLDocument document;
  Url url(u"local://home.html");
  // Constructing the job already counts as a load, before Run is called. The first Abort takes the
  // count from 1 to 0 and the second must not take it lower.
  auto* job = new PageLoadJob(&document, &url, 0, 0, 0, 0);
  EXPECT_EQ(document.GetPendingLoadCount(), 1);
  job->Abort();
  job->Abort();
  EXPECT_EQ(document.GetPendingLoadCount(), 0);
  // Stands for another load on the same document. If deleting the aborted job ended its load
  // again, the count would drop from 1 to 0 here.
  document.BeginLoad();
  delete job;
  EXPECT_EQ(document.GetPendingLoadCount(), 1);  // another load's count is untouched
  document.EndLoad();

  document.BeginLoad();
  auto* submit = new SubmitLoadJob(&document, &url, u"application/x-www-form-urlencoded", "a=1", 3, 0);
  delete submit;  // began no load, so it ends none
  EXPECT_EQ(document.GetPendingLoadCount(), 1);
  document.EndLoad();
}

TEST(PageLoadJob, JobOutlivingItsDocumentDoesNothing) {
  // Allocated on the heap so that it can go away before the job does. The job must then answer
  // null for its document, and Run must give -1 without using the deleted object.
  auto* document = new HTMLDocument;
  Url url(u"local://home.html");
  PageLoadJob job(document, &url, 0, 0, 0, 0);
  delete document;
  EXPECT_EQ(job.GetDocument(), nullptr);
  EXPECT_EQ(job.Run(), -1);
}

}  // namespace
