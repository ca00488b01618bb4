// Wave input: the handset's microphone, read as 16-bit mono samples at the
// rate the recognizer asks for.
//
// The backend is chosen when the device is opened:
//   LORVASIL_AUDIO_IN=PATH.wav  the WAV file is the microphone: its samples
//                               (converted to 16-bit mono at the requested
//                               rate when the file differs) are handed out
//                               as fast as they are read; its end is the
//                               device reporting no more data, for good;
//   unset                       the capture device (SDL2 audio).
//
// Reading follows the handset's audio reader: while recording, a read answers
// the samples collected so far (0 when none are ready yet); once recording is
// stopped, reads answer what was still collected and then -1, "no more data".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PortAudioInput {
 public:
  virtual ~PortAudioInput() = default;

  int sample_rate() const { return sample_rate_; }

  // 0, or -1 when the device refused (an input that has ended starts, and
  // its reads report the end).
  virtual int StartRecording() = 0;
  // 0, or -1 when the device refused.
  virtual int StopRecording() = 0;
  // Copies up to `max` samples into `samples`: the number copied, 0 when none
  // are ready yet, or -1 when there is no more data (recording stopped and
  // drained, or the input has ended).
  virtual int Read(int16_t* samples, int max) = 0;
  // True once the input has ended for good: the end of the WAV file, or a
  // capture device that was lost.  A read then answers -1.
  virtual bool Ended() const = 0;
  // Gives a live device `milliseconds` to collect more samples.  Inputs that
  // always have their next samples ready return at once.
  virtual void WaitForData(uint32_t milliseconds) = 0;

 protected:
  explicit PortAudioInput(int sample_rate) : sample_rate_(sample_rate) {}

 private:
  int sample_rate_;
};

// Opens the microphone as described above.  `device` names the capture
// device; null, "" and "default" mean the system's default device.  Null when
// no input can be opened (a message saying why in `error` when given).
std::unique_ptr<PortAudioInput> port_audio_in_open(const char* device, int sample_rate,
                                                   std::string* error = nullptr);

// An input that hands out the given samples (already at `sample_rate`) while
// recording and then ends, like a WAV file.  Used for files and by tests.
std::unique_ptr<PortAudioInput> port_audio_in_from_samples(std::vector<int16_t> samples,
                                                           int sample_rate);

// Reads a RIFF WAV file and converts it to 16-bit mono at `sample_rate`.
// False (with a message in `error` when given) when it cannot be read.
bool port_wave_read_mono(const std::string& path, int sample_rate, std::vector<int16_t>* samples,
                         std::string* error = nullptr);

// Frees what the audio layer keeps for the calling thread (the text of its
// last error).  A thread that opened wave input calls it before it ends.
void port_audio_in_thread_done();
