/*
 * Turns key-downs, input events and timer ticks into engine calls. HandleKeyDown sends its events
 * through DispatchInput, which, like RunWindowTick, runs the load queue between two draws. The
 * first draw shows the state before the jobs run, the second what they changed.
 */
#include "shell/window_input.h"

#include "document/engine_event.h"
#include "shell/engine_interface.h"

void DispatchInput(HostBrowser* browser, EngineEvent* event) {
  if (browser == nullptr || event == nullptr || event->type == 0) return;
  EngineSuspendDraw(browser);
  EngineDispatchEvent(browser, event);
  EngineResumeDraw(browser);
  EngineDraw(browser);
  EngineRunLoadQueue(browser);
  EngineDraw(browser);
}

int32_t RunWindowTick(HostBrowser* browser) {
  if (browser == nullptr) return 0;
  EngineRunTimers(browser);
  EngineDraw(browser);
  int32_t jobs = EngineRunLoadQueue(browser);
  EngineDraw(browser);
  return jobs;
}

void HandleKeyDown(HostBrowser* browser, KeyLatches& latches, uint32_t virtual_key, int64_t held,
                   bool voice_key, void (*speak)(const char* text)) {
  // Asked before the dispatch, because handling the key may move the focus.
  const bool password = browser != nullptr && EngineFocusIsPassword(browser) != 0;
  KeyAction action = TranslateKeyDown(latches, virtual_key, held, voice_key, password);
  // Comes before the makes_event test, so a key without an event can still be echoed.
  if (action.speak && speak != nullptr) speak(action.echo);
  if (!action.makes_event) return;
  EngineEvent event;
  event.type = kEventKeyDown;
  event.x = action.key_code;
  event.flags = action.flags;
  DispatchInput(browser, &event);
  if (action.key_up_after) {
    EngineEvent up;
    up.type = kEventKeyUp;
    up.x = action.key_code;
    DispatchInput(browser, &up);
  }
}
