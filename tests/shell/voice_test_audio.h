// Speech and signals for the recognizer's tests: words spoken by espeak-ng
// and by Flite (through the speech output's own file writer), laid out with
// pauses over a low, deterministic noise floor (digital silence is not what
// a microphone hears), written as 16-bit mono WAV files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/port/temp_dir.h"

#include "port/audio_in.h"
#include "shell/speech_output.h"

namespace voice_test {

constexpr int kRate = 16000;

// Appends `count` samples of white noise of the given peak amplitude.
inline void AppendNoise(std::vector<int16_t>* out, size_t count, uint32_t* seed, int amplitude = 24) {
  for (size_t i = 0; i < count; ++i) {
    *seed = *seed * 1664525u + 1013904223u;
    int value = static_cast<int>((*seed >> 16) % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
    out->push_back(static_cast<int16_t>(value));
  }
}

// Adds noise of the given amplitude onto existing samples.
inline void AddNoise(std::vector<int16_t>* samples, uint32_t* seed, int amplitude = 24) {
  std::vector<int16_t> noise;
  AppendNoise(&noise, samples->size(), seed, amplitude);
  for (size_t i = 0; i < samples->size(); ++i) {
    int value = (*samples)[i] + noise[i];
    (*samples)[i] = static_cast<int16_t>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
  }
}

// Drops leading and trailing samples below `level`, so the pauses a test lays
// out are the pauses the recognizer hears.
inline std::vector<int16_t> Trim(const std::vector<int16_t>& samples, int level = 64) {
  size_t begin = 0, end = samples.size();
  while (begin < end && std::abs(samples[begin]) < level) ++begin;
  while (end > begin && std::abs(samples[end - 1]) < level) --end;
  return std::vector<int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(begin),
                              samples.begin() + static_cast<std::ptrdiff_t>(end));
}

// `word` spoken by espeak-ng with `voice` (e.g. "en-us+klatt"), at kRate.
inline bool EspeakWord(const std::string& word, const std::string& voice, const std::string& dir,
                       std::vector<int16_t>* samples) {
  std::string path = dir + "/espeak.wav";
  std::string command = "espeak-ng -v '" + voice + "' -w '" + path + "' '" + word + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  std::vector<int16_t> raw;
  if (!port_wave_read_mono(path, kRate, &raw)) return false;
  *samples = Trim(raw);
  return !samples->empty();
}

// `word` spoken by the program's own speech output (Flite, cmu_us_kal at
// 8000 Hz), written to a file by its speech loop and read back at kRate.
inline bool FliteWord(const std::string& word, const std::string& dir,
                      std::vector<int16_t>* samples) {
  if (!InitSpeechOutput()) return false;
  std::string path = dir + "/flite.wav";
  std::remove(path.c_str());
  speak_text_stoppable(word.c_str(), SpeechVoice.load(), path.c_str());
  std::vector<int16_t> raw;
  if (!port_wave_read_mono(path, kRate, &raw)) return false;
  *samples = Trim(raw);
  return !samples->empty();
}

// The words one after the other: half a second of noise floor first, then
// each word followed by `pause_seconds` of noise floor.
inline std::vector<int16_t> Sequence(const std::vector<std::vector<int16_t>>& words,
                                     double pause_seconds = 1.0, uint32_t seed = 12345) {
  std::vector<int16_t> out;
  AppendNoise(&out, kRate / 2, &seed);
  for (const auto& word : words) {
    std::vector<int16_t> noisy = word;
    AddNoise(&noisy, &seed);
    out.insert(out.end(), noisy.begin(), noisy.end());
    AppendNoise(&out, static_cast<size_t>(pause_seconds * kRate), &seed);
  }
  return out;
}

inline void PutLE(FILE* f, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), f);
}

// A 16-bit mono RIFF WAV file.
inline bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate = kRate) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::fputs("RIFF", f);
  PutLE(f, 36 + data_bytes, 4);
  std::fputs("WAVEfmt ", f);
  PutLE(f, 16, 4);
  PutLE(f, 1, 2);
  PutLE(f, 1, 2);
  PutLE(f, static_cast<uint32_t>(rate), 4);
  PutLE(f, static_cast<uint32_t>(rate * 2), 4);
  PutLE(f, 2, 2);
  PutLE(f, 16, 2);
  std::fputs("data", f);
  PutLE(f, data_bytes, 4);
  for (int16_t s : samples) PutLE(f, static_cast<uint16_t>(s), 2);
  return std::fclose(f) == 0;
}

}  // namespace voice_test
