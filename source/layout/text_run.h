// Text runs: the pieces a text is cut into for line building, with the
// measuring, cutting and trimming the line builder asks of them.
//
// A TextRunSource holds one text (a text node's characters), the font it is
// measured and drawn in, and the chain of runs made from it, in text order.
// It measures each character once, on demand and front to back, and keeps
// the running sums, so the width of any piece is a subtraction and a
// paragraph lays out in time that grows with its length.  (The port's text
// width is the sum of its glyphs' whole-pixel advances, so the sums are the
// widths the port itself gives.)  The break characters (space, tab, hyphen
// and every character of 256 or above) are indexed once as well.
//
// A TextRun is one run: characters [start, start + length) of the source.
// Its rectangle is its text width plus 2 by the font height plus 2 (0 wide
// when it has no characters), and its text is drawn one pixel inside it.  A
// leading carriage return forces a line break before the run and a trailing
// line feed one after it; neither is measured or drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/layout_unit.h"

class RenderContext;
struct FontRecord;
class TextRun;

// Space, tab, hyphen or a character of 256 or above.
inline bool IsTextBreakChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'-' || c >= 256; }
inline bool IsTextSpace(char16_t c) { return c == u' ' || c == u'\t'; }

// The measuring core of one text: the characters (not owned), the font and
// render context they are measured in, the running width sums and the index
// of break characters.  Binding another text, font or context starts the
// sums again; the break index is kept while the text stays the same.
class TextMeasure {
 public:
  TextMeasure() = default;
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  // The caller keeps the text alive and calls Bind again (or Forget) when
  // it changes.  Without a render context or font pieces measure as empty.
  void Bind(const char16_t* text, int32_t length, RenderContext* context, const FontRecord* font);
  // The text changed in place: everything is measured and indexed again.
  void Forget();

  const char16_t* text() const { return text_; }
  int32_t length() const { return length_; }
  bool CanMeasure() const { return context_ && font_; }
  const FontRecord* font() const { return font_; }
  RenderContext* context() const { return context_; }

  // Width in pixels of text[start, start + count): the characters' advances.
  int32_t Width(int32_t start, int32_t count);
  // Index of the first break character in [from, to), or -1.
  int32_t FirstBreakIn(int32_t from, int32_t to) const;
  // Index of the last break character in [from, to), or -1.
  int32_t LastBreakIn(int32_t from, int32_t to) const;
  // The break characters by index: the list and the range [lo, hi) of
  // positions in it that lie in [from, to).
  const std::vector<int32_t>& Breaks() const { return breaks_; }
  void BreakRange(int32_t from, int32_t to, int32_t* lo, int32_t* hi) const;

 private:
  void IndexBreaks();
  void MeasureUpTo(int32_t end);

  const char16_t* text_ = nullptr;
  int32_t length_ = 0;
  RenderContext* context_ = nullptr;
  const FontRecord* font_ = nullptr;
  std::vector<int32_t> sums_{0};  // sums_[i]: width of text[0, i)
  std::vector<int32_t> breaks_;
};

// The bounds of one run within its text and what they measure, and the
// questions a line asks of a run, answered over the text's measure.  Shared
// by every kind of run (the runs of a text node, the standalone runs the
// line tools make, the pieces of the cutting iterators).
struct TextSpan {
  int32_t start = -1;  // -1 while unbound
  int32_t length = 0;
  int32_t first_break = -1;  // within the run, -1 when none
  int32_t last_break = -1;
  int32_t width = 0;
  int32_t height = 0;

