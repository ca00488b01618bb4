// A machine without Flite or PocketSphinx: speech output and voice input say
// which library is missing and why, the rest goes on, and nothing crashes.
// Every test of this program runs without them (they are loaded, or not,
// once per process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shell/speech_libraries.h"
#include "shell/speech_output.h"
#include "shell/voice_recognizer.h"
#include "tests/shell/recording_voice_actions.h"

namespace {

const char kMissingFlite[] = "libflite_cmu_us_kal-missing-lorvasil.so.1";
const char kMissingSphinx[] = "libpocketsphinx-missing-lorvasil.so.3";

class MissingSpeechLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    // The voice is the last of Flite's files; the ones before it load.
    shell_flite_use_libraries({"libflite.so.1", kMissingFlite});
    shell_sphinx_use_libraries({"libsphinxbase.so.3", kMissingSphinx});
    setenv("LORVASIL_HOME", LORVASIL_BINARY_DIR "/data", 1);
  }
  void TearDown() override { unsetenv("LORVASIL_HOME"); }
};

TEST_F(MissingSpeechLibraries, SpeechOutputSaysWhichLibraryIsMissing) {
  EXPECT_FALSE(InitSpeechOutput());
  EXPECT_EQ(SpeechVoice.load(), nullptr);
  const std::string error = SpeechOutputError();
  EXPECT_EQ(error.rfind(std::string("cannot load ") + kMissingFlite + ": ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(shell_flite_if_loaded(), nullptr);

  // Texts are still taken (and observed), but make no sound and never hang.
  setenv("LORVASIL_AUDIO_OUT", "none", 1);
  std::string seen;
  SetSpeechObserver([&seen](const char* text) { seen += text; });
  SpeakText("nothing to hear");
  WaitWhileSpeechBusy();
  WaitUntilSpeechPlayed();
  SetSpeechObserver({});
  EXPECT_EQ(seen, "nothing to hear");
  EXPECT_EQ(speak_text_stoppable("nothing", SpeechVoice.load(), "play"), 0.0f);
  EXPECT_EQ(play_or_save_utterance(nullptr, "play", 0), 0.0f);
}

TEST_F(MissingSpeechLibraries, VoiceInputSaysWhichLibraryIsMissing) {
  RecordingVoiceActions actions;
  DoRecognize(actions);
  EXPECT_EQ(WaitForRecognizer(), VoiceOutcome::kNoLibrary);
  EXPECT_EQ(VoiceActiveFlag.load(), 0);
  const auto boxes = actions.Only("box");
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(actions.events());
  const std::string expected = std::string("voice: cannot load ") + kMissingSphinx + ": ";
  EXPECT_EQ(boxes[0].rfind(expected, 0), 0u) << boxes[0];
  EXPECT_EQ(boxes[0].find('\n'), std::string::npos) << boxes[0];
}

}  // namespace
