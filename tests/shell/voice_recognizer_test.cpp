// Voice sessions through DoRecognize: the argument file, the decoder made
// from the installed data, the WAV file as the microphone, and the failures
// that keep voice input from starting.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "tests/shell/recording_voice_actions.h"
#include "tests/shell/voice_test_audio.h"

namespace {

const std::string kData = std::string(LORVASIL_BINARY_DIR) + "/data";

using Events = std::vector<std::string>;

class VoiceSession : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    setenv("LORVASIL_HOME", kData.c_str(), 1);
    unsetenv("LORVASIL_AUDIO_IN");
  }
  void TearDown() override {
    unsetenv("LORVASIL_AUDIO_IN");
    unsetenv("LORVASIL_HOME");
  }

  // Runs one session to its end and answers how it ended.
  VoiceOutcome Session(RecordingVoiceActions& actions) {
    DoRecognize(actions);
    VoiceOutcome outcome = WaitForRecognizer();
    EXPECT_EQ(VoiceActiveFlag.load(), 0);
    VoiceKeyFlag = 0;
    return outcome;
  }

  std::string WriteFile(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  std::string SpeechWav(const std::vector<std::string>& words, bool flite = false,
                        double pause_seconds = 1.0) {
    std::vector<std::vector<int16_t>> spoken;
    for (const std::string& word : words) {
      std::vector<int16_t> samples;
      bool ok = flite ? voice_test::FliteWord(word, dir_, &samples)
                      : voice_test::EspeakWord(word, "en-us+klatt", dir_, &samples);
      EXPECT_TRUE(ok) << word;
      spoken.push_back(samples);
    }
    std::string path = dir_ + "/speech.wav";
    EXPECT_TRUE(voice_test::WriteWav(path, voice_test::Sequence(spoken, pause_seconds)));
    return path;
  }

  TempDir temp_{"voice"};
  const std::string& dir_ = temp_.path();
};

TEST_F(VoiceSession, VoiceInputDoesNotStartWithoutAUsableSetUp) {
  struct Case {
    const char* name;
    const char* arguments;  // null: no vocetra.arg at all
    const char* audio_in;   // null: a WAV that exists
    VoiceOutcome outcome;
    const char* failure;    // the event besides "speak voice active", or null
  } cases[] = {
      {"no argument file", nullptr, nullptr, VoiceOutcome::kNoArgumentFile,
       "box cmdline: fopen preStr = $DIR/vocetra.arg file = 0"},
      {"an argument file that does not parse", "-hmm en-us\n-nosuchoption 1\n", nullptr,
       VoiceOutcome::kBadArgumentFile,
       "fatal cannot parse $DIR/vocetra.arg: Unknown argument name '-nosuchoption'\n"},
      {"an option without its value", "-hmm en-us\n-dict\n", nullptr,
       VoiceOutcome::kBadArgumentFile,
       "fatal cannot parse $DIR/vocetra.arg: Argument value for '-dict' missing\n"},
      {"no acoustic model", "-hmm missing-model\n-dict vocetra.dict\n", nullptr,
       VoiceOutcome::kNoDecoder, nullptr},
      {"no microphone", "", "/nonexistent/microphone.wav", VoiceOutcome::kNoAudioDevice,
       "fatal ad_open_dev failed\n"},
  };
  std::string wav = dir_ + "/quiet.wav";
  uint32_t seed = 1;
  std::vector<int16_t> quiet;
  voice_test::AppendNoise(&quiet, 16000, &seed);
  ASSERT_TRUE(voice_test::WriteWav(wav, quiet));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir case_home("voice-home");
    std::string home = case_home.path();
    if (c.arguments != nullptr && c.arguments[0] == '\0') {
      home = kData;  // the installed data, with a missing microphone
    } else {
      if (c.arguments != nullptr) std::ofstream(home + "/vocetra.arg") << c.arguments;
      // The model folder lives in the installed data: link it in.
      ASSERT_EQ(symlink((kData + "/vocetra.dict").c_str(), (home + "/vocetra.dict").c_str()), 0);
    }
    setenv("LORVASIL_HOME", home.c_str(), 1);
    setenv("LORVASIL_AUDIO_IN", c.audio_in != nullptr ? c.audio_in : wav.c_str(), 1);

    RecordingVoiceActions actions;
    EXPECT_EQ(Session(actions), c.outcome);
    Events expected = {"speak voice active"};
    if (c.failure != nullptr) {
      std::string failure = c.failure;
      size_t at = failure.find("$DIR");
      if (at != std::string::npos) failure.replace(at, 4, home);
      expected.push_back(failure);
    }
    EXPECT_EQ(actions.events(), expected);
  }
}

