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
  int32_t mime;     // MIME id: 38 text/html, 36 text/css,
                    // 7 application/x-javascript, 23 image/png,
                    // 19 image/gif, 21 image/jpeg
  int32_t charset;  // 0 us-ascii for text, -1 none for images
};

// Written out here rather than taken from the table under test.
const Served kServed[] = {
    {"home.html", 38, 0}, {"browse.html", 38, 0}, {"demos.html", 38, 0},
    {"navigation.html", 38, 0}, {"functions.html", 38, 0}, {"voice.html", 38, 0},
    {"hqvoices.html", 38, 0}, {"index.html", 38, 0}, {"translate1.html", 38, 0},
    {"newcalc.html", 38, 0}, {"chrome.html", 38, 0}, {"loadChrome.html", 38, 0},
    {"style.css", 36, 0}, {"calculator.css", 36, 0}, {"calculator1.js", 7, 0},
    {"up.png", 23, -1}, {"up001.png", 23, -1}, {"up002.png", 23, -1},
    {"up004.png", 23, -1}, {"back_default.png", 23, -1}, {"back_disable.png", 23, -1},
    {"back_over.png", 23, -1}, {"back_halo.png", 23, -1}, {"back_over_halo.png", 23, -1},
    {"forward_default.png", 23, -1}, {"forward_disable.png", 23, -1},
    {"forward_over.png", 23, -1}, {"forward_halo.png", 23, -1},
    {"forward_over_halo.png", 23, -1}, {"home_default.png", 23, -1},
    {"home_over.png", 23, -1}, {"home_halo.png", 23, -1}, {"stop.png", 23, -1},
    {"stop_halo.png", 23, -1}, {"stop_over.png", 23, -1}, {"microphone.png", 23, -1},
    {"microphone_over.png", 23, -1}, {"microphone_halo.png", 23, -1},
    {"magnifier_zoom_in.png", 23, -1}, {"magnifier_over.png", 23, -1},
    {"magnifier_halo.png", 23, -1}, {"phone_sound.png", 23, -1},
    {"phone_halo.png", 23, -1}, {"phone_over.png", 23, -1}, {"fade1.png", 23, -1},
    {"network_local.png", 23, -1}, {"find.png", 23, -1}, {"calc.png", 23, -1},
    {"lphoto.png", 23, -1}, {"translate.png", 23, -1}, {"document.png", 23, -1},
    {"offline.png", 23, -1}, {"smallGlobe.gif", 19, -1}, {"gradient1.jpg", 21, -1},
};

std::string FileBytes(const std::string& name) {
  std::ifstream in(std::string(LORVASIL_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class ServedResources : public ::testing::Test {
 protected:
  void SetUp() override { InstallSchemeHandlers(); }
};

TEST_F(ServedResources, IdsNameTheTypesOfTheTable) {
  const struct {
    int32_t id;
    const char* type;
  } types[] = {{38, "text/html"}, {36, "text/css"}, {7, "application/x-javascript"},
               {23, "image/png"}, {19, "image/gif"}, {21, "image/jpeg"}};
  for (const auto& t : types) {
    EXPECT_STREQ(kMimeTypeTable[t.id], t.type);
    EXPECT_EQ(MimeTypeIndex(t.type), t.id) << t.type;
  }
  EXPECT_EQ(kCharsetUsAscii, 0);
}

TEST_F(ServedResources, EveryNameIsServedWithItsTypeCharsetAndFileBytes) {
  ASSERT_EQ(sizeof kServed / sizeof kServed[0], 54u);
  std::set<std::string> names;
  for (const Served& r : kServed) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(names.insert(r.name).second) << "listed twice";
    std::string file = FileBytes(r.name);
    ASSERT_FALSE(file.empty()) << "no file resources/" << r.name;

    Url url(Widen(std::string("local://") + r.name).c_str());
    UrlStream stream;
    ResetUrlStream(&stream);
    ASSERT_EQ(UrlStream::Open(&stream, &url, nullptr), 0);
    EXPECT_EQ(UrlStream::ContentType(&stream), r.mime);
    EXPECT_EQ(UrlStream::Charset(&stream), r.charset);
    std::string served;
    char buffer[4096];
    for (int n; (n = UrlStream::Read(&stream, buffer, sizeof buffer)) > 0;) served.append(buffer, n);
    EXPECT_TRUE(served == file) << "served " << served.size() << " bytes, file has " << file.size();
    EXPECT_EQ(UrlStream::Close(&stream), 0);
  }
}

TEST_F(ServedResources, TableHoldsTheSameNamesInItsUsedSlots) {
  const LocalResource* table = GetLocalResourceTable();
  std::set<std::string> listed, in_table;
  for (const Served& r : kServed) listed.insert(r.name);
  for (int i = 0; i < kLocalResourcesUsed; ++i) {
    ASSERT_NE(table[i].name, nullptr) << "slot " << i;
    in_table.insert(table[i].name);
  }
  EXPECT_EQ(in_table, listed);
}

}  // namespace
