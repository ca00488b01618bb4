// The recognizer loop over synthetic input: square tone bursts whose edges
// sit on exact samples, a decoder that answers scripted hypotheses, and a
// recorder of everything the loop says and sends.
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "tests/shell/recording_voice_actions.h"
#include "tests/shell/voice_test_audio.h"

namespace {

// Drives RecognizerLoop with generated audio and compares its entire ordered list of spoken
// phrases, words and key events with an expected one. A Signal supplies the samples, an input
// device hands them to the loop, and the decoder ignores their content, counting them per
// utterance and answering with the next scripted word. Both RunLoop overloads raise the global
// VoiceActiveFlag before the loop and gather the results afterwards. VoiceKeyFlag is global as
// well, so tests that expect key presses clear it when they finish.
constexpr int kRate = 16000;

// Builds the input piece by piece. The seed carries on from one Noise call to the next, so
// stretches differ from each other but every run gets identical samples.
struct Signal {
  std::vector<int16_t> samples;
  uint32_t seed = 99;
  Signal& Noise(size_t count) {
    voice_test::AppendNoise(&samples, count, &seed);
    return *this;
  }
  Signal& Burst(size_t count) {
    // The sign flips every 16 samples, giving a 32-sample period, or 500 Hz at 16000 samples per
    // second. Starting at full amplitude, far above the noise peak of 24, puts the edge of the
    // sound on an exact sample.
    for (size_t i = 0; i < count; ++i) samples.push_back((i / 16) % 2 ? 5000 : -5000);
    return *this;
  }
};

class ScriptedDecoder : public VoiceDecoder {
 public:
  explicit ScriptedDecoder(std::deque<std::string> hypotheses, int start_result = 0)
      : hypotheses_(std::move(hypotheses)), start_result_(start_result) {}

  int StartUtterance() override {
    // The entry is opened even when start_result_ reports failure, so a test can still see how
    // much audio was fed after a failed start.
    utterances.push_back(0);
    in_utterance_ = true;
    return start_result_;
  }
  int ProcessRaw(const int16_t*, int count) override {
    // A negative count would be a read error passed on as a length. It is tallied here and kept
    // out of the utterance total, which it would otherwise reduce.
    if (count < 0) negative_counts++;
    if (!in_utterance_) fed_outside++;
    if (!utterances.empty() && count > 0) utterances.back() += count;
    return count;
  }
  int EndUtterance() override {
    in_utterance_ = false;
    return 0;
  }
  std::string Hypothesis() override {
    // Once the script runs out, further utterances yield an empty hypothesis instead of failing.
    if (hypotheses_.empty()) return "";
    std::string h = hypotheses_.front();
    hypotheses_.pop_front();
    return h;
  }

  std::vector<int64_t> utterances;  // samples fed to each utterance
  int negative_counts = 0;
  int fed_outside = 0;

 private:
  std::deque<std::string> hypotheses_;
  int start_result_;
  bool in_utterance_ = false;
};

// Samples in memory that fail once, with -2, when the read position reaches
// `fail_at`; or that refuse to start recording.
class FlakyInput : public PortAudioInput {
 public:
  FlakyInput(std::vector<int16_t> samples, size_t fail_at, bool refuse_start = false)
      : PortAudioInput(kRate), inner_(port_audio_in_from_samples(samples, kRate)),
        size_(samples.size()), fail_at_(fail_at), refuse_start_(refuse_start) {}
  int StartRecording() override { return refuse_start_ ? -1 : inner_->StartRecording(); }
  int StopRecording() override { return inner_->StopRecording(); }
  int Read(int16_t* samples, int max) override {
    // The check comes before the inner read, so the failing call consumes nothing and the next one
    // continues at the same sample. It triggers on the first read at or past fail_at_, which need
    // not be exactly there, and a fail_at_ beyond the end never triggers.
    if (!failed_ && position_ >= fail_at_ && position_ < size_) {
      failed_ = true;
      return -2;
    }
    int n = inner_->Read(samples, max);
    if (n > 0) position_ += static_cast<size_t>(n);
    return n;
  }
  bool Ended() const override { return inner_->Ended(); }
  // The samples are already in memory, so there is nothing to wait for.
  void WaitForData(uint32_t) override {}

