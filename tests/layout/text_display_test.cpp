// Text displays over parsed text nodes: the runs a node makes, cuts to a
// width with the rest attached right after its run, trims, one-space runs
// between elements, line breaks, required widths, styles and managers, the
// label's event parent, drawing and the page text read aloud.
#include "layout/text_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/text_node.h"
#include "layout/display_manager.h"
#include "layout/float_context.h"
#include "layout/font_cache.h"
#include "layout/layout_iterators.h"
#include "layout/line_builder.h"
#include "layout/render_context.h"
#include "layout/text_style.h"
#include "platform/speech_words.h"
#include "port/gdi.h"
#include "tests/document/document_fixture.h"
#include "tests/platform/headless_port.h"

namespace {

constexpr const char* kMonoFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A browser whose every font is one monospaced face pinned to a DejaVu
// file, so every character is `advance` wide.
class MonoBrowser : public RecordingBrowser {
 public:
  explicit MonoBrowser(FontCache* cache) : cache_(cache) {}
  ObjectReference* GetFont(uint16_t) override {
    return cache_->GetFont(SetFontWordSize(1 << kFontWordFamilyShift, 10));
  }

 private:
  FontCache* cache_;
};

// An element that stands for a box: an id and a display of its own, and a
// visibility the test sets.
class BoxElement : public HTMLElementContainer {
 public:
  explicit BoxElement(HTMLDocument* document) : HTMLElementContainer(nullptr, document) {}
  DisplayElement* GetExistingDisplay() override { return &display; }
  int GetVisibility() override { return visibility; }
  DisplayElement display;
  int visibility = kVisibilityVisible;
};

// An element whose text style the test hands out (one reference per ask).
class StyleHolder : public HTMLElementContainer {
 public:
  explicit StyleHolder(HTMLDocument* document) : HTMLElementContainer(nullptr, document) {}
  ~StyleHolder() override { Use(nullptr); }
  void Use(TextStyle* style) {
    if (style_) style_->Release();
    style_ = style;
  }
  TextStyle* GetTextStyle(int) override {
    if (style_) style_->AddRef();
    return style_;
  }

 private:
  TextStyle* style_ = nullptr;
};

class TextDisplayTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GdiPinFontFile("Courier", kMonoFile);
    ASSERT_NE(port_.port, nullptr);
    context_ = new RenderContext(port_.port);
    context_->AddRef();
    cache_ = std::make_unique<FontCache>(port_.port);
    browser_ = std::make_unique<MonoBrowser>(cache_.get());
    ObjectReference* ref = browser_->GetFont(0);
    ASSERT_NE(ref, nullptr);
    font_ = static_cast<const FontRecord*>(ref->GetTarget());
    advance_ = context_->GetTextWidthN(u"x", font_, 1);
    ASSERT_GT(advance_, 0);
    view_.SetRenderContext(context_);
    view_.SetViewRect(Rect{0, 0, 239, 299});
    view_.SetContent(&root_);
  }
  void TearDown() override {
    document_.reset();
    view_.SetContent(nullptr);
    browser_.reset();
    cache_.reset();
    context_->Destroy();
    context_->Release();
    GdiPinFontFile("Courier", "");
    FreeLineNodePool();
    FreePageTextBuffer();
    SpeakPageRequestFlag = 0;
    EngineTest::TearDown();
  }
  // Parses the page into a document shown in the view.
  void Build(const std::string& html, bool with_view = true) {
    document_ = std::make_unique<HTMLDocument>(browser_.get());
    if (with_view) document_->SetView(&view_);
    ASSERT_EQ(document_->OpenWriteStream(), 0);
    std::u16string text = Wide(html);
    document_->WriteText(text.data(), static_cast<int32_t>(text.size()));
    document_->CloseWriteStream();
  }
  HTMLElement* Body() { return static_cast<HTMLElement*>(document_->GetBody()); }
  // The text nodes of the page, in document order.
  std::vector<HTMLTextNode*> TextNodes() {
    std::vector<HTMLTextNode*> out;
    for (HTMLElement* e = Body(); e; e = e->GetNextInPreOrder())
      if (e->GetElementType() == kElementTextNode) out.push_back(static_cast<HTMLTextNode*>(e));
    return out;
  }
  HTMLTextNode* OnlyText() {
    auto nodes = TextNodes();
    EXPECT_EQ(nodes.size(), 1u);
    return nodes.empty() ? nullptr : nodes[0];
  }
  static TextDisplay* Run(HTMLTextNode* node) {
    return dynamic_cast<TextDisplay*>(node->GetLayoutUnit());
  }
  static std::u16string Text(TextDisplay* run) {
    if (!run || run->GetStart() < 0) return u"-";
    return std::u16string(run->GetTextNode()->GetText() + run->GetStart(), run->GetLength());
  }
  int32_t W(int32_t chars) const { return chars ? chars * advance_ + 2 : 0; }
  int32_t Line() const { return font_->line_height + 2; }

  HeadlessPort port_;
  RenderContext* context_ = nullptr;
  std::unique_ptr<FontCache> cache_;
  std::unique_ptr<MonoBrowser> browser_;
  const FontRecord* font_ = nullptr;
  int32_t advance_ = 0;
  DisplayManager view_;
  DisplayElement root_;
  std::unique_ptr<HTMLDocument> document_;
};

