/*
 * Checks how a text is cut into runs and where those runs land on lines. Each test builds a source
 * from a string and takes its first run, then either cuts that run directly or hands it to a line
 * builder and reads back text, width and position. A cut changes the run in place, so the tables
 * rebuild their sources for each case. Expected widths are stated in characters, which the
 * fixture's fixed-pitch font makes exact.
 */
#include "layout/text_run.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "layout/float_context.h"
#include "layout/font_cache.h"
#include "layout/line_builder.h"
#include "layout/render_context.h"
#include "port/gdi.h"
#include "tests/platform/headless_port.h"

namespace {

constexpr const char* kMonoFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Runs in a monospaced face pinned to a DejaVu file, so every character is
// `advance` wide and a piece of n characters is n * advance + 2.
class TextRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pinned before a font is requested, so that the face measured below is the monospaced one.
    GdiPinFontFile("Courier", kMonoFile);
    ASSERT_NE(port_.port, nullptr);
    context_ = new RenderContext(port_.port);
    context_->AddRef();
    cache_ = std::make_unique<FontCache>(port_.port);
    ObjectReference* ref = cache_->GetFont(SetFontWordSize(1 << kFontWordFamilyShift, 10));
    ASSERT_NE(ref, nullptr);
    font_ = static_cast<const FontRecord*>(ref->GetTarget());
    advance_ = context_->GetTextWidthN(u"x", font_, 1);
    ASSERT_GT(advance_, 0);
    // W() holds only if a hyphen is as wide as a letter and a pair of characters adds nothing of
    // its own, so this is checked before a test relies on it.
    ASSERT_EQ(context_->GetTextWidthN(u"x-", font_, 2), 2 * advance_);
  }
  // The cache was built after the context and goes first. Destroy needs the context still alive,
  // so the reference taken in SetUp is given back only after it.
  void TearDown() override {
    cache_.reset();
    context_->Destroy();
    context_->Release();
    GdiPinFontFile("Courier", "");
    FreeLineNodePool();
  }
  std::unique_ptr<TextRunSource> Source(const std::u16string& text) {
    return std::make_unique<TextRunSource>(text.data(), static_cast<int32_t>(text.size()), context_, font_);
  }
  // The 2 extra pixels belong to each run, not to each character, and an empty run has none.
  // Widths of separate runs therefore do not merge: W(2) + W(1) is 2 pixels more than W(3).
  int32_t W(int32_t chars) const { return chars ? chars * advance_ + 2 : 0; }
  // A run is only a range of its source's text, so this shows the effect of a cut or trim at once.
  static std::u16string Text(TextRun* run) {
    return std::u16string(run->source()->text() + run->start(), run->length());
  }

  HeadlessPort port_;
  RenderContext* context_ = nullptr;
  std::unique_ptr<FontCache> cache_;
  const FontRecord* font_ = nullptr;
  int32_t advance_ = 0;
};

// With W(8) - 1, "ab cd-ef" is one pixel too wide, so the hyphen's piece, W(6), is taken. With
// W(5) that piece fails too and only "ab" is left. The W(11) case shows that a run which fits
// whole is still cut at its last break.
TEST_F(TextRunTest, SplitToWidthCutsAtTheLastBreakWhoseFirstPartFits) {
  // Breaks: the space at 2 (first part "ab"), the hyphen at 5 ("ab cd-") and
  // the space at 8 ("ab cd-ef").
  struct Case {
    int32_t width_chars;
    int32_t extra;  // pixels added to the width
    const char16_t* first;
    const char16_t* rest;
  } cases[] = {
      {8, 0, u"ab cd-ef", u"gh"},   // the word fits exactly; only its space does not
      {8, -1, u"ab cd-", u"ef gh"}, // never after a hyphen when the longer piece is too wide
      {6, 0, u"ab cd-", u"ef gh"},
      {5, 0, u"ab", u"cd-ef gh"},
      {2, 0, u"ab", u"cd-ef gh"},
      {2, -1, nullptr, nullptr},    // nothing fits: no cut
      {11, 0, u"ab cd-ef", u"gh"},
  };
  for (const Case& c : cases) {
    auto source = Source(u"ab cd-ef gh");
    TextRun* run = source->FirstRun();
    LayoutUnit* first = nullptr;
    LayoutUnit* rest = nullptr;
    int cut = run->SplitToWidth(W(c.width_chars) + c.extra, &first, &rest);
    if (!c.first) {
      EXPECT_EQ(cut, 0) << c.width_chars;
      EXPECT_EQ(Text(run), u"ab cd-ef gh");
      continue;
    }
    ASSERT_EQ(cut, 1) << c.width_chars;
    // The first part is the same object, shortened; only the rest is another run.
    ASSERT_EQ(first, run);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(Text(run), c.first) << c.width_chars << " " << c.extra;
    EXPECT_EQ(Text(static_cast<TextRun*>(rest)), c.rest) << c.width_chars << " " << c.extra;
    EXPECT_EQ(run->next(), rest);  // the rest follows the run it was cut from
    EXPECT_LE(run->GetWidth(), W(c.width_chars) + c.extra);
  }
}

