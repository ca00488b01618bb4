#include "shell/silence_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/shell/voice_test_audio.h"

namespace {

constexpr int kRate = 16000;

// A signal over a noise floor, with square bursts whose first and last
// samples are exactly where the test puts them.
struct Signal {
  std::vector<int16_t> samples;
  uint32_t seed = 7;

  Signal& Noise(size_t count, int amplitude = 24) {
    voice_test::AppendNoise(&samples, count, &seed, amplitude);
    return *this;
  }
  Signal& Burst(size_t count, int amplitude = 6000) {
    for (size_t i = 0; i < count; ++i) {
      samples.push_back(static_cast<int16_t>((i / 20) % 2 == 0 ? amplitude : -amplitude));
    }
    return *this;
  }
  size_t size() const { return samples.size(); }
};

struct Rig {
  std::unique_ptr<PortAudioInput> device;
  std::unique_ptr<SilenceDetector> detector;
};

Rig Open(const Signal& signal) {
  Rig s;
  s.device = port_audio_in_from_samples(signal.samples, kRate);
  s.detector = SilenceDetector::Create(s.device.get());
  EXPECT_EQ(s.device->StartRecording(), 0);
  EXPECT_EQ(s.detector->Calibrate(), 0);
  return s;
}

// One answer of Read with the timestamps around it.
struct Answer {
  int count;
  int64_t before;
  int64_t after;
  int64_t last_sound;
};

// Every read, with the samples each answer handed out.
std::vector<Answer> ReadAll(SilenceDetector& detector, int max, std::vector<int16_t>* out) {
  std::vector<Answer> answers;
  std::vector<int16_t> buffer(static_cast<size_t>(max));
  for (int guard = 0; guard < 100000; ++guard) {
    int64_t before = detector.ReadTimestamp();
    int n = detector.Read(buffer.data(), max);
    answers.push_back({n, before, detector.ReadTimestamp(), detector.LastSoundTimestamp()});
    if (n > 0) out->insert(out->end(), buffer.begin(), buffer.begin() + n);
    if (n < 0) break;
  }
  return answers;
}

std::vector<Answer> ReadAll(SilenceDetector& detector, int max = 4096) {
  std::vector<int16_t> ignored;
  return ReadAll(detector, max, &ignored);
}


TEST(SilenceDetector, CreateNeedsADevice) { EXPECT_EQ(SilenceDetector::Create(nullptr), nullptr); }

// A sound is handed out with the background just before it (the lead, so a
// soft onset reaches the decoder whole) and just after it (the tail), exactly
// as the device delivered them.
TEST(SilenceDetector, SoundIsHandedOutWithTheSilenceJustBeforeAndAfterIt) {
  struct Case {
    size_t lead;    // noise before the burst (some of it inside calibration)
    size_t burst;
    int max;        // samples asked per read
  } cases[] = {
      {8000, 3000, 4096}, {8000, 3001, 4096}, {1000, 2500, 4096},  // starts during calibration
      {12345, 777, 4096}, {12345, 5000, 160},  {9000, 20000, 4096}, {3200, 100, 4096}, {4500, 100, 4096},
      {3199, 4000, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lead " << c.lead << " burst " << c.burst << " max " << c.max);
    Signal signal;
    signal.Noise(c.lead).Burst(c.burst).Noise(30000);
    Rig s = Open(signal);
    const int64_t start = static_cast<int64_t>(c.lead);
    const int64_t end = start + static_cast<int64_t>(c.burst);
    std::vector<int16_t> heard;
    std::vector<Answer> answers = ReadAll(*s.detector, c.max, &heard);

    // The lead is the detector's quarter of a second, or what there was of it,
    // and never a whole answer.
    ASSERT_EQ(s.detector->lead_samples(), kRate / 4);
    const int64_t lead = std::min<int64_t>({s.detector->lead_samples(), start, c.max - 1});
    const int64_t first = start - lead;
    const int64_t last = end + s.detector->tail_samples();
    ASSERT_EQ(heard.size(), static_cast<size_t>(last - first));
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), signal.samples.begin() + first))
        << "the samples handed out are the device's, in order, from " << first << " to " << last;
    for (const Answer& a : answers) EXPECT_LE(a.count, c.max);
    // The first answer with samples begins with the lead, which the read
    // timestamp had already passed.
    for (const Answer& a : answers) {
      if (a.count <= 0) continue;
      EXPECT_EQ(a.before, start);
      break;
    }
    EXPECT_EQ(answers.back().last_sound, end) << "the last sound ends with the burst";
    EXPECT_LT(answers.back().count, 0) << "the end of the input is reported";
    EXPECT_EQ(answers.back().before, static_cast<int64_t>(signal.size())) << "every sample was read";
  }
}

// A pause inside a sound longer than its tail: the sound after it comes with
// the latest silence before it, never with silence handed out twice.
TEST(SilenceDetector, TheLeadAfterAShortPauseIsOnlyTheSilenceNotYetHandedOut) {
  const int tail = kRate / 5;
  for (int pause : {tail - 1, tail, tail + 1, tail + 100, 2 * tail, 3 * tail}) {
    SCOPED_TRACE(pause);
    Signal signal;
    signal.Noise(8000).Burst(2000).Noise(static_cast<size_t>(pause)).Burst(2000).Noise(20000);
    Rig s = Open(signal);
    std::vector<int16_t> heard;
    ReadAll(*s.detector, 4096, &heard);
    // The first burst with its lead and as much of its tail as the pause
    // holds; then the second with the silence just before it that was not
    // handed out as the first one's tail.
    const int lead = kRate / 4;
    const auto at = [&](int position) { return signal.samples.begin() + position; };
    const int second = 8000 + 2000 + pause;
    const int lead2 = std::min(std::max(0, pause - tail), lead);
    std::vector<int16_t> expected(at(8000 - lead), at(8000 + 2000 + std::min(pause, tail)));
    expected.insert(expected.end(), at(second - lead2), at(second + 2000 + tail));
    EXPECT_EQ(heard, expected);
  }
}

