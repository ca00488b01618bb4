#include "shell/speech_output.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "port/audio.h"
#include "shell/speech_wave_cache.h"
#include "tests/port/temp_dir.h"
#include "tests/port/wav_reader.h"

namespace {

// Words without punctuation, so only the token limit cuts utterances.
std::string Words(int count) {
  static const char* const kWords[] = {"river", "garden", "window", "yellow",
                                       "morning", "table", "music", "paper"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += kWords[i % 8];
  }
  return text;
}

bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Speech goes to a WAV file; every utterance output is recorded.  A test may
// hold the speech thread inside its first utterance until a condition holds.
class SpeechOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = temp_.Path("speech.wav");
    setenv("LORVASIL_AUDIO_OUT", path_.c_str(), 1);
    port_audio_out_reset();
    ASSERT_TRUE(InitSpeechOutput());
    SetUtteranceObserver([this](const SpeechUtterance& utterance) { Record(utterance); });
  }

  void TearDown() override {
    hold_first_ = nullptr;
    give_up_holding_ = true;
    EXPECT_TRUE(WaitWhileSpeechBusy(30000));
    SetUtteranceObserver(nullptr);
    SetSpeechObserver(nullptr);
    SetStopReadyHook(nullptr);
    set_speak_stop(0);
    port_audio_out_reset();
  }

  void Record(const SpeechUtterance& utterance) {
    int index;
    {
      std::lock_guard<std::mutex> hold(lock_);
      tokens_.push_back(utterance.tokens);
      samples_.push_back(utterance.samples);
      EXPECT_EQ(utterance.sample_rate, 8000);
      EXPECT_EQ(utterance.channels, 1);
      index = static_cast<int>(tokens_.size());
    }
    if (index == 1 && hold_first_) {
      first_played_ = true;
      EXPECT_TRUE(WaitFor([this] { return give_up_holding_ || hold_first_(); }));
    }
  }

  // Speaks `text`, then returns while its thread is held after the first
  // utterance, until `release` answers true.
  void SpeakAndHold(const std::string& text, std::function<bool()> release) {
    hold_first_ = std::move(release);
    SpeakText(text.c_str());
    ASSERT_TRUE(WaitFor([this] { return first_played_.load(); }));
  }

  std::vector<int> Tokens() {
    std::lock_guard<std::mutex> hold(lock_);
    return tokens_;
  }
  long TotalSamples() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::accumulate(samples_.begin(), samples_.end(), 0L);
  }
  void Forget() {
    std::lock_guard<std::mutex> hold(lock_);
    tokens_.clear();
    samples_.clear();
  }

  TempDir temp_{"speech"};
  std::string path_;
  std::mutex lock_;
  std::vector<int> tokens_;
  std::vector<int> samples_;
  std::function<bool()> hold_first_;
  std::atomic<bool> first_played_{false};
  std::atomic<bool> give_up_holding_{false};
};

TEST_F(SpeechOutputTest, SpokenTextLandsInTheWaveFileAsAudibleSpeech) {
  // The thread is held after its first utterance until the busy word has
  // been read: Flite writing to a file can finish the whole text before this
  // thread runs again on a loaded machine.
  std::atomic<bool> checked{false};
  hold_first_ = [&checked] { return checked.load(); };
  SpeakText("Hello there. How are you today?");
  // Busy as soon as SpeakText returns, so a caller that waits really waits.
  EXPECT_EQ(IsSpeechBusy(), 1);
  checked = true;
  ASSERT_TRUE(WaitWhileSpeechBusy(10000));
  // The voice's break rule cuts after the full stop.
  EXPECT_EQ(Tokens(), (std::vector<int>{2, 4}));

  WavContents wav = ReadWav(path_);
  ASSERT_TRUE(wav.ok);
  EXPECT_EQ(wav.rate, 8000);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(static_cast<long>(wav.frames()), TotalSamples());
  EXPECT_GT(wav.seconds(), 1.0);
  EXPECT_LT(wav.seconds(), 4.0);
  EXPECT_GT(wav.Rms(), 0.02);
  // Speech, not a constant: the loudest tenth of a second is far above the
  // quietest.
  double loudest = 0, quietest = 1;
  for (size_t at = 0; at + 800 <= wav.samples.size(); at += 800) {
    loudest = std::max(loudest, wav.Rms(at, at + 800));
    quietest = std::min(quietest, wav.Rms(at, at + 800));
  }
  EXPECT_GT(loudest, 10 * quietest + 0.01);
}

