/*
 * Keeps a text inside one heap block so that it can grow at both ends. Appends and prepends meet
 * in Insert, which measures the converted length, has Reserve open a gap and converts into it.
 * Reserve takes block sizes from GrowSize and positions from PlaceText. Without a block, text_
 * points at a shared empty string and the length is 0, so edits must not write until Reserve has
 * allocated.
 */
#include "platform/text_buffer.h"

#include "platform/sys.h"

namespace {

// The text of every buffer without an allocation.  Never written.
char16_t g_empty_text[1] = {0};

}  // namespace

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : text_(other.text_),
      allocation_(other.allocation_),
      capacity_(other.capacity_),
      planned_(other.planned_),
      length_(other.length_) {
  // Cleared first, so that Free resets the source to its empty state without releasing the block
  // just taken over.
  other.allocation_ = nullptr;
  other.Free();
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
  // On self-assignment Free would destroy the text about to be taken.
  if (this != &other) {
    Free();
    text_ = other.text_;
    allocation_ = other.allocation_;
    capacity_ = other.capacity_;
    planned_ = other.planned_;
    length_ = other.length_;
    other.allocation_ = nullptr;
    other.Free();
  }
  return *this;
}

// Releases allocation_, so that field must hold null or a live block beforehand; the constructor
// relies on its member initializer for this.
void TextBuffer::Init(int32_t planned_capacity) {
  sys_free(allocation_);
  text_ = g_empty_text;
  allocation_ = nullptr;
  planned_ = planned_capacity > 0 ? planned_capacity : 0;
  // Until a block exists, the capacity is only the plan, which Reserve uses as a minimum size.
  capacity_ = planned_;
  length_ = 0;
}

void TextBuffer::Clear() {
  length_ = 0;
  if (allocation_) {
    // Returning to the start gives back the front gap left by DropFront or TrimLeft.
    text_ = allocation_;
    text_[0] = 0;
  } else {
    text_ = g_empty_text;
  }
}

void TextBuffer::Free() {
  sys_free(allocation_);
  allocation_ = nullptr;
  text_ = g_empty_text;
  capacity_ = planned_;
  length_ = 0;
}

int32_t TextBuffer::GrowSize(int32_t n) const {
  // A request for 100 in a small buffer gives 200. For 20000 with a large capacity it gives 16383
  // + 16382 = 32765, and the extra unit makes the block 2 * 16383. The result is never below n.
  int64_t size = capacity_ < kLargeBlock
                     ? int64_t{2} * n
                     : int64_t{n} / kLargeBlock * kLargeBlock + (kLargeBlock - 1);
  // The allocation holds size + 1 units, whose byte count must stay in range.
  if (size >= INT32_MAX / 2) return -1;
  return static_cast<int32_t>(size);
}

// Tests the whole block, gaps included, not just the current text.
bool TextBuffer::Holds(const void* p) const {
  const char16_t* u = static_cast<const char16_t*>(p);
  return allocation_ && u >= allocation_ && u < allocation_ + capacity_;
}

int32_t TextBuffer::PlaceText(int32_t capacity, int32_t start, int32_t front, int32_t back) const {
  // Where the text goes in a block of `capacity` units when it must move.
  // The side that ran short gets the spare room; the other side keeps its
  // current gap up to half of the spare room.  A run of appends (or of
  // prepends) so never moves the text until the block is full, and
  // alternating appends and prepends move it only a few times per growth.
  int32_t old_back = capacity_ - 1 - start - length_;  // gaps in the current block
  // Not negative, because Reserve has checked that text, both gaps and terminator fit. Example:
  // prepending 1 unit to 99 units that fill a 100-unit block gives a block of 201, spare 100 and
  // start 101, so all the spare room lies in front.
  int32_t spare = capacity - 1 - length_ - front - back;
  if (front > start) {
    int32_t keep = old_back < spare / 2 ? old_back : spare / 2;
    return capacity - 1 - length_ - back - keep;
  }
  int32_t keep = start < spare / 2 ? start : spare / 2;
  return front + keep;
}

