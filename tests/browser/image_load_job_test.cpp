// Picture loads: the decoder is chosen by the first bytes whatever the file
// is called or served as; bad and empty files give no picture; a document
// asks for each address once and serves every element that waits for it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_flow_element.h"
#include "layout/control_notice.h"
#include "net/cached_image.h"
#include "net/image_load_job.h"
#include "tests/port/temp_dir.h"
#include "tools/headless_browser.h"
#include "url/url.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Resource(const char* name) { return ReadFile(std::string(LORVASIL_SOURCE_DIR) + "/resources/" + name); }

std::u16string Wide(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out += static_cast<char16_t>(c);
  return out;
}

struct Loaded {
  int32_t result;
  int32_t width;
  int32_t height;
};

// Runs a plain image job on the file and reports the picture it made.
Loaded LoadImage(headless::HeadlessBrowser* browser, const std::string& address) {
  std::u16string text = Wide(address);
  Url url;
  EXPECT_EQ(url.Parse(text.c_str(), nullptr), 0);
  ImageLoadJob job(&url, text.c_str(), browser->browser(), ImageLoadJob::kDocumentImageMode);
  Loaded loaded{job.Run(), -1, -1};
  if (CachedImage* image = job.GetImage()) {
    loaded.width = image->GetWidth();
    loaded.height = image->GetHeight();
  }
  return loaded;
}

TEST(ImageLoadJobTest, TheFirstBytesPickTheDecoder) {
  TempDir dir("images");
  std::string gif = Resource("smallGlobe.gif");
  std::string png = Resource("home_default.png");
  std::string jpeg = Resource("gradient1.jpg");
  ASSERT_FALSE(gif.empty() || png.empty() || jpeg.empty());
  std::string mng = std::string("\x8AMNG\r\n\x1A\n", 8) + png.substr(8);
  struct Case {
    const char* name;
    std::string bytes;
    int32_t result;
    bool has_image;
  } cases[] = {
      {"globe.png", gif, 0, true},        // a GIF under a PNG name
      {"home.gif", png, 0, true},         // a PNG under a GIF name
      {"gradient.bmp", jpeg, 0, true},    // a JPEG under a BMP name
      {"globe.txt", gif, 0, true},        // under a text type
      {"home.html", png, 0, true},
      {"animation.png", mng, -1, false},  // MNG is refused
      {"empty.png", "", 0, false},        // no bytes: nothing to decode, not an error
      {"cut.png", png.substr(0, 60), -1, false},
      {"text.png", "just some text, not a picture", -1, false},
  };
  headless::HeadlessBrowser browser;
  for (const Case& c : cases) {
    dir.Write(c.name, c.bytes);
    Loaded loaded = LoadImage(&browser, dir.FileUrl(c.name));
    EXPECT_EQ(loaded.result, c.result) << c.name;
    EXPECT_EQ(loaded.width > 0, c.has_image) << c.name;
  }
  // The sizes are the pictures' own.
  EXPECT_EQ(LoadImage(&browser, dir.FileUrl("home.gif")).width, 24);
  Loaded globe = LoadImage(&browser, dir.FileUrl("globe.txt"));
  EXPECT_GT(globe.width, 0);
  EXPECT_EQ(globe.width, LoadImage(&browser, "local://smallGlobe.gif").width);
}

// An element that counts the pictures handed to it.
class CountingElement : public HTMLFlowElement {
 public:
  explicit CountingElement(HTMLDocument* document) : HTMLFlowElement(nullptr, document) {}
  void Notify(void* source, const ControlNotice* notice) override {
    if (IsImageReadyNotice(notice) && source) ++pictures;
  }
  int pictures = 0;
};

TEST(ImageLoadJobTest, ADocumentLoadsEachAddressOnceForEveryElementWaiting) {
  TempDir dir("images");
  dir.Write("picture.png", Resource("home_default.png"));
  headless::HeadlessBrowser browser;
  HTMLDocument* document = browser.document();
  auto* first = new CountingElement(document);
  auto* second = new CountingElement(document);
  document->GetBody()->AppendChild(first);
  document->GetBody()->AppendChild(second);
  std::u16string address = Wide(dir.FileUrl("picture.png"));
  size_t events_before = browser.events().size();
  document->RequestResource(address.c_str(), first);
  document->RequestResource(address.c_str(), second);
  // One navigation request for the two elements.
  int requests = 0;
  for (size_t i = events_before; i < browser.events().size(); ++i) {
    if (browser.events()[i].code == kHostEventNavigationRequest) ++requests;
  }
  EXPECT_EQ(requests, 1);
  browser.browser()->RunLoadQueue();
  EXPECT_EQ(first->pictures, 1);
  EXPECT_EQ(second->pictures, 1);
  // Asked again, the picture comes from the document's cache at once.
  document->RequestResource(address.c_str(), first);
  EXPECT_EQ(first->pictures, 2);
}

TEST(ImageLoadJobTest, AJobThatOutlivesItsDocumentDeliversNothing) {
  TempDir dir("images");
  dir.Write("picture.png", Resource("home_default.png"));
  headless::HeadlessBrowser browser;
  HTMLDocument* document = browser.document();
  auto* element = new CountingElement(document);
  document->GetBody()->AppendChild(element);
  std::u16string address = Wide(dir.FileUrl("picture.png"));
  document->RequestResource(address.c_str(), element);
  // The page goes before the queue runs: the element and its wait go with it
  // (under ASan a freed element served here is an error).
  document->Clear();
  EXPECT_GE(browser.browser()->RunLoadQueue(), 1);
  // The picture still came and was kept: a new element asking for it is
  // served from the cache at once.
  auto* later = new CountingElement(document);
  document->GetBody()->AppendChild(later);
  document->RequestResource(address.c_str(), later);
  EXPECT_EQ(later->pictures, 1);
}

}  // namespace
