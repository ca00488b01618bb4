/*
 * Turns a text into running width sums and a sorted list of break positions, and answers a run's
 * layout questions from them. TextMeasure holds both and fills the sums only as far as a width
 * needs; TextSpan applies a run's bounds to them. TextRun passes the line builder's calls to its
 * span and its source, which must outlive it, while TextPieceCutter moves one run along by words
 * or lines. A cut to a width goes from WidthCut to SplitAt and on to SplitTextRunAt, which rebinds
 * both parts.
 */
#include "layout/text_run.h"

#include <algorithm>

#include "layout/render_context.h"

namespace {
// UTF-16 writes a character above U+FFFF as a high unit followed by a low one: U+1F600 is D83D
// DE00.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

// ---------------------------------------------------------------------------
// The measure of one text.
// ---------------------------------------------------------------------------

void TextMeasure::Bind(const char16_t* text, int32_t length, RenderContext* context,
                       const FontRecord* font) {
  if (length < 0 || text == nullptr) length = 0;
  const bool same_text = text == text_ && length == length_;
  // The text is compared by address and length, so an edit in place that keeps the length goes
  // unnoticed here and needs Forget.
  if (same_text && context == context_ && font == font_) return;
  text_ = text;
  length_ = length;
  context_ = context;
  font_ = font;
  // The single 0 is the width of the empty prefix. MeasureUpTo reads back() and size() - 1, so the
  // list must not be empty.
  sums_.assign(1, 0);
  if (!same_text) IndexBreaks();
}

void TextMeasure::Forget() {
  sums_.assign(1, 0);
  IndexBreaks();
}

void TextMeasure::IndexBreaks() {
  // Positions are added in rising order, which the binary searches in BreakRange and WidthCut
  // depend on.
  breaks_.clear();
  for (int32_t i = 0; i < length_; ++i)
    if (IsTextBreakChar(text_[i])) breaks_.push_back(i);
}

void TextMeasure::MeasureUpTo(int32_t end) {
  // One less than the number of sums is the count of characters already measured, so work resumes
  // there.
  int32_t i = static_cast<int32_t>(sums_.size()) - 1;
  if (end <= i) return;
  while (i < end) {
    // A surrogate pair is one glyph: its width goes to its second unit.
    int32_t n = (IsHighSurrogate(text_[i]) && i + 1 < length_ && IsLowSurrogate(text_[i + 1])) ? 2 : 1;
    int32_t w = CanMeasure() ? context_->GetTextWidthN(&text_[i], font_, n) : 0;
    // With sums 0, 7 and a pair 12 wide, the list becomes 0, 7, 7, 19. A pair that straddles end
    // is measured whole, leaving one sum more than asked for.
    if (n == 2) sums_.push_back(sums_.back());
    sums_.push_back(sums_.back() + w);
    i += n;
  }
}

int32_t TextMeasure::Width(int32_t start, int32_t count) {
  if (count <= 0 || start < 0 || start + count > length_) return 0;
  MeasureUpTo(start + count);
  // For advances 6, 7, 3, 6 the sums are 0, 6, 13, 16, 22, so two characters from 1 measure 16 - 6
  // = 10.
  return sums_[start + count] - sums_[start];
}

// With breaks at 2, 5 and 9, the range from 3 to 9 gives lo 1 and hi 2, which is just the break at
// 5. Equal lo and hi mean there is none.
void TextMeasure::BreakRange(int32_t from, int32_t to, int32_t* lo, int32_t* hi) const {
  *lo = static_cast<int32_t>(std::lower_bound(breaks_.begin(), breaks_.end(), from) - breaks_.begin());
  *hi = static_cast<int32_t>(std::lower_bound(breaks_.begin(), breaks_.end(), to) - breaks_.begin());
}

int32_t TextMeasure::FirstBreakIn(int32_t from, int32_t to) const {
  int32_t lo, hi;
  BreakRange(from, to, &lo, &hi);
  return lo < hi ? breaks_[lo] : -1;
}

int32_t TextMeasure::LastBreakIn(int32_t from, int32_t to) const {
  int32_t lo, hi;
  BreakRange(from, to, &lo, &hi);
  return lo < hi ? breaks_[hi - 1] : -1;
}

// ---------------------------------------------------------------------------
// One run's bounds and answers.
// ---------------------------------------------------------------------------

void TextSpan::Bind(TextMeasure& m, int32_t new_start, int32_t new_length) {
  // The start is clamped first so that the room left for the length is not negative. In a text of
  // 10, a request for 8 with length 5 becomes 8 with length 2.
  new_start = std::clamp(new_start, 0, m.length());
  new_length = std::clamp(new_length, 0, m.length() - new_start);
  start = new_start;
  length = new_length;
  int32_t first = m.FirstBreakIn(start, start + length);
  int32_t last = m.LastBreakIn(start, start + length);
  // Breaks are kept relative to the run: a break at 14 in a run starting at 10 is stored as 4.
  first_break = first < 0 ? -1 : first - start;
  last_break = last < 0 ? -1 : last - start;
  Measure(m);
}

void TextSpan::Measure(TextMeasure& m) {
  if (start < 0) {
    width = height = 0;
    return;
  }
  width = PieceWidth(m, length);
  // The height does not depend on the length, so an empty bound run still has the height of a
  // line.
  height = m.CanMeasure() ? m.font()->line_height + 2 : 0;
}

void TextSpan::DrawnRange(const TextMeasure& m, int32_t* from, int32_t* count) const {
  int32_t n = length;
  int32_t s = 0;
  if (n > 0 && At(m, 0) == u'\r') {
    s = 1;
    --n;
  }
  // The index uses length, not n, because n may already have lost the carriage return. "\rab\n" at
  // 5 gives from 6 and count 2.
  if (n > 0 && At(m, length - 1) == u'\n') --n;
  *from = start + s;
  *count = n;
}

int32_t TextSpan::PieceWidth(TextMeasure& m, int32_t count) const {
  if (!m.CanMeasure() || start < 0) return 0;
  int32_t s = 0;
  if (count > 0 && At(m, 0) == u'\r') s = 1;
  int32_t n = count - s;
  if (n > 0 && At(m, count - 1) == u'\n') --n;
  // Nothing left to measure gives 0, not 2, so an empty piece takes no width.
  return n > 0 ? m.Width(start + s, n) + 2 : 0;
}

int TextSpan::BreakFlags(const TextMeasure& m) const {
  if (length <= 0) return 0;
  int flags = At(m, 0) == u'\r' ? kBreakBefore : 0;
  if (At(m, length - 1) == u'\n') flags |= kBreakAfter;
  return flags;
}

int32_t TextSpan::Baseline(const TextMeasure& m) const {
  if (m.CanMeasure()) return m.font()->ascent;
  // Without a font the baseline is estimated from the stored height: 20 gives 17, and 0 gives 1.
  return height * 4 / 5 + 1;
}

// A hyphen or wide character allows a break only after it, so just a space or tab counts here.
int TextSpan::CanBreakBefore(const TextMeasure& m) const { return StartsWithSpace(m) ? 1 : 0; }

int TextSpan::CanBreakAfter(const TextMeasure& m) const {
  return length > 0 && IsTextBreakChar(At(m, length - 1)) ? 1 : 0;
}

int32_t TextSpan::RequiredWidth(TextMeasure& m) const {
  if (first_break < 0) return width;
  if (!m.CanMeasure()) return 0;
  // The break character itself is left out: 20 pixels of text before it give 22.
  return m.Width(start, first_break) + 2;
}

// The cut is at the last break opportunity whose first part fits the width:
// before a space or tab, after a hyphen or a character of 256 or above.
// Break characters are found in the text's index and widths are
// subtractions, so a cut costs a binary search, not a measurement of the run.
int32_t TextSpan::WidthCut(TextMeasure& m, int32_t fit) const {
  if (first_break < 0 || !m.CanMeasure()) return -1;
  int32_t lo, hi;
  m.BreakRange(start, start + length, &lo, &hi);
  const std::vector<int32_t>& breaks = m.Breaks();
  auto first_part = [&](int32_t k) {
    int32_t i = breaks[k] - start;
    // A space or tab is dropped by the cut and so not counted; another break character stays in
    // the first part and must fit too.
    return PieceWidth(m, IsTextSpace(At(m, i)) ? i : i + 1);
  };
  // First parts widen with the position of the break: find the last that fits.
  int32_t found = -1;
  // For first parts 20, 45 and 70 wide and a fit of 50, the middle one fits and is noted, then the
  // last fails, so the cut is at the second break.
  int32_t a = lo, b = hi - 1;
  while (a <= b) {
    int32_t mid = a + (b - a) / 2;
    if (first_part(mid) <= fit) {
      found = mid;
      a = mid + 1;
    } else {
      b = mid - 1;
    }
  }
  return found < 0 ? -1 : breaks[found] - start;
}

// ---------------------------------------------------------------------------
// Standalone runs.
// ---------------------------------------------------------------------------

TextRunSource::TextRunSource(const char16_t* text, int32_t length, RenderContext* context,
                             const FontRecord* font)
    : copy_(text, text + std::max(length, 0)) {
  // Bound to the copy, so the caller's text may go away after construction.
  Bind(copy_.data(), static_cast<int32_t>(copy_.size()), context, font);
}

TextRunSource::~TextRunSource() {
  // Unlinked one by one: a chain of many runs must not unwind recursively.
  std::unique_ptr<TextRun> run = std::move(first_);
  while (run) run = std::move(run->next_);
}

TextRun* TextRunSource::FirstRun() {
  // The run spans the whole text only when made; later calls return it with whatever bounds cuts
  // have left.
  if (!first_) first_ = std::make_unique<TextRun>(this, 0, length());
  return first_.get();
}

TextRun* TextRunSource::RunAfter(TextRun* run) {
  // A new run starts unbound and an existing one keeps its old bounds; the cut that asked for it
  // then rebinds it.
  if (!run->next_) run->next_ = std::make_unique<TextRun>(this, -1, 0);
  return run->next_.get();
}

TextRun::TextRun(TextRunSource* source, int32_t start, int32_t length) : source_(source) {
  // Bind would clamp a start of -1 to 0, so an unbound run must skip it.
  if (start >= 0) Rebind(start, length);
}

void TextRun::Rebind(int32_t start, int32_t length) { span_.Bind(*source_, start, length); }

int TextRun::GetBreakFlags() { return span_.BreakFlags(*source_); }
int32_t TextRun::GetBaseline() { return span_.Baseline(*source_); }
int TextRun::CanBreakBefore() { return span_.CanBreakBefore(*source_); }
int TextRun::CanBreakAfter() { return span_.CanBreakAfter(*source_); }

void TextRun::TrimLeadingSpace() {
  if (span_.StartsWithSpace(*source_)) Rebind(span_.start + 1, span_.length - 1);
}

void TextRun::TrimTrailingSpace() {
  if (span_.EndsWithSpace(*source_)) Rebind(span_.start, span_.length - 1);
}

int32_t TextRun::GetRequiredWidth() { return span_.RequiredWidth(*source_); }

// Draw does not read this position; it uses the coordinates passed to it.
void TextRun::PlaceAt(int32_t x, int32_t y) {
  x_ = x;
  y_ = y;
  placed_ = true;
}

int TextRun::SplitAt(int32_t i, LayoutUnit** first, LayoutUnit** rest) {
  return SplitTextRunAt(this, i, first, rest);
}

int TextRun::SplitToWidth(int32_t width, LayoutUnit** first, LayoutUnit** rest) {
  int32_t cut = span_.WidthCut(*source_, width);
  return cut < 0 ? 0 : SplitAt(cut, first, rest);
}

int TextRun::SplitAtFirstBreak(LayoutUnit** first, LayoutUnit** rest) {
  // When the run has no break this passes -1, and SplitAt answers 0.
  return SplitAt(span_.first_break, first, rest);
}

int TextRun::SplitAtCarriedBreak(LayoutUnit** first, LayoutUnit** rest) {
  return SplitAt(span_.last_break, first, rest);
}

void TextRun::Draw(int32_t x, int32_t y, uint32_t colour) {
  if (!source_->CanMeasure()) return;
  int32_t from, count;
  DrawnRange(&from, &count);
  if (count <= 0) return;
  source_->context()->DrawTextN(x + 1, y + 1, source_->text() + from, colour, 0xFFFFFF, 0, source_->font(),
                                count);
}

int32_t TextLineLength(const char16_t* text, int32_t length, int32_t from) {
  int32_t i = from;
  // A carriage return at the start is stepped over, or the loop would stop on it at once.
  // "\rab\ncd" gives 4 from 0 and 2 from 4; a NUL at the start gives 0.
  if (i < length && text[i] == u'\r') ++i;
  while (i < length && text[i] != u'\0' && text[i] != u'\r') {
    if (text[i++] == u'\n') break;
  }
  return i - from;
}

int32_t TextWordLength(const char16_t* text, int32_t length, int32_t from, bool wraps) {
  if (!wraps) return TextLineLength(text, length, from);
  int32_t i = from;
  if (i < length && text[i] == u'\r') ++i;
  while (i < length && text[i] != u'\0' && text[i] != u'\r') {
    char16_t c = text[i++];
    // The break character ends the word it follows: "ab cd" gives 3 from 0, then 2 from 3.
    if (c == u'\n' || IsTextBreakChar(c)) break;
  }
  return i - from;
}

void TextPieceCutter::BindAt(int32_t from) {
  TextRunSource* s = source();
  int32_t n = words_ ? TextWordLength(s->text(), s->length(), from, wraps_)
                     : TextLineLength(s->text(), s->length(), from);
  Rebind(from, n);
}

int TextPieceCutter::CanBreakBefore() {
  if (TextRun::CanBreakBefore()) return 1;
  // The preceding word holds the break character, so this piece looks one back: "cd" in "ab cd"
  // starts at 3 and finds the space at 2. The test on start() keeps the index from going below 0.
  return words_ && start() > 0 && IsTextBreakChar(source()->text()[start() - 1]);
}
