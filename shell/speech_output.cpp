#include "shell/speech_output.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "document/text_node.h"
#include "port/audio.h"
#include "shell/speech_libraries.h"
#include "shell/speech_wave_cache.h"

// Flite's own messages (a diphone the voice lacks, a word it cannot say) go
// through this function; defining it here makes them print nothing, so stderr
// carries only the program's own warnings.  The programs export it (see
// shell/extra.cmake), so the library, loaded later, binds to this one.
extern "C" int cst_errmsg(const char* /*format*/, ...) { return 0; }

std::atomic<cst_voice*> SpeechVoice{nullptr};
std::atomic<int32_t> SpeakStopFlag{0};
std::atomic<const char*> SpeechCurrentText{nullptr};

namespace {

// Why speech output is not available (empty while it is, or not tried yet).
std::string& SpeechOutputErrorText() {
  static std::string* text = new std::string;
  return *text;
}

// Speech threads reserve 4 MB of stack.
constexpr size_t kSpeechThreadStack = 4 * 1024 * 1024;
// Utterances are cut once they already hold more than this many tokens.
constexpr int kMaxUtteranceTokens = 150;
// Flite's time for a token grows with the square of its length (20,000
// letters take minutes, and no stop can cut in); longer tokens are spoken as
// pieces of this many bytes.
constexpr size_t kMaxTokenBytes = 64;

// The speech lock: guards SpeechBusyFlag's test-and-set together with the
// queue, and the recognizer's priority changes that go with them.
std::mutex g_speech_lock;
// Signalled (under the speech lock) whenever speech becomes idle or the last
// wave of everything handed to speech has been output, so the threads that
// wait for either go on at once.  Never destroyed: a speech thread may still
// be tidying up at process exit.
std::condition_variable& SpeechSignal() {
  static std::condition_variable* signal = new std::condition_variable;
  return *signal;
}
// True from the moment the playing text has output its last wave while no
// other text waits, until the next SpeakText; guarded by the speech lock.
bool g_all_played = false;

// Never destroyed: a speech thread may still be finishing at process exit.
SpeechQueue& Queue() {
  static SpeechQueue* queue = new SpeechQueue;
  return *queue;
}

std::mutex g_recognizer_lock;
PortThread* g_recognizer_thread = nullptr;

std::mutex g_hook_lock;
std::function<void(const char*)> g_speech_observer;
std::function<void(const SpeechUtterance&)> g_utterance_observer;
std::function<void()> g_stop_ready_hook;

template <typename F>
F Copy(const F& hook) {
  std::lock_guard<std::mutex> hold(g_hook_lock);
  return hook;
}

void SetRecognizerPriority(int priority) {
  std::lock_guard<std::mutex> hold(g_recognizer_lock);
  if (g_recognizer_thread != nullptr) port_thread_set_priority(g_recognizer_thread, priority);
}

// Marks speech idle and wakes every waiter; the speech lock is held.
void BecomeIdle() {
  SpeechBusyFlag.store(0);
  SetRecognizerPriority(PORT_THREAD_PRIORITY_HIGHEST);
  SpeechSignal().notify_all();
}

char* CopyText(const char* text) {
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

// Frees a copy handed to the speech output; the current-text word never keeps
// pointing at freed memory.
void FreeText(char* text) {
  const char* expected = text;
  SpeechCurrentText.compare_exchange_strong(expected, nullptr);
  std::free(text);
}

bool IsPlainOutput(const char* output_type) {
  return std::strcmp(output_type, "play") == 0 || std::strcmp(output_type, "none") == 0;
}

cst_utterance* NewTokenUtterance(const ShellFlite& flite, cst_relation** tokens) {
  cst_utterance* utterance = flite.new_utterance();
  *tokens = flite.utt_relation_create(utterance, "Token");
  return utterance;
}

// Reads a token stream token by token, handing out over-long tokens in
// pieces of kMaxTokenBytes.
class TokenReader {
 public:
  TokenReader(const ShellFlite& flite, cst_tokenstream* stream) : flite_(flite), stream_(stream) {}

  bool AtEnd() const { return rest_.empty() && flite_.ts_eof(stream_) != 0; }

  const char* Next() {
    if (rest_.empty()) {
      const char* token = flite_.ts_get(stream_);
      first_ = true;
      size_t length = std::strlen(token);
      if (length <= kMaxTokenBytes) {
        last_ = true;
        return token;
      }
      rest_.assign(token, length);
    } else {
      first_ = false;
    }
    size_t n = std::min(rest_.size(), kMaxTokenBytes);
    piece_.assign(rest_, 0, n);
    rest_.erase(0, n);
    last_ = rest_.empty();
    return piece_.c_str();
  }

  // The token (or piece) just read begins a token of the text: the break
  // rule applies before it, and the whitespace and prepunctuation are its.
  bool first() const { return first_; }
  // It ends a token of the text: the postpunctuation is its.
  bool last() const { return last_; }

 private:
  const ShellFlite& flite_;
  cst_tokenstream* stream_;
  std::string rest_;
  std::string piece_;
  bool first_ = true;
  bool last_ = true;
};

}  // namespace

// ---------------------------------------------------------------------------
// SpeechQueue

SpeechQueue::~SpeechQueue() { Clear(); }

int SpeechQueue::Push(char* text) {
  if (count_ >= kCapacity) return -1;
  texts_[write_] = text;
  write_ = (write_ + 1) % kCapacity;
  ++count_;
  return 0;
}

char* SpeechQueue::Pop() {
  if (count_ == 0) return nullptr;
  char* text = texts_[read_];
  texts_[read_] = nullptr;
  read_ = (read_ + 1) % kCapacity;
  --count_;
  return text;
}

void SpeechQueue::Clear() {
  while (char* text = Pop()) FreeText(text);
  read_ = 0;
  write_ = 0;
  count_ = 0;
}

// ---------------------------------------------------------------------------
// Process-wide state

void SetRecognizerThread(PortThread* thread) {
  std::lock_guard<std::mutex> hold(g_recognizer_lock);
  g_recognizer_thread = thread;
}

PortThread* GetRecognizerThread() {
  std::lock_guard<std::mutex> hold(g_recognizer_lock);
  return g_recognizer_thread;
}

bool InitSpeechOutput() {
  static std::once_flag once;
  std::call_once(once, [] {
    const ShellFlite* flite = shell_flite(&SpeechOutputErrorText());
    if (flite == nullptr) return;
    flite->flite_init();
    SpeechVoice.store(flite->register_cmu_us_kal(nullptr));
    if (SpeechVoice.load() == nullptr) {
      SpeechOutputErrorText() = "the cmu_us_kal voice cannot be registered";
    }
  });
  return SpeechVoice.load() != nullptr;
}

std::string SpeechOutputError() {
  InitSpeechOutput();
  return SpeechOutputErrorText();
}

void set_speak_stop(int value) { SpeakStopFlag.store(value); }
int get_speak_stop() { return SpeakStopFlag.load(); }
void HaltSpeech() { set_speak_stop(1); }
void InstallSpeechHooks() {
  SetSpeakTextHook(SpeakText);
  SetStopReadyHook(FreePageTextBuffer);
  // The text of a link that takes the focus is spoken as it is laid out.
  SetFocusSpeechOutput(SpeakText);
}

int IsSpeechBusy() { return SpeechBusyFlag.load(); }

namespace {

template <typename Condition>
bool WaitForSpeech(int timeout_ms, Condition condition) {
  std::unique_lock<std::mutex> hold(g_speech_lock);
  if (timeout_ms < 0) {
    SpeechSignal().wait(hold, condition);
    return true;
  }
  return SpeechSignal().wait_for(hold, std::chrono::milliseconds(timeout_ms), condition);
}

// The text that plays has output its last wave: when nothing else waits,
// everything handed to speech has now been played.
void LastWaveOutput() {
  std::lock_guard<std::mutex> hold(g_speech_lock);
  if (Queue().Count() != 0) return;
  g_all_played = true;
  SpeechSignal().notify_all();
}

}  // namespace

bool WaitWhileSpeechBusy(int timeout_ms) {
  return WaitForSpeech(timeout_ms, [] { return SpeechBusyFlag.load() == 0; });
}

bool WaitUntilSpeechPlayed(int timeout_ms) {
  return WaitForSpeech(timeout_ms, [] { return SpeechBusyFlag.load() == 0 || g_all_played; });
}

void SetSpeechObserver(std::function<void(const char*)> observer) {
  std::lock_guard<std::mutex> hold(g_hook_lock);
  g_speech_observer = std::move(observer);
}

void SetUtteranceObserver(std::function<void(const SpeechUtterance&)> observer) {
  std::lock_guard<std::mutex> hold(g_hook_lock);
  g_utterance_observer = std::move(observer);
}

void SetStopReadyHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> hold(g_hook_lock);
  g_stop_ready_hook = std::move(hook);
}