TEST_F(SpeechOutputTest, LongTextWithoutPunctuationIsCutAfter151Tokens) {
  SpeakText(Words(400).c_str());
  ASSERT_TRUE(WaitWhileSpeechBusy(20000));
  EXPECT_EQ(Tokens(), (std::vector<int>{151, 151, 98}));
  WavContents wav = ReadWav(path_);
  EXPECT_EQ(static_cast<long>(wav.frames()), TotalSamples());
}

TEST_F(SpeechOutputTest, QuickTextsAreSpokenOneAfterAnotherInCallOrder) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    Forget();
    SpeakText("river");
    SpeakText("garden window");
    SpeakText("yellow morning table");
    ASSERT_TRUE(WaitWhileSpeechBusy(10000));
    EXPECT_EQ(Tokens(), (std::vector<int>{1, 2, 3}));
  }
}

// A caller that only needs speech to have been heard goes on once the last
// wave of the last text is out, never after an earlier text.
TEST_F(SpeechOutputTest, WaitUntilSpeechPlayedReturnsOnceEveryTextHasPlayed) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    Forget();
    SpeakText("garden window. Yellow morning");
    SpeakText("river");
    ASSERT_TRUE(WaitUntilSpeechPlayed(10000));
    EXPECT_EQ(Tokens(), (std::vector<int>{2, 2, 1}));
    ASSERT_TRUE(WaitWhileSpeechBusy(10000));
  }
  // Idle speech has played everything.
  EXPECT_TRUE(WaitUntilSpeechPlayed(0));
}

TEST_F(SpeechOutputTest, StopReadyCutsALongTextAfterTheCurrentUtterance) {
  int hook_calls = 0;
  SetStopReadyHook([&] { ++hook_calls; });
  // Held until the stop is requested; the queue must be empty by then.
  SpeakAndHold(Words(400), [] { return get_speak_stop() == 1; });
  SpeakText("garden window");
  SpeakText("yellow morning table");
  StopReady();
  EXPECT_EQ(IsSpeechBusy(), 0);
  EXPECT_EQ(Tokens(), (std::vector<int>{151}));
  EXPECT_EQ(get_speak_stop(), 0);  // the loop that obeyed it cleared it
  EXPECT_EQ(hook_calls, 1);
}

// The stop button is heard: the beep comes after what was played of the long
// text, ends the output, and cuts the text short of the uncut run; while
// idle it is one beep and nothing else.
TEST_F(SpeechOutputTest, StopReadyEndsTheOutputWithTheBeep) {
  const std::string text = "The river runs past the garden. " + Words(40) + ". Morning comes. " +
                           Words(60) + ". Paper and music.";
  SpeakText(text.c_str());
  ASSERT_TRUE(WaitWhileSpeechBusy(20000));
  const size_t uncut = ReadWav(path_).samples.size();
  ASSERT_GT(uncut, 8000u * 10);

  // The tone of the beep: a 1 kHz square wave of +-8192 at the file's 8000 Hz.
  auto ends_with_beep = [](const std::vector<int16_t>& samples) {
    if (samples.size() < 800) return false;
    for (size_t i = 0; i < 800; ++i) {
      int16_t expected = (i / 4) % 2 == 0 ? 8192 : -8192;
      if (samples[samples.size() - 800 + i] != expected) return false;
    }
    return true;
  };
  for (bool idle : {false, true}) {
    SCOPED_TRACE(idle ? "idle" : "while speaking");
    port_audio_out_reset();
    std::remove(path_.c_str());
    Forget();
    first_played_ = false;
    if (!idle) SpeakAndHold(text, [] { return get_speak_stop() == 1; });
    StopReady();
    EXPECT_EQ(IsSpeechBusy(), 0);
    WavContents wav = ReadWav(path_);
    ASSERT_TRUE(wav.ok);
    EXPECT_TRUE(ends_with_beep(wav.samples));
    if (idle) {
      EXPECT_EQ(wav.samples.size(), 800u) << "the beep alone";
    } else {
      EXPECT_EQ(Tokens().size(), 1u);
      EXPECT_EQ(wav.samples.size(), static_cast<size_t>(TotalSamples()) + 800u);
      EXPECT_LT(wav.samples.size(), uncut);
    }
  }
}

