// Flow boxes over real pages in a headless view: the preferred width cut at
// a limit and reused, a change under a laid-out box climbing to the body
// and laid out at the next paint, a positioned box reusing its layout for
// the same containing block, and stale boxes laying themselves out when
// asked their size.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "document/html_document.h"
#include "document/html_flow_element.h"
#include "document/html_names.h"
#include "document/text_node.h"
#include "layout/flow_display.h"
#include "tests/port/temp_dir.h"
#include "tools/layout_dump.h"
#include "tools/page_layout.h"

// The tool's two helpers the page headers call (the tool's own main is not
// part of this program).
namespace headless {
int Fail(const char* command, const std::string& message) {
  ADD_FAILURE() << command << ": " << message;
  return 1;
}
}  // namespace headless
std::string headless_quote(const std::string& utf8) { return QuoteText(utf8); }

namespace {

HTMLElement* FindById(HTMLElement* root, const std::u16string& id) {
  for (HTMLElement* e = root; e != nullptr;) {
    if (e->GetId() != nullptr && id == e->GetId()) return e;
    HTMLElement* next = e->GetFirstChild();
    while (next == nullptr && e != nullptr && e != root) {
      next = e->GetNextSibling();
      if (next == nullptr) e = e->GetParent();
    }
    if (next == nullptr) return nullptr;
    e = next;
  }
  return nullptr;
}

class FlowBoxTest : public ::testing::Test {
 protected:
  // Lays the page out in a view `width` wide; the box of the element with
  // the id is then at hand through Box().
  void Lay(const std::string& html, int32_t width = 240) {
    std::string path = dir_.path() + "/page.html";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(html.data(), 1, html.size(), f);
    std::fclose(f);
    page_ = std::make_unique<headless::LaidOutPage>(width, headless::kLayoutViewHeight);
    ASSERT_EQ(page_->Load("test", path.c_str()), 0);
  }
  FlowDisplay* Box(const std::u16string& id) {
    HTMLElement* e = FindById(page_->document()->GetBody(), id);
    auto* flow = dynamic_cast<HTMLFlowElement*>(e);
    return flow != nullptr ? flow->GetFlowBox(0) : nullptr;
  }
  FlowDisplay* Body() { return page_->document()->GetBody()->GetFlowBox(0); }
  std::string Dump() {
    std::string out;
    headless::DumpDisplayTree(page_->Body(), [&](const std::string& piece) { out += piece; });
    return out;
  }

