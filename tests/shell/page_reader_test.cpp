// The chrome's speak button over a browser whose page view holds stand-in
// text displays, with speech going into a WAV file.

#include "shell/page_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "browser/host_browser.h"
#include "layout/display_element.h"
#include "layout/display_manager.h"
#include "platform/speech_words.h"
#include "port/audio.h"
#include "shell/speech_output.h"
#include "tests/port/temp_dir.h"
#include "tools/headless_browser.h"

namespace {

// Hands its text to the capture as a text display's first run does.
class TextStandIn : public DisplayElement {
 public:
  explicit TextStandIn(std::u16string text) : text_(std::move(text)) {}
  void DrawContent(int32_t, int32_t, RenderContext*) override {
    // Passes pointer and length, so the capture gets the exact UTF-16 unit count and need not look
    // for a terminator.
    CaptureNodeText(text_.data(), static_cast<int32_t>(text_.size()), 0);
  }

 private:
  std::u16string text_;
};

// Each test gets its own browser, page and WAV path, but the hooks, flags and page text buffer are
// process-wide, so TearDown puts them back for the next test.
class PageReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = temp_.Path("speech.wav");
    setenv("LORVASIL_AUDIO_OUT", path_.c_str(), 1);
    port_audio_out_reset();
    ASSERT_TRUE(InitSpeechOutput());
    InstallShellServices();
    // The observer appends under lock_ and Spoken() copies under it, so a test can look at the
    // list whichever thread hands in a text.
    SetSpeechObserver([this](const char* text) {
      std::lock_guard<std::mutex> hold(lock_);
      spoken_.emplace_back(text);
    });
    page_.SetRect(Rect{0, 0, 239, 999});
    first_.SetRect(Rect{0, 0, 239, 19});
    second_.SetRect(Rect{0, 900, 239, 919});  // far below the view
    page_.AppendChild(&first_);
    page_.AppendChild(&second_);
    browser_.browser()->GetDocumentManager()->SetContent(&page_);
  }
  void TearDown() override {
    // One test sets this flag by hand with no speech behind it; left at 1, the wait below would
    // run its full 30 seconds and fail.
    SpeechBusyFlag = 0;
    EXPECT_TRUE(WaitWhileSpeechBusy(30000));
    // browser_ is declared before page_ and so outlives it; the document manager must let go of
    // the page before the page is destroyed.
    browser_.browser()->GetDocumentManager()->SetContent(nullptr);
    page_.RemoveChild(&first_);
    page_.RemoveChild(&second_);
    // The observer captures this fixture, so it has to go before the fixture does.
    SetSpeechObserver(nullptr);
    SetStopReadyHook(nullptr);
    SetSpeakTextHook(nullptr);
    SpeakPageRequestFlag = 0;
    FreePageTextBuffer();
    unsetenv("LORVASIL_AUDIO_OUT");
    port_audio_out_reset();
  }
  std::vector<std::string> Spoken() {
    std::lock_guard<std::mutex> hold(lock_);
    return spoken_;
  }

  TempDir temp_{"page-reader"};
  std::string path_;
  headless::HeadlessBrowser browser_{240, 268};
  TextStandIn page_{u""};
  TextStandIn first_{u"Hello there"};
  TextStandIn second_{u"far below"};
  std::mutex lock_;
  std::vector<std::string> spoken_;
};

TEST_F(PageReaderTest, TheSpeakButtonReadsTheWholePageAndStopReadyFreesIt) {
  ASSERT_TRUE(ToggleSpeech(browser_.browser()));
  ASSERT_TRUE(WaitWhileSpeechBusy(30000));
  // One text for both displays, in child order and joined by a single space; the second starts at
  // y 900, though the browser is only 268 high.
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"Hello there far below"}));
  EXPECT_EQ(SpeakPageRequestFlag.load(), 0);
  // The text stays until StopReady; then the next request collects anew.
  ASSERT_NE(PageTextBuffer, nullptr);
  StopReady();
  EXPECT_EQ(PageTextBuffer, nullptr);
  // Clears a stop request that might still stand, which could otherwise cut the second reading
  // short.
  set_speak_stop(0);
  ASSERT_TRUE(ToggleSpeech(browser_.browser()));
  ASSERT_TRUE(WaitWhileSpeechBusy(30000));
  // The list keeps the first reading, so two equal entries show that the second began with an
  // empty buffer instead of adding to the old text.
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"Hello there far below", "Hello there far below"}));
  // A request also arms the back-two flag, taken once.
  EXPECT_TRUE(TakeBackTwoFlag());
  EXPECT_FALSE(TakeBackTwoFlag());
  EXPECT_EQ(ReadySuppressionLatch.load(), 1);
}

TEST_F(PageReaderTest, WhileSpeechStaysBusyTheButtonGivesUpAfterThreeSeconds) {
  // Nothing is playing that would clear this, so ToggleSpeech has to run into its time limit.
  SpeechBusyFlag = 1;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ToggleSpeech(browser_.browser()));
  auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound leaves 100 ms of slack under three seconds; the upper one is wide enough for a
  // loaded machine.
  EXPECT_GE(waited, std::chrono::milliseconds(2900));
  EXPECT_LT(waited, std::chrono::milliseconds(10000));
  // Giving up leaves no request pending and hands no text to speech.
  EXPECT_EQ(SpeakPageRequestFlag.load(), 0);
  EXPECT_TRUE(Spoken().empty());
}

}  // namespace