// ---------------------------------------------------------------------------
// Speaking

namespace {

// Hands a copy of `text` to speech: it waits in the queue while another text
// plays, or speech is marked busy and the copy is returned for the caller to
// speak (null otherwise).
char* TakeText(const char* text) {
  if (text == nullptr) return nullptr;
  if (auto observer = Copy(g_speech_observer)) observer(text);
  char* copy = CopyText(text);
  if (copy == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(g_speech_lock);
  g_all_played = false;
  SpeechCurrentText.store(copy);
  SetRecognizerPriority(PORT_THREAD_PRIORITY_NORMAL);
  if (SpeechBusyFlag.load() != 0) {
    // Another text plays (or its thread is starting): this one waits, in
    // call order.  A stop requested for the playing text stays in force.
    if (Queue().Push(copy) != 0) FreeText(copy);
    return nullptr;
  }
  // Busy from now on, so a caller that waits while speech is busy really
  // waits, even before the thread has started.  A stop left over from
  // earlier must not silence this text.
  set_speak_stop(0);
  SpeechBusyFlag.store(1);
  return copy;
}

}  // namespace

void SpeakText(const char* text) {
  char* copy = TakeText(text);
  if (copy == nullptr) return;
  PortThread* thread =
      port_thread_create(SpeechThreadProc, copy, kSpeechThreadStack, PORT_THREAD_PRIORITY_HIGHEST);
  if (thread != nullptr) {
    port_thread_detach(thread);
    return;
  }
  // No thread: the text is not spoken, and nothing may be left waiting while
  // speech is idle.
  FreeText(copy);
  std::lock_guard<std::mutex> hold(g_speech_lock);
  Queue().Clear();
  BecomeIdle();
}

void SpeakTextAndWait(const char* text) {
  char* copy = TakeText(text);
  if (copy == nullptr) {
    WaitWhileSpeechBusy();
    return;
  }
  // The caller would only wait for a speech thread: it does the thread's
  // work itself and is spared starting and waking one.  The recognizer is
  // lowered while speech plays so that speech goes first; speaking itself,
  // it has nothing to give way to.
  if (port_thread_is_current(GetRecognizerThread())) {
    SetRecognizerPriority(PORT_THREAD_PRIORITY_HIGHEST);
  }
  SpeechThreadProc(copy);
}

uint32_t SpeechThreadProc(void* argument) {
  char* text = static_cast<char*>(argument);
  InitSpeechOutput();
  while (text != nullptr) {
    speak_text_stoppable(text, SpeechVoice.load(), "play");
    FreeText(text);
    std::lock_guard<std::mutex> hold(g_speech_lock);
    text = Queue().Pop();
    if (text == nullptr) {
      BecomeIdle();
    } else {
      // A stop asks the text that plays to stop.  One that came after the
      // last token of the text before (or was obeyed by it) has done its
      // work: the texts it meant were taken from the queue with it.
      set_speak_stop(0);
    }
  }
  return 0;
}

void StopSpeech() {
  std::lock_guard<std::mutex> hold(g_speech_lock);
  Queue().Clear();
  HaltSpeech();
}

void StopReady() {
  // The stop is asked for first: the queue is emptied (or every waiting text
  // would play while the caller waits) and the flag set, so nothing of the
  // text that plays can follow the beep.  The beep cuts the wave that is
  // playing short and is heard at once.
  StopSpeech();
  port_audio_beep();
  WaitWhileSpeechBusy();
  if (auto hook = Copy(g_stop_ready_hook)) hook();
}

namespace {

// Flite is loaded: the wave was made by it.
float play_or_save_wave(const ShellFlite& flite, const cst_wave* wave, const char* output_type,
                        int append) {
  if (wave == nullptr || output_type == nullptr) return 0.0f;
  float seconds =
      wave->sample_rate > 0 ? static_cast<float>(wave->num_samples) / wave->sample_rate : 0.0f;
  if (std::strcmp(output_type, "play") == 0) {
    // An utterance whose text was stopped while it was being synthesized is
    // not played.
    port_audio_play(wave->samples, static_cast<size_t>(wave->num_samples), wave->sample_rate,
                    wave->num_channels, &SpeakStopFlag);
  } else if (std::strcmp(output_type, "none") != 0) {
    // Flite's writers take a wave they may read, never change.
    auto* writable = const_cast<cst_wave*>(wave);
    if (append != 0) {
      flite.cst_wave_append_riff(writable, output_type);
    } else {
      flite.cst_wave_save_riff(writable, output_type);
    }
  }
  return seconds;
}

}  // namespace

float play_or_save_utterance(cst_utterance* utterance, const char* output_type, int append) {
  // An utterance exists only once Flite is loaded.
  const ShellFlite* flite = shell_flite_if_loaded();
  if (flite == nullptr || utterance == nullptr) return 0.0f;
  return play_or_save_wave(*flite, flite->utt_wave(utterance), output_type, append);
}

namespace {

// Synthesis with the voice runs one utterance at a time: Flite's voice is not
// shared safely between threads, and the speech loop and the waves made ahead
// (PrepareSpeechWaves) both synthesize.  Never destroyed: either may still
// be synthesizing at process exit.
std::mutex& SynthesisLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Cuts `text` into the utterances speaking it makes: at the voice's break
// rule, and once an utterance already holds more than kMaxUtteranceTokens
// tokens; a token longer than kMaxTokenBytes is read as pieces.  Each
// utterance with tokens is handed, with its wave cache key and its token
// count, to `each(utterance, key, tokens, last)`, which takes it over (it
// frees it, or has it synthesized); `last` is true for the text's last one.
// With `stoppable`, the stop flag is tested before every token, and a stop
// ends the walk (and is cleared).
template <typename Each>
void ForEachUtterance(const ShellFlite& flite, const char* text, cst_voice* voice, bool stoppable,
                      Each each) {
  const cst_features* features = voice->features;
  cst_tokenstream* stream = flite.ts_open_string(
      text, flite.get_param_string(features, "text_whitespace", *flite.cst_ts_default_whitespacesymbols),
      flite.get_param_string(features, "text_singlecharsymbols", *flite.cst_ts_default_singlecharsymbols),
      flite.get_param_string(features, "text_prepunctuation", *flite.cst_ts_default_prepunctuationsymbols),
      flite.get_param_string(features, "text_postpunctuation", *flite.cst_ts_default_postpunctuationsymbols));
  if (stream == nullptr) return;
  cst_breakfunc breaks = flite.default_utt_break;
  if (flite.feat_present(features, "utt_break")) breaks = flite.val_breakfunc(flite.feat_val(features, "utt_break"));

  cst_relation* tokens = nullptr;
  cst_utterance* utterance = NewTokenUtterance(flite, &tokens);
  int count = 0;
  TokenReader reader(flite, stream);
  SpeechWaveCache::Key key;
  while (!reader.AtEnd() || count > 0) {
    const char* token = reader.Next();
    if (stoppable && get_speak_stop() == 1) {
      set_speak_stop(0);
      break;
    }
    if (token[0] == '\0' || count > kMaxUtteranceTokens ||
        (reader.first() && flite.relation_head(tokens) != nullptr &&
         breaks(stream, token, tokens) != 0)) {
      const bool last = reader.AtEnd() && token[0] == '\0';
      // An utterance without tokens (a text of whitespace only) makes no sound.
      if (flite.relation_head(tokens) != nullptr) {
        each(utterance, key, count, last);
      } else {
        flite.delete_utterance(utterance);
      }
      utterance = nullptr;
      // At the end of the text, a last token that starts an utterance of its
      // own ("Hello. World") is still spoken.
      if (last) break;
      utterance = NewTokenUtterance(flite, &tokens);
      count = 0;
      key.Clear();
    }
    const char* whitespace = reader.first() ? stream->whitespace : "";
    const char* prepunctuation = reader.first() ? stream->prepunctuation : "";
    const char* punctuation = reader.last() ? stream->postpunctuation : "";
    cst_item* item = flite.relation_append(tokens, nullptr);
    flite.item_set_string(item, "name", token);
    flite.item_set_string(item, "whitespace", whitespace);
    flite.item_set_string(item, "prepunctuation", prepunctuation);
    flite.item_set_string(item, "punc", punctuation);
    key.Add(whitespace, prepunctuation, token, punctuation);
    flite.item_set_int(item, "file_pos", stream->file_pos);
    flite.item_set_int(item, "line_number", stream->line_number);
    ++count;
  }
  if (utterance != nullptr) flite.delete_utterance(utterance);
  flite.ts_close(stream);
}

}  // namespace

float speak_text_stoppable(const char* text, cst_voice* voice, const char* output_type) {
  // A voice exists only once Flite is loaded.
  const ShellFlite* flite = shell_flite_if_loaded();
  if (text == nullptr || voice == nullptr || output_type == nullptr || flite == nullptr) {
    return 0.0f;
  }
  if (!IsPlainOutput(output_type)) {
    cst_wave* empty = flite->new_wave();
    empty->num_channels = 1;
    empty->sample_rate = 16000;
    flite->cst_wave_save_riff(empty, output_type);
    flite->delete_wave(empty);
  }

  float total_seconds = 0.0f;
  SpeechWaveCache& cache = GetSpeechWaveCache();
  SpeechWaveCache::Wave kept;
  auto speak = [&](cst_utterance* utterance, const SpeechWaveCache::Key& key, int count,
                   bool last) {
    // A short utterance said before (or made ahead) is not synthesized again.
    cst_utterance* done = nullptr;
    const cst_wave* wave = nullptr;
    cst_wave kept_record{};
    bool found = cache.Find(voice, key, &kept);
    std::unique_lock<std::mutex> synthesis;
    if (!found) {
      synthesis = std::unique_lock<std::mutex>(SynthesisLock());
      // Made ahead while this waited for the lock?
      found = cache.Find(voice, key, &kept);
    }
    if (found) {
      if (synthesis.owns_lock()) synthesis.unlock();
      flite->delete_utterance(utterance);
      kept_record.sample_rate = kept.sample_rate;
      kept_record.num_channels = kept.num_channels;
      kept_record.num_samples = static_cast<int>(kept.samples.size()) / kept.num_channels;
      kept_record.samples = kept.samples.data();
      wave = &kept_record;
    } else {
      // Flite frees the utterance itself when synthesis fails.
      done = flite->flite_do_synth(utterance, voice, flite->utt_synth_tokens);
      wave = done != nullptr ? flite->utt_wave(done) : nullptr;
      cache.Store(voice, key, wave);
      synthesis.unlock();
    }
    if (wave != nullptr) {
      const auto began = std::chrono::steady_clock::now();
      total_seconds += play_or_save_wave(*flite, wave, output_type, 1);
      const auto ended = std::chrono::steady_clock::now();
      if (auto observer = Copy(g_utterance_observer); observer) {
        observer(SpeechUtterance{count, wave->num_samples, wave->sample_rate, wave->num_channels,
                                 began, ended});
      }
      // The text's last wave is out: a waiter for the end of playing need
      // not wait for the tidying up below.
      if (last && std::strcmp(output_type, "play") == 0) LastWaveOutput();
    }
    if (done != nullptr) flite->delete_utterance(done);
  };
  ForEachUtterance(*flite, text, voice, /*stoppable=*/true, speak);
  return total_seconds;
}

void MakeSpeechWavesAhead(const std::vector<std::string>& texts) {
  if (!InitSpeechOutput()) return;
  const ShellFlite* flite = shell_flite_if_loaded();
  cst_voice* voice = SpeechVoice.load();
  SpeechWaveCache& cache = GetSpeechWaveCache();
  auto make = [&](cst_utterance* utterance, const SpeechWaveCache::Key& key, int, bool) {
    std::unique_lock<std::mutex> synthesis;
    // Kept already (said meanwhile, or by an earlier session): held from now on.
    bool kept = !key.Keepable() || cache.Hold(voice, key);
    if (!kept) {
      synthesis = std::unique_lock<std::mutex>(SynthesisLock());
      kept = cache.Hold(voice, key);
    }
    if (kept) {
      flite->delete_utterance(utterance);
      return;
    }
    // Flite frees the utterance itself when synthesis fails.
    cst_utterance* done = flite->flite_do_synth(utterance, voice, flite->utt_synth_tokens);
    if (done == nullptr) return;
    cache.Store(voice, key, flite->utt_wave(done), /*held=*/true);
    flite->delete_utterance(done);
  };
  for (const std::string& text : texts) {
    ForEachUtterance(*flite, text.c_str(), voice, /*stoppable=*/false, make);
  }
}
