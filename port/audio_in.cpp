#include "port/audio_in.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "port/sdl_library.h"
#include "port/thread.h"

namespace {

// ---------------------------------------------------------------------------
// Samples held in memory (a WAV file, or a test's signal).

class SampleInput : public PortAudioInput {
 public:
  SampleInput(std::vector<int16_t> samples, int sample_rate)
      : PortAudioInput(sample_rate), samples_(std::move(samples)) {}

  int StartRecording() override {
    recording_ = true;
    return 0;
  }
  int StopRecording() override {
    recording_ = false;
    return 0;
  }
  int Read(int16_t* samples, int max) override {
    // Nothing is recorded while stopped: the file waits where it is.
    if (!recording_ || Ended()) return -1;
    if (max <= 0) return 0;
    size_t n = std::min(static_cast<size_t>(max), samples_.size() - position_);
    std::memcpy(samples, samples_.data() + position_, n * sizeof(int16_t));
    position_ += n;
    return static_cast<int>(n);
  }
  bool Ended() const override { return position_ >= samples_.size(); }
  void WaitForData(uint32_t) override {}

 private:
  std::vector<int16_t> samples_;
  size_t position_ = 0;
  bool recording_ = false;
};

// ---------------------------------------------------------------------------
// The capture device, in SDL's queue mode.

std::mutex g_sdl_audio_mutex;

class CaptureInput : public PortAudioInput {
 public:
  CaptureInput(const PortSdl* sdl, SDL_AudioDeviceID device, int sample_rate)
      : PortAudioInput(sample_rate), sdl_(sdl), device_(device) {}
  ~CaptureInput() override {
    std::lock_guard<std::mutex> lock(g_sdl_audio_mutex);
    sdl_->SDL_CloseAudioDevice(device_);
    sdl_->SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  int StartRecording() override {
    if (Ended()) return -1;
    sdl_->SDL_PauseAudioDevice(device_, 0);
    recording_ = true;
    return 0;
  }
  int StopRecording() override {
    sdl_->SDL_PauseAudioDevice(device_, 1);
    recording_ = false;
    return 0;
  }
  int Read(int16_t* samples, int max) override {
    if (max <= 0) return 0;
    Uint32 bytes = sdl_->SDL_DequeueAudio(device_, samples, static_cast<Uint32>(max) * 2u);
    int n = static_cast<int>(bytes / 2u);
    if (n > 0) return n;
    if (!recording_ || Ended()) return -1;
    return 0;
  }
  bool Ended() const override {
    return sdl_->SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
  }
  void WaitForData(uint32_t milliseconds) override { port_sleep_ms(milliseconds); }

 private:
  const PortSdl* sdl_;
  SDL_AudioDeviceID device_;
  bool recording_ = false;
};

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

uint32_t Little32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t Little16(const unsigned char* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Reads a plain RIFF file that already holds 16-bit PCM mono samples at
// `sample_rate`: those samples are the answer as they stand, and SDL (with
// the many libraries it loads) is not needed to convert nothing.  The samples
// are read straight into `samples`, without a copy of the file.  False for
// anything else (a missing or odd file, another format, a chunk cut short):
// SDL then reads it and reports what is wrong.
bool ReadPlainWave(const std::string& path, int sample_rate, std::vector<int16_t>* samples) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  struct Closer {
    FILE* file;
    ~Closer() { std::fclose(file); }
  } closer{file};
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  unsigned char header[16];
  if (size < 12 || std::fseek(file, 0, SEEK_SET) != 0 || std::fread(header, 1, 12, file) != 12 ||
      std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
    return false;
  }
  // The RIFF chunk must lie within the file, and every chunk within it.
  const uint64_t riff_end = 8 + static_cast<uint64_t>(Little32(header + 4));
  if (riff_end > static_cast<uint64_t>(size)) return false;
  bool format_ok = false;
  uint64_t at = 12;
  while (at + 8 <= riff_end) {
    if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 || std::fread(header, 1, 8, file) != 8) {
      return false;
    }
    const uint64_t length = Little32(header + 4);
    if (at + 8 + length > riff_end) return false;
    if (std::memcmp(header, "fmt ", 4) == 0) {
      unsigned char format[16];
      if (format_ok || length < 16 || std::fread(format, 1, 16, file) != 16) return false;
      format_ok = Little16(format) == 1 && Little16(format + 2) == 1 &&
                  Little32(format + 4) == static_cast<uint32_t>(sample_rate) &&
                  Little16(format + 12) == 2 && Little16(format + 14) == 16;
      if (!format_ok) return false;
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!format_ok || length < 2) return false;
      samples->resize(static_cast<size_t>(length / 2));
      const size_t bytes = samples->size() * 2;
      if (std::fread(samples->data(), 1, bytes, file) != bytes) return false;
      // The file's samples are little-endian.
      const uint16_t probe = 1;
      if (*reinterpret_cast<const unsigned char*>(&probe) != 1) {
        for (int16_t& sample : *samples) {
          const auto* raw = reinterpret_cast<const unsigned char*>(&sample);
          sample = static_cast<int16_t>(Little16(raw));
        }
      }
      return true;
    }
    at += 8 + length + (length & 1);  // chunks are padded to an even length
  }
  return false;
}

}  // namespace

