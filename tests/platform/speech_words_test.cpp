#include "platform/speech_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string PageText() { return PageTextBuffer == nullptr ? "<null>" : PageTextBuffer; }

TEST(SpeechWords, PiecesJoinWithOneSpaceAndOneBytePiecesAreLeftOut) {
  struct Case {
    std::vector<std::string> pieces;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "<null>"},
      {{"Hello"}, "Hello"},
      {{"Hello", "world"}, "Hello world"},
      {{" ", "Hello", "*", "", "big", "x", "world"}, "Hello big world"},
      {{"  spaced  ", "as is"}, "  spaced   as is"},
      {{"a"}, "<null>"},
  };
  for (const Case& c : cases) {
    FreePageTextBuffer();
    for (const std::string& piece : c.pieces) {
      AppendPageText(piece.data(), static_cast<int32_t>(piece.size()));
    }
    EXPECT_EQ(PageText(), c.expected);
  }
  FreePageTextBuffer();
  EXPECT_EQ(PageTextBuffer, nullptr);
}

TEST(SpeechWords, WideTextKeepsTheLowByteOfEachUnit) {
  FreePageTextBuffer();
  const char16_t first[] = u"Caf\u00E9";
  AppendPageText(first, 4);
  // U+0141 keeps 0x41; U+0100 has a zero low byte, which would end the text
  // early, so it reads as a space.
  const char16_t second[] = u"\u0141b\u0100c";
  AppendPageText(second, 4);
  const char16_t single[] = u"\u2022";
  AppendPageText(single, 1);
  EXPECT_EQ(PageText(), "Caf\xE9 Ab c");
  FreePageTextBuffer();
}

TEST(SpeechWords, ALongPageIsCollectedWhole) {
  FreePageTextBuffer();
  for (int i = 0; i < 100000; ++i) AppendPageText("word", 4);
  ASSERT_NE(PageTextBuffer, nullptr);
  EXPECT_EQ(PageText().size(), 100000u * 5 - 1);
  FreePageTextBuffer();
}

TEST(SpeechWords, AppendingGoesOnFromATextSomeoneElseStored) {
  FreePageTextBuffer();
  AppendPageText("first", 5);
  PageTextBuffer[0] = 'F';
  AppendPageText("second", 6);
  EXPECT_EQ(PageText(), "First second");
  FreePageTextBuffer();
}

std::vector<std::string> g_spoken;
void Record(const char* text) { g_spoken.emplace_back(text == nullptr ? "<null>" : text); }

TEST(SpeechWords, TheSpeakHookCarriesTheTextAndNoneSpeaksNothing) {
  g_spoken.clear();
  SetSpeakTextHook(Record);
  SpeakThroughHook("page one");
  SpeakThroughHook(nullptr);
  SetSpeakTextHook(SpeakNothing);
  SpeakThroughHook("unheard");
  EXPECT_EQ(g_spoken, (std::vector<std::string>{"page one", "<null>"}));
}

#ifndef NDEBUG
TEST(SpeechWordsDeathTest, SpeakingWithoutAHookFailsLoudly) {
  SetSpeakTextHook(nullptr);
  EXPECT_DEATH(SpeakThroughHook("text"), "speak hook");
}
#endif

}  // namespace
