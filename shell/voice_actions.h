// What the recognizer thread asks of the rest of the program.
//
// The application window implements this: key messages go to the main window
// and are handled before the call returns; HOME and SPEAK act on the engine,
// which only the UI thread may enter, so the window hands them to its UI
// thread and returns once they are done.  Every call comes from the
// recognizer thread.
#pragma once

#include <cstdint>

class VoiceActions {
 public:
  virtual ~VoiceActions() = default;

  // A key-down or key-up message to the main window: the Windows virtual-key
  // number and the message's second parameter (repeat count and scan code).
  virtual void KeyDown(uint32_t virtual_key, uint32_t key_data) = 0;
  virtual void KeyUp(uint32_t virtual_key, uint32_t key_data) = 0;

  // HOME: loads "local://home.html" into the chrome's content frame (or the
  // chrome document when the frame has none) and runs the load queue.
  virtual void LoadHomePage() = 0;

  // SPEAK: ReadPageAloud, then invalidate and draw the chrome browser, whose
  // draw collects the page text and speaks it.
  virtual void ReadPage() = 0;

  // STOP: empties the speech queue and stops the text being spoken.  The
  // default calls StopSpeech of the speech output.
  virtual void StopSpeech();

  // The end of an utterance has been found (more than 10,000 samples of
  // silence after its last sound, a failed read or the end of the input);
  // its word is decoded next.  The default does nothing.
  virtual void UtteranceEnded();

  // Each utterance's first word, or "" when the decoder heard nothing, before
  // the recognizer acts on it.  The default does nothing.
  virtual void HeardWord(const char* word);

  // A configuration error for the user (the argument file cannot be opened).
  // The default writes "CAPTION: TEXT" on stderr.
  virtual void ShowMessageBox(const char* text, const char* caption);

  // A failure that ends the process (no audio device, an argument file that
  // does not parse): the default prints the message in the speech library's
  // fatal-error form and exits with status 1.  An implementation that returns
  // instead makes voice input end without starting.
  virtual void FatalError(const char* message);
};
