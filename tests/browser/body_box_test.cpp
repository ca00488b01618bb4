// The BODY's box on real pages in a headless view: its size against the
// view's, the scroll-bar answer, bounds from the page's corner, fixed boxes
// at the view's corner, the scroll and focus that wait for layout, and the
// focus proxies as links take and lose the focus (and die holding it).
#include "layout/body_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "document/element_visitor.h"
#include "document/engine_event.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "layout/display_manager.h"
#include "platform/engine_options.h"
#include "tools/headless_browser.h"

namespace {

// Sent in the x field of a kEventKeyDown event, which is how the last test asks for the focus to
// move on.
constexpr intptr_t kKeyNext = 0x1000C;

// Each test gets a folder of its own under /tmp and one browser at a time. Load may be called more
// than once in a test: it overwrites the same file and replaces the browser, so pointers taken
// from the earlier page (boxes, elements, views) must not be used afterwards.
class BodyBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/body-box-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable array, and folder_ is
    // copied from it afterwards.
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override {
    // The browser goes first, while its file still exists. The file goes before the folder because
    // rmdir removes only an empty directory.
    page_.reset();
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
  }

  // Loads the HTML (with `suffix` added to the page's address) into a view
  // `width` by `height` and paints it once.
  void Load(const std::string& html, int32_t width = 240, int32_t height = 268,
            const std::string& suffix = "") {
    path_ = folder_ + "/page.html";
    FILE* f = std::fopen(path_.c_str(), "wb");
    // A failing ASSERT in this helper returns from Load only. The test that called it goes on, so
    // later failures in the same test may just follow from this one.
    ASSERT_NE(f, nullptr);
    std::fwrite(html.data(), 1, html.size(), f);
    std::fclose(f);
    EngineOptions::SetDefaults();
    EngineOptions::ApplyShellOptions();
    // The new browser is built before the assignment destroys the previous one, so on a second
    // Load the two exist together for a moment.
    page_ = std::make_unique<headless::HeadlessBrowser>(width, height);
    std::string address = "file://" + path_ + suffix;
    // The address is widened char by char, which is right for ASCII only. That is enough here, as
    // the folder, the file name and the suffixes are plain ASCII.
    ASSERT_EQ(page_->LoadAndWait(std::u16string(address.begin(), address.end()).c_str()), 0);
    Paint();
    ASSERT_NE(Box(), nullptr);
  }

  HTMLDocument* Document() { return page_->document(); }
  // The document's view, whose content the body box is.
  DisplayManager* View() { return Document()->GetView(); }
  BodyBox* Box() {
    // Null while there is no document or no body. Load asserts that it is not null, which lets the
    // tests use the result unchecked.
    HTMLBodyElement* body = Document() ? Document()->GetBody() : nullptr;
    return body ? static_cast<BodyBox*>(body->GetBodyBox()) : nullptr;
  }
  HTMLElement* ById(const char* id) {
    ElementFinder finder(0, id, nullptr, ElementFinder::kAnyType);
    return Document()->Walk(&finder, nullptr);
  }
  // One paint of the whole window, as the host paints after an event.
  void Paint() {
    DisplayManager* window = page_->browser()->GetViewManager();
    // Marks the whole window dirty first, since PaintDirtyRects would otherwise have just the
    // areas already marked to paint.
    window->Invalidate();
    window->PaintDirtyRects();
  }
  // 0x00RRGGBB of the window's pixel.
  uint32_t Pixel(int x, int y) {
    // The screen keeps blue in the high byte, so red and blue change places and green stays:
    // 0x804020 read from the screen becomes 0x204080, the form an HTML colour is written in.
    uint32_t bgr = page_->window()->screen().GetPixel(x, y);
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  }

  std::string folder_;
  std::string path_;
  std::unique_ptr<headless::HeadlessBrowser> page_;
};

Rect RectOf(DisplayElement* display) { return display->rect(); }

// Gives 40 paragraphs, each with a named anchor from p0 to p39, enough to be taller than the 268
// pixel view. The extra HTML goes in front of them.
std::string TallPage(const std::string& extra = "") {
  std::string html = "<body>" + extra;
  for (int i = 0; i < 40; ++i) {
    html += "<p><a name=\"p" + std::to_string(i) + "\">Paragraph " + std::to_string(i) + "</a></p>";
  }
  return html + "</body>";
}

TEST_F(BodyBoxTest, AShortPageIsTheViewsSizeAtAnyWidth) {
  for (int32_t width : {240, 800}) {
    Load("<body><p>Short</p></body>", width);
    Rect r = RectOf(Box());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    // Right and bottom edges are inclusive: a view 240 wide ends at 239 and one 268 high ends at
    // 267.
    EXPECT_EQ(r.right, width - 1);
    EXPECT_EQ(r.bottom, 267) << "at least as tall as the view at width " << width;
    EXPECT_EQ(Box()->Format(View()->GetViewRect(), 0, 0), DisplayElement::kFormatFits);
  }
}