TEST_F(VoiceSession, ASecondDoRecognizeWhileVoiceIsActiveOnlySaysSo) {
  RecordingVoiceActions actions;
  VoiceActiveFlag = 1;  // a session is running
  DoRecognize(actions);
  VoiceActiveFlag = 0;
  EXPECT_EQ(actions.events(), (Events{"speak voice already active"}));
}

// Real speech, through the installed decoder: QUIT ends the session before
// the rest of the file; a later DoRecognize starts voice input again, and the
// end of its file ends it.
TEST_F(VoiceSession, SpokenWordsDriveTheBrowserAndVoiceInputStartsAgainAfterQuit) {
  setenv("LORVASIL_AUDIO_IN", SpeechWav({"pacific", "forward", "quit", "backward"}).c_str(), 1);
  {
    RecordingVoiceActions actions;
    EXPECT_EQ(Session(actions), VoiceOutcome::kEnded);
    EXPECT_EQ(actions.Only("word"), (Events{"PACIFIC", "FORWARD", "QUIT"}));
    EXPECT_EQ(actions.Only("down"), (Events{"80 0x190001 flagged", "39 0x1 flagged"}));
    Events speech = actions.Only("speak");
    ASSERT_GE(speech.size(), 3u);
    EXPECT_EQ(speech.front(), "voice active");
    EXPECT_EQ(speech[speech.size() - 2], "QUIT");
    EXPECT_EQ(speech.back(), "voice input ended\n");
  }

  setenv("LORVASIL_AUDIO_IN", SpeechWav({"home", "backward"}, /*flite=*/true).c_str(), 1);
  {
    RecordingVoiceActions actions;
    EXPECT_EQ(Session(actions), VoiceOutcome::kEnded);
    EXPECT_EQ(actions.Only("word"), (Events{"HOME", "BACKWARD"}));
    EXPECT_EQ(actions.Only("home").size(), 1u);
    EXPECT_EQ(actions.Only("speak").back(), "voice input ended\n");
  }
}

// Without LORVASIL_AUDIO_IN the capture device is the microphone; SDL's disk
// driver plays the speech into it at four times real time, then silence, so
// QUIT is what ends the session.  A live microphone goes on while recording
// is stopped for the confirmations, so the pauses are long; a second QUIT
// keeps the test from waiting forever should the first be lost.
TEST_F(VoiceSession, TheCaptureDeviceIsTheMicrophoneWhenNoFileIsNamed) {
  std::vector<int16_t> samples;
  ASSERT_TRUE(port_wave_read_mono(SpeechWav({"forward", "home", "quit", "quit"}, false, 3.0),
                                  16000, &samples));
  std::string raw = dir_ + "/speech.raw";
  {
    std::ofstream out(raw, std::ios::binary);
    for (int16_t s : samples) {
      out.put(static_cast<char>(s & 0xFF));
      out.put(static_cast<char>((s >> 8) & 0xFF));
    }
  }
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "16", 1);
  // Should both QUITs be lost, nothing would end the session.
  std::mutex lock;
  std::condition_variable done;
  bool ended = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (!done.wait_for(hold, std::chrono::seconds(60), [&] { return ended; })) {
      std::fprintf(stderr, "the capture session did not end\n");
      std::_Exit(1);
    }
  });
  RecordingVoiceActions actions;
  EXPECT_EQ(Session(actions), VoiceOutcome::kEnded);
  {
    std::lock_guard<std::mutex> hold(lock);
    ended = true;
  }
  done.notify_one();
  watchdog.join();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Events words = actions.Only("word");
  ASSERT_GE(words.size(), 3u);
  EXPECT_EQ(Events(words.begin(), words.begin() + 3), (Events{"FORWARD", "HOME", "QUIT"}));
  EXPECT_EQ(actions.Only("home").size(), 1u);
}

}  // namespace
