// FRAME, IFRAME and FRAMESET elements: their attributes, borders, length
// lists, documents and the searches and link targets that cross into them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/element_visitor.h"
#include "document/html_body_element.h"
#include "document/html_elements.h"
#include "document/html_names.h"
#include "layout/css_properties.h"
#include "layout/css_value.h"
#include "tests/document/tree_test_support.h"

namespace {

// Walks in document order from root's first child, so root itself is not a candidate. The skip
// test stands after the type test, so it runs for matching elements alone: with skip 1 the first
// match compares 1 to 0 and leaves 0, and the second match is returned. The step to the next
// element is not told about root, so the walk can go on past the end of root's subtree.
HTMLElement* FindFirst(HTMLElement* root, int32_t type, int32_t skip = 0) {
  for (HTMLElement* e = root->GetFirstChild(); e; e = e->GetNextInPreOrder()) {
    if (e->GetElementType() == type && skip-- == 0) return e;
  }
  return nullptr;
}

// The type looked for is what makes the downcast valid. A null from FindFirst passes through the
// cast unchanged, so callers test the result before using it.
HTMLFrameElement* FrameOf(HTMLDocument* document, int32_t skip = 0) {
  return static_cast<HTMLFrameElement*>(FindFirst(document->GetBody(), kElementFrame, skip));
}

// With skip 1 this reaches a nested FRAMESET, because the pre-order walk meets the outer one
// first.
HTMLFrameSetElement* FramesetOf(HTMLDocument* document, int32_t skip = 0) {
  return static_cast<HTMLFrameSetElement*>(FindFirst(document->GetBody(), kElementFrameSet, skip));
}

// The border style and width the default style gives one side.
struct Border {
  // A kCssBorderStyle keyword, taken from the first word of the style value.
  uint32_t style;
  // In pixels; DefaultBorder checks the unit before it fills this in.
  int32_t width;
};

// Takes the style from the left side and the width from the top, so one Border stands for all four
// sides only while the element treats them alike. The checks are EXPECT because ASSERT needs a
// function that returns void.
Border DefaultBorder(HTMLElement* element) {
  CssValue style;
  CssValue width;
  EXPECT_EQ(element->GetDefaultStyle(kCssBorderLeftStyle, &style), 0);
  EXPECT_EQ(element->GetDefaultStyle(kCssBorderTopWidth, &width), 0);
  CssLength length;
  // A border width keeps its kind in words[0] and the length behind it, hence the copy from
  // words[1]. Plain widths and heights have no kind word and are copied from words[0] further
  // down.
  std::memcpy(&length, &width.words[1], sizeof length);
  EXPECT_EQ(width.words[0], static_cast<uint32_t>(kCssBorderWidthLength));
  EXPECT_EQ(length.unit, static_cast<uint32_t>(kCssUnitPx));
  return Border{style.words[0], length.integer};
}

// The style property, the width property and GetFrameBorderWidth have to agree for each page, so a
// change to how the setting is resolved must reach all three.
TEST(FrameElementTest, FrameBorderFollowsItsOwnSettingElseTheFrameset) {
  struct Case {
    const char* page;
    uint32_t style;
    int32_t width;
  };
  // A frame's own yes, 1, no or 0 wins. Any other text counts as no setting and the frameset
  // decides: "maybe" gives inset and 1 under a plain frameset, but none and 0 under
  // frameborder=no. Without a frameset to ask, only an explicit yes brings a border.
  const Case cases[] = {
      {"<frameset><frame frameborder=YES></frameset>", kCssBorderStyleInset, 1},
      {"<frameset><frame frameborder=1></frameset>", kCssBorderStyleInset, 1},
      {"<frameset><frame frameborder=No></frameset>", kCssBorderStyleNone, 0},
      {"<frameset><frame frameborder=0></frameset>", kCssBorderStyleNone, 0},
      {"<frameset><frame frameborder=maybe></frameset>", kCssBorderStyleInset, 1},
      {"<frameset frameborder=no><frame frameborder=maybe></frameset>", kCssBorderStyleNone, 0},
      {"<frameset frameborder=0><frame></frameset>", kCssBorderStyleNone, 0},
      {"<frameset frameborder=no><frame frameborder=yes></frameset>", kCssBorderStyleInset, 1},
      {"<frame frameborder=yes>", kCssBorderStyleInset, 1},
      {"<frame>", kCssBorderStyleNone, 0},
      {"<frame frameborder=maybe>", kCssBorderStyleNone, 0},
  };
  for (const Case& c : cases) {
    HTMLDocument document;
    WritePage(&document, {c.page});
    HTMLFrameElement* frame = FrameOf(&document);
    ASSERT_NE(frame, nullptr) << c.page;
    Border border = DefaultBorder(frame);
    EXPECT_EQ(border.style, c.style) << c.page;
    EXPECT_EQ(border.width, c.width) << c.page;
    EXPECT_EQ(frame->GetFrameBorderWidth(), c.width) << c.page;
    CssValue color;
    EXPECT_EQ(frame->GetDefaultStyle(kCssBorderRightColor, &color), 0);
    // The colour is answered even for the frames whose border style is none.
    EXPECT_EQ(color.words[0], 0x808080u);
  }
}

TEST(FrameElementTest, IFrameBorderAlignAndSizes) {
  struct Case {
    const char* page;
    int32_t width;  // the border width
    uint32_t style;
    uint32_t float_keyword;
    uint32_t vertical_align;
  };
  // An IFRAME starts from a width of 2, and a border attribute without a number leaves it there.
  // border=0 takes the width to 0 but keeps the inset style, while frameborder changes both. Here
  // "maybe" switches the border off, unlike in a FRAME under a plain frameset. The left and right
  // alignments become floats and leave the vertical alignment at baseline.
  const Case cases[] = {
      {"<iframe>", 2, kCssBorderStyleInset, kCssFloatNone, kCssVerticalAlignBaseline},
      {"<iframe border>", 2, kCssBorderStyleInset, kCssFloatNone, kCssVerticalAlignBaseline},
      {"<iframe border=\"\">", 2, kCssBorderStyleInset, kCssFloatNone, kCssVerticalAlignBaseline},
      {"<iframe border=0>", 0, kCssBorderStyleInset, kCssFloatNone, kCssVerticalAlignBaseline},
      {"<iframe border=5 align=left>", 5, kCssBorderStyleInset, kCssFloatLeft, kCssVerticalAlignBaseline},
      {"<iframe frameborder=no align=right>", 0, kCssBorderStyleNone, kCssFloatRight, kCssVerticalAlignBaseline},
      {"<iframe frameborder=maybe align=middle>", 0, kCssBorderStyleNone, kCssFloatNone,
       kCssVerticalAlignMiddle},
      {"<iframe align=absbottom>", 2, kCssBorderStyleInset, kCssFloatNone, kCssVerticalAlignBottom},
      {"<iframe align=bottom>", 2, kCssBorderStyleInset, kCssFloatNone, kCssVerticalAlignTextBottom},
      {"<iframe align=texttop>", 2, kCssBorderStyleInset, kCssFloatNone, kCssVerticalAlignTextTop},
      {"<iframe align=bogus>", 2, kCssBorderStyleInset, kCssFloatNone, kCssVerticalAlignBaseline},
  };
  for (const Case& c : cases) {
    HTMLDocument document;
    // Text stands before the element, and the closing tag is added here so that the table holds
    // opening tags alone.
    WritePage(&document, {std::string("<p>text ") + c.page + "</iframe>"});
    auto* frame = static_cast<HTMLIFrameElement*>(FindFirst(document.GetBody(), kElementIFrame));
    ASSERT_NE(frame, nullptr) << c.page;
    Border border = DefaultBorder(frame);
    EXPECT_EQ(border.width, c.width) << c.page;
    EXPECT_EQ(border.style, c.style) << c.page;
    CssValue value;
    EXPECT_EQ(frame->GetDefaultStyle(kCssFloat, &value), 0);
    EXPECT_EQ(value.words[0], c.float_keyword) << c.page;
    EXPECT_EQ(frame->GetDefaultStyle(kCssVerticalAlign, &value), 0);
    EXPECT_EQ(value.words[0], c.vertical_align) << c.page;
    // The answer 1 differs from the 0 of a supplied value, so a caller has to look at the result
    // before reading the value.
    EXPECT_EQ(frame->GetDefaultStyle(kCssOutlineColor, &value), 1) << "inherited";
  }

  HTMLDocument document;
  WritePage(&document, {"<iframe width=\"50%\" height=80></iframe><iframe width=wide></iframe>"});
  auto* sized = static_cast<HTMLIFrameElement*>(FindFirst(document.GetBody(), kElementIFrame));
  // Skip 1 picks the second IFRAME. Checking this one for null covers the first as well, since a
  // second match implies a first.
  auto* unsized = static_cast<HTMLIFrameElement*>(FindFirst(document.GetBody(), kElementIFrame, 1));
  ASSERT_NE(unsized, nullptr);
  CssValue value;
  CssLength length;
  ASSERT_EQ(sized->GetDefaultStyle(kCssWidth, &value), 0);
  std::memcpy(&length, value.words, sizeof length);
  EXPECT_EQ(length.unit, static_cast<uint32_t>(kCssUnitPercent));
  EXPECT_EQ(length.integer, 50);
  ASSERT_EQ(sized->GetDefaultStyle(kCssHeight, &value), 0);
  std::memcpy(&length, value.words, sizeof length);
  EXPECT_EQ(length.unit, static_cast<uint32_t>(kCssUnitPx));
  EXPECT_EQ(length.integer, 80);
  // A width that is no number still answers 0, meaning a value was supplied; the value is then
  // auto instead of a length.
  ASSERT_EQ(unsized->GetDefaultStyle(kCssWidth, &value), 0);
  std::memcpy(&length, value.words, sizeof length);
  EXPECT_EQ(length.unit, static_cast<uint32_t>(kCssUnitAuto));
}

TEST(FrameElementTest, FramesetListsBorderAndRegistration) {
  HTMLDocument document;
  // The empty rows list and the inner FRAMESET without any list are two different cases: the first
  // gives no rows at all, the second one row of 100 percent.
  WritePage(&document, {"<frameset cols=\"20%,80%\" rows=\"\" border=3>"
                        "<frameset></frameset></frameset>"});
  HTMLFrameSetElement* outer = FramesetOf(&document);
  HTMLFrameSetElement* inner = FramesetOf(&document, 1);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(outer->GetColCount(), 2);
  EXPECT_EQ(outer->GetColLength(0), MakeHtmlLength(kHtmlLengthPercent, 20));
  EXPECT_EQ(outer->GetColLength(1), MakeHtmlLength(kHtmlLengthPercent, 80));
  // An index outside the list, above or below, answers one share and does not read the array. With
  // an empty list even index 0 is outside.
  EXPECT_EQ(outer->GetColLength(5), HTMLFrameSetElement::kOneShare);
  EXPECT_EQ(outer->GetColLength(-1), HTMLFrameSetElement::kOneShare);
  EXPECT_EQ(outer->GetRowCount(), 0) << "an empty rows list";
  EXPECT_EQ(outer->GetRowLengths(), nullptr);
  EXPECT_EQ(outer->GetRowLength(0), HTMLFrameSetElement::kOneShare);
  EXPECT_EQ(outer->GetBorder(), 3);
  // No frameborder was written, so the flag is on by default; this is what gives a FRAME without
  // its own setting its border.
  EXPECT_TRUE(outer->GetFrameBorderFlag());
  // The defaults of a FRAMESET without attributes.
  EXPECT_EQ(inner->GetBorder(), 6);
  // A missing cols list means one column over the full width, so the count is 1 and not 0.
  EXPECT_EQ(inner->GetColCount(), 1);
  EXPECT_EQ(inner->GetColLength(0), MakeHtmlLength(kHtmlLengthPercent, 100));
  EXPECT_EQ(inner->GetRowLength(0), MakeHtmlLength(kHtmlLengthPercent, 100));
  // Only the first FRAMESET of the page is registered with BODY.
  EXPECT_EQ(document.GetBody()->GetFrameSet(), outer);
}

TEST(FrameElementTest, AttributesAndTheSourceChange) {
  HTMLDocument document;
  // The values mix forms on purpose: marginheight carries a unit and is read as 3, scrolling keeps
  // the capital it was written with, and quarantine has no value but still counts as set.
  WritePage(&document, {"<frameset><frame src=\"Page.html\" name=main marginwidth=7 marginheight=\"3px\" "
                        "scrolling=No charset=iso-8859-1 quarantine></frameset>"});
  HTMLFrameElement* frame = FrameOf(&document);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Utf8(frame->GetName()), "main");
  EXPECT_EQ(frame->GetMarginWidth(), 7);
  EXPECT_EQ(frame->GetMarginHeight(), 3);
  EXPECT_EQ(Utf8(frame->GetScrolling()), "No");
  EXPECT_GE(frame->GetFrameCharset(), 0);
  EXPECT_TRUE(frame->IsQuarantineSet());
  ASSERT_NE(frame->GetContentDocument(), nullptr);
  // The links run both ways: the frame holds its document, and that document knows the frame and
  // the document above it. Target lookup and frame margins depend on these links.
  EXPECT_EQ(frame->GetContentDocument()->GetFrameElement(), frame);
  EXPECT_EQ(frame->GetContentDocument()->GetParentDocument(), &document);
  // The attribute on the frame marks the document inside it, not just the element.
  EXPECT_TRUE(frame->GetContentDocument()->IsQuarantined());
  // Finished by the tree builder: nothing waits to load.
  EXPECT_EQ(frame->GetFlags() & HTMLFrameElement::kFlagSourceChanged, 0u);
  // The comparison with the old source ignores case, so no reload is asked for, yet the new
  // spelling is stored.
  frame->SetSrc(u"PAGE.HTML");
  EXPECT_EQ(frame->GetFlags() & HTMLFrameElement::kFlagSourceChanged, 0u) << "the same text in another case";
  EXPECT_EQ(Utf8(frame->GetSrc()), "PAGE.HTML");
  frame->SetSrc(u"other.html");
  EXPECT_NE(frame->GetFlags() & HTMLFrameElement::kFlagSourceChanged, 0u);
  // SetSrc only raises the flag; FinishElement acts on the changed source and lowers it again.
  frame->FinishElement();
  EXPECT_EQ(frame->GetFlags() & HTMLFrameElement::kFlagSourceChanged, 0u);
}