bool port_wave_read_mono(const std::string& path, int sample_rate, std::vector<int16_t>* samples,
                         std::string* error) {
  samples->clear();
  if (sample_rate <= 0) {
    SetError(error, "bad sample rate");
    return false;
  }
  if (ReadPlainWave(path, sample_rate, samples)) return true;
  samples->clear();
  std::string why;
  const PortSdl* sdl = port_sdl(&why);
  if (sdl == nullptr) {
    SetError(error, path + ": " + why);
    return false;
  }
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (sdl->SDL_LoadWAV_RW(sdl->SDL_RWFromFile(path.c_str(), "rb"), 1, &spec, &data, &length) ==
      nullptr) {
    SetError(error, path + ": " + sdl->SDL_GetError());
    return false;
  }
  SDL_AudioStream* stream =
      sdl->SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1, sample_rate);
  const int frame_bytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
  const uint64_t frames = frame_bytes > 0 ? length / static_cast<uint32_t>(frame_bytes) : 0;
  const size_t wanted = static_cast<size_t>(
      (frames * static_cast<uint64_t>(sample_rate) + static_cast<uint64_t>(spec.freq) / 2) /
      static_cast<uint64_t>(spec.freq > 0 ? spec.freq : 1));
  // The resampler keeps back the end of its input even when flushed: a
  // tenth of a second of silence pushes the real end through.
  std::vector<Uint8> padding(static_cast<size_t>(spec.freq / 10 + 1) * static_cast<size_t>(frame_bytes),
                             SDL_AUDIO_ISSIGNED(spec.format) ? 0 : 0x80);
  bool ok =
      stream != nullptr && sdl->SDL_AudioStreamPut(stream, data, static_cast<int>(length)) == 0 &&
      sdl->SDL_AudioStreamPut(stream, padding.data(), static_cast<int>(padding.size())) == 0 &&
      sdl->SDL_AudioStreamFlush(stream) == 0;
  sdl->SDL_FreeWAV(data);
  // The stream hands converted samples out in pieces: take them until it has
  // none left.
  while (ok) {
    int16_t piece[4096];
    int got = sdl->SDL_AudioStreamGet(stream, piece, sizeof piece);
    if (got < 0) ok = false;
    if (got <= 0) break;
    samples->insert(samples->end(), piece, piece + got / 2);
  }
  if (ok && samples->size() > wanted) samples->resize(wanted);
  if (!ok) {
    SetError(error, path + ": cannot convert: " + sdl->SDL_GetError());
    samples->clear();
  }
  if (stream != nullptr) sdl->SDL_FreeAudioStream(stream);
  return ok;
}

std::unique_ptr<PortAudioInput> port_audio_in_from_samples(std::vector<int16_t> samples,
                                                           int sample_rate) {
  return std::make_unique<SampleInput>(std::move(samples), sample_rate);
}

std::unique_ptr<PortAudioInput> port_audio_in_open(const char* device, int sample_rate,
                                                   std::string* error) {
  if (sample_rate <= 0) {
    SetError(error, "bad sample rate");
    return nullptr;
  }
  const char* file = std::getenv("LORVASIL_AUDIO_IN");
  if (file != nullptr && file[0] != '\0') {
    std::vector<int16_t> samples;
    if (!port_wave_read_mono(file, sample_rate, &samples, error)) return nullptr;
    return port_audio_in_from_samples(std::move(samples), sample_rate);
  }

  std::string why;
  const PortSdl* sdl = port_sdl(&why);
  if (sdl == nullptr) {
    SetError(error, "no audio: " + why);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_sdl_audio_mutex);
  if (sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SetError(error, std::string("no audio: ") + sdl->SDL_GetError());
    return nullptr;
  }
  const char* name = device;
  if (name != nullptr && (name[0] == '\0' || std::strcmp(name, "default") == 0)) name = nullptr;
  SDL_AudioSpec wanted{};
  wanted.freq = sample_rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  wanted.callback = nullptr;
  SDL_AudioSpec obtained{};
  // SDL converts whatever the hardware records to exactly what was asked for.
  SDL_AudioDeviceID id = sdl->SDL_OpenAudioDevice(name, 1, &wanted, &obtained, 0);
  if (id == 0) {
    SetError(error, std::string("no capture device: ") + sdl->SDL_GetError());
    sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<CaptureInput>(sdl, id, sample_rate);
}

void port_audio_in_thread_done() {
  // Only a thread that used SDL has anything of SDL's to free.
  if (const PortSdl* sdl = port_sdl_if_loaded()) sdl->SDL_TLSCleanup();
}
