/*
 * Builds small trees by hand and walks them with visitor objects that find, count, flag or combine
 * elements. A visitor is set up with its criteria, passed to the document's Walk or to an
 * element's FindInSubtree, and then read. Walk returns the element at which the visitor stopped,
 * or null if it went through the whole tree, so visitors that must see everything give their
 * answer through a getter afterwards. Visitors keep state from their walk, which is why the tests
 * make a new one for each question. Expected results depend on the order in which elements are
 * added.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/element_visitor.h"
#include "document/html_body_element.h"
#include "tests/document/document_fixture.h"

namespace {

// A document whose BODY holds the given elements in document order (each a
// direct child, except where a test nests them).
class FinderTest : public EngineTest {
 protected:
  // Appends to the given parent, or to BODY when there is none. Call order therefore fixes
  // document order, which ties and positions in these tests rely on.
  TestElement* Add(int32_t type = kElementGeneric, HTMLElement* parent = nullptr) {
    TestElement* element = new TestElement(&document_, type);
    (parent ? parent : document_.GetBody())->AppendChild(element);
    return element;
  }
  TestElement* AddTab(int32_t tab_index) {
    TestElement* element = Add();
    element->tab_index_ = tab_index;
    return element;
  }
  HTMLDocument document_;
};

// The walk may stop early or run to its end, so the answer is read from the finder. If the walk
// did stop, it must have stopped at that same element.
HTMLElement* Next(HTMLDocument* document, HTMLElement* current) {
  NextInTabOrderFinder finder(current);
  HTMLElement* stopped = document->Walk(&finder, nullptr);
  EXPECT_TRUE(!stopped || stopped == finder.GetResult());
  return finder.GetResult();
}

// The return value of the walk is not used here; only the finder's result counts.
HTMLElement* Previous(HTMLDocument* document, HTMLElement* current) {
  PreviousInTabOrderFinder finder(current);
  document->Walk(&finder, nullptr);
  return finder.GetResult();
}

// Sorted by index, with 0 last and ties in document order, the sequence is c (1), a (2), d (2), b
// (0). The finders do not wrap: after b and before c there is null.
TEST_F(FinderTest, TabOrderWithMixedIndexes) {
  // Tab indexes 2, 0, 1, 2 in document order, with unfocusable elements
  // (-1 and -2) between them.
  TestElement* a = AddTab(2);
  TestElement* hidden = AddTab(-1);
  TestElement* b = AddTab(0);
  TestElement* c = AddTab(1);
  AddTab(-2);
  TestElement* d = AddTab(2);
  const struct {
    HTMLElement* from;
    HTMLElement* next;
    HTMLElement* previous;
  } cases[] = {
      {c, a, nullptr},  // 1 is the smallest key
      {a, d, c},        {d, b, a}, {b, nullptr, d},
      {hidden, c, nullptr},  // from an unfocusable element: the first in tab order
  };
  for (const auto& t : cases) {
    EXPECT_EQ(Next(&document_, t.from), t.next);
    // The backward move from the unfocusable element is left out, so this test sets no expectation
    // for it.
    if (t.from != hidden) {
      EXPECT_EQ(Previous(&document_, t.from), t.previous);
    }
  }
  EXPECT_EQ(Previous(&document_, nullptr), nullptr);

  FirstInTabOrderFinder first;
  document_.Walk(&first, nullptr);
  EXPECT_EQ(first.GetResult(), c);
  LastInTabOrderFinder last;
  document_.Walk(&last, nullptr);
  EXPECT_EQ(last.GetResult(), b);
}

// The finders differ in when they can stop. Nothing sorts before index 1, so the first one met
// settles the search for the first, while the search for the last has to see the whole tree.
TEST_F(FinderTest, FirstStopsAtIndexOneAndLastPrefersIndexZero) {
  TestElement* three = AddTab(3);
  TestElement* one = AddTab(1);
  TestElement* zero = AddTab(0);
  AddTab(1);
  FirstInTabOrderFinder first;
  EXPECT_EQ(document_.Walk(&first, nullptr), one);  // the walk stops there
  EXPECT_EQ(first.GetResult(), one);
  // An index of 0 sorts last: 32768 must not wrap to a small key.
  LastInTabOrderFinder last;
  // Null here means only that the walk ran to its end; the element found is in GetResult.
  EXPECT_EQ(document_.Walk(&last, nullptr), nullptr);
  EXPECT_EQ(last.GetResult(), zero);
  (void)three;
  // Nothing is in view without a view, so the visible forms find nothing.
  FirstVisibleInTabOrderFinder visible;
  document_.Walk(&visible, nullptr);
  EXPECT_EQ(visible.GetResult(), nullptr);
}

// Names and ids are stored and searched in differing case ("Query", "query", "QUERY") to show that
// matching ignores it. Two inputs share a name, so document order decides: the nested one comes
// first.
TEST_F(FinderTest, FindsByIdNameAndType) {
  TestElement* foo = Add(kElementDiv);
  foo->SetId(u"foo");
  TestElement* form = Add(kElementForm);
  TestElement* input = Add(kElementTextInput, form);
  input->SetTestName("Query");
  TestElement* unnamed_anchor = Add(kElementAnchor);
  unnamed_anchor->SetTestName("");
  TestElement* anchor = Add(kElementAnchor);
  anchor->SetTestName("top");
  TestElement* map = Add(kElementMap);
  map->SetTestName("nav");
  TestElement* iframe = Add(kElementIFrame);
  iframe->SetTestName("content");
  TestElement* second_input = Add(kElementTextInput);
  second_input->SetTestName("query");
  second_input->SetId(u"second");

  IdFinder by_id(u"Foo");
  EXPECT_EQ(document_.Walk(&by_id, nullptr), foo);
  IdFinder missing(u"nothing");
  EXPECT_EQ(document_.Walk(&missing, nullptr), nullptr);
  NameFinder by_name(u"QUERY");
  EXPECT_EQ(document_.Walk(&by_name, nullptr), input);
  // A null name matches nothing, even though many elements in the tree have no name set.
  NameFinder null_name(nullptr);
  EXPECT_EQ(document_.Walk(&null_name, nullptr), nullptr);
  NameOrIdFinder name_or_id(u"SECOND");
  EXPECT_EQ(document_.Walk(&name_or_id, nullptr), second_input);
  TypeAndNameOrIdFinder typed(u"top", kElementAnchor);
  EXPECT_EQ(document_.Walk(&typed, nullptr), anchor);
  // Positions count from 0, so 1 asks for the second text input and 2 runs past the end and gives
  // null.
  NthOfTypeFinder second_text(kElementTextInput, 1);
  EXPECT_EQ(document_.Walk(&second_text, nullptr), second_input);
  NthOfTypeFinder third_text(kElementTextInput, 2);
  EXPECT_EQ(document_.Walk(&third_text, nullptr), nullptr);
  NthElementFinder nth(2);  // BODY, foo, form
  EXPECT_EQ(document_.Walk(&nth, nullptr), form);
  NthByNameFinder by_name_1(u"query", 1);
  EXPECT_EQ(document_.Walk(&by_name_1, nullptr), second_input);
  TypeAndNameFinder radio_group(u"query", kElementTextInput);
  EXPECT_EQ(document_.Walk(&radio_group, nullptr), input);
  MapByNameFinder map_finder(u"NAV");
  EXPECT_EQ(document_.Walk(&map_finder, nullptr), map);
  FrameByNameFinder frame(u"content");
  EXPECT_EQ(document_.Walk(&frame, nullptr), iframe);
  // An A with an empty name never matches, whatever the text.
  AnchorByNameFinder empty(u"");
  EXPECT_EQ(document_.Walk(&empty, nullptr), nullptr);
  AnchorByNameFinder top(u"top");
  EXPECT_EQ(document_.Walk(&top, nullptr), anchor);

  // The arguments are position, id, name and type. A null id or name is no restriction, and the
  // text may be wide or narrow. Position 1 among the elements named "query" skips the input in the
  // form and gives second_input.
  ElementFinder wide(0, nullptr, u"query", kElementTextInput);
  EXPECT_EQ(document_.Walk(&wide, nullptr), input);
  ElementFinder narrow(1, nullptr, "QUERY", ElementFinder::kAnyType);
  EXPECT_EQ(document_.Walk(&narrow, nullptr), second_input);
  ElementFinder id_and_type(0, "second", nullptr, kElementTextInput);
  EXPECT_EQ(document_.Walk(&id_and_type, nullptr), second_input);
  // The criteria must hold together: the id exists, but on a text input, so asking for an anchor
  // finds nothing.
  ElementFinder wrong_type(0, "second", nullptr, kElementAnchor);
  EXPECT_EQ(document_.Walk(&wrong_type, nullptr), nullptr);

  TypeCounter inputs(kElementTextInput);
  document_.Walk(&inputs, nullptr);
  EXPECT_EQ(inputs.GetCount(), 2);
  NameCounter names(u"query");
  document_.Walk(&names, nullptr);
  EXPECT_EQ(names.GetCount(), 2);
  ElementCounter all;
  document_.Walk(&all, nullptr);
  EXPECT_EQ(all.GetCount(), 9);  // BODY and eight elements

  // From an element up through its ancestors.
  TypeMatcher form_type(kElementForm);
  // The input was added inside the form, while the anchor is a direct child of BODY and has no
  // form above it.
  EXPECT_EQ(FindAncestorMatching(input, &form_type), form);
  EXPECT_EQ(FindAncestorMatching(anchor, &form_type), nullptr);
}

TEST_F(FinderTest, SelectedOptionListsAndFlags) {
  TestElement* select = Add(kElementSelect);
  // Options 1 and 3 are both checked; the later one wins, so the selected index is 3.
  for (int i = 0; i < 4; ++i) Add(kElementOption, select)->checked_ = (i == 1 || i == 3);
  SelectedOptionFinder selected;
  select->FindInSubtree(&selected, nullptr);
  EXPECT_EQ(selected.GetSelectedIndex(), 3);
  SelectedOptionFinder none;
  // With no checked option the index falls back to 0, so 0 alone does not tell that something is
  // selected.
  Add(kElementOption)->FindInSubtree(&none, nullptr);
  EXPECT_EQ(none.GetSelectedIndex(), 0);

  TestElement* table = Add(kElementTable);
  TestElement* list = Add(kElementList);
  ListOrTableFinder table_first;
  EXPECT_EQ(document_.Walk(&table_first, nullptr), table);
  EXPECT_EQ(table_first.GetList(), nullptr);
  ListOrTableFinder in_list;
  // A subtree search includes the element it starts from. Starting at the list also avoids the
  // table, which precedes it in the document and would be found first.
  EXPECT_EQ(list->FindInSubtree(&in_list, nullptr), list);
  EXPECT_EQ(in_list.GetList(), list);

  // The flag reaches the whole subtree, the select's options included, but not the table beside
  // it. The same visitor with false takes it away again.
  ElementFlagSetter focus(kFlagFocused, true);
  select->FindInSubtree(&focus, nullptr);
  EXPECT_TRUE(select->GetFirstChild()->GetFlags() & kFlagFocused);
  EXPECT_FALSE(table->GetFlags() & kFlagFocused);
  ElementFlagSetter unfocus(kFlagFocused, false);
  select->FindInSubtree(&unfocus, nullptr);
  EXPECT_FALSE(select->GetFlags() & kFlagFocused);
}

// Document order is anchor a, paragraph p, anchor a2, image img. Each composite takes simpler
// visitors by address, so those must outlive it.
TEST_F(FinderTest, CompositeVisitors) {
  TestElement* a = Add(kElementAnchor);
  TestElement* p = Add(kElementParagraph);
  TestElement* a2 = Add(kElementAnchor);
  TestElement* img = Add(kElementImg);
  TypeMatcher anchors(kElementAnchor);
  TypeMatcher images(kElementImg);
  ElementMatcher paragraph(p);

  LastMatchVisitor last_anchor(&anchors);
  document_.Walk(&last_anchor, nullptr);
  EXPECT_EQ(last_anchor.GetResult(), a2);
  // Without an inner visitor every element counts as a match, so the last element of the document
  // is the result.
  LastMatchVisitor last_any(nullptr);
  document_.Walk(&last_any, nullptr);
  EXPECT_EQ(last_any.GetResult(), img);

  // The paragraph wins although the images are named first: position in the document decides, not
  // argument order.
  EitherVisitor either(&images, &paragraph);
  EXPECT_EQ(document_.Walk(&either, nullptr), p);

  // Runs until the second visitor matches and remembers the latest match of the first on the way.
  // The walk ends at p, so a is remembered and a2 is not reached.
  UntilVisitor until(&anchors, &paragraph);
  EXPECT_EQ(document_.Walk(&until, nullptr), p);
  EXPECT_EQ(until.GetLastFirstMatch(), a);

  // The second visitor counts only once the first has matched: a lies before p and is passed over,
  // which leaves a2.
  SequenceVisitor after_paragraph(&paragraph, &anchors);
  EXPECT_EQ(document_.Walk(&after_paragraph, nullptr), a2);
  EXPECT_EQ(after_paragraph.GetResult(), a2);

  // Without displays nothing is counted as displayed.
  NthDisplayedFinder displayed(0, p);
  EXPECT_EQ(document_.Walk(&displayed, nullptr), nullptr);
}

}  // namespace
