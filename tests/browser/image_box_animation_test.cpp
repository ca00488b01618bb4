// An animated GIF on a page: the picture is decoded by the real decoder,
// its box draws the first frame, and with the test clock its timer moves it
// frame by frame until its loops are done, when no timer is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/element_visitor.h"
#include "document/html_document.h"
#include "document/html_elements.h"
#include "layout/cached_image.h"
#include "layout/display_manager.h"
#include "layout/image_box.h"
#include "platform/timer_manager.h"
#include "port/clock.h"
#include "tests/port/temp_dir.h"
#include "tools/headless_browser.h"

namespace {

// A GIF of solid frames, one per colour, each shown `delay` hundredths of a
// second, played `loops` + 1 times.  The picture data clears the code table
// after every two codes, so every code stays 3 bits wide.
std::string SolidFramesGif(int width, int height, const std::vector<uint32_t>& colours, int delay,
                           int loops) {
  auto word = [](std::string* out, int value) {
    out->push_back(static_cast<char>(value & 0xFF));
    out->push_back(static_cast<char>((value >> 8) & 0xFF));
  };
  std::string gif = "GIF89a";
  word(&gif, width);
  word(&gif, height);
  gif += std::string("\x81\x00\x00", 3);  // a global table of 4 colours
  for (int i = 0; i < 4; ++i) {
    uint32_t c = i < static_cast<int>(colours.size()) ? colours[i] : 0;
    gif.push_back(static_cast<char>(c >> 16));
    gif.push_back(static_cast<char>(c >> 8));
    gif.push_back(static_cast<char>(c));
  }
  gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
  word(&gif, loops);
  gif.push_back(0);
  for (size_t frame = 0; frame < colours.size(); ++frame) {
    gif += std::string("\x21\xF9\x04\x04", 4);  // kept on screen, no transparency
    word(&gif, delay);
    gif += std::string("\x00\x00", 2);
    gif.push_back(0x2C);
    word(&gif, 0);
    word(&gif, 0);
    word(&gif, width);
    word(&gif, height);
    gif.push_back(0);
    gif.push_back(2);  // minimum code size
    std::string data;
    uint32_t bits = 0;
    int count = 0;
    auto emit = [&](uint32_t code) {
      bits |= code << count;
      count += 3;
      while (count >= 8) {
        data.push_back(static_cast<char>(bits & 0xFF));
        bits >>= 8;
        count -= 8;
      }
    };
    int pixels = width * height;
    for (int p = 0; p < pixels; p += 2) {
      emit(4);  // clear
      emit(static_cast<uint32_t>(frame));
      if (p + 1 < pixels) emit(static_cast<uint32_t>(frame));
    }
    emit(5);  // end
    if (count > 0) data.push_back(static_cast<char>(bits & 0xFF));
    for (size_t at = 0; at < data.size(); at += 255) {
      std::string block = data.substr(at, 255);
      gif.push_back(static_cast<char>(block.size()));
      gif += block;
    }
    gif.push_back(0);
  }
  gif.push_back(0x3B);
  return gif;
}

TEST(ImageBoxAnimation, AnAnimatedGifPlaysItsFramesOnTheTestClockUntilItsLoopsAreDone) {
  TempDir dir("animation");
  const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF};
  dir.Write("anim.gif", SolidFramesGif(20, 20, colours, 10, 1));
  dir.Write("page.html", "<img src=\"anim.gif\">");
  port_clock_set_manual(true);
  {
    headless::HeadlessBrowser browser;
    std::string address = dir.FileUrl("page.html");
    ASSERT_EQ(browser.LoadAndWait(std::u16string(address.begin(), address.end()).c_str()), 0);
    HTMLDocument* document = browser.document();
    ASSERT_NE(document, nullptr);
    NthOfTypeFinder first_image(kElementImg, 0);
    auto* image = static_cast<HTMLImageElement*>(document->Walk(&first_image, nullptr));
    ASSERT_NE(image, nullptr);
    CachedImage* picture = image->GetImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 20);
    DisplayManager* view = browser.browser()->GetViewManager();
    ASSERT_NE(view, nullptr);
    TimerManager* timers = browser.browser()->GetTimerManager();
    ASSERT_NE(timers, nullptr);
    auto paint = [&]() {
      view->PaintDirtyRects();
      return browser.window()->screen().GetPixel(10, 10);
    };
    view->Invalidate();
    std::vector<uint32_t> shown = {paint()};
    ImageBox* box = image->GetImageBox(0);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetTimerId(), ImageBox::kNoTimer);
    // Twice through three frames, 100 ms each; then nothing more moves.
    for (int step = 0; step < 8; ++step) {
      port_clock_advance(100);
      timers->Dispatch();
      shown.push_back(paint());
    }
    auto device = [&](uint32_t rgb) { return browser.browser()->GetRenderContext()->SetColour(rgb); };
    std::vector<uint32_t> want;
    for (int i = 0; i < 9; ++i) want.push_back(device(colours[i < 6 ? i % 3 : 2]));
    EXPECT_EQ(shown, want);
    EXPECT_EQ(box->GetTimerId(), ImageBox::kNoTimer);
    EXPECT_NE(box->GetAnimationState(), nullptr);
    EXPECT_EQ(box->GetAnimationState()->IsFinished(), 1);
  }
  port_clock_set_manual(false);
}

}  // namespace
