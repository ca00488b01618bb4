// A machine without SDL2: the window, the sound device and sound files fail
// with a clear reason naming the library, and nothing crashes.  Every test of
// this program runs without SDL, which is loaded (or not) once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "port/audio.h"
#include "port/audio_in.h"
#include "port/sdl_library.h"
#include "port/window.h"
#include "tests/port/temp_dir.h"

namespace {

const char kMissing[] = "libSDL2-missing-lorvasil.so.0";

class MissingSdl : public ::testing::Test {
 protected:
  void SetUp() override {
    port_sdl_use_library(kMissing);
    ASSERT_EQ(port_sdl(), nullptr);
  }
  static bool NamesTheLibrary(const std::string& text) {
    return text.find(std::string("cannot load ") + kMissing + ": ") != std::string::npos;
  }
};

TEST_F(MissingSdl, WindowCannotBeOpened) {
  PortWindowOptions options;
  options.headless = 0;
  std::string error;
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(PortWindow::Create(options, &error), nullptr);
    EXPECT_EQ(error.rfind("cannot open a window: ", 0), 0u) << error;
    EXPECT_TRUE(NamesTheLibrary(error)) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  options.headless = 1;  // the headless window needs no SDL
  EXPECT_NE(PortWindow::Create(options, &error), nullptr);
}

TEST_F(MissingSdl, SoundIsDroppedWithOneWarning) {
  unsetenv("LORVASIL_AUDIO_OUT");
  port_audio_out_reset();
  std::vector<int16_t> samples(800, 1000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(port_audio_play(samples.data(), samples.size(), 8000, 1), 0);
  EXPECT_EQ(port_audio_play(samples.data(), samples.size(), 8000, 1), 0);
  port_audio_beep();
  std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(warnings.rfind("lorvasil: no sound device (cannot load ", 0), 0u) << warnings;
  EXPECT_TRUE(NamesTheLibrary(warnings)) << warnings;
  // One line for the whole process, however many waves follow.
  EXPECT_EQ(warnings.find('\n'), warnings.size() - 1) << warnings;
  port_audio_out_reset();
}

TEST_F(MissingSdl, MicrophoneAndSoundFilesCannotBeOpened) {
  unsetenv("LORVASIL_AUDIO_IN");
  std::string error;
  EXPECT_EQ(port_audio_in_open(nullptr, 16000, &error), nullptr);
  EXPECT_EQ(error.rfind("no audio: ", 0), 0u) << error;
  EXPECT_TRUE(NamesTheLibrary(error)) << error;

  std::vector<int16_t> samples;
  error.clear();
  EXPECT_FALSE(
      port_wave_read_mono(LORVASIL_SOURCE_DIR "/tests/fixtures/none.wav", 16000, &samples, &error));
  EXPECT_TRUE(NamesTheLibrary(error)) << error;
  EXPECT_TRUE(samples.empty());
  port_audio_in_thread_done();  // nothing of SDL's to free, and no crash
}

// A WAV that already holds what the recognizer asks for needs no converting,
// so it is read without SDL; the same file at another rate needs SDL.
TEST_F(MissingSdl, APlainWavIsReadWithoutSdlAndOnlyConvertingNeedsIt) {
  TempDir temp("missing-sdl");
  ASSERT_TRUE(temp.ok());
  const std::string wav = temp.path() + "/tone.wav";
  const std::string command =
      "sox -n -r 16000 -c 1 -b 16 -e signed '" + wav + "' synth 0.25 sine 300 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<int16_t> samples;
  std::string error;
  EXPECT_TRUE(port_wave_read_mono(wav, 16000, &samples, &error)) << error;
  EXPECT_EQ(samples.size(), 4000u);
  EXPECT_FALSE(port_wave_read_mono(wav, 8000, &samples, &error));
  EXPECT_TRUE(NamesTheLibrary(error)) << error;
  EXPECT_TRUE(samples.empty());
}

}  // namespace
