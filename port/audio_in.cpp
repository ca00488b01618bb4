#include "port/audio_in.h"

#include <algorithm>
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

}  // namespace

bool port_wave_read_mono(const std::string& path, int sample_rate, std::vector<int16_t>* samples,
                         std::string* error) {
  samples->clear();
  if (sample_rate <= 0) {
    SetError(error, "bad sample rate");
    return false;
  }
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