TEST_F(TextDisplayTest, ATextNodeAnswersItsFirstRunCoveringTheWholeText) {
  Build("<p>ab cd-ef gh</p>");
  HTMLTextNode* node = OnlyText();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetTextDisplay(nullptr) != nullptr, true);  // made on demand
  TextDisplay* run = Run(node);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run, node->GetTextDisplay(nullptr));
  EXPECT_EQ(run->GetType(), kDisplayTextRun);
  EXPECT_EQ(run->GetDisplayKind(), kDisplayText);
  EXPECT_EQ(Text(run), u"ab cd-ef gh");
  EXPECT_EQ(run->GetWidth(), W(11));
  EXPECT_EQ(run->GetHeight(), Line());
  EXPECT_EQ(run->GetBaseline(), font_->ascent);
  EXPECT_EQ(run->GetFirstBreak(), 2);
  EXPECT_EQ(run->GetLastBreak(), 8);
  EXPECT_EQ(run->GetRequiredWidth(), W(2));
  EXPECT_EQ(run->GetMarginLeft(), 0);
  ASSERT_NE(run->GetTextStyle(), nullptr);
  // Placed nowhere yet: the node has a display but no placed one.
  EXPECT_EQ(node->GetDisplay(0), run);
  EXPECT_EQ(node->GetExistingDisplay(), nullptr);
  run->AttachDisplay(&root_, nullptr);
  EXPECT_EQ(node->GetExistingDisplay(), run);
  // Asked again, the first run covers the whole text again.
  run->Rebind(3, 2);
  EXPECT_EQ(Text(Run(node)), u"ab cd-ef gh");
}

