/*
 * Checks how an element tree is turned into layout units and how its text is cut. Most tests build
 * a small tree of Box elements and text nodes, drain an iterator through Units, which spells each
 * unit with Name, and compare the resulting string. The boundary units have to exist before an
 * iterator is drained, so the fixture creates them ahead of each test. The tests for positioned
 * boxes compare pointers instead, and one attaches display nodes whose rectangles give the flow
 * bottom.
 */
#include "layout/layout_iterators.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/html_document.h"
#include "document/html_element.h"
#include "document/text_node.h"
#include "layout/display_element.h"
#include "layout/layout_unit.h"
#include "layout/text_display.h"
#include "layout/text_run.h"
#include "platform/wide_string.h"
#include "tests/document/no_services.h"

namespace {

// An element whose layout answers a test sets: its display kind, whether its
// white space wraps, its position and float, and the display node that
// stands for its box.
class Box : public HTMLElementContainer {
 public:
  Box(HTMLDocument* document, std::string name, int kind, int wraps = 1)
      : HTMLElementContainer(nullptr, document), name(std::move(name)), kind(kind), wraps(wraps) {}
  int GetDisplayKind() override { return kind; }
  int IsWrapping() override { return wraps; }
  int GetPosition() override { return position; }
  int GetFloat() override { return side; }
  DisplayElement* GetExistingDisplay() override { return display; }
  std::string name;
  int kind;
  int wraps;
  int position = kPositionStatic;
  int side = kFloatNone;
  DisplayElement* display = nullptr;
};

// The boundary units are told by address. A piece of text prints in angle brackets and a whole
// text node in quotes, so the expected strings also show whether text was cut.
std::string Name(LayoutUnit* unit) {
  if (unit == GetLineBreakUnit()) return "[";
  if (unit == GetBlockBreakUnit()) return "]";
  if (auto* box = dynamic_cast<Box*>(unit)) return box->name;
  if (auto* piece = dynamic_cast<TextRun*>(unit)) {
    std::string out = "<" + WideToUtf8(piece->source()->text() + piece->start(), piece->length()) + ">";
    if (piece->CanBreakBefore()) out = "|" + out;
    // The condition assigns i before anything reads it. Each pass swaps one newline for a
    // backslash and an n, so the loop ends; a carriage return stays raw, as in the expected
    // strings.
    for (size_t i; (i = out.find('\n')) != std::string::npos;) out.replace(i, 1, "\\n");
    return out;
  }
  // A text node answers its first run, which covers the whole text.
  if (auto* run = dynamic_cast<TextDisplay*>(unit)) unit = run->GetTextNode();
  if (auto* text = dynamic_cast<HTMLTextNode*>(unit)) {
    const char16_t* t = text->GetText();
    return "'" + (t ? WideToUtf8(t, text->GetLength()) : std::string()) + "'";
  }
  return "?";
}

// Joins the units with spaces until the iterator answers null. An iterator that does not end is
// stopped after 1000 units, and the trailing dots make the comparison fail instead of hanging the
// test.
std::string Units(LayoutIterator* it) {
  std::string out;
  for (int guard = 0; guard < 1000; ++guard) {
    LayoutUnit* unit = it->Next();
    if (!unit) return out;
    out += (out.empty() ? "" : " ") + Name(unit);
  }
  return out + " ...";
}

class IteratorTest : public ::testing::Test {
 public:
  void SetUp() override { CreateBoundaryUnits(); }
  void TearDown() override { DestroyBoundaryUnits(); }
  Box* Add(HTMLElement* parent, const char* name, int kind, int wraps = 1) {
    Box* box = new Box(&document_, name, kind, wraps);
    parent->AppendChild(box);
    return box;
  }
  void Text(HTMLElement* parent, const char16_t* text) { parent->AppendChild(new HTMLTextNode(&document_, text)); }

