/*
 * Turns one key press into an action for the caller: an engine event, an echo word, or both. The
 * key number picks a case, the held modifiers and the latches choose between its variants, and the
 * steps after the switch adjust the result for arrows, password fields and injected keys. The
 * latches belong to the caller and carry state from one call to the next, so keys must be passed
 * in the order they were pressed.
 */
#include "shell/key_table.h"

#include "document/engine_event.h"

namespace {

constexpr const char* kDigitWords[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr const char* kLetterWords[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                          "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                          "S", "T", "U", "V", "W", "X", "Y", "Z"};

// The US layout's punctuation keys the handset has no word for: the
// character each types, plain and with Shift.
struct UsPunctuation {
  uint32_t key;
  char plain;
  char shifted;
};
constexpr UsPunctuation kUsPunctuation[] = {
    {187, '=', '+'}, {188, ',', '<'}, {189, '-', '_'}, {192, '`', '~'},
    {219, '[', '{'}, {221, ']', '}'}, {222, '\'', '"'},
};

}  // namespace

KeyAction TranslateKeyDown(KeyLatches& latches, uint32_t key, int64_t held, bool voice_key,
                           bool password) {
  KeyAction action;
  const bool shift_held = (held & kPortModifierShift) != 0;
  const bool control_held = (held & kPortModifierControl) != 0;
  // The Control latch ends with this key unless a case opts out; the Control key has to, or it
  // would wipe the latch it just set.
  bool clears_control = true;
  bool typed = false;  // a character goes into the field
  auto event = [&action](int32_t code, const char* echo) {
    action.makes_event = true;
    action.key_code = code;
    action.echo = echo;
  };
  // Rewritten before the switch, so Tab also reaches the arrow step below: with Control held it
  // ends as kEngineKeyRight.
  if (key == 9) key = shift_held ? 37 : 39;  // Tab and Shift+Tab move as Right and Left
  switch (key) {
    case 8: event(kEngineKeyBackspace, "BACKSPACE"); break;
    case 13:
      event(13, "ENTER");
      action.key_up_after = true;
      break;
    case 16: latches.shift = 1; action.echo = "SHIFT"; break;
    case 17: latches.control = 1; action.echo = "CONTROL"; clears_control = false; break;
    // The complement flips 0 to -1 and back to 0, so tests for non-zero see a toggle.
    case 20: latches.caps = ~latches.caps; action.echo = "CAPS"; break;
    case 32: event(32, "SPACE"); typed = true; break;
    case 37: event(kEngineKeyPrevious, "BACKWARD"); break;
    case 38: event(kEngineKeyUp, "UP"); break;
    case 39: event(kEngineKeyNext, "FORWARD"); break;
    case 40: event(kEngineKeyDown, "DOWN"); break;
    case 64: event('@', "AT"); typed = true; break;
    case 186: event(':', "COLON"); typed = true; break;
    case 190: event('.', "DOT"); typed = true; break;
    case 191: event('/', "SLASH"); typed = true; break;
    case 220: event('\\', "BACKSLASH"); typed = true; break;
    default:
      if (key >= '0' && key <= '9') {
        typed = true;
        if (key == '2') clears_control = false;
        if (key == '2' && (latches.shift || latches.caps || shift_held)) {
          event('@', "AT");
          latches.shift = 0;
        } else {
          event(static_cast<int32_t>(key), kDigitWords[key - '0']);
        }
      } else if (key >= 'A' && key <= 'Z') {
        typed = true;
        const char* word = kLetterWords[key - 'A'];
        // Tests the latch alone, not a held Control. C (67) gives 99, the lowercase code, even
        // while Caps is on.
        if (latches.control && (key == 'C' || key == 'V')) {
          event(static_cast<int32_t>(key - 'A' + 'a'), word);
          action.flags = kEventControlKey;
          typed = false;  // a command, not a character
        } else if (latches.shift || latches.caps || shift_held) {
          event(static_cast<int32_t>(key), word);
          latches.shift = 0;
        } else {
          event(static_cast<int32_t>(key - 'A' + 'a'), word);
        }
      } else {
        bool punctuation = false;
        for (const UsPunctuation& entry : kUsPunctuation) {
          if (entry.key == key) {
            // Caps plays no part here: 189 gives '-' under Caps, and '_' only with Shift held or
            // latched.
            event(shift_held || latches.shift ? entry.shifted : entry.plain, nullptr);
            if (latches.shift) latches.shift = 0;
            punctuation = true;
          }
        }
        // Any other key passes its number unchanged, without an echo.
        if (!punctuation) event(static_cast<int32_t>(key), nullptr);
      }
      break;
  }
  // A held Control makes the arrows the directional moves.
  if ((key >= 37 && key <= 40) && control_held) {
    action.flags = kEventControlKey;
    if (key == 37) action.key_code = kEngineKeyLeft;
    if (key == 39) action.key_code = kEngineKeyRight;
  }
  if (clears_control) latches.control = 0;
  // Replaces only an echo that exists: the table's punctuation has none and stays silent, while
  // Enter and the moving keys keep their own words.
  if (password && typed && action.echo) action.echo = kPasswordEcho;
  action.speak = action.echo != nullptr && !voice_key;
  return action;
}
