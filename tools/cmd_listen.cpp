// lorvasil-headless listen [--times] FILE.wav: voice input with a WAV file as
// the microphone, printing what the recognizer does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "shell/speech_output.h"
#include "shell/voice_recognizer.h"
#include "tools/headless.h"

namespace {

// Prints one transcript line per event, in the order they happen.
class TranscriptActions : public VoiceActions {
 public:
  // Being static, this can be called from the capture-free lambda that RunListen installs as
  // speech observer, with no instance at hand.
  static void Line(const std::string& line) {
    // The text, its newline and the flush happen under one lock, so lines sent from different
    // threads cannot mix, and a reader on a pipe gets each one at once.
    std::lock_guard<std::mutex> hold(Lock());
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  // A key down and its key up make one line.
  void KeyDown(uint32_t virtual_key, uint32_t) override {
    Line("key " + std::to_string(virtual_key));
  }
  void KeyUp(uint32_t, uint32_t) override {}
  void LoadHomePage() override { Line("home"); }
  void ReadPage() override {
    ReadPageAloud();
    Line("read-page");
  }
  void StopSpeech() override {
    Line("stop-speech");
    VoiceActions::StopSpeech();
  }
  // HeardWord measures from this stamp, so an utterance's end has to be reported before its word.
  void UtteranceEnded() override { utterance_ended_ = std::chrono::steady_clock::now(); }
  void HeardWord(const char* word) override {
    // How long the word took from the end of its utterance to its result.
    double delay = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             utterance_ended_)
                       .count();
    // Only the maximum is kept: results after 120, 340 and 90 ms leave 340.
    slowest_result_ms_ = std::max(slowest_result_ms_, delay);
    ++words_;
    // An empty word prints as a bare "word" with no trailing space.
    Line(word[0] != '\0' ? std::string("word ") + word : std::string("word"));
  }
  void ShowMessageBox(const char* text, const char* caption) override {
    // Kept rather than printed, because RunListen puts it inside its own failure message; a later
    // message replaces an earlier one.
    failure_ = std::string(caption) + ": " + text;
  }
  void FatalError(const char* message) override {
    failure_ = message;
    while (!failure_.empty() && failure_.back() == '\n') failure_.pop_back();
  }

  const std::string& failure() const { return failure_; }
  int words() const { return words_; }
  double slowest_result_ms() const { return slowest_result_ms_; }

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  std::string failure_;
  std::chrono::steady_clock::time_point utterance_ended_;
  int words_ = 0;
  double slowest_result_ms_ = 0.0;
};

int RunListen(int argc, char** argv) {
  const bool times = argc > 1 && std::strcmp(argv[1], "--times") == 0;
  if (times) {
    // Dropping the option leaves the file at argv[1] in both forms, so the count check and the
    // uses of argv[1] need no second case.
    --argc;
    ++argv;
  }
  if (argc != 2) return headless::Fail("listen", "usage: listen [--times] FILE.wav");
  // The final 1 replaces a value already in the environment, so the argument wins; the output
  // variable below passes 0 and keeps the caller's.
  setenv("LORVASIL_AUDIO_IN", argv[1], 1);
  // Nothing needs to be heard: speech goes nowhere unless asked for.
  setenv("LORVASIL_AUDIO_OUT", "none", 0);
  InitSpeechOutput();
  // Installed before recognition starts, so that speech set off by the first word is also printed.
  SetSpeechObserver([](const char* text) { TranscriptActions::Line("speak " + headless_quote(text)); });

  TranscriptActions actions;
  DoRecognize(actions);
  VoiceOutcome outcome = WaitForRecognizer();
  // Speech may outlast the recognizer; the observer is removed only once it is idle, so late
  // "speak" lines still appear.
  WaitWhileSpeechBusy();
  SetSpeechObserver({});

  switch (outcome) {
    case VoiceOutcome::kEnded:
      if (times) {
        std::printf("times %d words, slowest result %.1f ms after its utterance ended\n",
                    actions.words(), actions.slowest_result_ms());
      }
      return 0;
    case VoiceOutcome::kNoAudioDevice:
      return headless::Fail("listen", "no audio input (" + actions.failure() + "): " + argv[1]);
    case VoiceOutcome::kInitFailed:
      return headless::Fail("listen", "initialization failed");
    case VoiceOutcome::kNoLibrary:
      return headless::Fail("listen", "voice input is not available (" + actions.failure() + ")");
    case VoiceOutcome::kNoDecoder:
      return headless::Fail("listen", "the decoder could not be made from " +
                                          VoiceInstallFolder() + "/vocetra.arg");
    default:
      return headless::Fail("listen", actions.failure().empty() ? "voice input did not start"
                                                                 : actions.failure());
  }
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("listen",
                          "listen FILE.wav   voice input from a WAV file, as a transcript",
                          RunListen)
