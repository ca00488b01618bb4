// The main window's key table: codes, echoes, latches, the recognizer's
// flag and password fields.
#include "shell/key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/engine_event.h"

namespace {

struct Press {
  uint32_t key;
  int64_t held;
  bool voice;
  bool password;
};

struct Seen {
  bool event;
  int32_t code;
  uint8_t flags;
  std::string spoken;  // "" when nothing is spoken
};

std::vector<Seen> Type(const std::vector<Press>& presses) {
  KeyLatches latches;
  std::vector<Seen> seen;
  for (const Press& press : presses) {
    KeyAction action = TranslateKeyDown(latches, press.key, press.held, press.voice, press.password);
    seen.push_back({action.makes_event, action.key_code, action.flags,
                    action.speak ? action.echo : ""});
  }
  return seen;
}

Press K(uint32_t key) { return {key, 0, false, false}; }

struct SingleKey {
  uint32_t key;
  int32_t code;
  const char* spoken;
};

TEST(KeyTable, EachListedKeyHasItsCodeAndEcho) {
  const SingleKey cases[] = {
      {8, kEngineKeyBackspace, "BACKSPACE"}, {13, 13, "ENTER"},    {32, 32, "SPACE"},
      {37, kEngineKeyPrevious, "BACKWARD"},  {38, kEngineKeyUp, "UP"},
      {39, kEngineKeyNext, "FORWARD"},       {40, kEngineKeyDown, "DOWN"},
      {48, '0', "0"},                        {57, '9', "9"},       {65, 'a', "A"},
      {90, 'z', "Z"},                        {186, ':', "COLON"},  {190, '.', "DOT"},
      // The recognizer's SLASH sends 191: it types "/" and says SLASH.
      {191, '/', "SLASH"},
      // The backslash key keeps its own character and name.
      {220, '\\', "BACKSLASH"},
      // The recognizer's AT injects 64 itself.
      {64, '@', "AT"},
      // Tab moves as Right does.
      {9, kEngineKeyNext, "FORWARD"},
      // US punctuation the table lacks types its own character, unspoken.
      {189, '-', ""}, {187, '=', ""}, {222, '\'', ""},
      // Unlisted keys pass their number.
      {112, 112, ""},
  };
  for (const SingleKey& c : cases) {
    std::vector<Seen> seen = Type({K(c.key)});
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(seen[0].event);
    EXPECT_EQ(seen[0].code, c.code);
    EXPECT_EQ(seen[0].spoken, c.spoken);
  }
}

TEST(KeyTable, EnterIsFollowedByAKeyUp) {
  KeyLatches latches;
  EXPECT_TRUE(TranslateKeyDown(latches, 13, 0, false, false).key_up_after);
  EXPECT_FALSE(TranslateKeyDown(latches, 65, 0, false, false).key_up_after);
}

TEST(KeyTable, ShiftLatchesOneLetterAndCapsEvery) {
  std::vector<Seen> seen = Type({K(16), K(65), K(65)});
  EXPECT_FALSE(seen[0].event);
  EXPECT_EQ(seen[0].spoken, "SHIFT");
  EXPECT_EQ(seen[1].code, 'A');
  EXPECT_EQ(seen[2].code, 'a');

  seen = Type({K(20), K(65), K(65), K(16), K(65), K(20), K(65)});
  EXPECT_EQ(seen[0].spoken, "CAPS");
  EXPECT_EQ(seen[1].code, 'A');
  EXPECT_EQ(seen[2].code, 'A');
  EXPECT_EQ(seen[4].code, 'A');  // Shift with Caps on: still a capital
  EXPECT_EQ(seen[6].code, 'a');  // the latch was used up and Caps is off again
}

TEST(KeyTable, AHeldShiftCountsForEveryLetter) {
  std::vector<Seen> seen =
      Type({{65, kPortModifierShift, false, false}, {66, kPortModifierShift, false, false}, K(67)});
  EXPECT_EQ(seen[0].code, 'A');
  EXPECT_EQ(seen[1].code, 'B');
  EXPECT_EQ(seen[2].code, 'c');
  // Shift+Tab moves backwards.
  seen = Type({{9, kPortModifierShift, false, false}});
  EXPECT_EQ(seen[0].code, kEngineKeyPrevious);
  EXPECT_EQ(seen[0].spoken, "BACKWARD");
}

TEST(KeyTable, ShiftThenTwoIsTheAtSign) {
  std::vector<Seen> seen = Type({K(16), K(50), K(50)});
  EXPECT_EQ(seen[1].code, '@');
  EXPECT_EQ(seen[1].spoken, "AT");
  EXPECT_EQ(seen[2].code, '2');
}

TEST(KeyTable, ControlGivesCopyAndPasteTheirFlag) {
  std::vector<Seen> seen = Type({K(17), K(67), K(17), K(86), K(17), K(88), K(67)});
  EXPECT_EQ(seen[0].spoken, "CONTROL");
  EXPECT_EQ(seen[1].code, 'c');
  EXPECT_EQ(seen[1].flags, kEventControlKey);
  EXPECT_EQ(seen[3].code, 'v');
  EXPECT_EQ(seen[3].flags, kEventControlKey);
  EXPECT_EQ(seen[5].code, 'x');  // X has no control meaning; the latch is spent
  EXPECT_EQ(seen[5].flags, 0);
  EXPECT_EQ(seen[6].flags, 0);
  // The key 2 leaves the latch alone.
  seen = Type({K(17), K(50), K(67)});
  EXPECT_EQ(seen[2].flags, kEventControlKey);
  // A held Control sends the arrows with the control flag: the directional
  // moves.
  seen = Type({{39, kPortModifierControl, false, false}, K(39),
               {37, kPortModifierControl, false, false}, {38, kPortModifierControl, false, false}});
  EXPECT_EQ(seen[0].flags, kEventControlKey);
  EXPECT_EQ(seen[0].code, kEngineKeyRight);
  EXPECT_EQ(seen[1].flags, 0);
  EXPECT_EQ(seen[1].code, kEngineKeyNext);
  EXPECT_EQ(seen[2].code, kEngineKeyLeft);
  EXPECT_EQ(seen[3].code, kEngineKeyUp);
  EXPECT_EQ(seen[3].flags, kEventControlKey);
}

TEST(KeyTable, AnInjectedKeyIsNotSpokenButTheNextTypedKeyIs) {
  // The recognizer's AT (64) and SLASH (191) were once left unechoed with
  // the flag still set, silencing the next typed key.
  for (uint32_t injected : {64u, 191u, 65u, 112u}) {
    std::vector<Seen> seen = Type({{injected, 0, true, false}, K(66)});
    SCOPED_TRACE(injected);
    EXPECT_EQ(seen[0].spoken, "");
    EXPECT_EQ(seen[1].spoken, "B");
  }
}

TEST(KeyTable, APasswordFieldHearsStarsForWhatIsTyped) {
  struct Case {
    uint32_t key;
    const char* spoken;
  };
  const Case cases[] = {{65, "STAR"},  {50, "STAR"},      {64, "STAR"},     {191, "STAR"},
                        {190, "STAR"}, {32, "STAR"},      {8, "BACKSPACE"}, {13, "ENTER"},
                        {39, "FORWARD"}, {16, "SHIFT"}};
  for (const Case& c : cases) {
    std::vector<Seen> seen = Type({{c.key, 0, false, true}});
    SCOPED_TRACE(c.key);
    EXPECT_EQ(seen[0].spoken, c.spoken);
  }
  // The typed character itself is unchanged.
  EXPECT_EQ(Type({{65, 0, false, true}})[0].code, 'a');
}

}  // namespace