  char16_t At(const TextMeasure& m, int32_t i) const { return m.text()[start + i]; }
  // Binds [start, start + length) (clamped to the text), finds its breaks
  // and measures it.
  void Bind(TextMeasure& m, int32_t new_start, int32_t new_length);
  // Measures again (another font or render context).
  void Measure(TextMeasure& m);
  // Width of the run's characters [0, count) as a rectangle: measured text
  // plus 2, or 0 for none (a leading carriage return and a trailing line
  // feed are not measured).
  int32_t PieceWidth(TextMeasure& m, int32_t count) const;
  // Index and count of the characters the run measures and draws.
  void DrawnRange(const TextMeasure& m, int32_t* from, int32_t* count) const;
  int BreakFlags(const TextMeasure& m) const;
  int32_t Baseline(const TextMeasure& m) const;
  int CanBreakBefore(const TextMeasure& m) const;
  int CanBreakAfter(const TextMeasure& m) const;
  int32_t RequiredWidth(TextMeasure& m) const;
  bool StartsWithSpace(const TextMeasure& m) const { return length > 0 && IsTextSpace(At(m, 0)); }
  bool EndsWithSpace(const TextMeasure& m) const {
    return length > 0 && IsTextSpace(At(m, length - 1));
  }
  // Where SplitToWidth cuts: the position (within the run) of the last
  // break opportunity whose first part fits the width, or -1.
  int32_t WidthCut(TextMeasure& m, int32_t width) const;
};

// Cutting a run after position i, for any run class R that offers
// span(), measure(), Rebind(start, length) and RunAfter() (the run that
// follows it in its chain, made when missing, attached right after it; null
// when it cannot be made, and then nothing is cut).  A
// space or tab at i is dropped: a last one just shrinks the run, one at 0
// leaves the whole run as the rest; any other character stays with the
// first part.  0 for a position outside the run.
template <class R>
int SplitTextRunAt(R* run, int32_t i, LayoutUnit** first, LayoutUnit** rest) {
  const TextSpan& s = run->span();
  const TextMeasure& m = run->measure();
  if (i < 0 || i >= s.length) return 0;
  const int32_t start = s.start, length = s.length;
  LayoutUnit* head = run;
  LayoutUnit* tail = nullptr;
  if (IsTextSpace(s.At(m, i))) {
    if (i == length - 1) {
      run->Rebind(start, length - 1);
    } else if (i == 0) {
      run->Rebind(start + 1, length - 1);
      head = nullptr;
      tail = run;
    } else {
      R* after = run->RunAfter();
      if (after == nullptr) return 0;
      after->Rebind(start + i + 1, length - i - 1);
      run->Rebind(start, i);
      tail = after;
    }
  } else if (i < length - 1 && s.At(m, i) != u'\0') {
    R* after = run->RunAfter();
    if (after == nullptr) return 0;
    after->Rebind(start + i + 1, length - i - 1);
    run->Rebind(start, i + 1);
    tail = after;
  }
  if (first) *first = head;
  if (rest) *rest = tail;
  return 1;
}

// A text of its own (copied), the font it is measured and drawn in, and the
// chain of runs made from it, in text order.
class TextRunSource : public TextMeasure {
 public:
  // The text is copied.  Without a render context or font runs measure as
  // empty, never cut to a width and draw nothing.
  TextRunSource(const char16_t* text, int32_t length, RenderContext* context, const FontRecord* font);
  ~TextRunSource();

  // The first run, covering the whole text (made on first use).
  TextRun* FirstRun();
  // The run that follows `run` in the chain, made when there is none; a new
  // run goes right after `run`, so the chain stays in text order.
  TextRun* RunAfter(TextRun* run);
  // Every run made so far, in chain order.
  template <typename F>
  void ForEachRun(F f) const;

 private:
  std::vector<char16_t> copy_;
  std::unique_ptr<TextRun> first_;
};

class TextRun : public LayoutUnit {
 public:
  TextRun(TextRunSource* source, int32_t start, int32_t length);

  TextRunSource* source() const { return source_; }
  TextRun* next() const { return next_.get(); }
  int32_t start() const { return span_.start; }
  int32_t length() const { return span_.length; }
  int32_t first_break() const { return span_.first_break; }
  int32_t last_break() const { return span_.last_break; }
  const TextSpan& span() const { return span_; }
  TextMeasure& measure() const { return *source_; }
  TextRun* RunAfter() { return source_->RunAfter(this); }
  int32_t x() const { return x_; }
  int32_t y() const { return y_; }
  bool placed() const { return placed_; }
  // Index and count of the characters the run measures and draws (without a
  // leading carriage return or a trailing line feed).
  void DrawnRange(int32_t* from, int32_t* count) const { span_.DrawnRange(*source_, from, count); }

