// Every built-in resource is served under "local:" with its type and charset
// and exactly the bytes of its file in resources/.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "net/local_scheme.h"
#include "net/scheme_handlers.h"
#include "url/url.h"
#include "net/url_stream.h"
#include "platform/charset.h"
#include "platform/mime_types.h"

namespace {

struct Served {
  const char* name;
  int32_t mime;
  int32_t charset;  // us-ascii for text, none for images
};

// Written out here rather than taken from the table under test.
constexpr int32_t kHtml = kMimeTextHtml, kCss = kMimeTextCss, kJs = kMimeApplicationXJavascript,
                  kPng = kMimeImagePng, kGif = kMimeImageGif, kJpeg = kMimeImageJpeg;
constexpr int32_t kText = kCharsetUsAscii, kImage = kCharsetNone;

// Adding or removing a resource means changing this list and the count of 58 asserted below. The
// names must also equal the set held in the used slots of the resource table.
const Served kServed[] = {
    {"home.html", kHtml, kText}, {"browse.html", kHtml, kText}, {"demos.html", kHtml, kText},
    {"navigation.html", kHtml, kText}, {"functions.html", kHtml, kText}, {"voice.html", kHtml, kText},
    {"hqvoices.html", kHtml, kText}, {"index.html", kHtml, kText}, {"translate1.html", kHtml, kText},
    {"newcalc.html", kHtml, kText}, {"chrome.html", kHtml, kText}, {"loadChrome.html", kHtml, kText},
    {"style.css", kCss, kText}, {"calculator.css", kCss, kText}, {"calculator1.js", kJs, kText},
    {"up.png", kPng, kImage}, {"up001.png", kPng, kImage}, {"up002.png", kPng, kImage},
    {"up004.png", kPng, kImage}, {"back_default.png", kPng, kImage}, {"back_disable.png", kPng, kImage},
    {"back_over.png", kPng, kImage}, {"back_halo.png", kPng, kImage}, {"back_over_halo.png", kPng, kImage},
    {"forward_default.png", kPng, kImage}, {"forward_disable.png", kPng, kImage},
    {"forward_over.png", kPng, kImage}, {"forward_halo.png", kPng, kImage},
    {"forward_over_halo.png", kPng, kImage}, {"home_default.png", kPng, kImage},
    {"home_over.png", kPng, kImage}, {"home_halo.png", kPng, kImage}, {"stop.png", kPng, kImage},
    {"stop_halo.png", kPng, kImage}, {"stop_over.png", kPng, kImage}, {"microphone.png", kPng, kImage},
    {"microphone_over.png", kPng, kImage}, {"microphone_halo.png", kPng, kImage},
    {"magnifier_zoom_in.png", kPng, kImage}, {"magnifier_over.png", kPng, kImage},
    {"magnifier_halo.png", kPng, kImage}, {"phone_sound.png", kPng, kImage},
    {"phone_halo.png", kPng, kImage}, {"phone_over.png", kPng, kImage}, {"fade1.png", kPng, kImage},
    {"network_local.png", kPng, kImage}, {"find.png", kPng, kImage}, {"calc.png", kPng, kImage},
    {"lphoto.png", kPng, kImage}, {"translate.png", kPng, kImage}, {"document.png", kPng, kImage},
    {"offline.png", kPng, kImage}, {"smallGlobe.gif", kGif, kImage}, {"gradient1.jpg", kJpeg, kImage},
    {"savetoarchive.png", kPng, kImage}, {"savetoarchive_disabled.png", kPng, kImage},
    {"online.png", kPng, kImage}, {"online_disabled.png", kPng, kImage},
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string rather than an error, so the caller has to check for that.
std::string FileBytes(const std::string& name) {
  std::ifstream in(std::string(LORVASIL_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies each char into one UTF-16 unit without decoding, which is right for ASCII only. The names
// in the list are all ASCII.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class ServedResources : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so any one of them can be run alone, and a full run
  // installs the handlers repeatedly in one process.
  void SetUp() override { InstallSchemeHandlers(); }
};

// The ids are indexes into kMimeTypeTable. Checking the lookup in both directions ties the
// constants used in kServed to real type names, so a shifted table fails here and not only as a
// wrong number in the next test.
TEST_F(ServedResources, IdsNameTheTypesOfTheTable) {
  const struct {
    int32_t id;
    const char* type;
  } types[] = {{kHtml, "text/html"}, {kCss, "text/css"}, {kJs, "application/x-javascript"},
               {kPng, "image/png"}, {kGif, "image/gif"}, {kJpeg, "image/jpeg"}};
  for (const auto& t : types) {
    EXPECT_STREQ(kMimeTypeTable[t.id], t.type);
    EXPECT_EQ(MimeTypeIndex(t.type), t.id) << t.type;
  }
}

TEST_F(ServedResources, EveryNameIsServedWithItsTypeCharsetAndFileBytes) {
  // Pins the length of the list itself, so a row dropped by accident cannot pass as a smaller but
  // consistent list.
  ASSERT_EQ(sizeof kServed / sizeof kServed[0], 58u);
  std::set<std::string> names;
  for (const Served& r : kServed) {
    SCOPED_TRACE(r.name);
    // insert returns false in second when the name is already there, which catches a repeated row
    // that the count alone would accept.
    EXPECT_TRUE(names.insert(r.name).second) << "listed twice";
    std::string file = FileBytes(r.name);
    // Without this stop a missing file would compare equal to an empty response. An ASSERT ends
    // the whole test, so the rows after it are not tried.
    ASSERT_FALSE(file.empty()) << "no file resources/" << r.name;

    Url url(Widen(std::string("local://") + r.name).c_str());
    UrlStream stream;
    // The stream is declared without an initializer and is reset before Open uses it.
    ResetUrlStream(&stream);
    ASSERT_EQ(UrlStream::Open(&stream, &url, nullptr), 0);
    EXPECT_EQ(UrlStream::ContentType(&stream), r.mime);
    EXPECT_EQ(UrlStream::Charset(&stream), r.charset);
    std::string served;
    char buffer[4096];
    // Read returns the number of bytes it stored, and zero or a negative value ends the loop. An
    // error midway therefore shows up as a length or content mismatch below. Only n bytes are
    // appended, since the last block may not fill the buffer.
    for (int n; (n = UrlStream::Read(&stream, buffer, sizeof buffer)) > 0;) served.append(buffer, n);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the raw image
    // data.
    EXPECT_TRUE(served == file) << "served " << served.size() << " bytes, file has " << file.size();
    EXPECT_EQ(UrlStream::Close(&stream), 0);
  }
}

// Compares names in both directions: one found only in the table or only in the list makes the
// sets differ. Slot order does not matter.
TEST_F(ServedResources, TableHoldsTheSameNamesInItsUsedSlots) {
  const LocalResource* table = GetLocalResourceTable();
  std::set<std::string> listed, in_table;
  for (const Served& r : kServed) listed.insert(r.name);
  for (int i = 0; i < kLocalResourcesUsed; ++i) {
    // Has to stop the test, because building a std::string from a null pointer is undefined.
    ASSERT_NE(table[i].name, nullptr) << "slot " << i;
    in_table.insert(table[i].name);
  }
  EXPECT_EQ(in_table, listed);
}

}  // namespace
