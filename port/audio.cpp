#include "port/audio.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/sdl_library.h"

namespace {

enum class Backend { kUnchosen, kDevice, kNoDevice, kDiscard, kFile };

constexpr size_t kWavHeaderBytes = 44;
constexpr uint32_t kMaxWavDataBytes = 0xFFFFFFFFu - 36u;

struct WaveOut {
  Backend backend = Backend::kUnchosen;
  // Device backend.
  const PortSdl* sdl = nullptr;  // set once SDL is loaded
  bool sdl_audio_started = false;
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec device_spec{};
  int device_rate = 0;
  int device_channels = 0;
  // File backend.
  std::string path;
  FILE* file = nullptr;
  int file_rate = 0;
  int file_channels = 0;
  uint32_t file_data_bytes = 0;
  bool file_failed = false;
};

std::mutex g_lock;
WaveOut g_out;
// Asks the wave that is playing to end at once (a beep waits for the output).
std::atomic<int> g_cut_requests{0};

void PutLe16(unsigned char* at, uint16_t value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>(value >> 8);
}

void PutLe32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

void WavHeader(unsigned char* header, int rate, int channels, uint32_t data_bytes) {
  std::memcpy(header, "RIFF", 4);
  PutLe32(header + 4, 36u + data_bytes);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLe32(header + 16, 16);
  PutLe16(header + 20, 1);  // PCM
  PutLe16(header + 22, static_cast<uint16_t>(channels));
  PutLe32(header + 24, static_cast<uint32_t>(rate));
  PutLe32(header + 28, static_cast<uint32_t>(rate) * static_cast<uint32_t>(channels) * 2u);
  PutLe16(header + 32, static_cast<uint16_t>(channels * 2));
  PutLe16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  PutLe32(header + 40, data_bytes);
}

// Converts interleaved samples to the file's channel count (mono is
// duplicated; several channels are averaged) and rate (linear interpolation).
std::vector<int16_t> Convert(const int16_t* samples, size_t frames, int rate, int channels,
                             int to_rate, int to_channels) {
  // Channel conversion first, keeping the source rate.
  std::vector<int16_t> mixed(frames * static_cast<size_t>(to_channels));
  for (size_t f = 0; f < frames; ++f) {
    const int16_t* frame = samples + f * static_cast<size_t>(channels);
    for (int c = 0; c < to_channels; ++c) {
      int16_t value;
      if (channels == to_channels) {
        value = frame[c];
      } else if (channels == 1) {
        value = frame[0];
      } else {
        long sum = 0;
        for (int k = 0; k < channels; ++k) sum += frame[k];
        value = static_cast<int16_t>(sum / channels);
      }
      mixed[f * static_cast<size_t>(to_channels) + static_cast<size_t>(c)] = value;
    }
  }
  if (rate == to_rate || frames == 0) return mixed;
  size_t out_frames = static_cast<size_t>(static_cast<double>(frames) * to_rate / rate);
  std::vector<int16_t> out(out_frames * static_cast<size_t>(to_channels));
  for (size_t f = 0; f < out_frames; ++f) {
    double position = static_cast<double>(f) * rate / to_rate;
    size_t left = static_cast<size_t>(position);
    size_t right = std::min(left + 1, frames - 1);
    double weight = position - static_cast<double>(left);
    for (int c = 0; c < to_channels; ++c) {
      double a = mixed[left * static_cast<size_t>(to_channels) + static_cast<size_t>(c)];
      double b = mixed[right * static_cast<size_t>(to_channels) + static_cast<size_t>(c)];
      out[f * static_cast<size_t>(to_channels) + static_cast<size_t>(c)] =
          static_cast<int16_t>(a + (b - a) * weight);
    }
  }
  return out;
}

int FilePlay(WaveOut& out, const int16_t* samples, size_t frames, int rate, int channels) {
  if (out.file_failed) return -1;
  if (out.file == nullptr) {
    out.file = std::fopen(out.path.c_str(), "wb");
    if (out.file == nullptr) {
      std::fprintf(stderr, "lorvasil: cannot write the audio output file %s\n", out.path.c_str());
      out.file_failed = true;
      return -1;
    }
    out.file_rate = rate;
    out.file_channels = channels;
    out.file_data_bytes = 0;
    unsigned char header[kWavHeaderBytes];
    WavHeader(header, rate, channels, 0);
    if (std::fwrite(header, 1, sizeof header, out.file) != sizeof header) {
      out.file_failed = true;
      return -1;
    }
  }
  std::vector<int16_t> converted;
  const int16_t* data = samples;
  size_t count = frames * static_cast<size_t>(channels);
  if (rate != out.file_rate || channels != out.file_channels) {
    converted = Convert(samples, frames, rate, channels, out.file_rate, out.file_channels);
    data = converted.data();
    count = converted.size();
  }
  uint64_t bytes = static_cast<uint64_t>(count) * 2u;
  if (bytes > kMaxWavDataBytes - out.file_data_bytes) {
    std::fprintf(stderr, "lorvasil: the audio output file %s is full\n", out.path.c_str());
    out.file_failed = true;
    return -1;
  }
  // Little-endian samples, written in chunks.
  unsigned char chunk[8192];
  size_t done = 0;
  while (done < count) {
    size_t n = std::min(count - done, sizeof chunk / 2);
    for (size_t i = 0; i < n; ++i) PutLe16(chunk + 2 * i, static_cast<uint16_t>(data[done + i]));
    if (std::fwrite(chunk, 2, n, out.file) != n) {
      out.file_failed = true;
      return -1;
    }
    done += n;
  }
  out.file_data_bytes += static_cast<uint32_t>(bytes);
  // Keep the header right after every wave, so the file is complete at all times.
  unsigned char header[kWavHeaderBytes];
  WavHeader(header, out.file_rate, out.file_channels, out.file_data_bytes);
  if (std::fseek(out.file, 0, SEEK_SET) != 0 ||
      std::fwrite(header, 1, sizeof header, out.file) != sizeof header ||
      std::fseek(out.file, 0, SEEK_END) != 0 || std::fflush(out.file) != 0) {
    out.file_failed = true;
    return -1;
  }
  return 0;
}

// ALSA reports a missing card with several lines of its own on stderr; while
// the device is being opened those are silenced, so a machine without sound
// gets the one warning line below and nothing else.
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

class QuietAlsa {
 public:
  QuietAlsa() {
    library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library_ != nullptr) {
      set_ = reinterpret_cast<AlsaSetErrorHandler>(dlsym(library_, "snd_lib_error_set_handler"));
    }
    if (set_ != nullptr) set_(QuietAlsaError);
  }
  ~QuietAlsa() {
    if (set_ != nullptr) set_(nullptr);
    if (library_ != nullptr) dlclose(library_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  void* library_ = nullptr;
  AlsaSetErrorHandler set_ = nullptr;
};

void NoDevice(WaveOut& out, const char* why) {
  std::fprintf(stderr, "lorvasil: no sound device (%s); speech is not played\n", why);
  out.backend = Backend::kNoDevice;
}

void CloseDevice(WaveOut& out) {
  if (out.device != 0) out.sdl->SDL_CloseAudioDevice(out.device);
  out.device = 0;
  out.device_rate = 0;
  out.device_channels = 0;
}

// Makes sure a device is open at the wave's rate and channels.  False (after
// the one warning) when there is none.
bool OpenDevice(WaveOut& out, int rate, int channels) {
  if (out.device != 0 && out.device_rate == rate && out.device_channels == channels) return true;
  QuietAlsa quiet;
  if (!out.sdl_audio_started) {
    std::string why;
    const PortSdl* sdl = port_sdl(&why);
    if (sdl == nullptr) {
      NoDevice(out, why.c_str());
      return false;
    }
    // Set before the start, so the thread's SDL data is freed even when
    // the start fails.
    out.sdl = sdl;
    if (sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      NoDevice(out, sdl->SDL_GetError());
      return false;
    }
    out.sdl_audio_started = true;
  }
  const PortSdl* sdl = out.sdl;
  CloseDevice(out);
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(channels);
  wanted.samples = 1024;
  wanted.callback = nullptr;
  out.device = sdl->SDL_OpenAudioDevice(nullptr, 0, &wanted, &out.device_spec, 0);
  if (out.device == 0) {
    NoDevice(out, sdl->SDL_GetError());
    return false;
  }
  out.device_rate = rate;
  out.device_channels = channels;
  return true;
}

int DevicePlay(WaveOut& out, const int16_t* samples, size_t frames, int rate, int channels) {
  if (!OpenDevice(out, rate, channels)) return 0;
  const PortSdl* sdl = out.sdl;
  size_t bytes = frames * static_cast<size_t>(channels) * 2u;
  // SDL takes at most 4 GB per call; queue in pieces.
  const auto* data = reinterpret_cast<const unsigned char*>(samples);
  for (size_t done = 0; done < bytes;) {
    Uint32 n = static_cast<Uint32>(std::min<size_t>(bytes - done, 1u << 24));
    if (sdl->SDL_QueueAudio(out.device, data + done, n) != 0) {
      sdl->SDL_ClearQueuedAudio(out.device);
      return -1;
    }
    done += n;
  }
  sdl->SDL_PauseAudioDevice(out.device, 0);
  // Wait for the queue to drain, then one device buffer more so the last
  // piece has reached the speaker.  A device that stops taking data must not
  // hang the caller: give up after twice the wave's length plus two seconds.
  using Clock = std::chrono::steady_clock;
  double seconds = static_cast<double>(frames) / rate;
  auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 2000) + 2000);
  // A beep that waits for the output cuts the wave short: what is still
  // queued is dropped.
  bool cut = false;
  while (sdl->SDL_GetQueuedAudioSize(out.device) > 0 && Clock::now() < deadline) {
    if ((cut = g_cut_requests.load() > 0)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!cut) {
    int buffer_ms =
        out.device_spec.freq > 0 ? 1000 * out.device_spec.samples / out.device_spec.freq : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(buffer_ms + 1));
  }
  sdl->SDL_ClearQueuedAudio(out.device);
  sdl->SDL_PauseAudioDevice(out.device, 1);
  return 0;
}