 protected:
  HTMLDocument document_;
};

TEST_F(IteratorTest, AnElementWithoutChildrenAnswersNothing) {
  Box p(&document_, "p", kDisplayBlock);
  InlineUnitIterator it(&p);
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_EQ(it.Next(), nullptr);
}

TEST_F(IteratorTest, NoWrapInlineFlowsAreBracketed) {
  struct Case {
    const char* what;
    std::string want;
    // The lambdas capture nothing, so they convert to plain function pointers. They reach the
    // fixture through their argument, which needs Add and Text to be public.
    void (*build)(IteratorTest*, Box*);
  } cases[] = {
      {"a nowrap span inside a wrapping paragraph", "'a ' [ 'b c' ] ' d'",
       [](IteratorTest* t, Box* p) {
         t->Text(p, u"a ");
         Box* span = t->Add(p, "span", kDisplayInlineFlow, 0);
         t->Text(span, u"b c");
         t->Text(p, u" d");
       }},
      {"wrapping and empty inline flows are walked through, never answered", "'a' img 'b' 'c'",
       [](IteratorTest* t, Box* p) {
         Box* b = t->Add(p, "b", kDisplayInlineFlow);
         t->Text(b, u"a");
         t->Add(b, "empty", kDisplayInlineFlow);
         Box* img = t->Add(b, "img", kDisplayAtomicInline);
         t->Text(img, u"hidden inside");  // an answered unit is not descended
         Box* i = t->Add(p, "i", kDisplayInlineFlow);
         Box* em = t->Add(i, "em", kDisplayInlineFlow);
         t->Text(em, u"b");
         t->Text(i, u"c");
       }},
      {"a nowrap flow that is the last of its parents", "[ 'x' ] 'y'",
       [](IteratorTest* t, Box* p) {
         // After 'x' the walk climbs two levels to reach 'y'. Only inner turns wrapping off, so
         // leaving it gives the one closing bracket and leaving outer gives none.
         Box* outer = t->Add(p, "outer", kDisplayInlineFlow);
         Box* inner = t->Add(outer, "inner", kDisplayInlineFlow, 0);
         t->Text(inner, u"x");
         t->Text(p, u"y");
       }},
      {"nested nowrap flows", "[ 'a' [ 'b' ] 'c' ]",
       [](IteratorTest* t, Box* p) {
         Box* outer = t->Add(p, "outer", kDisplayInlineFlow, 0);
         t->Text(outer, u"a");
         Box* inner = t->Add(outer, "inner", kDisplayInlineFlow, 0);
         t->Text(inner, u"b");
         t->Text(outer, u"c");
       }},
      {"an empty nowrap flow gives no boundary", "'a' 'b'",
       [](IteratorTest* t, Box* p) {
         t->Text(p, u"a");
         t->Add(p, "span", kDisplayInlineFlow, 0);
         t->Text(p, u"b");
       }},
      {"an empty text node is a unit", "'' 'a'",
       [](IteratorTest* t, Box* p) {
         t->Text(p, u"");
         t->Text(p, u"a");
       }},
  };
  for (const Case& c : cases) {
    Box p(&document_, "p", kDisplayBlock);
    c.build(this, &p);
    InlineUnitIterator it(&p);
    EXPECT_EQ(Units(&it), c.want) << c.what;
    EXPECT_EQ(it.Next(), nullptr) << c.what;
  }
}

TEST_F(IteratorTest, ARootThatDoesNotWrapIsEnteredButNeverLeft) {
  // Turning wrapping off on the root gives an opening bracket although the root is a block. No
  // closing one follows the last child, so a consumer cannot count on balanced brackets.
  Box p(&document_, "pre", kDisplayBlock, 0);
  Text(&p, u"a");
  Box* span = Add(&p, "span", kDisplayInlineFlow);
  Text(span, u"b");
  InlineUnitIterator it(&p);
  EXPECT_EQ(Units(&it), "[ 'a' 'b'");
}

TEST_F(IteratorTest, ALongRowOfEmptyInlineFlowsCostsNoStack) {
  Box p(&document_, "p", kDisplayBlock);
  // A walk that recursed for each skipped sibling would need 200000 nested calls here. The guard
  // in Units is not reached, because it counts answered units and only the final text is one.
  for (int i = 0; i < 200000; ++i) Add(&p, "e", kDisplayInlineFlow);
  Text(&p, u"end");
  InlineUnitIterator it(&p);
  EXPECT_EQ(Units(&it), "'end'");
}

TEST_F(IteratorTest, CuttingIteratorsHandOutWordsAndLines) {
  Box p(&document_, "p", kDisplayBlock);
  // Cut by words this gives four pieces: "ab " ends after the space, "cd-" after the hyphen, "ef"
  // takes its newline along, and "gh" is the rest. The bar marks the pieces after the space and
  // the hyphen, not the one after the newline.
  Text(&p, u"ab cd-ef\ngh");
  Text(&p, u"");
  Box* span = Add(&p, "span", kDisplayInlineFlow, 0);
  Text(span, u"x y");
  Add(&p, "img", kDisplayAtomicInline);
  // A leading carriage return belongs to its piece, so this text gives two pieces, split after the
  // newline.
  Text(&p, u"\rz\n\rw");
  {
    WordUnitIterator words(&p);
    // A word may break before it after a break character; the nowrap span's
    // text is one piece; the empty node is one empty piece.
    EXPECT_EQ(Units(&words), "<ab > |<cd-> |<ef\\n> <gh> <> [ <x y> ] img <\rz\\n> <\rw>");
  }
  {
    LineUnitIterator lines(&p);
    // Spaces and hyphens do not cut here, so the first text gives two pieces instead of four, and
    // no bar appears.
    EXPECT_EQ(Units(&lines), "<ab cd-ef\\n> <gh> <> [ <x y> ] img <\rz\\n> <\rw>");
  }
}

TEST(TextLengths, WordsAndLines) {
  struct Case {
    const char16_t* text;
    // Both results are lengths counted from the start offset, not end positions: "ab cd" from 3
    // gives 2, the length of "cd", not 5.
    int32_t from, word, line;
  } cases[] = {
      {u"ab cd", 0, 3, 5},   {u"ab cd", 3, 2, 2},    {u"\rab\ncd", 0, 4, 4}, {u"a\rb", 0, 1, 1},
      {u"\r\rb", 0, 1, 1}, {u"a-b", 0, 2, 3},      {u"\u3042b", 0, 1, 2},  {u"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t n = static_cast<int32_t>(std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(TextWordLength(c.text, n, c.from, true), c.word) << WideToUtf8(c.text, n);
    // With the last argument false, the word function must agree with the line function, so both
    // are held to the same column.
    EXPECT_EQ(TextWordLength(c.text, n, c.from, false), c.line) << WideToUtf8(c.text, n);
    EXPECT_EQ(TextLineLength(c.text, n, c.from), c.line) << WideToUtf8(c.text, n);
  }
}

// The in-flow blocks and the positioned boxes of a DIV, each with a display
// node in the DIV's display.
class PositionedTest : public IteratorTest {
 protected:
  // The rectangle is in the coordinates of parent_display. The fixture's vector owns the node; the
  // bare pointers handed out before the move stay good, because moving a unique_ptr leaves the
  // object at its address.
  Box* Block(HTMLElement* parent, const char* name, DisplayElement* parent_display, Rect rect) {
    Box* box = Add(parent, name, kDisplayBlock);
    auto node = std::make_unique<DisplayElement>();
    parent_display->AppendChild(node.get());
    node->SetRect(rect);
    box->display = node.get();
    nodes_.push_back(std::move(node));
    return box;
  }
  // Declared before root_display_ and so destroyed after it: the root goes while the nodes
  // attached to it still exist.
  std::vector<std::unique_ptr<DisplayElement>> nodes_;
  DisplayElement root_display_;
};

TEST_F(PositionedTest, FlowBottomIsBelowTheBlocksPassed) {
  Box div(&document_, "div", kDisplayBlock);
  div.display = &root_display_;
  Block(&div, "p1", &root_display_, {0, 4, 99, 23});
  // The line inside reaches row 44, below the paragraph's own 39, so the test can tell the last
  // block passed from the greatest bottom met.
  Box* p2 = Block(&div, "p2", &root_display_, {0, 30, 99, 39});
  // A text run inside the second paragraph, in its coordinates.
  Box* line = Block(p2, "line", p2->display, {0, 0, 99, 14});
  Box* abs = Add(&div, "abs", kDisplayBlock);
  abs->position = kPositionAbsolute;
  Box* inner = Add(abs, "inner", kDisplayBlock);
  inner->position = kPositionAbsolute;  // the box lays out its own
  Box* fixed = Add(&div, "fixed", kDisplayBlock);
  fixed->position = kPositionFixed;
  PositionedBoxIterator it(&div, &root_display_, 7);
  EXPECT_EQ(it.FlowBottom(), 7);
  EXPECT_EQ(it.Next(), abs);
  // The bottom of the line inside the second paragraph: 30 + 14 + 1, then
  // the paragraph itself, 39 + 1: one row below its bottom edge.
  EXPECT_EQ(it.FlowBottom(), 40);
  EXPECT_EQ(it.Next(), fixed);
  EXPECT_EQ(it.Next(), nullptr);
  (void)line;
}

TEST_F(PositionedTest, PositionedBoxesInsideHiddenElementsAreFound) {
  Box div(&document_, "div", kDisplayBlock);
  Box* hidden = Add(&div, "hidden", kDisplayNone);
  hidden->position = kPositionAbsolute;  // not found itself: it is not displayed
  Box* abs = Add(hidden, "abs", kDisplayBlock);
  abs->position = kPositionAbsolute;
  Box* floating = Add(&div, "float", kDisplayBlock);
  floating->side = kFloatLeft;
  PositionedBoxIterator it(&div, &root_display_, 0);
  EXPECT_EQ(it.Next(), abs);
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_EQ(it.FlowBottom(), 0);  // neither hidden nor floating boxes count
}

}  // namespace
