// A VoiceActions that writes down everything the recognizer does, together
// with every text handed to SpeakText, as one ordered list of events.
#pragma once

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "shell/speech_output.h"
#include "shell/voice_recognizer.h"

class RecordingVoiceActions : public VoiceActions {
 public:
  // Speech goes nowhere and is written down while this object lives.
  RecordingVoiceActions() {
    setenv("LORVASIL_AUDIO_OUT", "none", 1);
    InitSpeechOutput();
    SetSpeechObserver([this](const char* text) { Add("speak " + std::string(text)); });
  }
  ~RecordingVoiceActions() override {
    WaitWhileSpeechBusy();
    SetSpeechObserver({});
  }

  void KeyDown(uint32_t virtual_key, uint32_t key_data) override {
    Add("down " + std::to_string(virtual_key) + " " + Hex(key_data) +
        (VoiceKeyFlag.load() != 0 ? " flagged" : ""));
  }
  void KeyUp(uint32_t virtual_key, uint32_t key_data) override {
    Add("up " + std::to_string(virtual_key) + " " + Hex(key_data));
  }
  void LoadHomePage() override { Add("home"); }
  void ReadPage() override { Add("read-page"); }
  void StopSpeech() override {
    Add("stop-speech");
    VoiceActions::StopSpeech();
  }
  void HeardWord(const char* word) override { Add("word " + std::string(word)); }
  void ShowMessageBox(const char* text, const char* caption) override {
    Add("box " + std::string(caption) + ": " + text);
  }
  void FatalError(const char* message) override { Add("fatal " + std::string(message)); }

  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }
  // The events of one kind ("speak", "word", "down", ...), without the kind.
  std::vector<std::string> Only(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& event : events()) {
      if (event == kind) out.push_back("");
      if (event.compare(0, kind.size() + 1, kind + " ") == 0) out.push_back(event.substr(kind.size() + 1));
    }
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    events_.clear();
  }

 private:
  static std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
  }
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back(event);
  }

  mutable std::mutex lock_;
  std::vector<std::string> events_;
};