TEST_F(BodyBoxTest, ATallPageAsksForAVerticalBarUntilItHasOne) {
  Load(TallPage());
  // The qualified call takes the height from the base class, whatever BodyBox itself would answer.
  EXPECT_GT(Box()->DisplayElement::GetHeight(), 268);
  const Rect view = View()->GetViewRect();
  EXPECT_EQ(Box()->Format(view, 0, 0), DisplayElement::kFormatNeedsVertical);
  // The last argument tells Format that a vertical bar is already there. The same tall page then
  // fits, so a caller that adds the bar and asks again comes to an end.
  EXPECT_EQ(Box()->Format(view, 0, 1), DisplayElement::kFormatFits);
}

TEST_F(BodyBoxTest, ContentWiderThanTheViewAsksForAHorizontalBarAfterTheVertical) {
  Load("<body><p style=\"white-space: nowrap\">A line of words that does not wrap at all, "
       "wider than the view</p></body>");
  const Rect view = View()->GetViewRect();
  EXPECT_EQ(Box()->Format(view, 0, 0), DisplayElement::kFormatNeedsHorizontal);
  // The second argument stands for the horizontal bar as the third does for the vertical one.
  EXPECT_EQ(Box()->Format(view, 1, 0), DisplayElement::kFormatFits);
  Load(TallPage("<p style=\"white-space: nowrap\">A line of words that does not wrap at all, "
                "wider than the view</p>"));
  // The page needs both bars but Format names one per call, the vertical first. The view is
  // fetched anew because the second Load replaced the browser that owned the first.
  EXPECT_EQ(Box()->Format(View()->GetViewRect(), 0, 0), DisplayElement::kFormatNeedsVertical);
  EXPECT_EQ(Box()->Format(View()->GetViewRect(), 0, 1), DisplayElement::kFormatNeedsHorizontal);
}

TEST_F(BodyBoxTest, BoundsStartAtThePagesCornerEvenWhenContentHangsOutAboveAndLeft) {
  Load("<body><div style=\"margin-top: -30px; margin-left: -50px\">Pulled up and left</div>"
       "</body>");
  Rect base;
  Box()->DisplayElement::GetBounds(&base);
  // Without these two checks the test could pass on content that never left the page, where the
  // base bounds would already start at 0.
  ASSERT_LT(base.top, 0) << "the fixture must hang out above the page";
  ASSERT_LT(base.left, 0);
  Rect bounds;
  Box()->GetBounds(&bounds);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, 0);
  // Just the left and top edges are moved to 0. Right and bottom stay those of the base class, so
  // the bounds lose no content on those sides.
  EXPECT_EQ(bounds.right, base.right);
  EXPECT_EQ(bounds.bottom, base.bottom);
}

TEST_F(BodyBoxTest, AFixedBoxIsDrawnAtTheViewsCornerWhereverThePageIsScrolled) {
  Load(TallPage("<div style=\"position: fixed; left: 10px; top: 20px; width: 30px; height: 30px; "
                "background-color: #ff0000\"></div>"));
  // The fixed box covers x 10 to 39 and y 20 to 49, so (15, 25) lies inside it.
  EXPECT_EQ(Pixel(15, 25), 0xFF0000u);
  Document()->ScrollTo(0, 300);
  Paint();
  // Proves that the page did scroll. If it had stayed at 0, the red pixel below would show nothing
  // about fixed boxes.
  ASSERT_EQ(View()->GetViewRect().top, 300);
  EXPECT_EQ(Pixel(15, 25), 0xFF0000u);
  // Six pixels past the box's right edge at 39, so the red has not spread sideways.
  EXPECT_EQ(Pixel(45, 25), 0xFFFFFFu);
}

TEST_F(BodyBoxTest, TheBackgroundCoversTheViewBelowAShortPageUnlessNoBackgroundIsGiven) {
  Load("<body bgcolor=\"#204080\"><p>Short</p></body>");
  // Row 267 is the last of the view, well below the one short paragraph. Both of its corners are
  // read to show that the colour spans the width.
  EXPECT_EQ(Pixel(0, 267), 0x204080u);
  EXPECT_EQ(Pixel(239, 267), 0x204080u);
  Load("<body bgcolor=\"#204080\" nobackground><p>Short</p></body>");
  EXPECT_EQ(Pixel(0, 267), 0xFFFFFFu);
  EXPECT_EQ(Pixel(239, 100), 0xFFFFFFu);
}

