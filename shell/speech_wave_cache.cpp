/*
 * Waves are kept in one list ordered by last use and matched by voice pointer plus key text. Find
 * copies a match out and moves it to the front; after a miss, Store adds a copy at the front and
 * may drop one from the back. Public methods take lock_, which is not recursive, so Locate and
 * MarkHeld take none and rely on their caller's. Throughout, unheld_ must equal the number of
 * entries whose held is false.
 */
#include "shell/speech_wave_cache.h"

#include <flite.h>

void SpeechWaveCache::Key::Add(const char* whitespace, const char* prepunctuation,
                               const char* name, const char* punctuation) {
  // Each part ends with a separator no text holds, so "a b" and "ab" differ.
  for (const char* part : {whitespace, prepunctuation, name, punctuation}) {
    // A null part still gets its separator, so a token "Ready" with nothing around it takes 5 + 4
    // = 9 of the 64 key bytes.
    if (part != nullptr) text_ += part;
    text_ += '\x1f';
  }
}

std::list<SpeechWaveCache::Entry>::iterator SpeechWaveCache::Locate(const cst_voice* voice,
                                                                     const Key& key) {
  auto it = entries_.begin();
  while (it != entries_.end() && (it->voice != voice || it->key != key.text())) ++it;
  return it;
}

void SpeechWaveCache::MarkHeld(Entry& entry) {
  // Counting an entry out twice would wrap the unsigned unheld_ below zero.
  if (entry.held) return;
  entry.held = true;
  --unheld_;
}

bool SpeechWaveCache::Find(const cst_voice* voice, const Key& key, Wave* out) {
  if (!key.Keepable()) return false;
  std::lock_guard<std::mutex> hold(lock_);
  auto it = Locate(voice, key);
  if (it == entries_.end()) return false;
  // Splicing relinks the node without copying samples, and the iterator stays valid for the copy
  // below.
  entries_.splice(entries_.begin(), entries_, it);
  *out = it->wave;
  ++hits_;
  return true;
}

bool SpeechWaveCache::Hold(const cst_voice* voice, const Key& key) {
  if (!key.Keepable()) return false;
  std::lock_guard<std::mutex> hold(lock_);
  auto it = Locate(voice, key);
  if (it == entries_.end()) return false;
  MarkHeld(*it);
  return true;
}

void SpeechWaveCache::Store(const cst_voice* voice, const Key& key, const cst_wave* wave,
                            bool held) {
  if (!key.Keepable() || wave == nullptr || wave->samples == nullptr || wave->num_samples <= 0 ||
      wave->num_samples > kMaxSamples || wave->num_channels <= 0)
    return;
  std::lock_guard<std::mutex> hold(lock_);
  auto it = Locate(voice, key);
  // Two threads can both miss and synthesize the same key; the first wave stays, and its place in
  // the order is unchanged.
  if (it != entries_.end()) {
    if (held) MarkHeld(*it);
    return;
  }
  Entry entry;
  entry.held = held;
  entry.voice = voice;
  entry.key = key.text();
  entry.wave.sample_rate = wave->sample_rate;
  entry.wave.num_channels = wave->num_channels;
  // A wave of several channels holds num_samples frames of num_channels each.
  entry.wave.samples.assign(wave->samples,
                            wave->samples + static_cast<size_t>(wave->num_samples) * wave->num_channels);
  entries_.push_front(std::move(entry));
  if (held) return;
  // The least recently used of the waves not held goes.
  if (++unheld_ > kMaxEntries) {
    // With 16 unheld waves kept, a 17th brings the scan here; it ends at the new front entry at
    // the latest, as that one is unheld.
    for (auto it = entries_.end(); it != entries_.begin();) {
      if ((--it)->held) continue;
      entries_.erase(it);
      --unheld_;
      break;
    }
  }
}

// Held waves go too, while hits_ keeps counting.
void SpeechWaveCache::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  entries_.clear();
  unheld_ = 0;
}

size_t SpeechWaveCache::size() {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_.size();
}

uint64_t SpeechWaveCache::hits() {
  std::lock_guard<std::mutex> hold(lock_);
  return hits_;
}

SpeechWaveCache& GetSpeechWaveCache() {
  // Never destroyed: a speech thread may still be speaking at process exit.
  static SpeechWaveCache* cache = new SpeechWaveCache;
  return *cache;
}
