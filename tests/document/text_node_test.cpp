#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/text_node.h"
#include "platform/rect.h"
#include "platform/text_buffer.h"
#include "tests/document/document_fixture.h"

namespace {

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

TEST_F(TextNodeTest, FocusedLinkTextIsSpokenOnce) {
  HTMLTextNode node(&document_, u"Home page");
  node.GetText();
  EXPECT_TRUE(Spoken().empty());
  SetSpeakOnFocusFlag(true);
  node.GetText();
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
  EXPECT_EQ(in_block->GetBackgroundColor(), 0xFF000000u);
  EXPECT_EQ(in_span->GetBackgroundColor(), 0x0000FFu);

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
  node.WriteInnerHTML(&buffer);
  EXPECT_EQ(Narrow(buffer.GetText()), "a &lt; b &amp; &quot;c&quot;");
}

}  // namespace
