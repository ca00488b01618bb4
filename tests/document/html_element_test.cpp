/*
 * Exercises the element base class on small trees built by hand: names and attributes, child
 * links, native handlers, and event delivery. Most tests parse one tag, construct a TestElement
 * from its token and then call ApplyTagAttributes, because construction alone does not apply the
 * attributes. Results are read back through getters, the written markup, or logs filled by handler
 * functions. The atom table, the named handler slots, the posted event queue and these logs are
 * shared by all elements, so tests compare reference counts and clear logs around what they
 * measure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/document/document_fixture.h"
#include "document/text_node.h"
#include "platform/sys.h"
#include "platform/text_buffer.h"

namespace {

// The set drops order and repeats, so tests that care how many names are stored ask GetClassCount
// as well.
std::set<std::string> ClassesOf(HTMLElement* element) {
  std::set<std::string> out;
  ClassIterator* iterator = element->NewClassIterator();
  while (const char16_t* atom = iterator->Next()) out.insert(Narrow(atom));
  // Iterators are pooled and have to be handed back after use; a released one may be given out
  // again at once.
  ReleaseClassIterator(iterator);
  return out;
}

std::string OuterHTML(HTMLElement* element) {
  TextBuffer buffer(32);
  element->WriteOuterHTML(&buffer);
  return Narrow(buffer.GetText());
}

using ElementTest = EngineTest;

TEST_F(ElementTest, AppliesIdAndClassAttributes) {
  // Names are split at commas and white space and lower-cased, and a second class attribute adds
  // to the first. The id keeps its capitals, has its references decoded and is trimmed, so "
  // a&amp;b" with a line break behind it becomes "a&b".
  const struct {
    const char* html;
    const char* id;
    std::set<std::string> classes;
  } cases[] = {
      {"<div class=\"a, b  c\">", nullptr, {"a", "b", "c"}},
      {"<div class=\"\">", nullptr, {}},
      {"<div class=a class=B>", nullptr, {"a", "b"}},
      {"<div id=\"Foo\" class=' X '>", "Foo", {"x"}},
      {"<div id='  a&amp;b\n'>", "a&b", {}},
  };
  HTMLDocument document;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    ParsedTag tag(c.html);
    TestElement element(&document, kElementGeneric, &tag.token);
    element.ApplyTagAttributes(&tag.token, &document, 0);
    EXPECT_EQ(element.GetTagId(), kTagDiv);
    EXPECT_EQ(ClassesOf(&element), c.classes);
    if (c.id) {
      EXPECT_EQ(Narrow(element.GetId()), c.id);
      // The atom is the lower-cased id, shared with every equal name.
      std::u16string upper = Wide(c.id);
      std::transform(upper.begin(), upper.end(), upper.begin(),
                     [](char16_t u) { return (u >= 'a' && u <= 'z') ? char16_t(u - 32) : u; });
      // InternAtom takes a reference of its own, which is released below. For "Foo" the text
      // looked up is "FOO", and it must give the very pointer the element holds, since atoms are
      // compared by address.
      const char16_t* atom = InternAtom(upper.c_str());
      EXPECT_EQ(element.GetIdAtom(), atom);
      ReleaseAtom(atom);
    } else {
      EXPECT_EQ(element.GetId(), nullptr);
    }
  }
}

TEST_F(ElementTest, IdAndClassAtomsAreReleasedWithTheElement) {
  HTMLDocument document;
  {
    ParsedTag tag("<span id=Main class='Note note'>");
    TestElement element(&document, kElementGeneric, &tag.token);
    element.ApplyTagAttributes(&tag.token, &document, 0);
    EXPECT_EQ(GetAtomTable()->GetRefCount(u"main"), 1u);
    // "Note" and "note" are one atom, yet each stored name holds its own reference, so the list
    // must release both.
    EXPECT_EQ(GetAtomTable()->GetRefCount(u"note"), 2u);
    element.SetId(u"other");
    // The old atom is released when the id changes, not later when the element dies.
    EXPECT_EQ(GetAtomTable()->GetRefCount(u"main"), 0u);
  }
  EXPECT_EQ(GetAtomTable()->GetRefCount(u"other"), 0u);
  EXPECT_EQ(GetAtomTable()->GetRefCount(u"note"), 0u);
}

TEST_F(ElementTest, ClassNamesNeedADocumentOrAParent) {
  TestElement loose(nullptr);
  // With neither a document argument nor a parent the name is dropped without an error.
  loose.SetClassName(u"a", nullptr);
  EXPECT_EQ(loose.GetClassCount(), 0);
  HTMLDocument document;
  TestElement parent(&document);
  TestElement* child = new TestElement(&document);
  // The document passed to the constructor does not help here: the call needs one as an argument
  // or reaches it through a parent, so nothing is stored until the child is in a tree.
  child->SetClassName(u"a", nullptr);  // no parent yet
  EXPECT_EQ(child->GetClassCount(), 0);
  parent.AppendChild(child);
  child->SetClassName(u"a", nullptr);
  EXPECT_EQ(child->GetClassCount(), 1);
  child->ClearClassNames();
  EXPECT_EQ(child->GetClassCount(), 0);
}

TEST_F(ElementTest, AttributeBlockKeepsWhatFitsAndWritesTheTagBack) {
  HTMLDocument document;
  // The unknown attribute is left out when the tag is written back; the others keep their order.
  ParsedTag tag("<p class=x title='a\"b &lt;' bogus=1 align=left>");
  TestElement element(&document, kElementParagraph, &tag.token);
  element.ApplyTagAttributes(&tag.token, &document, 0);
  element.AppendChild(new HTMLTextNode(&document, u"t<"));
  // Escaping depends on the place: inside a value the double quote becomes a reference and the
  // less-than sign stays, while in text the less-than sign is escaped.
  EXPECT_EQ(OuterHTML(&element), "<p class=\"x\" title=\"a&quot;b &lt;\" align=\"left\">t&lt;</p>");

  // The first long value fits the 2048-byte block; the second does not, but
  // is still applied.
  std::string long_value(700, 'v');
  // Each value takes 700 units of two bytes, 1400 bytes in all, so two of them need 2800 and pass
  // the limit.
  ParsedTag big("<div title=" + long_value + " id=" + long_value + ">");
  TestElement crowded(&document, kElementGeneric, &big.token);
  crowded.ApplyTagAttributes(&big.token, &document, 0);
  // The result is a copy that belongs to the caller and is given back with FreeWideString.
  char16_t* title = crowded.CopyBlockAttribute(kAttrTitle);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(Narrow(title), long_value);
  FreeWideString(title);
  // Null means the block has no such attribute. The id itself was still set, so code that wants it
  // must ask the element and not the block.
  EXPECT_EQ(crowded.CopyBlockAttribute(kAttrId), nullptr);
  EXPECT_EQ(Narrow(crowded.GetId()), long_value);

  // An element made without a tag writes only its content.
  HTMLElementContainer holder(nullptr, &document);
  holder.AppendChild(new HTMLTextNode(&document, u"&"));
  EXPECT_EQ(OuterHTML(&holder), "&amp;");
}

// A value is stored with references decoded, NULs shown as U+FFFD, line
// breaks removed and the whitespace at its ends trimmed, whether the token's
// text is terminated in place (values that need none of this are then used
// where they stand) or not.
TEST_F(ElementTest, AttributeValuesAreCleanedTheSameWayInPlaceOrNot) {
  // Decoding comes before trimming, so a space written as a reference is cut from the ends like a
  // plain one. A tab inside the value stays, whereas a line break inside it vanishes. The row with
  // a raw NUL passes its length of 5, since the string would otherwise end at the NUL.
  const struct {
    std::string value;  // as written after "title="
    std::u16string stored;
  } cases[] = {
      {"plain", u"plain"},
      {"\"two words\"", u"two words"},
      {"\"  padded\t \"", u"padded"},
      {"\"a&amp;b\"", u"a&b"},
      {"\"line\r\nbreak\"", u"linebreak"},
      {"\"tab\tinside\"", u"tab\tinside"},
      {"\"&#10;x&#13;\"", u"x"},
      {"\"&#32;x&#32;\"", u"x"},
      {std::string("\"a\0b\"", 5), u"a\uFFFDb"},
      {"\"a&#0;b\"", u"a\uFFFDb"},
      {"\"\"", u""},
      {"\"  \"", u""},
  };
  HTMLDocument document;
  for (bool terminated : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE((terminated ? "terminated " : "in place ") + c.value);
      ParsedTag tag("<div title=" + c.value + " lang=en>");
      // Takes the terminators out of the token's text again, so the end of a value must be found
      // without one.
      if (!terminated) tag.token.Restore();
      TestElement element(&document, kElementGeneric, &tag.token);
      element.ApplyTagAttributes(&tag.token, &document, 0);
      char16_t* title = element.CopyBlockAttribute(kAttrTitle);
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(std::u16string(title), c.stored);
      FreeWideString(title);
      // The attribute behind the title must come out whole, which shows that cleaning or ending
      // one value does not spill into the next.
      char16_t* lang = element.CopyBlockAttribute(kAttrLang);
      ASSERT_NE(lang, nullptr);
      EXPECT_EQ(std::u16string(lang), u"en");
      FreeWideString(lang);
    }
  }
}

TEST(EventAttributes, MapToEventCodesAndHandlerNames) {
  // The handler name is not always the attribute's own: onblur answers "onunfocus". Attributes
  // without an event give code 0 and a null name.
  const struct {
    int32_t attribute;
    int32_t event;
    const char* name;
  } cases[] = {
      {kAttrOnblur, 12, "onunfocus"},   {kAttrOnchange, 16, "onchange"},   {kAttrOnclick, 1, "onclick"},
      {kAttrOndblclick, 2, "ondblclick"}, {kAttrOnfocus, 11, "onfocus"},   {kAttrOnkeydown, 3, "onkeydown"},
      {kAttrOnkeypress, 4, "onkeypress"}, {kAttrOnkeyup, 5, "onkeyup"},     {kAttrOnload, 13, "onload"},
      {kAttrOnmousedown, 6, "onmousedown"}, {kAttrOnmousemove, 7, "onmousemove"},
      {kAttrOnmouseout, 8, "onmouseout"}, {kAttrOnmouseover, 9, "onmouseover"},
      {kAttrOnmouseup, 10, "onmouseup"}, {kAttrOnreset, 18, "onreset"},   {kAttrOnsubmit, 15, "onsubmit"},
      {kAttrOnunload, 14, "onunload"},   {kAttrOnselect, 0, nullptr},      {kAttrHref, 0, nullptr},
  };
  for (const auto& c : cases) {
    // Starts as a non-null text, so the test can tell a name that was set to null from one left
    // untouched.
    const char* name = "unset";
    EXPECT_EQ(EventCodeOfAttribute(c.attribute, &name), c.event) << c.attribute;
    if (c.name) {
      EXPECT_STREQ(name, c.name);
    } else {
      EXPECT_EQ(name, nullptr);
    }
  }
  TestElement element(nullptr);
  // SetAttribute answers 1 when it takes the attribute and 0 when it does not. A script handler is
  // taken without any document.
  EXPECT_EQ(element.SetAttribute(kAttrOnselect, u"x()", nullptr, 0), 0);
  EXPECT_EQ(element.SetAttribute(kAttrOnclick, u"x()", nullptr, 0), 1);
  // Inline styles need a document, which brings its style engine.
  EXPECT_EQ(element.SetAttribute(kAttrStyle, u"color:red", nullptr, 0), 0);
  EXPECT_FALSE(element.GetFlags() & kFlagInlineStyle);
  HTMLDocument document;
  // The document comes in as an argument; the element itself was made with none.
  EXPECT_EQ(element.SetAttribute(kAttrStyle, u"color:red", &document, 0), 1);
  EXPECT_TRUE(element.GetFlags() & kFlagInlineStyle);
}

// Native handlers record the events they get.
struct HandlerLog {
  // The list lives as long as the process, so a test clears it before it starts to record.
  static std::vector<std::string>& Entries() {
    static std::vector<std::string> entries;
    return entries;
  }
  // Writes one entry as type, colon, argument. For an unknown attribute the event's x and y carry
  // pointers to its name and value instead of coordinates, and these are added behind a second
  // colon.
  static int Record(Browser*, HTMLDocument*, HTMLElement*, EngineEvent* event, const char* argument) {
    std::string entry = std::to_string(event->type) + ":" + argument;
    if (event->type == kEventUnknownAttribute) {
      entry += ":" + Narrow(reinterpret_cast<const char16_t*>(event->x)) + "=" +
               Narrow(reinterpret_cast<const char16_t*>(event->y));
    }
    Entries().push_back(entry);
    return kEventNotHandled;
  }
};

TEST_F(ElementTest, EventHandlerAttributeBindsOnlyInLocalDocuments) {
  NamedHandler speak(u"speak", HandlerLog::Record);
  ASSERT_EQ(AddNamedHandler(&speak), 0);
  // The argument is the text between the first parenthesis and the last, so inner pairs survive;
  // without a closing one it runs to the end, and a bare name gives a null argument. The address
  // decides whether anything binds at all: a file address is refused just like an http one.
  const struct {
    const char* document_url;
    const char* attribute;
    bool bound;
    const char* argument;
  } cases[] = {
      {"local://home.html", "speak(hello (world))", true, "hello (world)"},
      {"local://home.html", "SPEAK", true, nullptr},
      {"local://home.html", "speak(open", true, "open"},
      {"local://home.html", "nosuch(x)", false, nullptr},
      {"http://example.com/", "speak(x)", false, nullptr},
      {"file:///tmp/page.html", "speak(x)", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.document_url) + " " + c.attribute);
    HTMLDocument document;
    Url url(Wide(c.document_url).c_str());
    // The address has to be set first, because the scheme is looked at while the attributes are
    // applied.
    document.SetURL(&url);
    ParsedTag tag(std::string("<div eventhandler=\"") + c.attribute + "\">");
    TestElement element(&document, kElementGeneric, &tag.token);
    element.ApplyTagAttributes(&tag.token, &document, 0);
    EXPECT_EQ(element.GetNativeHandler(), c.bound ? &speak : nullptr);
    if (c.argument) {
      EXPECT_EQ(Narrow(element.GetHandlerArgument()), c.argument);
    } else {
      EXPECT_EQ(element.GetHandlerArgument(), nullptr);
    }
  }
}

TEST_F(ElementTest, NamedHandlersAreFoundIgnoringCaseInTwentySlots) {
  std::vector<NamedHandler*> handlers;
  // Fills each slot, which works only if the table is empty when the test begins; the next handler
  // is then turned away with -1.
  for (int i = 0; i < kNamedHandlerSlots; ++i) {
    handlers.push_back(new NamedHandler(Wide("handler" + std::to_string(i)).c_str(), nullptr));
    EXPECT_EQ(AddNamedHandler(handlers.back()), 0);
  }
  NamedHandler extra(u"extra", nullptr);
  EXPECT_EQ(AddNamedHandler(&extra), -1);
  EXPECT_EQ(FindNamedHandler(u"HANDLER7"), handlers[7]);
  EXPECT_EQ(FindNamedHandler(u"handler"), nullptr);  // a prefix is not the name
  EXPECT_EQ(FindNamedHandler(nullptr), nullptr);
  // Only the first 9 units, "handler12", are compared, so a name can be looked up in front of its
  // argument without copying it.
  EXPECT_EQ(FindNamedHandlerN(u"handler12(x)", 9), handlers[12]);
  // Without a callback a handler does not handle the event.
  EngineEvent event;
  EXPECT_EQ(handlers[0]->Invoke(nullptr, &event, nullptr), kEventNotHandled);
  // Names are cut to 35 units.
  NamedHandler long_name(Wide(std::string(40, 'n')).c_str(), nullptr);
  // 40 letters go in and 35 remain, so names that differ only after that point cannot be told
  // apart.
  EXPECT_EQ(Narrow(long_name.GetName()), std::string(35, 'n'));
  // Clearing empties the slots without deleting the handlers, which still belong to the test. It
  // comes before the deletes so that the table holds no dead pointers.
  ClearNamedHandlers();
  EXPECT_EQ(FindNamedHandler(u"handler7"), nullptr);
  for (NamedHandler* handler : handlers) delete handler;
}

TEST_F(ElementTest, PerTagHandlerHearsCreationUnknownAttributesAndDestruction) {
  HandlerLog::Entries().clear();
  NamedHandler handler(u"img", HandlerLog::Record);
  RecordingBrowser browser;
  // Set before the image is made, because creation is itself reported to the handler.
  browser.tag_handlers[kTagImg] = &handler;
  HTMLDocument document(&browser);
  {
    ParsedTag tag("<img src=a.png data-x=' 7 ' alt=b>");
    // src and alt are known for the tag and cause no event; data-x is not, and is reported with
    // its value trimmed.
    TestElement image(&document, kElementImg, &tag.token);
    EXPECT_EQ(image.GetNativeHandler(), &handler);
    image.ApplyTagAttributes(&tag.token, &document, 0);
  }
  // Creation, the unknown attribute, then destruction when the block above ends. The empty text
  // after each first colon is the handler's argument.
  std::vector<std::string> expected = {"19:", "21::data-x=7", "20:"};
  EXPECT_EQ(HandlerLog::Entries(), expected);
}

TEST_F(ElementTest, ChildListOperations) {
  HTMLDocument document;
  TestElement root(&document);
  TestElement* a = new TestElement(&document);
  TestElement* b = new TestElement(&document);
  TestElement* c = new TestElement(&document);
  TestElement* d = new TestElement(&document);
  // The four calls build b, then a b, then a b d, then a b c d, so each way of inserting is needed
  // to reach the order checked below.
  root.InsertChildBefore(b, nullptr);  // a null reference appends
  root.InsertChildAfter(a, nullptr);   // a null reference prepends
  root.AppendChild(d);
  root.InsertChildBefore(c, d);
  std::vector<HTMLElement*> order;
  for (HTMLElement* e = root.GetFirstChild(); e; e = e->GetNextSibling()) order.push_back(e);
  EXPECT_EQ(order, (std::vector<HTMLElement*>{a, b, c, d}));
  EXPECT_EQ(root.GetLastChild(), d);
  EXPECT_EQ(d->GetPreviousSibling(), c);

  TestElement stranger(&document);
  root.RemoveChild(&stranger);  // not a child: nothing happens
  EXPECT_EQ(root.GetFirstChild(), a);
  // RemoveChild unlinks without deleting, so the child belongs to the caller afterwards and is
  // deleted below.
  root.RemoveChild(a);
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(a->GetNextSibling(), nullptr);
  EXPECT_EQ(root.GetFirstChild(), b);
  EXPECT_EQ(b->GetPreviousSibling(), nullptr);
  delete a;

  // Pre-order walk: into children, then siblings, then up.
  TestElement* c1 = new TestElement(&document);
  c->AppendChild(c1);
  std::vector<HTMLElement*> walk;
  // The walk starts at the root itself. From c1, which has no sibling, it climbs to c and goes on
  // with d; after the last element it answers null.
  for (HTMLElement* e = &root; e; e = e->GetNextInPreOrder()) walk.push_back(e);
  EXPECT_EQ(walk, (std::vector<HTMLElement*>{&root, b, c, c1, d}));
  EXPECT_EQ(d->GetNextInPreOrder(), nullptr);
}

// Random inserts and removals at every place, checked against a plain list:
// the children read the same forwards (first child, next siblings) and
// backwards (last child, previous siblings), and a removed child is bare.
TEST_F(ElementTest, ChildLinksMatchAListModelBothWays) {
  HTMLDocument document;
  TestElement root(&document);
  std::vector<HTMLElement*> model;
  std::vector<TestElement*> all;
  // A fixed seed makes a failing step come back on each run.
  uint32_t random = 12345;
  auto next_random = [&random](uint32_t n) {
    random = random * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, so the upper half is used. The unsigned
    // multiplication above wraps by definition.
    return (random >> 16) % n;
  };
  for (int step = 0; step < 600; ++step) {
    uint32_t action = next_random(5);
    // Actions 0 to 2 insert and 3 and 4 remove. With an empty model a removal is impossible, so 3
    // and 4 then fall through to the append branch.
    if (action < 3 || model.empty()) {
      auto* child = new TestElement(&document);
      all.push_back(child);
      // Ranges from 0 to the size inclusive, since a new child may also stand behind the last one.
      size_t at = next_random(static_cast<uint32_t>(model.size() + 1));
      if (action == 0) {
        // An index equal to the size has no child to stand before, and null then means append,
        // which matches the model.
        root.InsertChildBefore(child, at < model.size() ? model[at] : nullptr);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), child);
      } else if (action == 1) {
        // To land at index at, the child goes after its neighbour at at - 1; index 0 has none, and
        // null then means the front.
        root.InsertChildAfter(child, at > 0 ? model[at - 1] : nullptr);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), child);
      } else {
        root.AppendChild(child);
        model.push_back(child);
      }
    } else {
      size_t at = next_random(static_cast<uint32_t>(model.size()));
      HTMLElement* child = model[at];
      root.RemoveChild(child);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
      ASSERT_EQ(child->GetParent(), nullptr) << step;
      ASSERT_EQ(child->GetNextSibling(), nullptr) << step;
      ASSERT_EQ(child->GetPreviousSibling(), nullptr) << step;
      // Putting the same child back shows that removal left no stale link behind.
      if (action == 4) {  // back in at the front
        root.PrependChild(child);
        model.insert(model.begin(), child);
      }
    }
    std::vector<HTMLElement*> forward;
    for (HTMLElement* e = root.GetFirstChild(); e; e = e->GetNextSibling()) forward.push_back(e);
    ASSERT_EQ(forward, model) << step;
    // The forward pass alone would miss a wrong last child or a wrong previous link, so the list
    // is read from the end too.
    std::vector<HTMLElement*> backward;
    for (HTMLElement* e = root.GetLastChild(); e; e = e->GetPreviousSibling()) backward.push_back(e);
    std::reverse(backward.begin(), backward.end());
    ASSERT_EQ(backward, model) << step;
  }
  // Children removed for good are deleted here; the others go with the root.
  for (TestElement* child : all) {
    if (child->GetParent() == nullptr) delete child;
  }
}

TEST_F(ElementTest, NamesTypesAndBaseAnswers) {
  HTMLDocument document;
  TestElement element(&document);
  element.SetTestName("foo");
  element.SetId(u"Bar");
  // The name matches here and the id on the next line; both are compared without regard to case.
  EXPECT_EQ(element.MatchesNameOrId(u"Foo"), 1);
  EXPECT_EQ(element.MatchesNameOrId(u"BAR"), 1);
  EXPECT_EQ(element.MatchesNameOrId(u"baz"), 0);
  EXPECT_EQ(element.MatchesNameOrId(nullptr), 0);

  const int32_t controls[] = {9, 11, 19, 20, 29, 33, 34, 47, 49};
  // Runs through the whole range, so a type wrongly added to the form controls fails just like one
  // left out.
  for (int32_t type = 0; type <= 60; ++type) {
    TestElement typed(&document, type);
    bool control = std::find(std::begin(controls), std::end(controls), type) != std::end(controls);
    EXPECT_EQ(typed.IsFormControl(), control ? 1 : 0) << type;
  }

  // Made with no tag, to pin down the answers that a subclass inherits when it overrides nothing.
  HTMLElement plain(nullptr, &document);
  EXPECT_EQ(plain.GetElementType(), kElementGeneric);
  EXPECT_EQ(plain.IsKindOf(kElementGeneric), 1);
  EXPECT_EQ(plain.GetTabIndex(), -1);
  EXPECT_EQ(plain.GetMaxLength(), -1);
  EXPECT_EQ(plain.IsReadOnly(), 1);
  EXPECT_EQ(plain.GetLayoutUnit(), &plain);
  EXPECT_EQ(plain.GetDisplay(1), nullptr);
  // The base class answers -1 for a style it has no value for, a third result beside the 0 and 1
  // that frame elements give.
  EXPECT_EQ(plain.GetDefaultStyle(0, nullptr), -1);
  EXPECT_EQ(plain.MatchesPseudoClass(7), 1);
  EXPECT_EQ(plain.MatchesPseudoClass(1), 0);
  EXPECT_EQ(plain.GetBrowser(), nullptr);

  // The form is held weakly.
  TestElement* form = new TestElement(&document, kElementForm);
  plain.SetForm(form);
  EXPECT_EQ(plain.GetForm(), form);
  // The element must not keep the form alive nor point at it afterwards: deleting the form sets
  // the link to null.
  delete form;
  EXPECT_EQ(plain.GetForm(), nullptr);
}

TEST_F(ElementTest, ClassIteratorsAreReused) {
  HTMLDocument document;
  TestElement element(&document);
  ClassIterator* first = element.NewClassIterator();
  // An element without classes still gives a working iterator, which ends at its first step.
  EXPECT_EQ(first->Next(), nullptr);
  ReleaseClassIterator(first);
  ClassIterator* again = element.NewClassIterator();
  // The same object comes back, so a pointer kept after release would be moved by its next user.
  EXPECT_EQ(again, first);
  ReleaseClassIterator(again);
}

// Names of later calls join those of earlier ones; a list longer than the
// pooled block sizes is kept whole; clearing forgets every name.
TEST_F(ElementTest, ClassNamesAddUpAcrossCalls) {
  HTMLDocument document;
  TestElement element(&document);
  element.SetClassName(u"a b", &document);
  // The comma separates just as the space does, so this adds two names and brings the count to 4.
  element.SetClassName(u"c,d", &document);
  EXPECT_EQ(element.GetClassCount(), 4);
  EXPECT_EQ(ClassesOf(&element), (std::set<std::string>{"a", "b", "c", "d"}));
  std::u16string many;
  std::set<std::string> expected = {"a", "b", "c", "d"};
  for (int i = 0; i < 300; ++i) {
    std::string name = "n" + std::to_string(i);
    expected.insert(name);
    // Each name is followed by a space, and the one at the end of the list must not add an empty
    // name: 4 plus 300 gives 304.
    many += std::u16string(name.begin(), name.end()) + u" ";
  }
  element.SetClassName(many.c_str(), &document);
  EXPECT_EQ(element.GetClassCount(), 304);
  EXPECT_EQ(ClassesOf(&element), expected);
  element.ClearClassNames();
  EXPECT_EQ(element.GetClassCount(), 0);
  EXPECT_TRUE(ClassesOf(&element).empty());
}

// The id, the class names and the stored attributes are kept apart from the
// element until the first of them is set: an element without them answers
// empty for all three, each can then be set, cleared and set again on its
// own, and one that cannot be stored for want of memory leaves the element
// as it was.
TEST_F(ElementTest, IdClassesAndAttributesAreEachTheirOwnOnceAnyIsSet) {
  HTMLDocument document;
  TestElement plain(&document);
  EXPECT_EQ(plain.GetId(), nullptr);
  EXPECT_EQ(plain.GetIdAtom(), nullptr);
  EXPECT_EQ(plain.GetAttributeBlock(), nullptr);
  EXPECT_TRUE(ClassesOf(&plain).empty());
  // Clearing what was not set changes nothing, so callers need not test first.
  plain.SetId(nullptr);
  plain.ClearClassNames();
  plain.DropAttributeBlock();
  EXPECT_EQ(plain.GetId(), nullptr);
  EXPECT_EQ(OuterHTML(&plain), "");

  // Makes allocations fail from here until the call with -1. The checks wait until after it,
  // because they may need memory themselves.
  sys_debug_fail_allocations(0);
  plain.SetId(u"Lost");
  plain.SetClassName(u"lost", &document);
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(plain.GetId(), nullptr);
  EXPECT_EQ(plain.GetClassCount(), 0);
  // The failed class name must not leave a reference behind in the atom table.
  EXPECT_EQ(GetAtomTable()->GetRefCount(u"lost"), 0u);

  {
    // An id without capitals and one with them: each answers as written and
    // holds one reference of its lower-case atom while it stands.
    TestElement lower(&document);
    TestElement mixed(&document);
    lower.SetId(u"same");
    mixed.SetId(u"Same");
    EXPECT_EQ(Narrow(lower.GetId()), "same");
    EXPECT_EQ(Narrow(mixed.GetId()), "Same");
    EXPECT_EQ(lower.GetIdAtom(), mixed.GetIdAtom());
    EXPECT_EQ(GetAtomTable()->GetRefCount(u"same"), 2u);
    // The argument points at the element's own text, so the new value has to be secured before the
    // old one is let go. The count of 2 afterwards shows that no reference was lost or added.
    lower.SetId(lower.GetId());
    mixed.SetId(mixed.GetId());
    EXPECT_EQ(Narrow(lower.GetId()), "same");
    EXPECT_EQ(Narrow(mixed.GetId()), "Same");
    EXPECT_EQ(GetAtomTable()->GetRefCount(u"same"), 2u);
  }
  EXPECT_EQ(GetAtomTable()->GetRefCount(u"same"), 0u);

  ParsedTag tag("<p title=t>");
  TestElement element(&document, kElementParagraph, &tag.token);
  // Set by call and not through the tag, so it is kept by the element but does not appear in the
  // markup; the id set below behaves the same.
  element.SetClassName(u"one", &document);
  element.ApplyTagAttributes(&tag.token, &document, 0);
  element.SetId(u"Key");
  EXPECT_EQ(OuterHTML(&element), "<p title=\"t\"></p>");
  // Removes the title from the markup and leaves the id and the class name alone.
  element.DropAttributeBlock();
  EXPECT_EQ(OuterHTML(&element), "<p></p>");
  EXPECT_EQ(Narrow(element.GetId()), "Key");
  EXPECT_EQ(ClassesOf(&element), (std::set<std::string>{"one"}));
  element.SetId(nullptr);
  EXPECT_EQ(element.GetId(), nullptr);
  EXPECT_EQ(element.GetIdAtom(), nullptr);
  // Setting a null id also lets go of the lower-case atom.
  EXPECT_EQ(GetAtomTable()->GetRefCount(u"key"), 0u);
  element.ClearClassNames();
  element.SetClassName(u"two", &document);
  element.SetId(u"again");
  EXPECT_EQ(ClassesOf(&element), (std::set<std::string>{"two"}));
  EXPECT_EQ(Narrow(element.GetId()), "again");
}

// --- Events -------------------------------------------------------------------

struct DispatchLog {
  static std::vector<std::pair<int32_t, HTMLElement*>>& Calls() {
    static std::vector<std::pair<int32_t, HTMLElement*>> calls;
    return calls;
  }
  // Keeps the element next to the type, so that the order of visits up the tree can be compared.
  static int Record(Browser*, HTMLDocument*, HTMLElement* element, EngineEvent* event, const char*) {
    Calls().push_back({event->type, element});
    return kEventNotHandled;
  }
};

TEST_F(ElementTest, NativeHandlersBubbleExceptForLoad) {
  NamedHandler log(u"log", DispatchLog::Record);
  HTMLDocument document;
  TestElement parent(&document);
  TestElement* child = new TestElement(&document);
  parent.AppendChild(child);
  parent.SetNativeHandler(&log);
  // The same handler sits on both elements and declines each event, which lets the click travel on
  // to the parent.
  child->SetNativeHandler(&log);
  DispatchLog::Calls().clear();
  EngineEvent click;
  click.type = kEventClick;
  EXPECT_EQ(PostEvent(child, click), kEventNotHandled);
  EngineEvent load;
  load.type = kEventLoad;
  // The load event stops at its target, so three calls are logged and not four.
  PostEvent(child, load);
  std::vector<std::pair<int32_t, HTMLElement*>> expected = {
      {kEventClick, child}, {kEventClick, &parent}, {kEventLoad, child}};
  EXPECT_EQ(DispatchLog::Calls(), expected);
}

// Acts on clicks alone. The element is unlinked before it is deleted, so the parent keeps no
// pointer to it. The answer is still not handled, which leaves it to the dispatcher to notice that
// its target has gone.
int DeleteTheElement(Browser*, HTMLDocument*, HTMLElement* element, EngineEvent* event, const char*) {
  if (event->type != kEventClick) return kEventNotHandled;
  element->GetParent()->RemoveChild(element);
  delete element;
  return kEventNotHandled;
}

TEST_F(ElementTest, DispatchReportsAnElementDeletedByItsHandler) {
  NamedHandler remover(u"remove", DeleteTheElement);
  HTMLDocument document;
  TestElement parent(&document);
  TestElement* child = new TestElement(&document);
  parent.AppendChild(child);
  child->SetNativeHandler(&remover);
  EngineEvent click;
  click.type = kEventClick;
  // This special result tells the caller not to touch child again.
  EXPECT_EQ(PostEvent(child, click), kEventElementGone);
  EXPECT_EQ(parent.GetFirstChild(), nullptr);
}

TEST_F(ElementTest, PostedEventQueueReplacesDropsAndPurges) {
  PostedEventQueue queue;
  HTMLDocument document;
  TestElement a(&document), b(&document);
  EngineEvent move;
  move.type = kEventPointerMove;
  move.x = 1;
  EXPECT_EQ(queue.Post(move, &a), 0);
  move.x = 2;
  // A waiting move for the same element is overwritten in its place: a stays first in line but now
  // carries x 2. The move for b is separate, hence a count of 2.
  EXPECT_EQ(queue.Post(move, &a), 0);  // replaces the waiting one
  EXPECT_EQ(queue.Post(move, &b), 0);
  EXPECT_EQ(queue.Count(), 2);
  // An event without a target is refused.
  EXPECT_EQ(queue.Post(move, nullptr), -1);
  EngineEvent out;
  HTMLElement* target = nullptr;
  ASSERT_EQ(queue.Pop(&out, &target), 0);
  EXPECT_EQ(target, &a);
  EXPECT_EQ(out.x, 2);

  // 14 waiting events fill the ring; a fifteenth is dropped.
  PostedEventQueue full;
  std::vector<TestElement*> elements;
  // Fifteen different elements are needed, since repeated moves for one element would replace each
  // other and never fill the ring.
  for (int i = 0; i < 15; ++i) elements.push_back(new TestElement(&document));
  for (int i = 0; i < 14; ++i) EXPECT_EQ(full.Post(move, elements[i]), 0);
  EXPECT_EQ(full.Post(move, elements[14]), -1);
  // Takes an entry out of the middle; the others must close up and keep their order.
  full.Purge(elements[3]);
  EXPECT_EQ(full.Count(), 13);
  for (int i = 0; i < 13; ++i) {
    ASSERT_EQ(full.Pop(&out, &target), 0);
    // Up to index 2 the elements match; from 3 on they are shifted by one, so the fourth event
    // popped belongs to elements[4].
    EXPECT_EQ(target, elements[i < 3 ? i : i + 1]);
  }
  EXPECT_EQ(full.Pop(&out, &target), -1);
  for (TestElement* e : elements) delete e;

  // A dying element takes its queued events with it.
  TestElement* doomed = new TestElement(&document);
  // Posted to the shared queue, not a local one, because that is the queue an element's destructor
  // purges.
  GetPostedEventQueue()->Post(move, doomed);
  EXPECT_EQ(GetPostedEventQueue()->Count(), 1);
  delete doomed;
  EXPECT_EQ(GetPostedEventQueue()->Count(), 0);
}

}  // namespace