// The generator has a fixed seed, so each execution sees the same 300 texts and a failing round
// number can be reproduced.
TEST_F(TextRunTest, SplitToWidthMatchesABruteForceSearchOnRandomText) {
  std::mt19937 random(7);
  const char16_t alphabet[] = {u'a', u'b', u' ', u'-', u'\t', 0x3042};
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    int n = 1 + static_cast<int>(random() % 24);
    for (int i = 0; i < n; ++i) text.push_back(alphabet[random() % 6]);
    auto source = Source(text);
    // Ranges from -2 to W(n) + 1, so negative widths, where not even an empty first part fits, are
    // tried along with generous ones.
    int32_t width = static_cast<int32_t>(random() % (W(n) + 4)) - 2;
    // The last break whose first part fits.
    int want = -1;
    for (int i = 0; i < n; ++i) {
      if (!IsTextBreakChar(text[i])) continue;
      // A space is dropped at the cut, so only the text before it counts; other break characters
      // stay on the first part and are measured with it. Width() leaves out the run's 2 pixels, so
      // they are added here, except for a space at index 0, whose first part is empty and 0 wide.
      int32_t part = IsTextSpace(text[i]) ? source->Width(0, i) + (i ? 2 : 0) : source->Width(0, i + 1) + 2;
      if (part <= width) want = i;
    }
    TextRun* run = source->FirstRun();
    LayoutUnit* first = nullptr;
    LayoutUnit* rest = nullptr;
    int cut = run->SplitToWidth(width, &first, &rest);
    ASSERT_EQ(cut, want >= 0 ? 1 : 0) << round;
    if (!cut) continue;
    std::u16string head = first ? Text(static_cast<TextRun*>(first)) : u"";
    std::u16string tail = rest ? Text(static_cast<TextRun*>(rest)) : u"";
    std::u16string want_head = IsTextSpace(text[want]) ? text.substr(0, want) : text.substr(0, want + 1);
    std::u16string want_tail = text.substr(want + 1);
    // A leading space followed by more text gives no first part at all. If the text is just one
    // space, both parts are empty, and the comparison accepts a null part as well as an empty run.
    if (want == 0 && IsTextSpace(text[0]) && n > 1) {
      EXPECT_EQ(first, nullptr);
    } else {
      EXPECT_EQ(head, want_head) << round;
    }
    EXPECT_EQ(tail, want_tail) << round;
    if (first) {
      EXPECT_LE(first->GetWidth(), width);
    }
  }
}