TEST_F(BodyBoxTest, TheAnchorOfTheAddressIsScrolledToOnceThePageIsLaidOut) {
  // The suffix is added to the address alone; the file on disk is still page.html.
  Load(TallPage(), 240, 268, "#p20");
  HTMLElement* anchor = nullptr;
  {
    AnchorByNameFinder finder(u"p20");
    anchor = Document()->Walk(&finder, nullptr);
  }
  ASSERT_NE(anchor, nullptr);
  Rect where;
  ASSERT_EQ(anchor->GetBoundingRect(&where, 0), 0);
  EXPECT_GT(View()->GetViewRect().top, 0);
  // The rectangle is compared directly with the scroll position, so it is in page coordinates.
  // Paragraph 20 has 19 more below it, which leaves the page room to scroll until the anchor is at
  // the top.
  EXPECT_EQ(View()->GetViewRect().top, where.top);
}

TEST_F(BodyBoxTest, AnAnchorThePageLacksIsForgottenOnceThePageIsLaidOut) {
  Load(TallPage(), 240, 268, "#nosuch");
  // With no anchor pending, a later layout has none left to look for.
  EXPECT_EQ(Document()->GetPendingAnchor(), nullptr);
  EXPECT_EQ(View()->GetViewRect().top, 0);
}

TEST_F(BodyBoxTest, AFocusWaitingInTheDocumentIsGivenAfterTheNextLayout) {
  Load("<body><p><a id=\"one\" href=\"one.html\">One</a></p></body>");
  HTMLElement* one = ById("one");
  ASSERT_NE(one, nullptr);
  Document()->SetFocusedElement(one);
  // Marks the content stale so that the paint lays the page out again; the waiting focus is handed
  // over as part of that.
  Box()->NoteContentStale();
  Paint();
  // The document's own field holds just the waiting element and is emptied once the focus is
  // given. GetFocusedElementOf is what tells who has the focus now.
  EXPECT_EQ(Document()->GetFocusedElement(), nullptr);
  EXPECT_EQ(GetFocusedElementOf(Document()), one);
}

TEST_F(BodyBoxTest, TwoLinksFocusedInTurnAreHeldByTheProxiesAThenBThenA) {
  Load("<body><p><a id=\"one\" href=\"one.html\">One</a> <a id=\"two\" href=\"two.html\">Two</a>"
       "</p></body>");
  HTMLElement* one = ById("one");
  HTMLElement* two = ById("two");
  // Both proxies are fetched once and compared by address throughout: the same two boxes serve all
  // the links in turn.
  ElementProxyBox* a = Box()->GetProxy(0);
  ElementProxyBox* b = Box()->GetProxy(1);
  one->SetFocus(nullptr, 0);
  EXPECT_EQ(View()->GetFocus(), a);
  EXPECT_EQ(a->GetElement(), one);
  two->SetFocus(nullptr, 0);
  // The new link goes to the proxy that is free, and the old proxy then lets go of its element. At
  // the end of each change one proxy holds a link.
  EXPECT_EQ(View()->GetFocus(), b);
  EXPECT_EQ(b->GetElement(), two);
  EXPECT_EQ(a->GetElement(), nullptr);
  one->SetFocus(nullptr, 0);
  EXPECT_EQ(View()->GetFocus(), a);
  EXPECT_EQ(a->GetElement(), one);
  EXPECT_EQ(b->GetElement(), nullptr);
  EXPECT_EQ(GetFocusedElementOf(Document()), one);
  // Blurring the link no proxy holds changes nothing; blurring the held one
  // takes the view's focus away.
  two->Blur();
  EXPECT_EQ(View()->GetFocus(), a);
  one->Blur();
  EXPECT_EQ(View()->GetFocus(), nullptr);
  EXPECT_EQ(a->GetElement(), nullptr);
}

TEST_F(BodyBoxTest, ALinkDestroyedWhileAProxyHoldsItIsForgottenAndTheNextKeyMovesOn) {
  Load("<body><p><a id=\"one\" href=\"one.html\">One</a> <span id=\"holder\"><a id=\"two\" "
       "href=\"two.html\">Two</a></span></p></body>");
  HTMLElement* two = ById("two");
  HTMLElement* holder = ById("holder");
  two->SetFocus(nullptr, 0);
  ASSERT_EQ(GetFocusedElementOf(Document()), two);
  holder->RemoveChild(two);
  // Once removed from its parent the link belongs to the test, which deletes it while a proxy
  // still points at it.
  delete two;
  EXPECT_EQ(Box()->GetProxy(0)->GetElement(), nullptr);
  EXPECT_EQ(Box()->GetProxy(1)->GetElement(), nullptr);
  EXPECT_EQ(GetFocusedElementOf(Document()), nullptr);
  Paint();
  EngineEvent next;
  next.type = kEventKeyDown;
  next.x = kKeyNext;
  View()->DispatchEvent(&next);
  Paint();
  // Link one is the only link left, so the key has a single place to go.
  EXPECT_EQ(GetFocusedElementOf(Document()), ById("one"));
}

}  // namespace
