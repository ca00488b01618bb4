// lorvasil-headless say [--times] TEXT...: speaks each argument in turn
// through the speech output and prints one line per utterance played.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "port/audio.h"
#include "shell/speech_output.h"
#include "tools/headless.h"

namespace {

// Seconds on the monotonic clock (the clock other programs' timers read too).
double MonotonicSeconds(std::chrono::steady_clock::time_point when) {
  return std::chrono::duration<double>(when.time_since_epoch()).count();
}

int RunSay(int argc, char** argv) {
  int first = 1;
  const bool times = argc > 1 && std::strcmp(argv[1], "--times") == 0;
  if (times) ++first;
  if (argc <= first) return headless::Fail("say", "no text given (usage: say [--times] TEXT...)");
  if (!InitSpeechOutput()) return headless::Fail("say", SpeechOutputError());
  using Clock = std::chrono::steady_clock;
  Clock::time_point first_output{}, last_output{};
  SetUtteranceObserver([&](const SpeechUtterance& utterance) {
    if (first_output == Clock::time_point{}) first_output = utterance.output_began;
    last_output = utterance.output_ended;
    std::printf("utterance %d %d %d\n", utterance.tokens, utterance.samples, utterance.sample_rate);
    std::fflush(stdout);
  });
  // Later texts arrive while the first plays, so they wait in the queue.
  const Clock::time_point call = Clock::now();
  for (int i = first; i < argc; ++i) SpeakText(argv[i]);
  // The process ends once the last wave has played; the speech thread's
  // tidying up after it does not hold the exit back.
  WaitUntilSpeechPlayed();
  SetUtteranceObserver(nullptr);
  port_audio_out_reset();  // closes the sound device before the process ends
  if (times && first_output != Clock::time_point{}) {
    std::printf("times %.6f %.6f %.6f\n", MonotonicSeconds(call), MonotonicSeconds(first_output),
                MonotonicSeconds(last_output));
  }
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("say",
                          "say [--times] TEXT...   speak each text in turn, one line per utterance played",
                          RunSay)
