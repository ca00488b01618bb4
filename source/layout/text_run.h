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

class TextRunSource {
 public:
  // The text is copied.  Without a render context or font runs measure as
  // empty, never cut to a width and draw nothing.
  TextRunSource(const char16_t* text, int32_t length, RenderContext* context, const FontRecord* font);
  ~TextRunSource();
  TextRunSource(const TextRunSource&) = delete;
  TextRunSource& operator=(const TextRunSource&) = delete;

  const char16_t* text() const { return text_.data(); }
  int32_t length() const { return static_cast<int32_t>(text_.size()); }
  bool CanMeasure() const { return context_ && font_; }
  const FontRecord* font() const { return font_; }
  RenderContext* context() const { return context_; }

  // The first run, covering the whole text (made on first use).
  TextRun* FirstRun();
  // The run that follows `run` in the chain, made when there is none; a new
  // run goes right after `run`, so the chain stays in text order.
  TextRun* RunAfter(TextRun* run);
  // Every run made so far, in chain order.
  template <typename F>
  void ForEachRun(F f) const;

  // Width in pixels of text[start, start + count): the characters' advances.
  int32_t Width(int32_t start, int32_t count);
  // Index of the first break character in [from, to), or -1.
  int32_t FirstBreakIn(int32_t from, int32_t to) const;
  // Index of the last break character in [from, to), or -1.
  int32_t LastBreakIn(int32_t from, int32_t to) const;
  // Visits the break characters in [from, to) by index in the break list:
  // the list and the range [lo, hi) of positions in it.
  const std::vector<int32_t>& Breaks() const { return breaks_; }
  void BreakRange(int32_t from, int32_t to, int32_t* lo, int32_t* hi) const;

 private:
  void MeasureUpTo(int32_t end);

  std::vector<char16_t> text_;
  RenderContext* context_;
  const FontRecord* font_;
  std::vector<int32_t> sums_;  // sums_[i]: width of text[0, i)
  std::vector<int32_t> breaks_;
  std::unique_ptr<TextRun> first_;
};

class TextRun : public LayoutUnit {
 public:
  TextRun(TextRunSource* source, int32_t start, int32_t length);

  TextRunSource* source() const { return source_; }
  TextRun* next() const { return next_.get(); }
  int32_t start() const { return start_; }
  int32_t length() const { return length_; }
  int32_t first_break() const { return first_break_; }
  int32_t last_break() const { return last_break_; }
  int32_t x() const { return x_; }
  int32_t y() const { return y_; }
  bool placed() const { return placed_; }
  // Index and count of the characters the run measures and draws (without a
  // leading carriage return or a trailing line feed).
  void DrawnRange(int32_t* from, int32_t* count) const;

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
  int32_t GetMinWidth() override { return width_; }
  int32_t GetMaxWidth() override { return width_; }
  int32_t GetWidth() override { return width_; }
  int32_t GetHeight() override { return height_; }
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
  int HasInnerBreak() override { return first_break_ >= 0; }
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
  char16_t At(int32_t i) const { return source_->text()[start_ + i]; }
  // Width of the run's characters [0, count) as a rectangle: measured text
  // plus 2, or 0 for none (carriage return and line feed as in DrawnRange).
  int32_t PieceWidth(int32_t count);

  TextRunSource* source_;
  std::unique_ptr<TextRun> next_;
  int32_t start_ = -1;
  int32_t length_ = 0;
  int32_t first_break_ = -1;
  int32_t last_break_ = -1;
  int32_t width_ = 0;
  int32_t height_ = 0;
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