// STOP while a text plays, then a new text: the playing text stops after its
// current utterance (the new text does not cancel the stop), the text that
// waited is dropped, and the new one is heard, also when the stop came during
// the last utterance of the playing text.
TEST_F(SpeechOutputTest, StopSpeechStopsThePlayingTextAndTheNextTextIsHeard) {
  const struct {
    std::string playing;
    std::vector<int> tokens;
  } cases[] = {
      {Words(400), {151, 3}},
      {"river", {1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tokens[0]);
    Forget();
    first_played_ = false;
    std::atomic<bool> release{false};
    SpeakAndHold(c.playing, [&] { return release.load(); });
    SpeakText("garden window");
    StopSpeech();
    SpeakText("yellow morning table");
    release = true;
    ASSERT_TRUE(WaitWhileSpeechBusy(10000));
    hold_first_ = nullptr;
    EXPECT_EQ(Tokens(), c.tokens);
  }
}

TEST_F(SpeechOutputTest, The257thWaitingTextIsDropped) {
  std::vector<std::string> seen;
  SetSpeechObserver([&](const char* text) { seen.emplace_back(text); });
  std::atomic<bool> release{false};
  SpeakAndHold("river", [&] { return release.load(); });
  for (int i = 0; i < SpeechQueue::kCapacity; ++i) SpeakText("yellow");
  SpeakText("music paper");  // two tokens: must never be heard
  release = true;
  ASSERT_TRUE(WaitWhileSpeechBusy(20000));
  std::vector<int> expected(1 + SpeechQueue::kCapacity, 1);
  EXPECT_EQ(Tokens(), expected);
  // The observer sees every text handed in, the dropped one too.
  ASSERT_EQ(seen.size(), 1u + SpeechQueue::kCapacity + 1u);
  EXPECT_EQ(seen.front(), "river");
  EXPECT_EQ(seen.back(), "music paper");
}

TEST_F(SpeechOutputTest, StopWhileIdleLeavesSpeechIdleAndTheNextTextIsHeard) {
  const std::pair<const char*, void (*)()> stops[] = {
      {"StopSpeech", StopSpeech}, {"HaltSpeech", HaltSpeech}, {"StopReady", StopReady}};
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    Forget();
    stop();
    EXPECT_EQ(IsSpeechBusy(), 0);
    SpeakText("garden window");
    ASSERT_TRUE(WaitWhileSpeechBusy(10000));
    EXPECT_EQ(Tokens(), (std::vector<int>{2}));
  }
}

TEST_F(SpeechOutputTest, NullAndBlankTextsSpeakNothing) {
  const char* const texts[] = {nullptr, "", "   ", "\n\n\t "};
  for (const char* text : texts) SpeakText(text);
  ASSERT_TRUE(WaitWhileSpeechBusy(10000));
  EXPECT_TRUE(Tokens().empty());
  for (const char* text : texts) {
    EXPECT_EQ(speak_text_stoppable(text, SpeechVoice.load(), "none"), 0.0f);
  }
  EXPECT_TRUE(Tokens().empty());
}

