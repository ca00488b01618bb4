// The recognizer's continuous-listening silence detector.
//
// It sits on the audio device and hands out only the samples that belong to
// sound: a read answers 0 while the device delivers nothing but silence, and
// the samples of a sound once there is one, with the background just around
// it: a lead of the silence just before the sound (so the decoder hears how a
// word begins, soft onsets such as H, F, S and TH included, and measures the
// background it starts from) and a short tail of the silence after it (so it
// hears how the word ends).  It counts every sample
// it takes from the device (the read timestamp) and remembers the timestamp
// just past the last sample of sound it handed out, so the caller can end an
// utterance after a given stretch of silence, to the sample.
//
// Sound is found in frames of 10 ms: a frame is sound when its mean energy is
// above the threshold that calibration derives from the background noise;
// inside such a frame the sound begins and ends at the first and last sample
// whose magnitude reaches the threshold's amplitude.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "port/audio_in.h"

class SilenceDetector {
 public:
  // Creates the detector on the device (not owned; it must outlive the
  // detector).  Null for a null device.
  static std::unique_ptr<SilenceDetector> Create(PortAudioInput* device);

  // Measures the background noise on the next quarter second of input and
  // sets the threshold from it.  The samples read stay queued for Read, so
  // nothing is lost.  0, or -1 when the device fails (or delivers nothing for
  // three seconds).  An input that ends during calibration calibrates on what
  // it delivered.
  int Calibrate();

  // Reads up to `max` samples: the number of samples of sound copied into
  // `samples`; 0 when only silence was read (it is dropped); negative when the
  // device fails or reports no more data (samples already queued stay for
  // later reads), or when the input has ended and nothing is left.  A
  // read never hands out silence and sound in one answer unless the silence is
  // the lead or the tail of a sound, and a read that answers 0 ends exactly
  // where the next sound begins.  The answer that begins a sound after
  // dropped silence starts with the lead: the last lead_samples() of that
  // silence (fewer when less was dropped since the last samples handed out,
  // and never all of `max`), which ReadTimestamp counted when they were
  // dropped.
  int Read(int16_t* samples, int max);

  // Samples taken from the device and handed out or dropped so far.
  int64_t ReadTimestamp() const { return read_ts_; }
  // The read timestamp just past the last sample of sound handed out (0 when
  // none was).
  int64_t LastSoundTimestamp() const { return last_sound_ts_; }

  // Forgets the sound heard so far: what follows counts as new sound only
  // where it is sound itself, not the tail of an earlier one.  Samples taken
  // from the device but not handed out yet stay queued.
  void Reset();

  // Tuning, exposed for tests.  The threshold is the root mean square a frame
  // must exceed to be sound.
  double threshold() const { return threshold_rms_; }
  int frame_samples() const { return frame_; }
  int lead_samples() const { return lead_; }
  int tail_samples() const { return tail_; }

  // Calibration: threshold = max(noise floor x kNoiseFactor, kMinimumThreshold),
  // where the noise floor is the root mean square of the quieter frames.
  static constexpr double kNoiseFactor = 4.0;
  static constexpr double kMinimumThreshold = 150.0;

 private:
  explicit SilenceDetector(PortAudioInput* device);

  // Takes up to `want` samples from the device into the queue.
  void Fetch(int want);
  // Classifies the complete frames in the queue (and a last partial frame
  // when the input has ended).
  void Classify();

  enum Kind : uint8_t { kSilence = 0, kTail = 1, kSound = 2 };

  PortAudioInput* device_;
  int frame_;
  int lead_;
  int tail_;
  double threshold_rms_ = kMinimumThreshold;

  // Vectors whose front is erased as samples are handed out or dropped:
  // they never hold more than a read's block and a frame (or the lead).
  std::vector<int16_t> queue_;    // taken from the device, not handed out yet
  std::vector<uint8_t> kinds_;    // Kind of each classified queued sample
  std::vector<int16_t> dropped_;  // the latest silence dropped (at most lead_)
  int64_t read_ts_ = 0;          // timestamp of queue_.front()
  int64_t last_sound_ts_ = 0;    // handed-out timestamp just past the last sound
  int64_t classify_sound_end_ = -1;  // classification's end of the last sound (-1 none)
  int last_status_ = 0;          // the device's last negative answer, 0 when none
};