TEST_F(TextDisplayTest, CuttingToAWidthPutsTheRestRightAfterTheRun) {
  Build("<p>ab cd-ef gh</p><p>after</p>");
  HTMLTextNode* node = TextNodes()[0];
  TextDisplay* after_node_run = Run(TextNodes()[1]);
  const struct {
    int32_t width;
    const char16_t* first;
    const char16_t* rest;
  } table[] = {
      {W(8), u"ab cd-ef", u"gh"},      // the word fits exactly; only its space does not
      {W(8) - 1, u"ab cd-", u"ef gh"},  // never after a hyphen when that piece is too wide
      {W(5), u"ab", u"cd-ef gh"},
      {W(2), u"ab", u"cd-ef gh"},
      {W(2) - 1, nullptr, nullptr},  // nothing fits: no cut
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.width);
    TextDisplay* run = Run(node);
    root_.AppendChild(run);
    root_.AppendChild(after_node_run);
    LayoutUnit* first = nullptr;
    LayoutUnit* rest = nullptr;
    int cut = run->SplitToWidth(c.width, &first, &rest);
    if (!c.first) {
      EXPECT_EQ(cut, 0);
      EXPECT_EQ(Text(run), u"ab cd-ef gh");
      continue;
    }
    ASSERT_EQ(cut, 1);
    EXPECT_EQ(first, run);
    EXPECT_EQ(Text(run), c.first);
    EXPECT_EQ(run->GetWidth(), W(static_cast<int32_t>(std::u16string(c.first).size())));
    auto* tail = dynamic_cast<TextDisplay*>(rest);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(Text(tail), c.rest);
    // The rest is the node's next run, and the display right after the run.
    EXPECT_EQ(node->GetTextDisplay(run), tail);
    EXPECT_EQ(run->next_sibling(), tail);
    EXPECT_EQ(tail->next_sibling(), after_node_run);
    EXPECT_EQ(node->GetExistingDisplay(), tail);
  }
}

TEST_F(TextDisplayTest, SplitsAtBreaksAndTrims) {
  Build("<p>ab cd ef</p>");
  HTMLTextNode* node = OnlyText();
  TextDisplay* run = Run(node);
  LayoutUnit* first = nullptr;
  LayoutUnit* rest = nullptr;
  ASSERT_EQ(run->SplitAtFirstBreak(&first, &rest), 1);
  EXPECT_EQ(Text(run), u"ab");
  auto* tail = dynamic_cast<TextDisplay*>(rest);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(Text(tail), u"cd ef");
  ASSERT_EQ(tail->SplitAtCarriedBreak(&first, &rest), 1);
  EXPECT_EQ(Text(tail), u"cd");
  EXPECT_EQ(Text(dynamic_cast<TextDisplay*>(rest)), u"ef");
  // The chain holds the three runs in text order.
  EXPECT_EQ(node->GetTextDisplay(node->GetTextDisplay(run)), rest);

  // A leading space makes the whole run the rest; a last one just goes.
  run->Rebind(2, 4);  // " cd "
  EXPECT_EQ(run->CanBreakBefore(), 1);
  EXPECT_EQ(run->CanBreakAfter(), 1);
  ASSERT_EQ(run->SplitAt(0, &first, &rest), 1);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(rest, run);
  EXPECT_EQ(Text(run), u"cd ");
  ASSERT_EQ(run->SplitAt(2, &first, &rest), 1);
  EXPECT_EQ(first, run);
  EXPECT_EQ(rest, nullptr);
  EXPECT_EQ(Text(run), u"cd");
  EXPECT_EQ(run->SplitAt(-1, &first, &rest), 0);
  EXPECT_EQ(run->SplitAt(2, &first, &rest), 0);  // past the run

  run->Rebind(2, 4);
  run->TrimLeadingSpace();
  EXPECT_EQ(Text(run), u"cd ");
  run->TrimTrailingSpace();
  EXPECT_EQ(Text(run), u"cd");
  EXPECT_EQ(run->GetWidth(), W(2));
  run->TrimTrailingSpace();
  EXPECT_EQ(Text(run), u"cd");
}

TEST_F(TextDisplayTest, LineBreakCharactersForceBreaksAndAreNotMeasured) {
  Build("<p>x</p>");
  HTMLTextNode* node = OnlyText();
  const struct {
    const char16_t* text;
    int flags;
    int32_t chars;
  } table[] = {
      {u"ab", 0, 2},
      {u"\rab", kBreakBefore, 2},
      {u"ab\n", kBreakAfter, 2},
      {u"\rab\n", kBreakBefore | kBreakAfter, 2},
      {u"\r\n", kBreakBefore | kBreakAfter, 0},
  };
  for (const auto& c : table) {
    node->SetText(c.text);
    TextDisplay* run = Run(node);
    EXPECT_EQ(run->GetBreakFlags(), c.flags);
    EXPECT_EQ(run->GetWidth(), W(c.chars));
  }
}

