#include "port/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/port/temp_dir.h"
#include "tests/port/wav_reader.h"

namespace {

std::vector<int16_t> Tone(int rate, int channels, double seconds, double hertz) {
  size_t frames = static_cast<size_t>(rate * seconds);
  std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
  for (size_t f = 0; f < frames; ++f) {
    auto value = static_cast<int16_t>(12000 * std::sin(2 * M_PI * hertz * f / rate));
    for (int c = 0; c < channels; ++c) samples[f * channels + c] = value;
  }
  return samples;
}

int Play(const std::vector<int16_t>& samples, int rate, int channels) {
  return port_audio_play(samples.data(), samples.size() / channels, rate, channels);
}

class AudioOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = temp_.Path("audio_out.wav");
  }
  void TearDown() override {
    port_audio_out_reset();
    unsetenv("LORVASIL_AUDIO_OUT");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::remove(path_.c_str());
  }
  void UseOutput(const char* setting) {
    if (setting == nullptr) {
      unsetenv("LORVASIL_AUDIO_OUT");
    } else {
      setenv("LORVASIL_AUDIO_OUT", setting, 1);
    }
    port_audio_out_reset();
  }
  TempDir temp_{"audio-out"};
  std::string path_;
};

TEST_F(AudioOutTest, FileBackendAppendsEveryWaveAtTheFirstWavesFormat) {
  UseOutput(path_.c_str());
  auto first = Tone(8000, 1, 0.5, 440);
  ASSERT_EQ(Play(first, 8000, 1), 0);
  // The file is complete after every wave.
  WavContents after_first = ReadWav(path_);
  ASSERT_TRUE(after_first.ok);
  EXPECT_EQ(after_first.rate, 8000);
  EXPECT_EQ(after_first.channels, 1);
  EXPECT_EQ(after_first.samples, first);

  // A wave of another rate and channel count is converted to the file's.
  ASSERT_EQ(Play(Tone(16000, 2, 0.25, 440), 16000, 2), 0);
  WavContents both = ReadWav(path_);
  ASSERT_TRUE(both.ok);
  EXPECT_EQ(both.rate, 8000);
  EXPECT_EQ(both.channels, 1);
  EXPECT_EQ(both.frames(), 4000u + 2000u);
  EXPECT_NEAR(both.seconds(), 0.75, 0.001);
  EXPECT_NEAR(both.Rms(4000, 6000), 12000 / 32768.0 / std::sqrt(2.0), 0.02);

  // A reset starts a new file with the next wave.
  port_audio_out_reset();
  ASSERT_EQ(Play(Tone(11025, 1, 0.1, 300), 11025, 1), 0);
  WavContents fresh = ReadWav(path_);
  EXPECT_EQ(fresh.rate, 11025);
  EXPECT_EQ(fresh.frames(), 1102u);
}

TEST_F(AudioOutTest, BeepIsAShortAudibleTone) {
  UseOutput(path_.c_str());
  port_audio_beep();
  WavContents beep = ReadWav(path_);
  ASSERT_TRUE(beep.ok);
  EXPECT_GE(beep.seconds(), 0.05);
  EXPECT_LE(beep.seconds(), 0.5);
  EXPECT_GT(beep.Rms(), 0.1);
}

TEST_F(AudioOutTest, UnwritableFileReportsOnceAndNeverCrashes) {
  UseOutput("/nonexistent-folder/out.wav");
  auto tone = Tone(8000, 1, 0.1, 440);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Play(tone, 8000, 1), -1);
  EXPECT_EQ(Play(tone, 8000, 1), -1);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// Every backend returns; the device blocks for the wave's length, the others