// The character at the cut decides the outcome: a space vanishes, a hyphen stays with the first
// part. A side left without text is answered as null, and index -1 is refused with 0.
TEST_F(TextRunTest, SplitAtCases) {
  struct Case {
    const char16_t* text;
    int32_t at;
    int answer;
    const char16_t* first;  // null: no first part
    const char16_t* rest;   // null: no rest
  } cases[] = {
      {u"ab ", 2, 1, u"ab", nullptr},     {u" ab", 0, 1, nullptr, u"ab"},
      {u"ab cd", 2, 1, u"ab", u"cd"},     {u"ab-cd", 2, 1, u"ab-", u"cd"},
      {u"ab-", 2, 1, u"ab-", nullptr},    {u"ab", -1, 0, u"ab", nullptr},
  };
  for (const Case& c : cases) {
    auto source = Source(c.text);
    TextRun* run = source->FirstRun();
    // Starts non-null, so the null expected for " ab" has to be written by SplitAt itself.
    LayoutUnit* first = run;
    LayoutUnit* rest = nullptr;
    EXPECT_EQ(run->SplitAt(c.at, &first, &rest), c.answer) << std::string(c.text, c.text + 1);
    if (c.answer == 0) continue;
    if (c.first) {
      ASSERT_EQ(first, run);
      EXPECT_EQ(Text(run), c.first);
    } else {
      EXPECT_EQ(first, nullptr);
    }
    if (c.rest) {
      ASSERT_NE(rest, nullptr);
      EXPECT_EQ(Text(static_cast<TextRun*>(rest)), c.rest);
    } else {
      EXPECT_EQ(rest, nullptr);
    }
  }
}

TEST_F(TextRunTest, AnswersOfARun) {
  auto source = Source(u"\rab cd\n");
  TextRun* run = source->FirstRun();
  EXPECT_EQ(run->GetBreakFlags(), kBreakBefore | kBreakAfter);
  EXPECT_EQ(run->GetWidth(), W(5));  // neither the return nor the line feed is measured
  EXPECT_EQ(run->GetHeight(), font_->line_height + 2);
  EXPECT_EQ(run->GetBaseline(), font_->ascent);
  // The index counts from the start of the text, so the unmeasured return still takes position 0
  // and the space is at 3.
  EXPECT_EQ(run->first_break(), 3);
  EXPECT_EQ(run->GetRequiredWidth(), W(3));  // "\rab": the return is not measured
  auto plain = Source(u"abc");
  // Without a break inside, a run cannot be narrowed, so it requires its full width.
  EXPECT_EQ(plain->FirstRun()->GetRequiredWidth(), W(3));
  EXPECT_EQ(plain->FirstRun()->HasInnerBreak(), 0);
  EXPECT_EQ(plain->FirstRun()->CanBreakBefore(), 0);
  EXPECT_EQ(plain->FirstRun()->CanBreakAfter(), 0);
  auto dash = Source(u"ab-");
  EXPECT_EQ(dash->FirstRun()->CanBreakAfter(), 1);
  // U+3042 is a hiragana letter: a line may end after it without a space or hyphen.
  auto wide = Source(u"ab\u3042");
  EXPECT_EQ(wide->FirstRun()->CanBreakAfter(), 1);
}

TEST_F(TextRunTest, ARunOfOneSpaceIsAnOrdinaryRun) {
  auto source = Source(u" ");
  TextRun* run = source->FirstRun();
  EXPECT_EQ(run->GetDisplayKind(), kDisplayText);
  EXPECT_EQ(run->GetWidth(), W(1));
  EXPECT_EQ(run->CanBreakBefore(), 1);
  EXPECT_EQ(run->CanBreakAfter(), 1);
  // Trimming empties the run but keeps the object. Its width drops to 0, not to the 2 pixels a run
  // with text adds.
  run->TrimTrailingSpace();
  EXPECT_EQ(run->GetWidth(), 0);
  EXPECT_EQ(run->length(), 0);
}

