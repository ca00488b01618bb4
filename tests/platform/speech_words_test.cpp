#include "platform/speech_words.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// Speech reads 8-bit text: Latin-1 stays, the common punctuation beyond it
// becomes ASCII and every other unit a space (never a stray control byte).
TEST(SpeechWords, WideTextIsConvertedForSpeech) {
  struct Case {
    std::u16string text;
    std::string spoken;
  };
  const Case cases[] = {
      {u"Caf\u00E9", "Caf\xE9"},
      {u"it\u2019s \u2018a\u2019 \u201Cb\u201D \u201Ec\u201F", "it's 'a' \"b\" \"c\""},
      {u"a\u2013b\u2014c\u2012d\u2010e\u2011f\u2015g\u2212h", "a-b-c-d-e-f-g-h"},
      {u"wait\u2026", "wait..."},
      {u"no\u00A0break", "no break"},
      {u"\u041C\u0438\u0440 x", "    x"},
      {u"\u0141b\u0100c", " b c"},
      {u"5\u2032 6\u2033", "5' 6\""},
      {std::u16string(u"a\0b", 3), "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spoken);
    char* dup = SpeechTextDup(c.text.data(), static_cast<int32_t>(c.text.size()));
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(std::string(dup), c.spoken);
    std::free(dup);
    FreePageTextBuffer();
    AppendPageText(c.text.data(), static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(PageText(), c.spoken);
  }
  // A piece of one byte after conversion is left out; an ellipsis alone is
  // three bytes and stays.
  FreePageTextBuffer();
  AppendPageText(u"\u2022", 1);
  AppendPageText(u"\u2026", 1);
  EXPECT_EQ(PageText(), "...");
  FreePageTextBuffer();
}

// A node hands over its text once, from the run at its start, and only while
// a capture is requested; a closed text takes nothing until it is freed.
TEST(SpeechWords, NodeTextIsCapturedOnceWhileRequested) {
  FreePageTextBuffer();
  SpeakPageRequestFlag = 0;
  CaptureNodeText(u"quiet", 5, 0);
  EXPECT_EQ(PageTextBuffer, nullptr);
  SpeakPageRequestFlag = 1;
  CaptureNodeText(u"one two", 7, 0);
  CaptureNodeText(u"one two", 7, 4);  // a later run of the same node
  CaptureNodeText(u"three", 5, 0);
  EXPECT_EQ(PageText(), "one two three");
  ClosePageText();
  CaptureNodeText(u"chrome", 6, 0);
  EXPECT_EQ(PageText(), "one two three");
  FreePageTextBuffer();
  CaptureNodeText(u"again", 5, 0);
  EXPECT_EQ(PageText(), "again");
  SpeakPageRequestFlag = 0;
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