void Choose(WaveOut& out) {
  const char* setting = std::getenv("LORVASIL_AUDIO_OUT");
  if (setting == nullptr || *setting == '\0') {
    out.backend = Backend::kDevice;
  } else if (std::strcmp(setting, "none") == 0) {
    out.backend = Backend::kDiscard;
  } else {
    out.backend = Backend::kFile;
    out.path = setting;
  }
}

int PlayLocked(const int16_t* samples, size_t frames, int sample_rate, int channels) {
  if (g_out.backend == Backend::kUnchosen) Choose(g_out);
  if (frames == 0) return 0;
  switch (g_out.backend) {
    case Backend::kDevice: {
      int result = DevicePlay(g_out, samples, frames, sample_rate, channels);
      // SDL keeps per-thread data (its error text) that it frees only for its
      // own threads; the speech threads that play here are short-lived.
      if (g_out.sdl != nullptr) g_out.sdl->SDL_TLSCleanup();
      return result;
    }
    case Backend::kFile:
      return FilePlay(g_out, samples, frames, sample_rate, channels);
    case Backend::kUnchosen:
    case Backend::kNoDevice:
    case Backend::kDiscard:
      break;
  }
  return 0;
}

}  // namespace

int port_audio_play(const int16_t* samples, size_t frames, int sample_rate, int channels,
                    const std::atomic<int32_t>* cancel) {
  if (sample_rate <= 0 || channels <= 0 || channels > 8 || (samples == nullptr && frames > 0)) {
    return -1;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  // A beep is waiting, or this wave's player has been asked to stop: the wave
  // is dropped, so nothing of a stopped text plays after the beep.
  if (g_cut_requests.load() > 0 || (cancel != nullptr && cancel->load() != 0)) return 0;
  return PlayLocked(samples, frames, sample_rate, channels);
}

void port_audio_beep() {
  constexpr int kRate = 8000;
  constexpr int kFrames = kRate / 10;  // 100 ms
  static const std::vector<int16_t> tone = [] {
    std::vector<int16_t> samples(kFrames);
    for (int i = 0; i < kFrames; ++i) {
      // 1 kHz square wave at a quarter of full scale.
      samples[static_cast<size_t>(i)] = static_cast<int16_t>((i / 4) % 2 == 0 ? 8192 : -8192);
    }
    return samples;
  }();
  // The wave that is playing ends at once and hands the output over.
  g_cut_requests.fetch_add(1);
  std::lock_guard<std::mutex> hold(g_lock);
  g_cut_requests.fetch_sub(1);
  PlayLocked(tone.data(), tone.size(), kRate, 1);
}

void port_audio_out_reset() {
  std::lock_guard<std::mutex> hold(g_lock);
  CloseDevice(g_out);
  if (g_out.sdl_audio_started) g_out.sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (g_out.file != nullptr) std::fclose(g_out.file);
  g_out = WaveOut{};
}
