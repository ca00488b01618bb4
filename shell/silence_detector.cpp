#include "shell/silence_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kCalibrationWaitMs = 10;
constexpr int kCalibrationMaxWaits = 300;  // three seconds without a sample

}  // namespace

std::unique_ptr<SilenceDetector> SilenceDetector::Create(PortAudioInput* device) {
  if (device == nullptr) return nullptr;
  return std::unique_ptr<SilenceDetector>(new SilenceDetector(device));
}

SilenceDetector::SilenceDetector(PortAudioInput* device) : device_(device) {
  int rate = device->sample_rate();
  frame_ = std::max(1, rate / 100);
  // About a quarter of a second before a sound (the decoder measures the
  // background from it, and a soft onset is not clipped) and a fifth after
  // it; the tail stays well below the recognizer's end-of-utterance silence,
  // and the lead below a block of samples.
  lead_ = std::min(rate / 4, 4000);
  tail_ = std::min(rate / 5, 8000);
}

void SilenceDetector::Fetch(int want) {
  if (want <= 0) return;
  // Straight into the queue's end, cut back to what the device delivered.
  const size_t before = queue_.size();
  queue_.resize(before + static_cast<size_t>(want));
  int n = device_->Read(queue_.data() + before, want);
  queue_.resize(before + static_cast<size_t>(std::max(0, std::min(n, want))));
  if (n < 0) {
    last_status_ = n;
    return;
  }
  last_status_ = 0;
}

void SilenceDetector::Classify() {
  const double amplitude = threshold_rms_;
  const int64_t available_end = read_ts_ + static_cast<int64_t>(queue_.size());
  for (;;) {
    const int64_t start = read_ts_ + static_cast<int64_t>(kinds_.size());
    if (start >= available_end) break;
    int64_t end = (start / frame_ + 1) * frame_;
    if (end > available_end) {
      // A partial frame is judged only once no more samples can follow it.
      if (!device_->Ended()) break;
      end = available_end;
    }
    const size_t first = static_cast<size_t>(start - read_ts_);
    const size_t count = static_cast<size_t>(end - start);
    const int16_t* frame = queue_.data() + first;
    double energy = 0.0;
    for (size_t i = 0; i < count; ++i) {
      double x = frame[i];
      energy += x * x;
    }
    const bool sound_frame = std::sqrt(energy / static_cast<double>(count)) > threshold_rms_;
    kinds_.resize(first + count);
    uint8_t* kinds = kinds_.data() + first;
    if (!sound_frame) {
      // No sound: the tail of the last sound, as far as it reaches, then silence.
      size_t tail = 0;
      if (classify_sound_end_ >= 0 && classify_sound_end_ + tail_ > start) {
        tail = static_cast<size_t>(
            std::min<int64_t>(classify_sound_end_ + tail_ - start, static_cast<int64_t>(count)));
      }
      std::fill(kinds, kinds + tail, static_cast<uint8_t>(kTail));
      std::fill(kinds + tail, kinds + count, static_cast<uint8_t>(kSilence));
      continue;
    }
    for (size_t i = 0; i < count; ++i) {
      const int64_t position = start + static_cast<int64_t>(i);
      Kind kind = kSilence;
      if (std::abs(static_cast<int>(frame[i])) >= amplitude) {
        kind = kSound;
        classify_sound_end_ = position + 1;
      } else if (classify_sound_end_ >= 0 && position < classify_sound_end_ + tail_) {
        kind = kTail;
      }
      kinds[i] = kind;
    }
  }
}

