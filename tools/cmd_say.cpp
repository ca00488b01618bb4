// lorvasil-headless say TEXT...: speaks each argument in turn through the
// speech output and prints one line per utterance played.
#include <cstdio>
#include <mutex>

#include "port/audio.h"
#include "shell/speech_output.h"
#include "tools/headless.h"

static int RunSay(int argc, char** argv) {
  if (argc < 2) return headless::Fail("say", "no text given (usage: say TEXT...)");
  if (!InitSpeechOutput()) return headless::Fail("say", "the cmu_us_kal voice cannot be registered");
  SetUtteranceObserver([](const SpeechUtterance& utterance) {
    std::printf("utterance %d %d %d\n", utterance.tokens, utterance.samples, utterance.sample_rate);
    std::fflush(stdout);
  });
  // Later texts arrive while the first plays, so they wait in the queue.
  for (int i = 1; i < argc; ++i) SpeakText(argv[i]);
  WaitWhileSpeechBusy();
  SetUtteranceObserver(nullptr);
  port_audio_out_reset();  // closes the sound device before the process ends
  return 0;
}

LORVASIL_HEADLESS_COMMAND("say", "say TEXT...   speak each text in turn, one line per utterance played", RunSay)
