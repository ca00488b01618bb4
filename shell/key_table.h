// The main window's key table: what each virtual key typed on the handset
// (or injected by the recognizer) becomes for the engine, and the word its
// echo speaks.  The latches are the window's: Shift and Control hold for the
// next key, Caps toggles.
#pragma once

#include <cstdint>

#include "port/window.h"

// Engine key codes of the editing and moving keys.
constexpr int32_t kEngineKeyBackspace = 0x10019;
constexpr int32_t kEngineKeyUp = 0x10003;
constexpr int32_t kEngineKeyDown = 0x10004;
constexpr int32_t kEngineKeyPrevious = 0x1000B;
constexpr int32_t kEngineKeyNext = 0x1000C;
// With the control flag: the directional moves.
constexpr int32_t kEngineKeyLeft = 0x1001A;
constexpr int32_t kEngineKeyRight = 0x1001B;

// The word a typed character echoes while the focus is a password field.
constexpr char kPasswordEcho[] = "STAR";

struct KeyLatches {
  int32_t shift = 0;
  int32_t caps = 0;     // complemented by Caps: non-zero means capitals
  int32_t control = 0;
};

struct KeyAction {
  bool makes_event = false;  // false for the state keys
  int32_t key_code = 0;      // the key-down event's key
  uint8_t flags = 0;         // its event flags (control for Ctrl+C, Ctrl+V, Ctrl+arrows)
  bool key_up_after = false; // Enter: a key-up event follows
  const char* echo = nullptr;  // the word to speak, or null
  bool speak = false;          // the echo is spoken (not for a recognizer's key)
};

// One key-down.  `held` are the modifiers physically held (kPortModifier*):
// a held Shift makes every letter a capital, a held Shift turns Tab into
// Left (Tab alone is Right), a held Control gives the arrows the control
// flag (Left and Right then become the directional moves left and right).  `voice_key` says the recognizer injected the key: its echo is not
// spoken (the caller clears the flag for every key).  `password` says the
// focus is a password field: typed characters echo as "STAR".
KeyAction TranslateKeyDown(KeyLatches& latches, uint32_t virtual_key, int64_t held, bool voice_key,
                           bool password);