  // Binds the run to [start, start + length) and measures it.
  void Rebind(int32_t start, int32_t length);
  // Cuts after position i of the run (Algorithms in the .cpp); 0 for i < 0.
  int SplitAt(int32_t i, LayoutUnit** first, LayoutUnit** rest);
  // Draws the run's text one pixel inside its rectangle placed at (x, y).
  void Draw(int32_t x, int32_t y, uint32_t colour);

  // LayoutUnit
  int GetDisplayKind() override { return kDisplayText; }
  int GetBreakFlags() override;
  int GetClear() override { return kClearNone; }
  int IsParentWrapping() override { return 1; }
  int GetVisibility() override { return kVisibilityVisible; }
  int GetPosition() override { return kPositionStatic; }
  int GetFloat() override { return kFloatNone; }
  int GetLineAlign() override { return kLineAlignInherit; }
  int GetVerticalAlign() override { return kVAlignBaseline; }
  int32_t GetOffsetLeft() override { return 0; }
  int32_t GetOffsetTop() override { return 0; }
  int32_t GetMinWidth() override { return span_.width; }
  int32_t GetMaxWidth() override { return span_.width; }
  int32_t GetWidth() override { return span_.width; }
  int32_t GetHeight() override { return span_.height; }
  int32_t GetMarginTop() override { return 0; }
  int32_t GetMarginLeft() override { return 0; }
  int32_t GetMarginBottom() override { return 0; }
  int32_t GetMarginRight() override { return 0; }
  int32_t GetBaseline() override;
  int32_t GetBlockSpacing() override { return 0; }
  int SplitToWidth(int32_t width, LayoutUnit** first, LayoutUnit** rest) override;
  int SplitAtFirstBreak(LayoutUnit** first, LayoutUnit** rest) override;
  int SplitAtCarriedBreak(LayoutUnit** first, LayoutUnit** rest) override;
  int CanBreakBefore() override;
  int CanBreakAfter() override;
  int HasInnerBreak() override { return span_.first_break >= 0; }
  void TrimTrailingSpace() override;
  void TrimLeadingSpace() override;
  int32_t GetRequiredWidth() override;
  void SetContainingWidth(int32_t, int32_t) override {}
  void SetContainingHeight(int32_t) override {}
  void PlaceAt(int32_t x, int32_t y) override;
  void ReleaseFromLine() override {}
  void AttachDisplay(DisplayElement*, DisplayElement*) override {}
  void AdoptManager(DisplayElement*) override {}

 private:
  friend class TextRunSource;

  TextRunSource* source_;
  std::unique_ptr<TextRun> next_;
  TextSpan span_;
  int32_t x_ = 0;
  int32_t y_ = 0;
  bool placed_ = false;
};

// Length of the line that starts at `from`: a leading carriage return
// belongs to it, then characters up to and including the next line feed,
// stopping before a NUL or another carriage return.
int32_t TextLineLength(const char16_t* text, int32_t length, int32_t from);
// Length of the word that starts at `from` (the line when the text does not
// wrap): after an optional carriage return, characters up to and including
// the first line feed or break character, stopping before a NUL or carriage
// return.
int32_t TextWordLength(const char16_t* text, int32_t length, int32_t from, bool wraps);

// The piece the cutting iterators hand out: a run rebound to one word or one
// line at a time.  A word may also break before it when the character before
// it is a break character.
class TextPieceCutter : public TextRun {
 public:
  TextPieceCutter(TextRunSource* source, bool words, bool wraps)
      : TextRun(source, -1, 0), words_(words), wraps_(wraps) {}
  // Binds the piece that starts at `from`.
  void BindAt(int32_t from);
  int CanBreakBefore() override;
  int IsParentWrapping() override { return wraps_ ? 1 : 0; }

 private:
  bool words_;
  bool wraps_;
};

template <typename F>
void TextRunSource::ForEachRun(F f) const {
  for (TextRun* run = first_.get(); run; run = run->next()) f(run);
}