int SilenceDetector::Calibrate() {
  const size_t target = static_cast<size_t>(std::max(frame_, device_->sample_rate() / 4));
  int waits = 0;
  while (queue_.size() < target) {
    size_t before = queue_.size();
    Fetch(static_cast<int>(target - queue_.size()));
    if (last_status_ < 0) {
      if (device_->Ended()) break;
      return -1;
    }
    if (queue_.size() == before) {
      if (++waits > kCalibrationMaxWaits) return -1;
      device_->WaitForData(kCalibrationWaitMs);
    }
  }

  // The noise floor: the quieter frames of what was read (a fifth of the way
  // up), so a sound during calibration does not raise it.
  std::vector<double> energies;
  for (size_t first = kinds_.size(); first < queue_.size(); first += static_cast<size_t>(frame_)) {
    size_t count = std::min(static_cast<size_t>(frame_), queue_.size() - first);
    double energy = 0.0;
    for (size_t i = 0; i < count; ++i) {
      double x = queue_[first + i];
      energy += x * x;
    }
    energies.push_back(energy / static_cast<double>(count));
  }
  double floor_rms = 0.0;
  if (!energies.empty()) {
    std::sort(energies.begin(), energies.end());
    floor_rms = std::sqrt(energies[energies.size() / 5]);
  }
  threshold_rms_ = std::max(floor_rms * kNoiseFactor, kMinimumThreshold);
  return 0;
}

int SilenceDetector::Read(int16_t* samples, int max) {
  if (max <= 0) return 0;
  // Enough for a full answer plus one frame of look-ahead to find where a
  // sound begins.
  Fetch(max + frame_ - static_cast<int>(queue_.size()));
  if (last_status_ < 0 && !device_->Ended()) {
    // A failure (or a stopped device) is answered at once; what is queued
    // stays for the reads after it.
    int status = last_status_;
    last_status_ = 0;
    return status;
  }
  Classify();
  const size_t ready = kinds_.size();
  if (ready == 0) return last_status_ < 0 ? last_status_ : 0;

  size_t n = 0;
  if (kinds_.front() == kSilence) {
    while (n < ready && kinds_[n] == kSilence) ++n;
    // The latest silence is kept as the lead of the sound that may follow.
    const size_t keep = std::min(n, static_cast<size_t>(lead_));
    dropped_.insert(dropped_.end(), queue_.begin() + static_cast<std::ptrdiff_t>(n - keep),
                    queue_.begin() + static_cast<std::ptrdiff_t>(n));
    if (dropped_.size() > static_cast<size_t>(lead_)) {
      dropped_.erase(dropped_.begin(),
                     dropped_.end() - static_cast<std::ptrdiff_t>(lead_));
    }
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    kinds_.erase(kinds_.begin(), kinds_.begin() + static_cast<std::ptrdiff_t>(n));
    read_ts_ += static_cast<int64_t>(n);
    return 0;
  }

  // A sound after dropped silence: its lead first, leaving room for at least
  // one sample of the sound itself.
  size_t lead = 0;
  if (kinds_.front() == kSound) {
    lead = std::min(dropped_.size(), static_cast<size_t>(max - 1));
    std::copy(dropped_.end() - static_cast<std::ptrdiff_t>(lead), dropped_.end(), samples);
  }
  dropped_.clear();
  samples += lead;

  const size_t limit = std::min(ready, static_cast<size_t>(max) - lead);
  int64_t last_sound = -1;
  while (n < limit && kinds_[n] != kSilence) {
    if (kinds_[n] == kSound) last_sound = static_cast<int64_t>(n);
    ++n;
  }
  std::copy(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n), samples);
  if (last_sound >= 0) last_sound_ts_ = read_ts_ + last_sound + 1;
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
  kinds_.erase(kinds_.begin(), kinds_.begin() + static_cast<std::ptrdiff_t>(n));
  read_ts_ += static_cast<int64_t>(n);
  return static_cast<int>(lead + n);
}

void SilenceDetector::Reset() {
  size_t i = 0;
  while (i < kinds_.size() && kinds_[i] == kTail) kinds_[i++] = kSilence;
  bool sound_queued = false;
  for (; i < kinds_.size() && !sound_queued; ++i) sound_queued = kinds_[i] == kSound;
  if (!sound_queued) classify_sound_end_ = -1;
}