TEST_F(TextRunTest, WordsInNeighbouringElementsStaySeparate) {
  // <b>a</b> <i>b</i>: three text nodes "a", " " and "b".
  struct Case {
    int32_t width;
    int32_t b_x, b_y;
  } cases[] = {{0, 0, 0}, {0, 0, 0}};
  // Three one-character runs need 3 * W(1), not W(3), since each brings its own 2 pixels.
  cases[0] = {W(1) + W(1) + W(1), W(1) + W(1), 0};  // all on one line, the space between
  cases[1] = {W(1) + W(1), 0, font_->line_height + 2};  // "b" wraps; the space ends line 1
  for (const Case& c : cases) {
    auto a = Source(u"a"), space = Source(u" "), b = Source(u"b");
    FloatContext fc;
    // The right edge is inclusive, so a line of c.width pixels runs from 0 to c.width - 1.
    fc.Init(0, c.width - 1);
    LineBuilder builder(kLineAlignLeft);
    builder.SetContainingWidth(c.width);
    builder.SetFloatContext(&fc);
    builder.ResetLineBox();
    for (TextRunSource* s : {a.get(), space.get(), b.get()}) builder.AddItem(s->FirstRun(), kDisplayText);
    // Closes the line still open; positions are read only after this.
    builder.FinishLine();
    EXPECT_EQ(b->FirstRun()->x(), c.b_x) << c.width;
    EXPECT_EQ(b->FirstRun()->y(), c.b_y) << c.width;
    EXPECT_EQ(a->FirstRun()->y(), 0);
  }
}

TEST_F(TextRunTest, ARowOfLinksSeparatedBySpacesWraps) {
  // Ten "link" nodes with one-space nodes between them, 3 links wide.
  std::vector<std::unique_ptr<TextRunSource>> nodes;
  for (int i = 0; i < 10; ++i) {
    nodes.push_back(Source(u"link"));
    if (i < 9) nodes.push_back(Source(u" "));
  }
  int32_t width = 3 * W(4) + 2 * W(1);
  FloatContext fc;
  fc.Init(0, width - 1);
  LineBuilder builder(kLineAlignLeft);
  builder.SetContainingWidth(width);
  builder.SetFloatContext(&fc);
  builder.ResetLineBox();
  for (auto& n : nodes) builder.AddItem(n->FirstRun(), kDisplayText);
  builder.FinishLine();
  int32_t line = font_->line_height + 2;
  for (int i = 0; i < 10; ++i) {
    // Spaces sit at the odd indexes, so link i is node 2 * i.
    TextRun* link = nodes[2 * i]->FirstRun();
    EXPECT_EQ(link->y(), (i / 3) * line) << i;
    EXPECT_EQ(link->x(), (i % 3) * (W(4) + W(1))) << i;
    EXPECT_LE(link->x() + link->GetWidth(), width);
  }
  // Ten links at three to a line fill lines of 3, 3, 3 and 1.
  EXPECT_EQ(builder.Y(), 4 * line);
}

TEST_F(TextRunTest, ARunWithoutABreakAtItsEndIsCutAtItsLastInnerBreak) {
  // "ab cd" then "ef" with no break between them: "cd" moves to the next
  // line with "ef"; "ab" stays.
  auto first = Source(u"ab cd"), second = Source(u"ef");
  // "ab cd" fits and leaves W(1), one character short of what "ef" needs. No break lies between
  // "d" and "e", so the builder has to go back and cut a run it has already placed.
  int32_t width = W(5) + W(1);
  FloatContext fc;
  fc.Init(0, width - 1);
  LineBuilder builder(kLineAlignLeft);
  builder.SetContainingWidth(width);
  builder.SetFloatContext(&fc);
  builder.ResetLineBox();
  builder.AddItem(first->FirstRun(), kDisplayText);
  builder.AddItem(second->FirstRun(), kDisplayText);
  builder.FinishLine();
  TextRun* ab = first->FirstRun();
  // The cut made "cd" a run of its own, reachable only through the chain, as FirstRun() still
  // answers the shortened "ab".
  ASSERT_NE(ab->next(), nullptr);
  TextRun* cd = ab->next();
  EXPECT_EQ(Text(ab), u"ab");
  EXPECT_EQ(Text(cd), u"cd");
  int32_t line = font_->line_height + 2;
  EXPECT_EQ(ab->y(), 0);
  EXPECT_EQ(cd->y(), line);
  EXPECT_EQ(cd->x(), 0);
  EXPECT_EQ(second->FirstRun()->y(), line);
  // "ef" follows "cd" directly, so it starts one two-character run in.
  EXPECT_EQ(second->FirstRun()->x(), W(2));
}

}  // namespace