// Utterances are cut at the voice's break rule; a last token that starts an
// utterance of its own is spoken too.
TEST_F(SpeechOutputTest, UtterancesFollowTheVoicesBreakRule) {
  const struct {
    std::string text;
    std::vector<int> tokens;
  } cases[] = {
      {"Hello. World", {1, 1}},
      {"Hello there. How are you? Fine.", {2, 3, 1}},
      {"one, two; three four", {4}},
      {"first paragraph\n\nsecond paragraph", {2, 2}},
      {"river. garden", {2}},  // no capital after the full stop: one utterance
      // A token of 300 letters is spoken as 5 pieces of at most 64 bytes
      // (Flite's time grows with the square of a token's length).
      {"Start " + std::string(300, 'a') + " end.", {7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    Forget();
    speak_text_stoppable(c.text.c_str(), SpeechVoice.load(), "none");
    EXPECT_EQ(Tokens(), c.tokens);
  }
}

TEST_F(SpeechOutputTest, FileOutputTypeWritesEveryUtteranceToOneRiffFile) {
  std::string file = temp_.Path("speech_file.wav");
  float seconds = speak_text_stoppable("Hello there. How are you? Fine.", SpeechVoice.load(),
                                       file.c_str());
  EXPECT_EQ(Tokens(), (std::vector<int>{2, 3, 1}));
  WavContents wav = ReadWav(file);
  ASSERT_TRUE(wav.ok);
  EXPECT_EQ(wav.rate, 8000);
  EXPECT_EQ(static_cast<long>(wav.frames()), TotalSamples());
  EXPECT_NEAR(seconds, wav.seconds(), 0.01);
  EXPECT_GT(wav.Rms(), 0.02);
  std::remove(file.c_str());
  // Nothing was played.
  EXPECT_FALSE(ReadWav(path_).ok);

  Forget();
  float none_seconds = speak_text_stoppable("Hello there.", SpeechVoice.load(), "none");
  EXPECT_NEAR(none_seconds, static_cast<float>(TotalSamples()) / 8000, 0.001);
  EXPECT_FALSE(ReadWav(path_).ok);
}

// A short utterance said again is the kept wave of its first saying, sample
// for sample the wave synthesis makes; long utterances are not kept, and the
// cache keeps its newest waves only.
TEST_F(SpeechOutputTest, ShortUtterancesSaidAgainReuseTheirWave) {
  SpeechWaveCache& cache = GetSpeechWaveCache();
  cache.Clear();
  cst_voice* voice = SpeechVoice.load();
  auto say_to_file = [&](const std::string& text, const char* name) {
    std::string file = temp_.Path(name);
    speak_text_stoppable(text.c_str(), voice, file.c_str());
    WavContents wav = ReadWav(file);
    std::remove(file.c_str());
    EXPECT_TRUE(wav.ok) << name;
    return wav.samples;
  };
  const uint64_t hits = cache.hits();
  std::vector<int16_t> first = say_to_file("Ready", "first.wav");
  EXPECT_EQ(cache.hits(), hits);
  std::vector<int16_t> again = say_to_file("Ready", "again.wav");
  EXPECT_EQ(cache.hits(), hits + 1);
  cache.Clear();
  std::vector<int16_t> fresh = say_to_file("Ready", "fresh.wav");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(again, first);
  EXPECT_EQ(fresh, first);

  // Each utterance of a text is kept on its own; the same word with other
  // punctuation is another utterance.
  cache.Clear();
  speak_text_stoppable("Hello. World", voice, "none");
  EXPECT_EQ(cache.size(), 2u);
  speak_text_stoppable("Hello.", voice, "none");
  EXPECT_EQ(cache.hits(), hits + 2);
  speak_text_stoppable("Hello!", voice, "none");
  EXPECT_EQ(cache.hits(), hits + 2);
  EXPECT_EQ(cache.size(), 3u);

  // Twenty words make a key too long to keep.
  cache.Clear();
  speak_text_stoppable(Words(20).c_str(), voice, "none");
  EXPECT_EQ(cache.size(), 0u);

  // The oldest waves go first.
  const char* const words[] = {"one", "two", "three", "four", "five", "six", "seven",
                               "eight", "nine", "ten", "eleven", "twelve", "thirteen",
                               "fourteen", "fifteen", "sixteen", "seventeen", "eighteen"};
  for (const char* word : words) speak_text_stoppable(word, voice, "none");
  EXPECT_EQ(cache.size(), SpeechWaveCache::kMaxEntries);
  const uint64_t before = cache.hits();
  speak_text_stoppable("eighteen", voice, "none");
  EXPECT_EQ(cache.hits(), before + 1);
  speak_text_stoppable("one", voice, "none");
  EXPECT_EQ(cache.hits(), before + 1);
  cache.Clear();
}

// Waves made ahead are the waves saying would make, are held while newer
// waves push the others out, and making them plays nothing, tells no
// observer and leaves a requested stop for the text it was meant for.
TEST_F(SpeechOutputTest, WavesMadeAheadAreHeldAndPlayedWithoutSynthesis) {
  SpeechWaveCache& cache = GetSpeechWaveCache();
  cache.Clear();
  cst_voice* voice = SpeechVoice.load();
  auto say_to_file = [&](const char* text, const char* name) {
    std::string file = temp_.Path(name);
    speak_text_stoppable(text, voice, file.c_str());
    WavContents wav = ReadWav(file);
    std::remove(file.c_str());
    EXPECT_TRUE(wav.ok) << name;
    return wav.samples;
  };
  std::vector<int16_t> fresh_p = say_to_file("P", "fresh-p.wav");
  std::vector<int16_t> fresh_two = say_to_file("Ready. Set", "fresh-two.wav");
  cache.Clear();
  Forget();

  int spoken = 0;
  SetSpeechObserver([&spoken](const char*) { ++spoken; });
  // "P" is kept already (said before), "Ready. Set" is two utterances, and a
  // text of twenty words is too long to keep.
  speak_text_stoppable("P", voice, "none");
  set_speak_stop(1);
  const uint64_t hits = cache.hits();
  MakeSpeechWavesAhead({"P", "Ready. Set", Words(20)});
  EXPECT_EQ(get_speak_stop(), 1);
  set_speak_stop(0);
  EXPECT_EQ(spoken, 0);
  EXPECT_EQ(Tokens(), (std::vector<int>{1}));  // only the "P" said above
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.hits(), hits);
  EXPECT_FALSE(ReadWav(path_).ok);

  // Newer waves push out none of them.
  for (int i = 0; i < static_cast<int>(SpeechWaveCache::kMaxEntries) + 4; ++i) {
    const std::string word = std::string("ba") + static_cast<char>('a' + i);
    speak_text_stoppable(word.c_str(), voice, "none");
  }
  EXPECT_EQ(cache.size(), SpeechWaveCache::kMaxEntries + 3);
  EXPECT_EQ(say_to_file("P", "again-p.wav"), fresh_p);
  EXPECT_EQ(say_to_file("Ready. Set", "again-two.wav"), fresh_two);
  EXPECT_EQ(cache.hits(), hits + 3);
  cache.Clear();
  EXPECT_EQ(cache.size(), 0u);
}

// The recognizer yields to speech: normal priority while speech plays, the
// highest again once speech is idle.
// A caller that would only wait for speech speaks the text itself while
// speech is idle; a text that already plays goes first, and the call returns
// once both are spoken.
TEST_F(SpeechOutputTest, SpeakTextAndWaitReturnsOnceItsTextAndAnyBeforeItAreSpoken) {
  std::mutex ids_lock;
  std::vector<std::thread::id> ids;
  std::vector<std::string> said;
  SetUtteranceObserver([&](const SpeechUtterance& utterance) {
    Record(utterance);
    std::lock_guard<std::mutex> hold(ids_lock);
    ids.push_back(std::this_thread::get_id());
  });
  SetSpeechObserver([&](const char* text) { said.emplace_back(text); });
  const std::thread::id caller = std::this_thread::get_id();

  SpeakTextAndWait("river");
  EXPECT_EQ(IsSpeechBusy(), 0);
  EXPECT_EQ(Tokens(), (std::vector<int>{1}));
  EXPECT_EQ(ids, (std::vector<std::thread::id>{caller}));

  Forget();
  ids.clear();
  std::atomic<bool> release{false};
  SpeakAndHold("garden window", [&] { return release.load(); });
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
  });
  SpeakTextAndWait("yellow morning table");
  releaser.join();
  EXPECT_EQ(IsSpeechBusy(), 0);
  EXPECT_EQ(Tokens(), (std::vector<int>{2, 3}));
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], caller);
  EXPECT_EQ(ids[1], ids[0]) << "the waiting text is spoken by the thread that played before it";
  EXPECT_EQ(said, (std::vector<std::string>{"river", "garden window", "yellow morning table"}));

  // A null text speaks nothing and only waits.
  SpeakTextAndWait(nullptr);
  EXPECT_EQ(IsSpeechBusy(), 0);
  EXPECT_EQ(Tokens(), (std::vector<int>{2, 3}));
}