int TextBuffer::Reserve(int32_t needed, int32_t front, int32_t back) {
  if (needed < 0 || front < 0 || back < 0) return -1;
  // The text itself must fit besides both gaps.
  int64_t required = int64_t{length_} + front + back;
  if (required < needed) required = needed;
  if (required >= INT32_MAX / 2) return -1;
  int32_t need = static_cast<int32_t>(required);

  if (!allocation_) {
    int32_t size = GrowSize(need);
    if (size < 0) return -1;
    if (size < capacity_) size = capacity_;
    char16_t* block = static_cast<char16_t*>(sys_malloc((static_cast<size_t>(size) + 1) * sizeof(char16_t)));
    if (!block) return -1;
    allocation_ = block;
    // From here on the capacity counts the terminator's unit as well.
    capacity_ = size + 1;
    text_ = allocation_ + front;
    length_ = 0;
    text_[0] = 0;
    return 0;
  }

  // Strictly below, since the terminator needs one unit beyond the text and gaps.
  if (need < capacity_) {
    // An empty text can be placed anew without moving units.
    if (length_ < 1) {
      text_ = allocation_ + front;
      text_[0] = 0;
      return 0;
    }
    int32_t start = static_cast<int32_t>(text_ - allocation_);
    // With capacity 100, length 60 and back 10 this is 29: text up to index 88, terminator at 89,
    // ten units free.
    int32_t last_start = capacity_ - length_ - back - 1;  // latest start leaving `back` free
    int32_t target = start;
    if (front > start || start > last_start) target = PlaceText(capacity_, start, front, back);
    if (target != start) {
      // Old and new ranges may overlap; the extra unit carries the terminator along.
      sys_memmove(allocation_ + target, text_, (static_cast<size_t>(length_) + 1) * sizeof(char16_t));
      text_ = allocation_ + target;
    }
    return 0;
  }

  int32_t size = GrowSize(need);
  if (size < 0) return -1;
  char16_t* block = static_cast<char16_t*>(sys_malloc((static_cast<size_t>(size) + 1) * sizeof(char16_t)));
  if (!block) return -1;
  int32_t start = PlaceText(size + 1, static_cast<int32_t>(text_ - allocation_), front, back);
  sys_memcpy(block + start, text_, (static_cast<size_t>(length_) + 1) * sizeof(char16_t));
  // Released only after the copy, so a failed allocation above leaves the old text intact.
  sys_free(allocation_);
  allocation_ = block;
  capacity_ = size + 1;
  text_ = allocation_ + start;
  return 0;
}

int TextBuffer::Insert(const void* source, int32_t n, TextConverter converter, bool at_front) {
  if (n < 0 || !converter || (n > 0 && !source)) return -1;
  if (n == 0) return 0;
  if (Holds(source)) {
    // Growing or sliding would move the source under the converter.
    TextBuffer copy;
    if (copy.AppendWith(source, n, converter) != 0) return -1;
    // The copy is already converted, so it only needs copying. Its text lies outside this block,
    // so the recursion stops after one level.
    return Insert(copy.GetText(), copy.GetLength(), CopyWideConverter, at_front);
  }
  // Measure, make room, then convert straight into the buffer.
  int32_t m = converter(nullptr, source, n);
  if (m < 0) return -1;
  if (m == 0) return 0;
  // Checked in 64 bits before the 32-bit sum below is formed.
  if (int64_t{length_} + m >= INT32_MAX / 2) return -1;
  if (Reserve(length_ + m, at_front ? m : 0, at_front ? 0 : m) != 0) return -1;
  if (at_front) {
    // The start steps back into the gap and the old terminator remains valid. The converter must
    // write exactly the m units it measured; one more would overwrite the old first unit.
    text_ -= m;
    converter(text_, source, n);
    length_ += m;
  } else {
    length_ += converter(text_ + length_, source, n);
    text_[length_] = 0;
  }
  return 0;
}

int TextBuffer::AppendWith(const void* source, int32_t n, TextConverter converter) {
  return Insert(source, n, converter, false);
}

