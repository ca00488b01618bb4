/*
 * Checks how a text node stores, replaces, speaks and writes out its text, and which style values
 * it takes from its parent. Speech runs through global state: a read of the text while the speak
 * flag is set passes the text to the installed output function and clears the flag. The fixture
 * therefore installs a recording function and clears the flag before each test, and undoes both
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/text_node.h"
#include "platform/rect.h"
#include "platform/sys.h"
#include "platform/text_buffer.h"
#include "tests/document/document_fixture.h"

namespace {

// The speech output is a plain function pointer without a context, so the record has to be
// reachable from anywhere; SetUp empties it.
std::vector<std::string>& Spoken() {
  static std::vector<std::string> spoken;
  return spoken;
}
void Speak(const char* text) { Spoken().push_back(text); }

class TextNodeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Spoken().clear();
    SetFocusSpeechOutput(Speak);
    SetSpeakOnFocusFlag(false);
  }
  void TearDown() override {
    SetFocusSpeechOutput(nullptr);
    SetSpeakOnFocusFlag(false);
    EngineTest::TearDown();
  }
  HTMLDocument document_;
};

// Null means no change, while an empty string really clears the text, after which GetText answers
// null and not an empty string.
TEST_F(TextNodeTest, SetTextKeepsTheOldTextForNull) {
  HTMLTextNode node(&document_, u"abc");
  EXPECT_EQ(node.GetLength(), 3u);
  node.SetText(nullptr);
  EXPECT_EQ(Narrow(node.GetText()), "abc");
  node.SetText(u"");
  EXPECT_EQ(node.GetLength(), 0u);
  EXPECT_EQ(node.GetText(), nullptr);
  EXPECT_EQ(node.GetElementType(), kElementTextNode);
  EXPECT_EQ(node.GetDisplayKind(), kDisplayText);
}

// Short texts are kept in the node and longer ones apart: every change
// between the two kinds, a text set from the node's own text, a text cut at
// a NUL and a long text that cannot be stored all leave a terminated text of
// the right length.
TEST_F(TextNodeTest, TextsOfEveryLengthReplaceEachOther) {
  // Each text replaces each other one and itself, which covers moves between the two kinds of
  // storage in both directions.
  const std::u16string texts[] = {u"", u" ", u"ab", u"abc", u"abcd", u"a longer text", u"\n", u"xyz"};
  HTMLTextNode node(&document_, u"");
  for (const std::u16string& before : texts) {
    for (const std::u16string& after : texts) {
      SCOPED_TRACE(Narrow(before.c_str()) + " -> " + Narrow(after.c_str()));
      node.SetText(before.c_str());
      node.SetText(after.c_str());
      EXPECT_EQ(node.GetLength(), after.size());
      if (after.empty()) {
        EXPECT_EQ(node.GetText(), nullptr);
      } else {
        EXPECT_EQ(std::u16string(node.GetText()), after);
      }
      // The source here is the node's own storage, so the text must survive being replaced by
      // itself. After an empty text this passes null with length 0, and the node stays empty.
      node.SetText(node.GetText(), static_cast<int32_t>(node.GetLength()));
      EXPECT_EQ(node.GetLength(), after.size());
      if (!after.empty()) {
        EXPECT_EQ(std::u16string(node.GetText()), after);
      }
    }
  }
  // Six units are offered, but the NUL at index 2 ends the text, so the length is 2.
  const char16_t cut[] = {u'a', u'b', 0, u'c', u'd', u'e'};
  node.SetText(cut, 6);
  EXPECT_EQ(node.GetLength(), 2u);
  EXPECT_EQ(std::u16string(node.GetText()), u"ab");

  sys_debug_fail_allocations(0);
  node.SetText(u"too long to keep");
  // Allocation is restored before the comparison, which builds a string itself. The failed change
  // must leave the old "ab" whole, and the same text must then be accepted.
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(std::u16string(node.GetText()), u"ab");
  node.SetText(u"too long to keep");
  EXPECT_EQ(std::u16string(node.GetText()), u"too long to keep");
}

TEST_F(TextNodeTest, FocusedLinkTextIsSpokenOnce) {
  HTMLTextNode node(&document_, u"Home page");
  node.GetText();
  EXPECT_TRUE(Spoken().empty());
  SetSpeakOnFocusFlag(true);
  node.GetText();
  // The first read used up the flag, so this one adds nothing to the record.
  node.GetText();
  EXPECT_EQ(Spoken(), std::vector<std::string>{"Home page"});
  EXPECT_FALSE(GetSpeakOnFocusFlag());
}

TEST_F(TextNodeTest, StyleComesFromTheParent) {
  TestElement block(&document_);
  block.display_kind_ = kDisplayBlock;
  block.background_ = 0x00FF00;
  TestElement span(&document_);
  span.display_kind_ = kDisplayInlineFlow;
  span.background_ = 0x0000FF;
  HTMLTextNode* in_block = new HTMLTextNode(&document_, u"a");
  HTMLTextNode* in_span = new HTMLTextNode(&document_, u"b");
  block.AppendChild(in_block);
  span.AppendChild(in_span);
  // A block's background is not repeated by its text, which answers 0xFF000000; the text in the
  // inline SPAN answers the parent's own colour.
  EXPECT_EQ(in_block->GetBackgroundColor(), 0xFF000000u);
  EXPECT_EQ(in_span->GetBackgroundColor(), 0x0000FFu);

  // With no parent to ask, each getter falls back to a fixed default.
  HTMLTextNode detached(&document_, u"c");
  EXPECT_EQ(detached.GetVisibility(), kVisibilityUnspecified);
  EXPECT_EQ(detached.GetColor(), 0u);
  EXPECT_EQ(detached.GetOutlineColor(), 0xFF000000u);
  EXPECT_EQ(detached.GetOutlineStyle(), 5);
  EXPECT_EQ(detached.LookupStyleRule(0, nullptr), -1);
  Rect rectangle;
  EXPECT_EQ(detached.GetBoundingRect(&rectangle, 1), -1);
}

TEST_F(TextNodeTest, OuterHtmlIsTheEscapedText) {
  HTMLTextNode node(&document_, u"a < b & \"c\"");
  TextBuffer buffer(16);
  node.WriteOuterHTML(&buffer);
  // Writing the inner HTML adds nothing for a text node: the buffer still holds the text once.
  node.WriteInnerHTML(&buffer);
  EXPECT_EQ(Narrow(buffer.GetText()), "a &lt; b &amp; &quot;c&quot;");
}

}  // namespace
