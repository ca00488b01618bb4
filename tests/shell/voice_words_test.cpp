// The recognizer's word table: what each first word of a hypothesis says and
// which key it sends, and the installed vocabulary that must match it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

#include "tests/shell/recording_voice_actions.h"

namespace {

using Events = std::vector<std::string>;

// One recorder for the whole program: the speech observer records each text
// as SpeakText is called, so nothing needs to wait for speech to end.
RecordingVoiceActions& Recorder() {
  static RecordingVoiceActions* actions = new RecordingVoiceActions;
  return *actions;
}

Events Act(const std::string& word, bool* quit = nullptr) {
  RecordingVoiceActions& actions = Recorder();
  actions.Clear();
  bool ended = ActOnVoiceWord(word, actions);
  if (quit != nullptr) *quit = ended;
  VoiceKeyFlag = 0;
  return actions.events();
}

// A confirmation (or none) and one key sent as down then up, the voice key
// flag already set at the key down.
Events Key(const char* spoken, uint32_t virtual_key, const char* key_data) {
  Events events;
  if (spoken != nullptr) events.push_back(std::string("speak ") + spoken);
  events.push_back("down " + std::to_string(virtual_key) + " " + key_data + " flagged");
  events.push_back("up " + std::to_string(virtual_key) + " " + key_data);
  return events;
}

TEST(VoiceWords, KeyCommandsSpeakTheirConfirmationAndSendTheirKey) {
  struct Case {
    const char* word;
    int code;
    Events expected;
  } cases[] = {
      {"BACKWARD", 1, Key(nullptr, 37, "0x1")},
      {"FORWARD", 2, Key(nullptr, 39, "0x1")},
      {"ENTER", 3, Key(nullptr, 13, "0x1C0001")},
      {"A", 4, Key("A", 65, "0x1E0001")},
      {"B", 5, Key("B", 66, "0x300001")},
      {"M", 16, Key("M", 77, "0x320001")},
      {"Z", 29, Key("Z", 90, "0x2C0001")},
      {"IOWA", 12, Key("I", 73, "0x170001")},
      {"INDIRECT", 12, Key("I", 73, "0x170001")},
      {"OHIO", 18, Key("O", 79, "0x180001")},
      {"PACIFIC", 19, Key("P", 80, "0x190001")},
      {"QUEBEC", 20, Key("Q", 81, "0x100001")},
      {"YELLOW", 28, Key("Y", 89, "0x150001")},
      {"ZERO", 30, Key("zero", 48, "0xB0001")},
      {"ONE", 31, Key("one", 49, "0x20001")},
      {"FIVE", 35, Key("five", 53, "0x60001")},
      {"NINE", 39, Key("nine", 57, "0xA0001")},
      {"SPACE", 40, Key("space", 32, "0x390001")},
      {"ERASE", 41, Key("erased", 8, "0xE0001")},
      {"DOT", 42, Key("dot", 190, "0x340001")},
      {"UP", 43, Key(nullptr, 38, "0x1")},
      {"DOWN", 44, Key(nullptr, 40, "0x1")},
      {"LEFT", 45, Key(nullptr, 37, "0x14B0001")},
      {"RIGHT", 46, Key(nullptr, 39, "0x14D0001")},
      {"COLON", 47, Key("colon", 186, "0x270001")},
      // The slash key, not the backslash key: an address spelled by voice
      // must get "/".
      {"SLASH", 48, Key("slash", 191, "0x350001")},
      {"AT", 49, Key("at", 64, "0x1")},
      {"forward", 2, Key(nullptr, 39, "0x1")},  // the decoder's case does not matter
      {"Pacific", 19, Key("P", 80, "0x190001")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    VoiceCommandCode = 0;
    bool quit = true;
    EXPECT_EQ(Act(c.word, &quit), c.expected);
    EXPECT_FALSE(quit);
    EXPECT_EQ(VoiceCommandCode.load(), c.code);
  }
}

TEST(VoiceWords, EveryLetterTypesItselfAndSaysItsName) {
  std::set<uint32_t> scan_codes;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    SCOPED_TRACE(letter);
    Events events = Act(std::string(1, letter));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], std::string("speak ") + letter);
    EXPECT_EQ(events[1].substr(0, 8), "down " + std::to_string(static_cast<int>(letter)) + " ");
    VoiceKey key;
    ASSERT_TRUE(VoiceKeyForCode(4 + (letter - 'A'), &key));
    EXPECT_EQ(key.virtual_key, static_cast<uint32_t>(letter));
    scan_codes.insert(key.key_data >> 16);
  }
  EXPECT_EQ(scan_codes.size(), 26u) << "each letter has its own scan code";
}