// <b>a</b> <i>b</i>: the one-space node between the elements is an ordinary
// run, so the words stay apart on a line and the space ends a line it
// cannot share.
TEST_F(TextDisplayTest, AOneSpaceNodeKeepsTheWordsOfNeighbouringElementsApart) {
  Build("<p><b>a</b> <i>b</i></p>");
  auto nodes = TextNodes();
  ASSERT_EQ(nodes.size(), 3u);
  TextDisplay* space = Run(nodes[1]);
  EXPECT_EQ(Text(space), u" ");
  EXPECT_EQ(space->GetDisplayKind(), kDisplayText);
  EXPECT_EQ(space->GetWidth(), W(1));
  EXPECT_EQ(space->CanBreakBefore(), 1);
  EXPECT_EQ(space->CanBreakAfter(), 1);
  HTMLElement* p = nodes[0]->GetParent()->GetParent();
  for (int32_t width : {3 * W(1), 2 * W(1)}) {
    SCOPED_TRACE(width);
    FloatContext floats;
    floats.Init(0, width - 1);
    LineBuilder builder(kLineAlignLeft);
    builder.SetContainingWidth(width);
    builder.SetFloatContext(&floats);
    builder.ResetLineBox();
    InlineUnitIterator units(p);
    while (LayoutUnit* unit = units.Next()) builder.AddItem(unit, unit->GetDisplayKind());
    builder.FinishLine();
    TextDisplay* a = nodes[0]->GetTextDisplay(nullptr);
    TextDisplay* b = nodes[2]->GetTextDisplay(nullptr);
    if (width == 3 * W(1)) {
      EXPECT_EQ(b->rect().left, 2 * W(1));
      EXPECT_EQ(b->rect().top, 0);
    } else {
      EXPECT_EQ(b->rect().left, 0);
      EXPECT_EQ(b->rect().top, Line());
    }
    EXPECT_EQ(a->rect().top, 0);
  }
}

TEST_F(TextDisplayTest, ARunInsideALabelRoutesEventsToTheLabelledControl) {
  Build("<p><label for=target>Name</label> plain <label for=target><b>deep</b></label></p>");
  auto* control = new BoxElement(document_.get());
  control->SetId(u"target");
  Body()->AppendChild(control);
  auto nodes = TextNodes();
  ASSERT_EQ(nodes.size(), 3u);
  TextDisplay* label_run = Run(nodes[0]);
  TextDisplay* plain_run = Run(nodes[1]);
  TextDisplay* deep_run = Run(nodes[2]);
  for (TextDisplay* run : {label_run, plain_run, deep_run}) run->AttachDisplay(&root_, nullptr);
  EXPECT_EQ(label_run->GetParent(), &control->display);
  EXPECT_EQ(label_run->parent(), &root_);  // placing and drawing keep the real parent
  EXPECT_EQ(plain_run->GetParent(), &root_);
  EXPECT_EQ(deep_run->GetParent(), &root_);  // only text directly in the label
  // A label whose target is gone answers the real parent.
  Body()->RemoveChild(control);
  delete control;
  EXPECT_EQ(label_run->GetParent(), &root_);
}

TEST_F(TextDisplayTest, AStyleChangeOrANewViewMeasuresAgain) {
  Build("<p>abc</p>", /*with_view=*/false);
  HTMLTextNode* node = OnlyText();
  TextDisplay* run = Run(node);
  // No view: no context and no style, so nothing is measured.
  EXPECT_EQ(run->GetWidth(), 0);
  EXPECT_EQ(run->GetRequiredWidth(), 0);
  LayoutUnit* first = nullptr;
  LayoutUnit* rest = nullptr;
  EXPECT_EQ(run->SplitToWidth(1000, &first, &rest), 0);
  // Adopted by the view, it takes the style and its width.
  document_->SetView(&view_);
  run->AdoptManager(&view_);
  EXPECT_EQ(run->GetManager(), &view_);
  EXPECT_EQ(run->GetWidth(), W(3));
  ASSERT_NE(run->GetTextStyle(), nullptr);
  // The same style again changes nothing.
  EXPECT_EQ(run->UpdateFromElement(), 0);
}