// Finds an element by name, in frame documents too.
class FrameCrossingNameFinder : public NameFinder {
 public:
  using NameFinder::NameFinder;
  // A walk asks its visitor before it goes into a frame's document. The plain NameFinder stays
  // outside, as the first search below shows.
  bool EntersFrameDocuments() const override { return true; }
};

TEST(FrameElementTest, SearchesAndLinkTargetsCrossIntoFrameDocuments) {
  HTMLDocument document;
  WritePage(&document, {"<frameset cols=\"*,*\"><frame name=left><frame name=right></frameset>"});
  HTMLFrameElement* left = FrameOf(&document);
  HTMLFrameElement* right = FrameOf(&document, 1);
  ASSERT_NE(right, nullptr);
  // The link is written into the left frame's own document, so it is not part of the outer tree.
  WritePage(left->GetContentDocument(), {"<p><a name=deep href=x.html target=right>link</a>"});

  NameFinder staying(u"deep");
  EXPECT_EQ(document.Walk(&staying, nullptr), nullptr);
  FrameCrossingNameFinder crossing(u"deep");
  HTMLElement* link = document.Walk(&crossing, nullptr);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetElementType(), kElementAnchor);
  // The element found belongs to the inner document although the walk began at the outer one, so
  // callers must not assume that a result shares the starting document.
  EXPECT_EQ(link->GetDocument(), left->GetContentDocument());

  // A link in one frame whose target names the other opens there, and a
  // frame's own name finds its own document.
  EXPECT_EQ(link->ResolveTargetDocument(u"right"), right->GetContentDocument());
  EXPECT_EQ(link->ResolveTargetDocument(u"left"), left->GetContentDocument());
  // The reserved name gives the outermost document from inside a frame.
  EXPECT_EQ(link->ResolveTargetDocument(u"_top"), &document);
}