TEST_F(SpeechOutputTest, RecognizerThreadRunsAtNormalPriorityWhileSpeechPlays) {
  struct Recognizer {
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
  } recognizer;
  PortThread* thread = port_thread_create(
      [](void* raw) -> uint32_t {
        auto* r = static_cast<Recognizer*>(raw);
        r->tid = static_cast<pid_t>(syscall(SYS_gettid));
        while (!r->done) port_sleep_ms(5);
        return 0;
      },
      &recognizer, 0, PORT_THREAD_PRIORITY_NORMAL);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(WaitFor([&] { return recognizer.tid.load() != 0; }));
  auto nice_of = [&] { return getpriority(PRIO_PROCESS, static_cast<id_t>(recognizer.tid.load())); };
  bool may_raise = port_thread_set_priority(thread, PORT_THREAD_PRIORITY_HIGHEST) == 0;
  SetRecognizerThread(thread);

  std::atomic<bool> release{false};
  SpeakAndHold("river", [&] { return release.load(); });
  int while_playing = nice_of();
  release = true;
  ASSERT_TRUE(WaitWhileSpeechBusy(10000));
  int when_idle = nice_of();
  SetRecognizerThread(nullptr);
  recognizer.done = true;
  port_thread_join(thread);

  EXPECT_EQ(while_playing, 0);
  if (!may_raise) GTEST_SKIP() << "raising a thread's priority is not permitted here";
  EXPECT_LT(when_idle, 0);
}

