// Reads a RIFF wave file back for tests with SDL's own WAV loader, so the
// files the program writes are checked by code it does not share.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "port/sdl_library.h"

struct WavContents {
  bool ok = false;
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved

  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
  double seconds() const { return rate > 0 ? static_cast<double>(frames()) / rate : 0.0; }
  // Root mean square of the samples in [begin, end), as a fraction of full scale.
  double Rms(size_t begin = 0, size_t end = SIZE_MAX) const {
    if (end > samples.size()) end = samples.size();
    if (begin >= end) return 0.0;
    double sum = 0;
    for (size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(end - begin)) / 32768.0;
  }
};

inline WavContents ReadWav(const std::string& path) {
  WavContents contents;
  const PortSdl* sdl = port_sdl();
  if (sdl == nullptr) return contents;
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (sdl->SDL_LoadWAV_RW(sdl->SDL_RWFromFile(path.c_str(), "rb"), 1, &spec, &buffer, &length) ==
      nullptr) {
    return contents;
  }
  if (spec.format == AUDIO_S16LSB) {
    contents.ok = true;
    contents.rate = spec.freq;
    contents.channels = spec.channels;
    contents.samples.resize(length / 2);
    std::memcpy(contents.samples.data(), buffer, contents.samples.size() * 2);
  }
  sdl->SDL_FreeWAV(buffer);
  return contents;
}