TEST(VoiceWords, CommandWordsActOnTheBrowserAndSpeech) {
  struct Case {
    const char* word;
    Events expected;
    bool quit;
  } cases[] = {
      {"STOP", {"stop-speech"}, false},
      {"HOME", {"home"}, false},
      {"SPEAK", {"read-page"}, false},
      {"QUIT", {"speak QUIT"}, true},
      // Any other word is said back and types nothing; a lone character
      // that is not a letter means nothing at all.
      {"HELLO", {"speak HELLO"}, false},
      {"TWENTY", {"speak TWENTY"}, false},
      {"7", {}, false},
      {".", {}, false},
      {"", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    bool quit = !c.quit;
    EXPECT_EQ(Act(c.word, &quit), c.expected);
    EXPECT_EQ(quit, c.quit);
  }
}

TEST(VoiceWords, CodesOutsideTheTableSendNothing) {
  VoiceKey key;
  for (int code : {-1, 0, 50, 1000}) EXPECT_FALSE(VoiceKeyForCode(code, &key)) << code;
  RecordingVoiceActions& actions = Recorder();
  actions.Clear();
  VoiceCommandCode = 0;
  InjectVoiceKey(actions);
  EXPECT_TRUE(actions.events().empty());
}

TEST(VoiceWords, ReadPageAloudAsksForTheNextDrawAndDropsTheOldText) {
  SpeakPageRequestFlag = 0;
  ReadySuppressionLatch = 0;
  BackTwoFlag = 0;
  PageTextBuffer = static_cast<char*>(std::malloc(8));
  ReadPageAloud();
  EXPECT_EQ(SpeakPageRequestFlag.load(), 1);
  EXPECT_EQ(ReadySuppressionLatch.load(), 1);
  EXPECT_EQ(BackTwoFlag.load(), 1);
  EXPECT_EQ(PageTextBuffer, nullptr);
}

// The installed dictionary and grammar cover exactly the words of the table.
TEST(VoiceWords, TheInstalledVocabularyIsTheWordTable) {
  std::vector<std::string> table = VoiceVocabulary();
  EXPECT_EQ(table.size(), 59u);
  std::set<std::string> expected(table.begin(), table.end());
  EXPECT_EQ(expected.size(), table.size()) << "no word twice";

  const std::string data = std::string(LORVASIL_BINARY_DIR) + "/data/";
  std::ifstream dictionary(data + "vocetra.dict");
  ASSERT_TRUE(dictionary) << data << "vocetra.dict";
  std::set<std::string> in_dictionary;
  std::string line;
  const std::regex entry(R"(^([A-Z]+)(\(\d+\))? [A-Z]+( [A-Z]+)*$)");
  while (std::getline(dictionary, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
    in_dictionary.insert(m[1]);
  }
  EXPECT_EQ(in_dictionary, expected);

  std::ifstream grammar_file(data + "vocetra.gram");
  std::string grammar((std::istreambuf_iterator<char>(grammar_file)), std::istreambuf_iterator<char>());
  size_t rule = grammar.find("public <command> =");
  ASSERT_NE(rule, std::string::npos);
  std::set<std::string> in_grammar;
  const std::regex word(R"([A-Z]+)");
  std::string body = grammar.substr(rule + 18);
  for (std::sregex_iterator it(body.begin(), body.end(), word), end; it != end; ++it) {
    in_grammar.insert(it->str());
  }
  EXPECT_EQ(in_grammar, expected);

  // The letter A is its name, not the article.
  std::ifstream again(data + "vocetra.dict");
  while (std::getline(again, line)) EXPECT_NE(line, "A AH");
}

}  // namespace