 private:
  std::unique_ptr<PortAudioInput> inner_;
  size_t size_;
  size_t position_ = 0;
  size_t fail_at_;
  bool refuse_start_;
  bool failed_ = false;
};

using Events = std::vector<std::string>;

struct LoopRun {
  Events events;
  std::vector<int64_t> utterances;
  int negative_counts;
  int fed_outside;
};

LoopRun RunLoop(PortAudioInput& device, ScriptedDecoder& decoder) {
  RecordingVoiceActions actions;
  VoiceActiveFlag = 1;
  RecognizerLoop(decoder, device, actions);
  // The loop itself has to clear the flag on its way out, including when initialization fails.
  EXPECT_EQ(VoiceActiveFlag.load(), 0);
  return {actions.events(), decoder.utterances, decoder.negative_counts, decoder.fed_outside};
}

LoopRun RunLoop(const Signal& signal, std::deque<std::string> hypotheses, int start_result = 0) {
  auto device = port_audio_in_from_samples(signal.samples, kRate);
  ScriptedDecoder decoder(std::move(hypotheses), start_result);
  return RunLoop(*device, decoder);
}

TEST(RecognizerLoop, AnUtteranceEndsOnlyWhenMoreThan10000SamplesOfSilenceFollowTheLastSound) {
  struct Case {
    size_t pause;
    size_t utterances;
  } cases[] = {{3000, 1}, {9999, 1}, {10000, 1}, {10001, 2}, {10002, 2}, {30000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pause);
    Signal signal;
    signal.Noise(8000).Burst(3000).Noise(c.pause).Burst(3000).Noise(20000);
    LoopRun run = RunLoop(signal, {"FORWARD", "BACKWARD"});
    ASSERT_EQ(run.utterances.size(), c.utterances);
    if (c.utterances == 1) {
      // Both bursts went to the one utterance.
      EXPECT_GE(run.utterances[0], 6000);
      EXPECT_EQ(run.events, (Events{"speak speak", "word FORWARD", "down 39 0x1 flagged",
                                    "up 39 0x1", "speak speak", "speak voice input ended\n"}));
    } else {
      EXPECT_EQ(run.events,
                (Events{"speak speak", "word FORWARD", "down 39 0x1 flagged", "up 39 0x1",
                        "speak speak", "word BACKWARD", "down 37 0x1 flagged", "up 37 0x1",
                        "speak speak", "speak voice input ended\n"}));
    }
    EXPECT_EQ(run.negative_counts, 0);
    EXPECT_EQ(run.fed_outside, 0);
    VoiceKeyFlag = 0;
  }
}

TEST(RecognizerLoop, OnlyTheFirstWordOfTheHypothesisCounts) {
  Signal signal;
  signal.Noise(8000).Burst(3000).Noise(20000).Burst(3000).Noise(20000);
  LoopRun run = RunLoop(signal, {"  ONE TWO THREE", ""});
  // Leading blanks are skipped and TWO THREE is dropped. The empty second hypothesis still records
  // a word event, but leads to no confirmation or key, just the next prompt.
  EXPECT_EQ(run.events, (Events{"speak speak", "word ONE", "speak one", "down 49 0x20001 flagged",
                                "up 49 0x20001", "speak speak", "word ", "speak speak",
                                "speak voice input ended\n"}));
  VoiceKeyFlag = 0;
}

TEST(RecognizerLoop, QuitEndsVoiceInputBeforeTheRestOfTheInput) {
  Signal signal;
  signal.Noise(8000).Burst(3000).Noise(20000).Burst(3000).Noise(20000);
  LoopRun run = RunLoop(signal, {"QUIT", "FORWARD"});
  // No prompt follows QUIT, and the second burst never opens an utterance.
  EXPECT_EQ(run.events,
            (Events{"speak speak", "word QUIT", "speak QUIT", "speak voice input ended\n"}));
  EXPECT_EQ(run.utterances.size(), 1u);
  EXPECT_EQ(LastVoiceOutcome(), VoiceOutcome::kEnded);
}

TEST(RecognizerLoop, InputEndingInsideAnUtteranceStillActsOnIt) {
  Signal signal;
  signal.Noise(8000).Burst(3000).Noise(2000);  // far less than the end silence
  LoopRun run = RunLoop(signal, {"HOME"});
  // The prompt is not repeated after the word, unlike in runs where enough silence closes the
  // utterance before the input ends.
  EXPECT_EQ(run.events, (Events{"speak speak", "word HOME", "home", "speak voice input ended\n"}));
}

TEST(RecognizerLoop, AFailedReadIsReportedAndNeverFedToTheDecoder) {
  Signal signal;
  signal.Noise(8000).Burst(9000).Noise(20000).Burst(3000).Noise(20000);
  // Fails in the middle of the first burst.
  FlakyInput device(signal.samples, 12000);
  ScriptedDecoder decoder({"DOT", "HOME", "SPEAK"});
  LoopRun run = RunLoop(device, decoder);
  EXPECT_EQ(run.negative_counts, 0);
  // The failure ends the first utterance; the rest of the burst is the next.
  EXPECT_EQ(run.events,
            (Events{"speak speak", "speak recognition failed code two", "word DOT", "speak dot",
                    "down 190 0x340001 flagged", "up 190 0x340001", "speak speak", "word HOME",
                    "home", "speak speak", "word SPEAK", "read-page", "speak speak",
                    "speak voice input ended\n"}));
  ASSERT_EQ(run.utterances.size(), 3u);
  // The burst with its lead and tail: nothing was lost around the failure.
  EXPECT_EQ(run.utterances[0] + run.utterances[1], kRate / 4 + 9000 + kRate / 5);
  VoiceKeyFlag = 0;
}

TEST(RecognizerLoop, AFailedReadWhileWaitingForSoundListensAgain) {
  Signal signal;
  signal.Noise(30000).Burst(3000).Noise(20000);
  FlakyInput device(signal.samples, 12000);  // during the first quiet stretch
  ScriptedDecoder decoder({"STOP"});
  LoopRun run = RunLoop(device, decoder);
  // With no utterance open, the failure is followed by a fresh prompt and takes no hypothesis from
  // the script.
  EXPECT_EQ(run.events,
            (Events{"speak speak", "speak recognition failed code two", "speak speak",
                    "word STOP", "stop-speech", "speak speak", "speak voice input ended\n"}));
  EXPECT_EQ(run.utterances.size(), 1u);
}

TEST(RecognizerLoop, AnUtteranceThatCannotStartIsReportedAndDecodingGoesOn) {
  Signal signal;
  signal.Noise(8000).Burst(3000).Noise(20000);
  LoopRun run = RunLoop(signal, {"COLON"}, -1);
  EXPECT_EQ(run.events,
            (Events{"speak speak", "speak recognition failed code one", "word COLON",
                    "speak colon", "down 186 0x270001 flagged", "up 186 0x270001", "speak speak",
                    "speak voice input ended\n"}));
  // The whole burst reached the decoder despite the failed start.
  EXPECT_GE(run.utterances.at(0), 3000);
  VoiceKeyFlag = 0;
}

TEST(RecognizerLoop, ADeviceThatCannotRecordFailsInitialization) {
  Signal signal;
  signal.Noise(8000);
  // The failure position lies beyond the 8000 samples, leaving the refused start as the sole
  // cause. Neither the prompt nor the closing phrase is spoken.
  FlakyInput device(signal.samples, 100000, /*refuse_start=*/true);
  ScriptedDecoder decoder({});
  LoopRun run = RunLoop(device, decoder);
  EXPECT_EQ(run.events, (Events{"speak initialization failed\n"}));
  EXPECT_EQ(LastVoiceOutcome(), VoiceOutcome::kInitFailed);
}

TEST(RecognizerLoop, AnEmptyInputEndsVoiceInput) {
  LoopRun run = RunLoop(Signal(), {});
  EXPECT_EQ(run.events, (Events{"speak speak", "speak voice input ended\n"}));
  EXPECT_TRUE(run.utterances.empty());
}

}  // namespace