  headless::DejaVuFaces faces_{true};
  TempDir dir_;
  std::unique_ptr<headless::LaidOutPage> page_;
};

TEST_F(FlowBoxTest, APreferredWidthCutAtALimitIsReusedForSmallerLimits) {
  Lay("<div id=f style=\"float:left\">first<br>a second line that is much longer</div>");
  FlowDisplay* box = Box(u"f");
  ASSERT_NE(box, nullptr);
  int32_t whole = box->GetPreferredWidth(0x7FFFFFFF);
  EXPECT_EQ(box->GetFlowFlags() & kFlowPreferredCut, 0);
  box->DropPreferredWidth();
  // The walk stops after the first line, which already passes the limit.
  int32_t cut = box->GetPreferredWidth(5);
  EXPECT_GT(cut, 5);
  EXPECT_LT(cut, whole);
  EXPECT_NE(box->GetFlowFlags() & kFlowPreferredCut, 0);
  // A smaller limit takes the cached answer; a larger one walks again.
  EXPECT_EQ(box->GetPreferredWidth(2), cut);
  EXPECT_EQ(box->GetPreferredWidth(0x7FFFFFFF), whole);
  EXPECT_EQ(box->GetFlowFlags() & kFlowPreferredCut, 0);
  // The floating box took min(preferred, available).
  EXPECT_EQ(box->AsDisplay()->GetWidth(), std::min<int32_t>(whole, 240));
}

TEST_F(FlowBoxTest, AChangeUnderALaidOutBoxIsLaidOutAtTheNextPaint) {
  Lay("<div id=outer><p id=inner>short</p></div><p id=after>after</p>");
  FlowDisplay* body = Body();
  FlowDisplay* inner = Box(u"inner");
  FlowDisplay* after = Box(u"after");
  ASSERT_NE(body, nullptr);
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(body->NeedsLayout(), 0);
  int32_t inner_height = inner->AsDisplay()->GetHeight();
  int32_t after_top = after->AsDisplay()->rect().top;

  HTMLElement* p = FindById(page_->document()->GetBody(), u"inner");
  p->AppendChild(new HTMLTextNode(page_->document(), u" and a few more words that need a second line here"));
  // The note climbed to the body, which lays out again when drawn.
  EXPECT_NE(Box(u"outer")->GetFlowFlags() & kFlowContentStale, 0);
  EXPECT_EQ(body->NeedsLayout(), 1);
  page_->Paint();
  EXPECT_EQ(body->NeedsLayout(), 0);
  EXPECT_GT(inner->AsDisplay()->GetHeight(), inner_height);
  EXPECT_EQ(after->AsDisplay()->rect().top - after_top, inner->AsDisplay()->GetHeight() - inner_height);
  EXPECT_NE(Dump().find("and a few more words"), std::string::npos) << Dump();
}

TEST_F(FlowBoxTest, AStyleChangeOfABoxLaysItsParentOutAgain) {
  Lay("<div id=outer><p id=a>one</p><p id=b>two</p><p id=c>three</p></div>");
  FlowDisplay* c = Box(u"c");
  ASSERT_NE(c, nullptr);
  int32_t top = c->AsDisplay()->rect().top;
  HTMLElement* b = FindById(page_->document()->GetBody(), u"b");
  ASSERT_TRUE(b->SetAttribute(kAttrStyle, u"display:none", page_->document(), 1));
  EXPECT_EQ(Body()->NeedsLayout(), 1);
  page_->Paint();
  std::string dump = Dump();
  EXPECT_EQ(dump.find("\"two\""), std::string::npos) << dump;
  EXPECT_LT(c->AsDisplay()->rect().top, top) << dump;

  // Shown again as a float: it leaves the flow and hangs beside it.
  ASSERT_TRUE(b->SetAttribute(kAttrStyle, u"display:block;float:right;width:40px", page_->document(), 1));
  EXPECT_EQ(b->GetDisplayKind(), kDisplayAtomicInline);
  EXPECT_EQ(Box(u"b")->GetDisplayKind(), kDisplayAtomicInline);
  EXPECT_EQ(Box(u"outer")->NeedsLayout(), 1);
  EXPECT_EQ(Body()->NeedsLayout(), 1);
  page_->Paint();
  dump = Dump();
  EXPECT_NE(dump.find("P 200 "), std::string::npos) << dump;
  EXPECT_NE(dump.find("float=right id=\"b\""), std::string::npos) << dump;
}

TEST_F(FlowBoxTest, ALoneSpaceAfterAFloatMakesNoLineOfItsOwn) {
  Lay("<div id=f style=\"float:left;width:20px;height:10px\"></div> <p id=p>text</p>");
  FlowDisplay* p = Box(u"p");
  ASSERT_NE(p, nullptr);
  std::string dump = Dump();
  EXPECT_EQ(p->AsDisplay()->rect().top, 0) << dump;
  EXPECT_EQ(dump.find("\" \""), std::string::npos) << dump;
}

TEST_F(FlowBoxTest, APositionedBoxKeepsItsLayoutForTheSameContainingBlock) {
  Lay("<div id=abs style=\"position:absolute;left:10px;top:20px;width:50px\">boxed text</div>");
  FlowDisplay* box = Box(u"abs");
  ASSERT_NE(box, nullptr);
  int32_t values[DisplayGeometry::kValues] = {};
  DisplayGeometry* container = NewDisplayGeometry(Rect{0, 0, 239, 267}, values);
  ASSERT_NE(container, nullptr);
  DisplayElement parent;
  DisplayGeometry* first = box->Layout(&parent, container, container);
  if (first != nullptr) first->Release();
  EXPECT_EQ(box->AsDisplay()->parent(), &parent);
  EXPECT_EQ(box->AsDisplay()->rect().left, 10);
  EXPECT_EQ(box->AsDisplay()->rect().top, 20);
  EXPECT_EQ(box->AsDisplay()->GetWidth(), 50);
  EXPECT_EQ(box->GetFlowFlags() & (kFlowContentStale | kFlowAnswersChanged), 0);
  // Moved by hand: a second layout against the same block keeps the box as
  // it is, a layout against another block places it again.
  box->AsDisplay()->MoveTo(99, 99);
  EXPECT_EQ(box->Layout(&parent, container, container), nullptr);
  EXPECT_EQ(box->AsDisplay()->rect().left, 99);
  DisplayGeometry* other = NewDisplayGeometry(Rect{5, 5, 239, 267}, values);
  DisplayGeometry* again = box->Layout(&parent, other, other);
  if (again != nullptr) again->Release();
  EXPECT_EQ(box->AsDisplay()->rect().left, 10);
  parent.RemoveChild(box->AsDisplay());
  other->Release();
  container->Release();
}

TEST_F(FlowBoxTest, CellsOfATableShowOneBelowTheOther) {
  Lay("<table><tr><td id=a>one</td><td id=b>two</td></tr><tr><td id=c>three</td></tr></table>");
  FlowDisplay* a = Box(u"a");
  FlowDisplay* b = Box(u"b");
  FlowDisplay* c = Box(u"c");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  Rect ra, rb, rc;
  page_->browser().browser()->GetDocumentManager()->GetDisplayRectInContent(&ra, a->AsDisplay());
  page_->browser().browser()->GetDocumentManager()->GetDisplayRectInContent(&rb, b->AsDisplay());
  page_->browser().browser()->GetDocumentManager()->GetDisplayRectInContent(&rc, c->AsDisplay());
  EXPECT_EQ(ra.left, 0);
  EXPECT_GE(rb.top, ra.bottom + 1);
  EXPECT_GE(rc.top, rb.bottom + 1);
  EXPECT_EQ(ra.right - ra.left + 1, 240);
}

}  // namespace