// do not wait; a missing device warns once.
TEST_F(AudioOutTest, BackendsPlayBlockOrDropWithoutHanging) {
  struct Case {
    const char* output;      // LORVASIL_AUDIO_OUT, or null for the device
    const char* sdl_driver;  // SDL_AUDIODRIVER
    double min_seconds;      // for two plays of 0.3 s
    double max_seconds;
    int warning_lines;
  };
  const Case cases[] = {
      {nullptr, "dummy", 0.55, 6.0, 0},
      {nullptr, "no-such-driver", 0.0, 1.0, 1},
      {"none", "dummy", 0.0, 0.5, 0},
  };
  auto tone = Tone(8000, 1, 0.3, 440);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output ? c.output : "device") + " / " + c.sdl_driver);
    setenv("SDL_AUDIODRIVER", c.sdl_driver, 1);
    UseOutput(c.output);
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Play(tone, 8000, 1), 0);
    EXPECT_EQ(Play(tone, 8000, 1), 0);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_GE(seconds, c.min_seconds);
    EXPECT_LE(seconds, c.max_seconds);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.warning_lines) << errors;
    if (c.warning_lines > 0) {
      EXPECT_NE(errors.find("no sound device"), std::string::npos);
    }
  }
}

// The warning beep's tone (a 1 kHz square wave of +-8192 at 8000 Hz) found in
// a run of samples: the index where its longest stretch starts and its length.
std::pair<size_t, size_t> LongestBeep(const std::vector<int16_t>& samples) {
  size_t best_start = 0, best_length = 0, start = 0, length = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    bool continues = length > 0 && std::abs(samples[i]) == 8192 &&
                     (length % 4 == 0 ? samples[i] == -samples[i - 1] : samples[i] == samples[i - 1]);
    if (continues) {
      ++length;
    } else {
      start = i;
      length = std::abs(samples[i]) == 8192 ? 1 : 0;
    }
    if (length > best_length) {
      best_length = length;
      best_start = start;
    }
  }
  return {best_start, best_length};
}

// The beep is heard while a wave plays: the wave is cut short, the device
// cleared, and the beep follows.  SDL's disk driver writes what the device
// played to a file.
TEST_F(AudioOutTest, ABeepWhileAWavePlaysCutsItShortAndIsHeard) {
  std::string raw = path_ + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  UseOutput(nullptr);
  auto wave = Tone(8000, 1, 3.0, 440);
  std::atomic<double> played_seconds{0};
  std::thread player([&] {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Play(wave, 8000, 1), 0);
    played_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  auto before_beep = std::chrono::steady_clock::now();
  port_audio_beep();
  double beep_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - before_beep).count();
  player.join();
  port_audio_out_reset();  // closes the device, so the file is complete
  unsetenv("SDL_DISKAUDIOFILE");

  EXPECT_LT(played_seconds.load(), 1.5) << "the wave was cut short";
  EXPECT_LT(beep_seconds, 1.0) << "the beep did not wait for the wave";

  std::vector<int16_t> samples;
  {
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    samples.resize(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  }
  std::remove(raw.c_str());
  auto [beep_at, beep_length] = LongestBeep(samples);
  EXPECT_GE(beep_length, 790u) << "the whole beep was played";
  // Before the beep, the start of the wave; after it, nothing of the wave.
  size_t wave_before = 0, wave_after = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    bool of_wave = samples[i] != 0 && std::abs(samples[i]) != 8192;
    if (of_wave) (i < beep_at ? wave_before : wave_after)++;
  }
  EXPECT_GT(wave_before, 1000u);
  EXPECT_LT(wave_before, wave.size() / 2) << "most of the wave was dropped";
  EXPECT_EQ(wave_after, 0u);
}

// A wave whose player was asked to stop before the output was free for it
// is not played at all.
TEST_F(AudioOutTest, AWaveAskedToStopIsNotPlayed) {
  UseOutput(path_.c_str());
  std::atomic<int32_t> stop{1};
  EXPECT_EQ(port_audio_play(Tone(8000, 1, 0.1, 440).data(), 800, 8000, 1, &stop), 0);
  EXPECT_FALSE(ReadWav(path_).ok) << "nothing was written";
  stop = 0;
  EXPECT_EQ(port_audio_play(Tone(8000, 1, 0.1, 440).data(), 800, 8000, 1, &stop), 0);
  EXPECT_EQ(ReadWav(path_).frames(), 800u);
}

}  // namespace