int TextBuffer::AppendNarrow(const char* s, int32_t n) { return AppendWith(s, n, CopyNarrowConverter); }
int TextBuffer::AppendWide(const char16_t* s, int32_t n) { return AppendWith(s, n, CopyWideConverter); }
int TextBuffer::AppendHtmlEscaped(const char16_t* s, int32_t n) {
  return AppendWith(s, n, HtmlEscapeConverter);
}

int TextBuffer::PrependWith(const void* source, int32_t n, TextConverter converter) {
  return Insert(source, n, converter, true);
}

int TextBuffer::PrependWide(const char16_t* s, int32_t n) { return PrependWith(s, n, CopyWideConverter); }

// A buffer can be prepended to itself, because Insert copies a source lying in its own block.
int TextBuffer::PrependBuffer(const TextBuffer& other) {
  return PrependWith(other.text_, other.length_, CopyWideConverter);
}

int TextBuffer::Assign(const char16_t* s, int32_t n) {
  if (n < 0) return -1;
  // Clear would put a terminator over the block's first unit and so damage a source inside it; the
  // text is copied out first.
  if (Holds(s)) {
    TextBuffer copy;
    if (copy.AppendWide(s, n) != 0) return -1;
    return Assign(copy.GetText(), copy.GetLength());
  }
  Clear();
  return AppendWide(s, n);
}

void TextBuffer::Truncate(int32_t n) {
  // Also protects the shared empty string: with length 0 no n passes this test.
  if (n < 0 || n >= length_) return;
  length_ = n;
  text_[n] = 0;
}

void TextBuffer::DropFront(int32_t n) {
  if (n < 0) return;
  if (n >= length_) {
    Clear();
    return;
  }
  // Nothing is copied; the dropped units become front gap that later prepends can use.
  text_ += n;
  length_ -= n;
}

void TextBuffer::TrimLeft() {
  // Like DropFront, this only advances the start, so the terminator stays in place.
  if (!allocation_) return;
  int32_t n = 0;
  while (n < length_ && IsWideSpace(text_[n])) ++n;
  text_ += n;
  length_ -= n;
}

void TextBuffer::TrimRight() {
  if (!allocation_) return;
  while (length_ > 0 && IsWideSpace(text_[length_ - 1])) --length_;
  text_[length_] = 0;
}

// Compacts in place; the write index never passes the read index, so the look-ahead sees original
// units. CR LF CR CR LF becomes LF CR LF.
void TextBuffer::NormalizeNewlines() {
  if (!allocation_) return;
  int32_t out = 0;
  for (int32_t i = 0; i < length_; ++i) {
    if (text_[i] == u'\r' && i + 1 < length_ && text_[i + 1] == u'\n') continue;
    text_[out++] = text_[i];
  }
  length_ = out;
  text_[out] = 0;
}

void TextBuffer::RemoveChars(const char16_t* set) {
  if (!allocation_ || !set || !*set) return;
  // A unit above every unit of the set is kept without searching the set.
  char16_t highest = 0;
  for (const char16_t* p = set; *p; ++p) highest = *p > highest ? *p : highest;
  int32_t out = 0;
  for (int32_t i = 0; i < length_; ++i) {
    char16_t c = text_[i];
    // NUL units inside the text are kept explicitly, since a search for 0 would match the set's
    // own terminator.
    if (c > highest || c == 0 || !sys_wcschr(set, c)) text_[out++] = c;
  }
  length_ = out;
  text_[out] = 0;
}

void TextBuffer::ReplaceChar(char16_t a, char16_t b) {
  if (!allocation_) return;
  for (int32_t i = 0; i < length_; ++i)
    if (text_[i] == a) text_[i] = b;
}

void TextBuffer::CollapseWhitespace() {
  if (!allocation_ || length_ < 1) return;
  // The :: selects the free function, which the member of the same name hides. It works in place
  // and its result becomes the new length.
  length_ = ::CollapseWhitespace(text_, text_);
}
