// The key words of the headless commands: each is the key a keyboard sends
// (a Windows virtual key and the modifiers held), which the window's key
// table turns into the engine's key and its spoken echo.
#pragma once

#include <cstdint>
#include <string>

#include "port/window.h"

namespace headless {

struct KeyWord {
  const char* word;
  uint32_t virtual_key;
  int64_t held;
};
inline constexpr KeyWord kKeyWords[] = {
    {"TAB", 9, 0},
    {"RIGHT", 39, 0},
    {"SHIFT+TAB", 9, kPortModifierShift},
    {"LEFT", 37, 0},
    {"UP", 38, 0},
    {"DOWN", 40, 0},
    {"CTRL+UP", 38, kPortModifierControl},
    {"CTRL+DOWN", 40, kPortModifierControl},
    {"CTRL+LEFT", 37, kPortModifierControl},
    {"CTRL+RIGHT", 39, kPortModifierControl},
    {"ENTER", 13, 0},
    {"SPACE", 32, 0},
    {"BACKSPACE", 8, 0},
};

// The key of a word, or false for an unknown word.  A capital letter is its
// key with Shift held.
inline bool KeyOf(const std::string& word, KeyWord* key) {
  for (const KeyWord& known : kKeyWords) {
    if (word == known.word) {
      *key = known;
      return true;
    }
  }
  if (word.size() != 1) return false;
  char c = word[0];
  if (c >= 'a' && c <= 'z') {
    *key = {nullptr, static_cast<uint32_t>(c - 'a' + 'A'), 0};
  } else if (c >= 'A' && c <= 'Z') {
    *key = {nullptr, static_cast<uint32_t>(c), kPortModifierShift};
  } else if (c >= '0' && c <= '9') {
    *key = {nullptr, static_cast<uint32_t>(c), 0};
  } else {
    return false;
  }
  return true;
}

}  // namespace headless
