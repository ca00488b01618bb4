/*
 * Waits for speech to fall idle before asking for a read-aloud and repainting the view, and
 * installs the speech hooks.
 */
#include "shell/page_reader.h"

#include "browser/host_browser.h"
#include "layout/display_manager.h"
#include "platform/speech_words.h"
#include "port/thread.h"
#include "shell/speech_output.h"

bool ToggleSpeech(HostBrowser* browser) {
  for (int32_t tries = 0; SpeechBusyFlag.load() != 0; ++tries) {
    // Gives up after 30 sleeps of 100 ms, three seconds in all.
    if (tries == kSpeakWaitTries) return false;
    port_sleep_ms(kSpeakWaitStepMs);
  }
  ReadPageAloud();
  DisplayManager* view = browser != nullptr ? browser->GetViewManager() : nullptr;
  if (view != nullptr) {
    view->Invalidate();
    view->PaintDirtyRects();
  }
  return true;
}

void InstallShellServices() { InstallSpeechHooks(); }