TEST(SilenceDetector, ASilentReadEndsWhereTheNextSoundBegins) {
  for (size_t pause : {200u, 3200u, 9999u, 10000u, 10001u, 25000u}) {
    SCOPED_TRACE(pause);
    Signal signal;
    signal.Noise(6000).Burst(2000).Noise(pause).Burst(2000).Noise(16000);
    const int64_t second = 6000 + 2000 + static_cast<int64_t>(pause);
    Rig s = Open(signal);
    bool reached = false;
    for (const Answer& a : ReadAll(*s.detector)) {
      if (a.count == 0 && a.before < second && a.after > second) {
        ADD_FAILURE() << "a silent read ran over the second sound: " << a.before << ".." << a.after;
      }
      if (a.count > 0 && a.before <= second && second < a.after) reached = true;
      // Between the sounds, the silence measured from the last sound never
      // overshoots the pause.
      if (a.count == 0 && a.last_sound > 0 && a.after <= second) {
        EXPECT_LE(a.after - a.last_sound, static_cast<int64_t>(pause));
      }
    }
    EXPECT_TRUE(reached);
  }
}

TEST(SilenceDetector, BackgroundNoiseIsNotSound) {
  struct Case {
    int noise;  // peak amplitude of the background
    int burst;
    bool heard;
  } cases[] = {
      {24, 600, true}, {24, 100, false}, {600, 6000, true}, {600, 1000, false}, {0, 400, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "noise " << c.noise << " burst " << c.burst);
    Signal signal;
    signal.Noise(8000, c.noise).Burst(4000, c.burst).Noise(16000, c.noise);
    Rig s = Open(signal);
    int64_t handed_out = 0;
    for (const Answer& a : ReadAll(*s.detector)) handed_out += a.count > 0 ? a.count : 0;
    EXPECT_EQ(handed_out > 0, c.heard) << "threshold " << s.detector->threshold();
    if (c.heard) {
      EXPECT_EQ(handed_out, s.detector->lead_samples() + 4000 + s.detector->tail_samples());
    }
  }
}

TEST(SilenceDetector, ASoundAtTheVeryEndOfTheInputIsHandedOut) {
  Signal signal;
  signal.Noise(8000).Burst(1234);  // ends inside a frame
  Rig s = Open(signal);
  std::vector<Answer> answers = ReadAll(*s.detector);
  int64_t handed_out = 0;
  for (const Answer& a : answers) handed_out += a.count > 0 ? a.count : 0;
  EXPECT_EQ(handed_out, s.detector->lead_samples() + 1234);
  EXPECT_EQ(answers.back().last_sound, 9234);
  EXPECT_TRUE(s.device->Ended());
}

TEST(SilenceDetector, AStoppedDeviceAnswersNegativeAndLosesNothing) {
  Signal signal;
  signal.Noise(8000).Burst(3000).Noise(20000);
  Rig s = Open(signal);
  std::vector<int16_t> buffer(4096);
  int64_t handed_out = 0;
  ASSERT_EQ(s.detector->Read(buffer.data(), 4096), 0);  // the first quiet stretch
  s.device->StopRecording();
  // The stopped device says "no more" at once; what was queued waits.
  EXPECT_LT(s.detector->Read(buffer.data(), 4096), 0);
  EXPECT_FALSE(s.device->Ended());
  s.device->StartRecording();
  for (const Answer& a : ReadAll(*s.detector)) handed_out += a.count > 0 ? a.count : 0;
  EXPECT_EQ(handed_out, s.detector->lead_samples() + 3000 + s.detector->tail_samples());
  EXPECT_EQ(s.detector->LastSoundTimestamp(), 11000);
}

TEST(SilenceDetector, ResetEndsTheTailOfTheSoundHeardSoFar) {
  constexpr int kMax = 8192;
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    Signal signal;
    signal.Noise(8000).Burst(1000).Noise(20000);
    Rig s = Open(signal);
    std::vector<int16_t> buffer(kMax);
    int first;
    while ((first = s.detector->Read(buffer.data(), kMax)) == 0) {
    }
    // The lead, the burst and the start of its tail came in one answer.
    const int rest = s.detector->lead_samples() + 1000 + s.detector->tail_samples() - kMax;
    ASSERT_GT(rest, 0);
    ASSERT_EQ(first, kMax);
    if (reset) s.detector->Reset();
    int64_t more = 0;
    for (const Answer& a : ReadAll(*s.detector)) more += a.count > 0 ? a.count : 0;
    EXPECT_EQ(more, reset ? 0 : rest);
  }
}

TEST(SilenceDetector, CalibrationFailsOnADeviceThatIsNotRecording) {
  auto device = port_audio_in_from_samples(std::vector<int16_t>(16000, 0), kRate);
  auto detector = SilenceDetector::Create(device.get());
  EXPECT_EQ(detector->Calibrate(), -1);
}

TEST(SilenceDetector, CalibrationOnAnEmptyInputSucceedsAndTheReadReportsTheEnd) {
  auto device = port_audio_in_from_samples({}, kRate);
  auto detector = SilenceDetector::Create(device.get());
  EXPECT_EQ(device->StartRecording(), 0);
  // An empty file has already ended: calibration finds no samples, and the
  // first read reports the end.
  EXPECT_TRUE(device->Ended());
  EXPECT_EQ(detector->Calibrate(), 0);
  int16_t buffer[16];
  EXPECT_LT(detector->Read(buffer, 16), 0);
}

}  // namespace
