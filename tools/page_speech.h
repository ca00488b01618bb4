// How the headless commands show the page text a draw hands to speech: one
// `speak "TEXT"` line per text (the 8-bit text read as Latin-1, printed as
// UTF-8), synthesized as well when the command asked for speech.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/speech_output.h"
#include "tools/headless.h"

namespace headless {

// Whether the page texts are synthesized too (LORVASIL_AUDIO_OUT was set and
// speech started).
inline bool& PageSpeechSynthesized() {
  static bool synthesize = false;
  return synthesize;
}

// The speak hook of the commands that draw pages.
inline void PrintPageSpeech(const char* text) {
  if (text == nullptr) return;
  std::fputs(("speak " + headless_quote(headless_latin1_to_utf8(text, std::strlen(text))) + "\n").c_str(), stdout);
  std::fflush(stdout);
  if (PageSpeechSynthesized()) SpeakText(text);
}

}  // namespace headless