// The recognizer that speaks a text itself has nothing to give way to: it
// speaks at its own raised priority and keeps it afterwards.
TEST_F(SpeechOutputTest, TheRecognizerSpeakingItselfKeepsItsPriority) {
  struct Recognizer {
    PortThread* thread = nullptr;
    std::atomic<bool> registered{false};
    std::atomic<int> while_speaking{1000};
    std::atomic<int> after{1000};
  } recognizer;
  SetUtteranceObserver([&](const SpeechUtterance&) {
    recognizer.while_speaking = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  });
  recognizer.thread = port_thread_create(
      [](void* raw) -> uint32_t {
        auto* r = static_cast<Recognizer*>(raw);
        while (!r->registered) port_sleep_ms(1);
        SpeakTextAndWait("river");
        r->after = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        return 0;
      },
      &recognizer, 0, PORT_THREAD_PRIORITY_HIGHEST);
  ASSERT_NE(recognizer.thread, nullptr);
  SetRecognizerThread(recognizer.thread);
  recognizer.registered = true;
  ASSERT_TRUE(WaitFor([&] { return recognizer.after.load() != 1000; }));
  SetRecognizerThread(nullptr);
  port_thread_join(recognizer.thread);
  EXPECT_EQ(recognizer.while_speaking.load(), recognizer.after.load());
  if (recognizer.after.load() >= 0) GTEST_SKIP() << "raising a thread's priority is not permitted here";
}

TEST(SpeechQueueTest, KeepsArrivalOrderAcrossTheWrapAndRefusesThe257th) {
  SpeechQueue queue;
  auto text = [](int n) {
    std::string s = "text " + std::to_string(n);
    char* copy = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
  };
  int next_in = 0, next_out = 0;
  for (; next_in < 200; ++next_in) ASSERT_EQ(queue.Push(text(next_in)), 0);
  for (; next_out < 150; ++next_out) {
    char* out = queue.Pop();
    ASSERT_STREQ(out, ("text " + std::to_string(next_out)).c_str());
    std::free(out);
  }
  // 50 wait; fill to 256 across the end of the ring.
  for (; next_in < 150 + SpeechQueue::kCapacity; ++next_in) ASSERT_EQ(queue.Push(text(next_in)), 0);
  EXPECT_EQ(queue.Count(), SpeechQueue::kCapacity);
  char* refused = text(-1);
  EXPECT_EQ(queue.Push(refused), -1);
  std::free(refused);
  while (char* out = queue.Pop()) {
    EXPECT_STREQ(out, ("text " + std::to_string(next_out++)).c_str());
    std::free(out);
  }
  EXPECT_EQ(next_out, next_in);
  // Clear frees what waits (checked by the sanitizer build) and empties it.
  queue.Push(text(1));
  queue.Push(text(2));
  queue.Clear();
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(queue.Pop(), nullptr);
}

}  // namespace

// The shell's start-up connects the view's speak hook to SpeakText and makes
// StopReady free the collected page text.
TEST_F(SpeechOutputTest, SpeechHooksReachSpeakTextAndStopReadyFreesThePageText) {
  std::vector<std::string> seen;
  SetSpeechObserver([&](const char* text) { seen.emplace_back(text); });
  InstallSpeechHooks();
  SpeakThroughHook("garden window");
  ASSERT_TRUE(WaitWhileSpeechBusy(30000));
  EXPECT_EQ(seen, (std::vector<std::string>{"garden window"}));
  EXPECT_EQ(Tokens(), (std::vector<int>{2}));
  AppendPageText("collected", 9);
  StopReady();
  EXPECT_EQ(PageTextBuffer, nullptr);
  SetSpeakTextHook(nullptr);
}
