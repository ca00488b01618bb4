/*
 * Checks the local and file schemes at stream level, then the helpers for extension lookup,
 * address building and directory listings. A stream is reset, opened, read until 0 and closed, in
 * that order, after the fixture has installed the handlers. The listing tests fill a temporary
 * folder and look at the entry list or at the generated page, collected piece by piece into a
 * string. Whether an open met a folder is kept outside the stream in a flag that reading clears,
 * so the order of those calls matters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "net/embedded_resources.h"
#include "net/file_scheme.h"
#include "net/local_scheme.h"
#include "net/scheme_handlers.h"
#include "url/url.h"
#include "net/url_stream.h"
#include "platform/charset.h"
#include "platform/mime_types.h"
#include "tests/port/temp_dir.h"
#include "platform/sys.h"

namespace {

// Opening a stream by address needs the handlers in place. Tests that call the helpers directly
// use plain TEST instead.
class Schemes : public ::testing::Test {
 protected:
  void SetUp() override { InstallSchemeHandlers(); }
};

// Reads until the stream answers 0. A negative answer fails the test but still returns the bytes
// gathered so far. Reads may be short, so only the n bytes delivered are appended, not the whole
// buffer.
std::string ReadAll(UrlStream* stream, int piece) {
  std::string bytes;
  std::string buffer(static_cast<size_t>(piece), '\0');
  for (;;) {
    int n = UrlStream::Read(stream, &buffer[0], piece);
    if (n <= 0) {
      EXPECT_EQ(n, 0);
      break;
    }
    EXPECT_LE(n, piece);
    bytes.append(buffer, 0, static_cast<size_t>(n));
  }
  return bytes;
}

TEST_F(Schemes, LocalNamesIgnoreCaseKeepFragmentsAndRejectQueries) {
  struct Case {
    const char16_t* address;
    bool found;
  };
  const Case cases[] = {
      {u"local://home.html", true},
      {u"local://HOME.HTML", true},
      {u"local://home.html#top", true},
      {u"local://home.html?x=1", false},
      {u"local://nothing.html", false},
  };
  for (const Case& c : cases) {
    Url url(c.address);
    UrlStream stream;
    // A stream declared this way has to be reset before Open, and again before it is used for
    // another address.
    ResetUrlStream(&stream);
    EXPECT_EQ(UrlStream::Open(&stream, &url, nullptr), c.found ? 0 : -1)
        << std::string(c.address, c.address + 24).c_str();
    if (c.found) {
      EXPECT_EQ(UrlStream::ContentType(&stream), kMimeTextHtml);
      EXPECT_EQ(UrlStream::Charset(&stream), kCharsetUsAscii);
      UrlStream::Close(&stream);
    }
  }
  // The fragment plays no part in finding the page, but the Url must still hold it for later use.
  Url with_fragment(u"local://HOME.HTML#top");
  EXPECT_EQ(std::u16string(with_fragment.GetFragment()), u"top");
}

TEST_F(Schemes, LocalResourceReadInPiecesDeliversExactlyItsBytes) {
  const LocalResource* table = GetLocalResourceTable();
  // The used slots stand together at the front of the table; the loop at the end checks that the
  // names of the remaining slots are null.
  for (int i = 0; i < kLocalResourcesUsed; ++i) {
    const LocalResource& slot = table[i];
    ASSERT_NE(slot.name, nullptr);
    ASSERT_NE(slot.data, nullptr) << slot.name << " is not compiled in";
    std::u16string address = u"local://";
    for (const char* p = slot.name; *p; ++p) address += static_cast<char16_t>(*p);
    Url url(address.c_str());
    UrlStream stream;
    ResetUrlStream(&stream);
    ASSERT_EQ(UrlStream::Open(&stream, &url, nullptr), 0) << slot.name;
    // Pieces of 100 bytes make a larger resource span several reads, so the stream has to keep its
    // position between calls.
    std::string bytes = ReadAll(&stream, 100);
    EXPECT_EQ(bytes.size(), slot.size) << slot.name;
    // The explicit size keeps zero bytes inside binary resources from cutting the comparison
    // short.
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(slot.data), slot.size));
    EXPECT_EQ(UrlStream::Close(&stream), 0);
  }
  for (int i = kLocalResourcesUsed; i < kLocalResourceSlots; ++i) EXPECT_EQ(table[i].name, nullptr);
}

// Case does not matter, and a query ends the scan: "/img.gif?size=2" gives the GIF type, but in
// "/a?b.gif" the dot comes after the question mark and is not reached. Both kinds of slash count
// as separators, and a null path gives no type.
TEST(MimeIdOfExtension, ExtensionRules) {
  struct Case {
    const char* path;
    int32_t mime;
  };
  const Case cases[] = {
      {"/pics/ANIM.GIF", kMimeImageGif},
      {"notes.txt", kMimeTextPlain},
      {"/a/b/page.Html", kMimeTextHtml},
      {"/img.gif?size=2", kMimeImageGif},
      {"/x.jpeg", kMimeImageJpeg},
      {"/x.tiff", kMimeImageTiff},
      {"/x.323", kMimeTextH323},
      {"/x.z", kMimeApplicationXCompress},
      {"/dir.d/readme", kMimeNone},       // the dot is before the last separator
      {"/a.htmlxxxxx", kMimeNone},        // cut to 7 characters, no such extension
      {"/a?b.gif", kMimeNone},            // the scan stops at the query
      {"noextension", kMimeNone},
      {"/trailing.", kMimeNone},
      {"C:\\docs\\x.css", kMimeTextCss},
  };
  for (const Case& c : cases) EXPECT_EQ(MimeIdOfExtension(c.path), c.mime) << c.path;
  EXPECT_EQ(MimeIdOfExtension(nullptr), kMimeNone);
}

// The extension may come bare or with a leading dot or slash, in any case. Spellings of one type
// share a code, as JPG and /jpeg both give 0xC85. An extension the listing does not know, an empty
// one and null give -1.
TEST(ListingTypeOfExtension, Codes) {
  EXPECT_EQ(ListingTypeOfExtension(".txt"), 0xFFF);
  EXPECT_EQ(ListingTypeOfExtension("JPG"), 0xC85);
  EXPECT_EQ(ListingTypeOfExtension("/jpeg"), 0xC85);
  EXPECT_EQ(ListingTypeOfExtension(".HTML"), 0xFAF);
  EXPECT_EQ(ListingTypeOfExtension(".Png"), 0xB60);
  EXPECT_EQ(ListingTypeOfExtension(".doc"), -1);
  EXPECT_EQ(ListingTypeOfExtension(""), -1);
  EXPECT_EQ(ListingTypeOfExtension(nullptr), -1);
}

TEST(BuildNarrowUrl, PartsInOrderEmptyOnesLeftOut) {
  auto build = [](const char* scheme, const char* host, const char* path, const char* params,
                  const char* query, const char* fragment) {
    char* text = BuildNarrowUrl(scheme, host, path, params, query, fragment);
    std::string out = text ? text : "(null)";
    // The built text belongs to the caller, so it is copied into a string before being freed with
    // sys_free.
    sys_free(text);
    return out;
  };
  // Without a host the two slashes are left out as well. A scheme that already ends in a colon
  // does not get a second one, and an empty part counts the same as a null one.
  EXPECT_EQ(build("file", nullptr, "/tmp/", nullptr, nullptr, nullptr), "file:/tmp/");
  EXPECT_EQ(build("http:", "h", "/p", "a", "q=1", "f"), "http://h/p;a?q=1#f");
  EXPECT_EQ(build("http", "", "/p", "", "", ""), "http:/p");
}

// The listing writer hands its page over in pieces; the context pointer is the string that gathers
// them in order.
void Collect(void* context, const char* text) { *static_cast<std::string*>(context) += text; }

std::string Listing(const std::string& path) {
  std::string page;
  WriteDirectoryListingTo(path.c_str(), Collect, &page);
  return page;
}

TEST_F(Schemes, FilesOpenWithTheirTypeDirectoriesAreFlaggedMissingPathsFail) {
  TempDir dir;
  dir.Write("a.txt", "hello\n");
  dir.MakeFolder("sub");

  std::u16string base = u"file://";
  for (char c : dir.path()) base += static_cast<char16_t>(c);
  UrlStream stream;

  Url text((base + u"/a.txt").c_str());
  ResetUrlStream(&stream);
  ASSERT_EQ(UrlStream::Open(&stream, &text, nullptr), 0);
  EXPECT_EQ(UrlStream::ContentType(&stream), kMimeTextPlain);
  // A file names no charset, which is reported as -1, whereas the local pages report US-ASCII.
  EXPECT_EQ(UrlStream::Charset(&stream), -1);
  EXPECT_EQ(ReadAll(&stream, 4), "hello\n");
  EXPECT_EQ(UrlStream::Close(&stream), 0);

  // Clears whatever an earlier open may have left, so the flag seen below comes from this folder.
  // Open answers -2 for a folder and -1 for a missing file, and taking the flag resets it, so the
  // second call gives false.
  TakeDirectoryFlag();
  Url folder((base + u"/sub/").c_str());
  ResetUrlStream(&stream);
  EXPECT_EQ(UrlStream::Open(&stream, &folder, nullptr), -2);
  EXPECT_TRUE(TakeDirectoryFlag());
  EXPECT_FALSE(TakeDirectoryFlag());

  Url missing((base + u"/no-such-file.html").c_str());
  ResetUrlStream(&stream);
  EXPECT_EQ(UrlStream::Open(&stream, &missing, nullptr), -1);
  EXPECT_FALSE(TakeDirectoryFlag());
  EXPECT_FALSE(IsDirectory((dir.path() + "/no-such-file.html").c_str()));
  // The loose test also says yes for a path that does not exist, so it cannot be used to tell
  // whether a folder is there.
  EXPECT_TRUE(IsDirectoryLoose((dir.path() + "/no-such-file.html").c_str()));

  dir.Write("with space.txt", "x");
  // The escape has to be decoded before the file is opened: %20 stands for the space in the name
  // on disk.
  Url escaped((base + u"/with%20space.txt").c_str());
  ResetUrlStream(&stream);
  EXPECT_EQ(UrlStream::Open(&stream, &escaped, nullptr), 0);
  UrlStream::Close(&stream);
}

TEST(DirectoryListing, ListsTextPicturesAndFoldersWithTheirIcons) {
  TempDir dir;
  dir.Write("notes.txt", "12345");
  dir.Write("photo.jpg", "jpg");
  dir.Write("page.html", "<p>");
  dir.Write("other.doc", "doc");
  dir.MakeFolder("folder");

  DirectoryEntry* entries = nullptr;
  // The caller owns the linked list and releases it whole with FreeDirectoryList, after the names
  // have been copied out.
  ASSERT_EQ(ListDirectory(dir.path().c_str(), &entries), 0);
  std::string seen;
  for (DirectoryEntry* e = entries; e; e = e->next) {
    seen += std::string(e->name) + ":" + std::to_string(e->icon) + ":" + std::to_string(e->size) + " ";
  }
  FreeDirectoryList(entries);
  // Each entry reads name:icon:size, so notes.txt has icon 1 and 5 bytes, and a folder reports
  // size 0. page.html is missing although its extension has a listing code, and other.doc has
  // none.
  EXPECT_EQ(seen, "folder:2:0 notes.txt:1:5 photo.jpg:4:3 ");

  std::string page = Listing(dir.path());
  // The folder is passed without a trailing slash and the page adds one. Position 0 means nothing
  // may come before the head.
  EXPECT_EQ(page.find("<head><title>Index of " + dir.path() + "/</title><base href='file:" +
                      dir.path() + "/'></head>\n"),
            0u);
  // The icon number picks the picture: icon 1 gives up001.png, 2 gives up002.png and 4 gives
  // up004.png.
  EXPECT_NE(page.find("<td><img src='local://up001.png'>\n<td><a href='file://notes.txt'>notes.txt</a>\n"),
            std::string::npos);
  EXPECT_NE(page.find("<td><img src='local://up002.png'>\n<td><a href='file://folder'>folder</a>\n"),
            std::string::npos);
  EXPECT_NE(page.find("local://up004.png"), std::string::npos);
  EXPECT_EQ(page.find("page.html"), std::string::npos);
  EXPECT_NE(page.find("<h2>Directory " + dir.path() + "/</h2>"), std::string::npos);
  EXPECT_NE(page.find("<center><A HREF='local://demos.html'>Lorvasil 1.1</A></center>\n\n</body>\n"),
            std::string::npos);
}

TEST(DirectoryListing, FileNamesCannotInjectMarkup) {
  TempDir dir;
  // The name is escaped in two ways. In the link, percent escapes keep the quote from ending the
  // attribute and the # from starting a fragment; in the visible text, entities replace the quote
  // and angle brackets while the # can stay.
  dir.Write("it's <b>#1.txt", "x");
  std::string page = Listing(dir.path());
  EXPECT_NE(page.find("<a href='file://it%27s%20%3Cb%3E%231.txt'>it&#39;s &lt;b&gt;#1.txt</a>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos);
}

// A folder that cannot be read still gives a complete page with its title and the link upwards,
// only without entry rows.
TEST(DirectoryListing, UnreadableFolderListsNothing) {
  std::string page = Listing("/no/such/folder");
  EXPECT_NE(page.find("Index of /no/such/folder/"), std::string::npos);
  EXPECT_EQ(page.find("<tr>\n<td>"), std::string::npos);
  EXPECT_NE(page.find("Up to higher level directory"), std::string::npos);
}

}  // namespace