// The page a frame shows takes the frame's margins as its BODY's paddings;
// a top page and a margin below 0 give none.
TEST(FrameElementTest, FrameMarginsAreThePaddingsOfTheBodyItShows) {
  struct Case {
    const char* frame;
    int32_t top;
    int32_t left;
  };
  // marginheight goes to the vertical sides and marginwidth to the horizontal ones. Each is judged
  // by itself: with a width of -5 and a height of 2 the sides get 0 and the top still gets 2.
  const Case cases[] = {
      {"<frameset><frame marginwidth=7 marginheight=3></frameset>", 3, 7},
      {"<frameset><frame></frameset>", 0, 0},
      {"<frameset><frame marginwidth=-5 marginheight=2></frameset>", 2, 0},
      {"<p><iframe marginwidth=12 marginheight=9></iframe>", 9, 12},
  };
  // Sides go round from the top: 0 and 2 take the vertical margin, 1 and 3 the horizontal one.
  auto padding = [](HTMLElement* body, int side) {
    CssLength length{};
    body->GetPadding(side, &length);
    EXPECT_EQ(length.unit, static_cast<uint32_t>(kCssUnitPx));
    return static_cast<int32_t>(length.integer);
  };
  for (const Case& c : cases) {
    HTMLDocument document;
    WritePage(&document, {c.frame});
    HTMLFrameElement* frame = FrameOf(&document);
    // The last case holds an IFRAME and no FRAME, so the first search comes back empty and the
    // second one finds it.
    if (!frame) {
      frame = static_cast<HTMLFrameElement*>(FindFirst(document.GetBody(), kElementIFrame));
    }
    ASSERT_NE(frame, nullptr) << c.frame;
    HTMLDocument* inner = frame->GetContentDocument();
    // The inner page is written after the outer one is complete, so its BODY already has a frame
    // whose margins can be read.
    WritePage(inner, {"<p>inside"});
    HTMLElement* body = inner->GetBody();
    ASSERT_NE(body, nullptr) << c.frame;
    EXPECT_EQ(padding(body, 0), c.top) << c.frame;
    EXPECT_EQ(padding(body, 2), c.top) << c.frame;
    EXPECT_EQ(padding(body, 1), c.left) << c.frame;
    EXPECT_EQ(padding(body, 3), c.left) << c.frame;
    // The margins must not leak into the document that contains the frame.
    EXPECT_EQ(padding(document.GetBody(), 0), 0) << "the top page: " << c.frame;
  }
}

}  // namespace
