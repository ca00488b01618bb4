// Waves of short utterances said again and again.
//
// The program says the same few words many times: the recognizer's "speak"
// before every word it listens for, key echoes, toolbar names, "Ready".  A
// voice's synthesis is deterministic (the same tokens make the same
// samples), so the wave of a short utterance is kept after it is made and
// handed out again for the same tokens of the same voice, with no synthesis.
// Only utterances of a few short tokens are kept, and only so many of them,
// the least recently used going first; so the cache stays small whatever is
// said.  Waves made ahead for a known set of phrases (the recognizer's
// prompt and confirmations) are held apart from that count until Clear: the
// set is small and fixed, and each of them is wanted again.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

struct cst_wave_struct;
struct cst_voice_struct;

class SpeechWaveCache {
 public:
  // Utterances whose key is longer than this are not kept.
  static constexpr size_t kMaxKeyBytes = 64;
  // Waves of more samples than this are not kept (3 s at 16 kHz).
  static constexpr int kMaxSamples = 48000;
  // At most this many waves are kept, besides those stored to be held.
  static constexpr size_t kMaxEntries = 16;

  // The key of an utterance is built token by token, from everything of a
  // token that synthesis reads.
  class Key {
   public:
    void Clear() { text_.clear(); }
    void Add(const char* whitespace, const char* prepunctuation, const char* name,
             const char* punctuation);
    bool Keepable() const { return !text_.empty() && text_.size() <= kMaxKeyBytes; }
    const std::string& text() const { return text_; }

   private:
    std::string text_;
  };

  // A kept wave: its samples and their format.
  struct Wave {
    int sample_rate = 0;
    int num_channels = 0;
    std::vector<int16_t> samples;
  };

  // Copies the kept wave of `key` for `voice` into `out`; false when none
  // is kept.
  bool Find(const cst_voice_struct* voice, const Key& key, Wave* out);
  // When a wave of `key` for `voice` is kept, holds it from now on (as if
  // stored `held`) and answers true; no copy is made and no hit counted.
  bool Hold(const cst_voice_struct* voice, const Key& key);
  // Keeps a copy of `wave` (unless it is too long or the key is not
  // keepable).  A wave stored `held` (or kept already and stored again
  // with it) is never pushed out by newer ones.
  void Store(const cst_voice_struct* voice, const Key& key, const cst_wave_struct* wave,
             bool held = false);
  void Clear();
  size_t size();
  // How many times Find handed out a kept wave.
  uint64_t hits();

 private:
  struct Entry {
    const cst_voice_struct* voice;
    std::string key;
    Wave wave;
    bool held = false;
  };
  // The entry of `key` for `voice`, or entries_.end(); the lock is held.
  std::list<Entry>::iterator Locate(const cst_voice_struct* voice, const Key& key);
  void MarkHeld(Entry& entry);

  std::mutex lock_;
  std::list<Entry> entries_;  // most recently used first
  size_t unheld_ = 0;         // entries not held
  uint64_t hits_ = 0;
};

// The one cache speech uses.
SpeechWaveCache& GetSpeechWaveCache();
