// How the main window drives the browser: one input event, one timer tick
// and one key-down, each in the host's order of engine calls.  The window and
// the headless tool share these, so a key sent by a test is handled as the
// window handles it.
#pragma once

#include <cstdint>

#include "shell/key_table.h"

class HostBrowser;
struct EngineEvent;

// One input event: suspend drawing, dispatch, resume drawing, draw, run the
// load queue, draw.  Nothing without a browser or for an event of type 0.
void DispatchInput(HostBrowser* browser, EngineEvent* event);

// One tick of the window's timer: the browser's timers, draw, the load
// queue, draw.  Answers the number of load jobs run.
int32_t RunWindowTick(HostBrowser* browser);

// One key-down: the key table makes the engine key and its echo (spoken
// through `speak` unless the recognizer sent the key), then the key event is
// dispatched, and after Enter a key-up event as well.  `held` are the
// modifiers held (kPortModifier*).
void HandleKeyDown(HostBrowser* browser, KeyLatches& latches, uint32_t virtual_key, int64_t held,
                   bool voice_key, void (*speak)(const char* text));