TEST_F(TextDisplayTest, ARunDrawsItsTextOnePixelInsideItsRectangle) {
  Build("<p>HHHH</p>");
  TextDisplay* run = Run(OnlyText());
  run->AttachDisplay(&root_, nullptr);
  run->PlaceAt(20, 30);
  Rect clip{0, 0, 239, 299};
  context_->SetClip(clip);
  root_.Draw(0, 0, 0, 0, context_);
  const GdiSurface& screen = port_.window->screen();
  int inside = 0, outside = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 120; ++x) {
      bool dark = (screen.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
      bool in = x > 20 && x < 20 + run->GetWidth() - 1 && y > 30 && y < 30 + run->GetHeight() - 1;
      (in ? inside : outside) += dark ? 1 : 0;
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

// While the page is read aloud, each node's first run adds the node's whole
// text to the page text: one-character texts are left out, texts are joined
// by one space, and hidden runs add their text too.
TEST_F(TextDisplayTest, DrawnRunsFeedThePageTextWhileItIsReadAloud) {
  const struct {
    const char* html;
    bool hidden;
    const char* expected;  // null: no page text
  } table[] = {
      {"<p>a</p>", false, nullptr},
      {"<p>ab</p><p>cd</p>", false, "ab cd"},
      {"<p>ab cd ef</p>", false, "ab cd ef"},
      {"<p>ab</p><p>cd</p>", true, "ab cd"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.html);
    Build(c.html);
    FreePageTextBuffer();
    SpeakPageRequestFlag = 1;
    for (HTMLTextNode* node : TextNodes()) {
      TextDisplay* run = Run(node);
      if (c.hidden) {
        // Moved under a hidden element, with its run cached hidden.
        auto* hidden = new BoxElement(document_.get());
        hidden->visibility = kVisibilityHidden;
        HTMLElement* parent = node->GetParent();
        parent->RemoveChild(node);
        hidden->AppendChild(node);
        parent->AppendChild(hidden);
        ASSERT_EQ(run->GetVisibility(), kVisibilityHidden);
      }
      // A cut makes a second run, which adds nothing of its own.
      LayoutUnit* first = nullptr;
      LayoutUnit* rest = nullptr;
      run->SplitAtFirstBreak(&first, &rest);
      for (TextDisplay* r = run; r; r = r->GetNextRun()) r->Draw(0, 0, 0, 0, context_);
    }
    SpeakPageRequestFlag = 0;
    if (c.expected)
      EXPECT_STREQ(PageTextBuffer, c.expected);
    else
      EXPECT_EQ(PageTextBuffer, nullptr);
  }
}

TEST_F(TextDisplayTest, RunRectanglesAreAnsweredInContentCoordinates) {
  Build("<p>ab cd</p>");
  HTMLTextNode* node = OnlyText();
  Rect r;
  EXPECT_EQ(node->GetBoundingRect(&r, 0), -1);  // no run yet
  TextDisplay* run = Run(node);
  EXPECT_EQ(node->GetBoundingRect(&r, 1), -1);  // one run covers the whole text
  DisplayElement box;
  root_.AppendChild(&box);
  box.SetRect(Rect{10, 20, 109, 69});
  run->AttachDisplay(&box, nullptr);
  run->PlaceAt(3, 4);
  ASSERT_EQ(node->GetBoundingRect(&r, 0), 0);
  EXPECT_EQ(r.left, 13);
  EXPECT_EQ(r.top, 24);
  EXPECT_EQ(r.right - r.left + 1, W(5));
  LayoutUnit* first = nullptr;
  LayoutUnit* rest = nullptr;
  ASSERT_EQ(run->SplitAtFirstBreak(&first, &rest), 1);
  static_cast<TextDisplay*>(rest)->PlaceAt(0, 30);
  ASSERT_EQ(node->GetBoundingRect(&r, 1), 0);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(node->GetBoundingRect(&r, 2), -1);
  root_.RemoveChild(&box);
}

// The node's restyle notice reaches every run; a run keeps an equal style
// and takes a different one.
TEST_F(TextDisplayTest, ARestyleNoticeTakesTheParentsNewStyleOnlyWhenItDiffers) {
  Build("<p>x</p>");
  auto* holder = new StyleHolder(document_.get());
  Body()->AppendChild(holder);
  ObjectReference* font = browser_->GetFont(0);
  TextStyleFactory factory(context_);
  holder->Use(factory.Create(font, 0x000000, 0xFF000000u, 2, 5));
  auto* node = new HTMLTextNode(document_.get(), u"ab cd");
  holder->AppendChild(node);
  TextDisplay* run = Run(node);
  run->AttachDisplay(&root_, nullptr);
  TextStyle* first = run->GetTextStyle();
  ASSERT_NE(first, nullptr);
  LayoutUnit* a = nullptr;
  LayoutUnit* b = nullptr;
  ASSERT_EQ(run->SplitAtFirstBreak(&a, &b), 1);
  auto* second_run = static_cast<TextDisplay*>(b);
  // An equal style: kept.
  holder->Use(factory.Create(font, 0x000000, 0xFF000000u, 2, 5));
  node->NotifyDisplay(kElementNoticeRestyle);
  EXPECT_EQ(run->GetTextStyle(), first);
  // Another colour: both runs take it, and keep their widths.
  holder->Use(factory.Create(font, 0xFF0000, 0xFF000000u, 2, 5));
  node->NotifyDisplay(kElementNoticeRestyle);
  ASSERT_NE(run->GetTextStyle(), first);
  EXPECT_EQ(run->GetTextStyle()->GetTextColour(), context_->SetColour(0xFF0000));
  EXPECT_EQ(second_run->GetTextStyle(), run->GetTextStyle());
  EXPECT_EQ(run->GetWidth(), W(2));
  EXPECT_EQ(second_run->GetWidth(), W(2));
}

// A paragraph is measured once, not once per line: 1 MB of words lays out
// in seconds, every line inside the width, the runs in text order.
TEST_F(TextDisplayTest, AMegabyteOfWordsLaysOutInLinearTime) {
  Build("<p>x</p>");
  HTMLTextNode* node = OnlyText();
  std::u16string text;
  for (int i = 0; text.size() < (1u << 20); ++i) text += (i % 7 == 0) ? u"extraordinary " : u"word ";
  node->SetText(text.data(), static_cast<int32_t>(text.size()));
  const int32_t width = 240;
  auto started = std::chrono::steady_clock::now();
  FloatContext floats;
  floats.Init(0, width - 1);
  LineBuilder builder(kLineAlignLeft);
  builder.SetContainingWidth(width);
  builder.SetFloatContext(&floats);
  builder.ResetLineBox();
  LayoutUnit* unit = node->GetLayoutUnit();
  builder.AddItem(unit, unit->GetDisplayKind());
  builder.FinishLine();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(seconds, 20.0);
  int32_t runs = 0, next_start = 0;
  for (TextDisplay* run = node->GetTextDisplay(nullptr); run && run->GetStart() >= 0; run = run->GetNextRun()) {
    ++runs;
    EXPECT_GE(run->GetStart(), next_start);
    next_start = run->GetStart() + run->GetLength();
    if (run->rect().right >= width) {
      ADD_FAILURE() << "run at " << run->GetStart() << " ends at " << run->rect().right;
      break;
    }
  }
  EXPECT_GT(runs, static_cast<int32_t>(text.size()) * advance_ / width);
}

}  // namespace