// The phrases made ahead of a session are exactly what the loop says on its
// own, each once: the prompt, the confirmation of every word of the table
// and the end of voice input.
TEST(RecognizerLoop, ThePhrasesMadeAheadAreWhatTheLoopSays) {
  std::deque<std::string> words;
  Signal signal;
  signal.Noise(8000);
  for (const std::string& word : VoiceVocabulary()) {
    // QUIT ends the session, so it is held back and added last; any word after it would go
    // unheard.
    if (word == "QUIT") continue;
    words.push_back(word);
    // A pause of 12000 exceeds the 10000-sample limit, so each burst becomes its own utterance and
    // takes one word.
    signal.Burst(3000).Noise(12000);
  }
  words.push_back("QUIT");
  signal.Burst(3000).Noise(12000);
  LoopRun run = RunLoop(signal, words);
  // Merged or missed bursts would shift words and leave phrases unsaid, so the counts must agree
  // before the phrases are compared.
  ASSERT_EQ(run.utterances.size(), words.size());

  // A set, because the prompt is spoken again for each utterance.
  std::set<std::string> said;
  const std::string kind = "speak ";
  for (const std::string& event : run.events) {
    if (event.compare(0, kind.size(), kind) == 0) said.insert(event.substr(kind.size()));
  }
  const std::vector<std::string> phrases = VoiceSpokenPhrases();
  // Equal sizes prove that the list has no duplicates, which the set comparison below would hide.
  EXPECT_EQ(std::set<std::string>(phrases.begin(), phrases.end()).size(), phrases.size());
  EXPECT_EQ(std::set<std::string>(phrases.begin(), phrases.end()), said);
  EXPECT_EQ(phrases.front(), kVoicePrompt);
  VoiceKeyFlag = 0;
}
