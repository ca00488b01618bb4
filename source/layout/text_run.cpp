#include "layout/text_run.h"

#include <algorithm>

#include "layout/render_context.h"

namespace {
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

TextRunSource::TextRunSource(const char16_t* text, int32_t length, RenderContext* context,
                             const FontRecord* font)
    : text_(text, text + std::max(length, 0)), context_(context), font_(font) {
  sums_.push_back(0);
  for (int32_t i = 0; i < this->length(); ++i)
    if (IsTextBreakChar(text_[i])) breaks_.push_back(i);
}

TextRunSource::~TextRunSource() {
  // Unlinked one by one: a chain of many runs must not unwind recursively.
  std::unique_ptr<TextRun> run = std::move(first_);
  while (run) run = std::move(run->next_);
}

TextRun* TextRunSource::FirstRun() {
  if (!first_) first_ = std::make_unique<TextRun>(this, 0, length());
  return first_.get();
}

TextRun* TextRunSource::RunAfter(TextRun* run) {
  if (!run->next_) run->next_ = std::make_unique<TextRun>(this, -1, 0);
  return run->next_.get();
}

void TextRunSource::MeasureUpTo(int32_t end) {
  int32_t i = static_cast<int32_t>(sums_.size()) - 1;
  if (end <= i) return;
  sums_.reserve(static_cast<size_t>(end) + 1);
  while (i < end) {
    // A surrogate pair is one glyph: its width goes to its second unit.
    int32_t n = (IsHighSurrogate(text_[i]) && i + 1 < length() && IsLowSurrogate(text_[i + 1])) ? 2 : 1;
    int32_t w = CanMeasure() ? context_->GetTextWidthN(&text_[i], font_, n) : 0;
    if (n == 2) sums_.push_back(sums_.back());
    sums_.push_back(sums_.back() + w);
    i += n;
  }
}

int32_t TextRunSource::Width(int32_t start, int32_t count) {
  if (count <= 0) return 0;
  MeasureUpTo(start + count);
  return sums_[start + count] - sums_[start];
}

void TextRunSource::BreakRange(int32_t from, int32_t to, int32_t* lo, int32_t* hi) const {
  *lo = static_cast<int32_t>(std::lower_bound(breaks_.begin(), breaks_.end(), from) - breaks_.begin());
  *hi = static_cast<int32_t>(std::lower_bound(breaks_.begin(), breaks_.end(), to) - breaks_.begin());
}

int32_t TextRunSource::FirstBreakIn(int32_t from, int32_t to) const {
  int32_t lo, hi;
  BreakRange(from, to, &lo, &hi);
  return lo < hi ? breaks_[lo] : -1;
}

int32_t TextRunSource::LastBreakIn(int32_t from, int32_t to) const {
  int32_t lo, hi;
  BreakRange(from, to, &lo, &hi);
  return lo < hi ? breaks_[hi - 1] : -1;
}

TextRun::TextRun(TextRunSource* source, int32_t start, int32_t length) : source_(source) {
  if (start >= 0) Rebind(start, length);
}

void TextRun::Rebind(int32_t start, int32_t length) {
  start = std::clamp(start, 0, source_->length());
  length = std::clamp(length, 0, source_->length() - start);
  start_ = start;
  length_ = length;
  int32_t first = source_->FirstBreakIn(start, start + length);
  int32_t last = source_->LastBreakIn(start, start + length);
  first_break_ = first < 0 ? -1 : first - start;
  last_break_ = last < 0 ? -1 : last - start;
  width_ = PieceWidth(length_);
  height_ = source_->CanMeasure() ? source_->font()->line_height + 2 : 0;
}

void TextRun::DrawnRange(int32_t* from, int32_t* count) const {
  int32_t n = length_;
  int32_t s = 0;
  if (n > 0 && At(0) == u'\r') {
    s = 1;
    --n;
  }
  if (n > 0 && At(length_ - 1) == u'\n') --n;
  *from = start_ + s;
  *count = n;
}

int32_t TextRun::PieceWidth(int32_t count) {
  if (!source_->CanMeasure()) return 0;
  int32_t s = 0;
  if (count > 0 && At(0) == u'\r') s = 1;
  int32_t n = count - s;
  if (n > 0 && At(count - 1) == u'\n') --n;
  return n > 0 ? source_->Width(start_ + s, n) + 2 : 0;
}

int TextRun::GetBreakFlags() {
  if (length_ == 0) return 0;
  int flags = At(0) == u'\r' ? kBreakBefore : 0;
  if (At(length_ - 1) == u'\n') flags |= kBreakAfter;
  return flags;
}

int32_t TextRun::GetBaseline() {
  if (source_->CanMeasure()) return source_->font()->ascent;
  return GetHeight() * 4 / 5 + 1;
}

int TextRun::CanBreakBefore() { return length_ > 0 && IsTextSpace(At(0)); }

int TextRun::CanBreakAfter() { return length_ > 0 && IsTextBreakChar(At(length_ - 1)); }

void TextRun::TrimLeadingSpace() {
  if (length_ > 0 && IsTextSpace(At(0))) Rebind(start_ + 1, length_ - 1);
}

void TextRun::TrimTrailingSpace() {
  if (length_ > 0 && IsTextSpace(At(length_ - 1))) Rebind(start_, length_ - 1);
}

int32_t TextRun::GetRequiredWidth() {
  if (first_break_ < 0) return width_;
  if (!source_->CanMeasure()) return 0;
  return source_->Width(start_, first_break_) + 2;
}

void TextRun::PlaceAt(int32_t x, int32_t y) {
  x_ = x;
  y_ = y;
  placed_ = true;
}

// Cutting after position i: a space or tab at i is dropped (a last one just
// shrinks the run; one at 0 leaves the whole run as the rest); any other
// character stays with the first part.  The rest is the run that follows in
// the source's chain, rebound to the characters after i.
int TextRun::SplitAt(int32_t i, LayoutUnit** first, LayoutUnit** rest) {
  if (i < 0 || i >= length_) return 0;
  LayoutUnit* head = this;
  LayoutUnit* tail = nullptr;
  if (IsTextSpace(At(i))) {
    if (i == length_ - 1) {
      Rebind(start_, length_ - 1);
    } else if (i == 0) {
      Rebind(start_ + 1, length_ - 1);
      head = nullptr;
      tail = this;
    } else {
      TextRun* after = source_->RunAfter(this);
      after->Rebind(start_ + i + 1, length_ - i - 1);
      Rebind(start_, i);
      tail = after;
    }
  } else if (i < length_ - 1 && At(i) != u'\0') {
    TextRun* after = source_->RunAfter(this);
    after->Rebind(start_ + i + 1, length_ - i - 1);
    Rebind(start_, i + 1);
    tail = after;
  }
  if (first) *first = head;
  if (rest) *rest = tail;
  return 1;
}

// The cut is at the last break opportunity whose first part fits the width:
// before a space or tab, after a hyphen or a character of 256 or above.
// Break characters are found in the source's index and widths are
// subtractions, so a cut costs a binary search, not a measurement of the run.
int TextRun::SplitToWidth(int32_t width, LayoutUnit** first, LayoutUnit** rest) {
  if (first_break_ < 0 || !source_->CanMeasure()) return 0;
  int32_t lo, hi;
  source_->BreakRange(start_, start_ + length_, &lo, &hi);
  const std::vector<int32_t>& breaks = source_->Breaks();
  auto first_part = [&](int32_t k) {
    int32_t i = breaks[k] - start_;
    return PieceWidth(IsTextSpace(At(i)) ? i : i + 1);
  };
  // First parts widen with the position of the break: find the last that fits.
  int32_t found = -1;
  int32_t a = lo, b = hi - 1;
  while (a <= b) {
    int32_t mid = a + (b - a) / 2;
    if (first_part(mid) <= width) {
      found = mid;
      a = mid + 1;
    } else {
      b = mid - 1;
    }
  }
  if (found < 0) return 0;
  return SplitAt(breaks[found] - start_, first, rest);
}

int TextRun::SplitAtFirstBreak(LayoutUnit** first, LayoutUnit** rest) { return SplitAt(first_break_, first, rest); }

int TextRun::SplitAtCarriedBreak(LayoutUnit** first, LayoutUnit** rest) { return SplitAt(last_break_, first, rest); }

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
  return words_ && start() > 0 && IsTextBreakChar(source()->text()[start() - 1]);
}
