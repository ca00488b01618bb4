// A growable, NUL-terminated UTF-16 text that builders append to and prepend
// to.  The text sits inside one allocation with a front gap (room for
// prepends) and a back gap (room for appends); while nothing is allocated it
// is a shared static empty string.
//
// Growth: with c the capacity field, a request for n units allocates g(n) + 1
// units, where g(n) = 2n while c < 16383 and (n / 16383) * 16383 + 16382
// beyond, so large allocations are whole multiples of 16383 units.  The first
// allocation is at least the planned capacity given to Init.
//
// Operations answering int give 0 for success and -1 for failure (negative
// sizes, out of memory); a failed operation leaves the text unchanged.
#pragma once

#include <cstdint>

#include "platform/wide_string.h"

class TextBuffer {
 public:
  explicit TextBuffer(int32_t planned_capacity = 0) { Init(planned_capacity); }
  ~TextBuffer() { Free(); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  TextBuffer(TextBuffer&& other) noexcept;
  TextBuffer& operator=(TextBuffer&& other) noexcept;

  // Empty text, no allocation (an existing one is freed), capacity field =
  // the plan.
  void Init(int32_t planned_capacity);

  const char16_t* GetText() const { return text_; }
  int32_t GetLength() const { return length_; }
  // Units in the allocation, or the planned capacity before the first one.
  int32_t GetCapacity() const { return capacity_; }
  bool IsAllocated() const { return allocation_ != nullptr; }
  // The text for changes in place that keep it terminated; only while
  // allocated (before, it is the shared empty string, which must not be
  // written).  Shorten the text afterwards with Truncate.
  char16_t* GetWritableText() { return allocation_ ? text_ : nullptr; }

  // Length 0; an allocation is kept and the text moves to its start.
  void Clear();
  // Frees the allocation; back to the empty string and the planned capacity.
  void Free();

  // Makes room for `needed` units of text with at least `front` units before
  // the text and `back` units after it (besides the terminator).  Without an
  // allocation the block is made and the (empty) text starts at `front`.
  // When the text must move (a gap is short, or the block grows) the short
  // side gets the spare room and the other side keeps its gap up to half of
  // it, so runs of appends or prepends do not move the text on every call.
  int Reserve(int32_t needed, int32_t front, int32_t back);

  int AppendWith(const void* source, int32_t n, TextConverter converter);
  int AppendNarrow(const char* s, int32_t n);  // widens bytes as Latin-1
  int AppendWide(const char16_t* s, int32_t n);
  int AppendChar(char16_t c) { return AppendWide(&c, 1); }
  int AppendHtmlEscaped(const char16_t* s, int32_t n);

  int PrependWith(const void* source, int32_t n, TextConverter converter);
  int PrependWide(const char16_t* s, int32_t n);
  int PrependBuffer(const TextBuffer& other);

  // -1 for a negative n; otherwise clear and append n units.
  int Assign(const char16_t* s, int32_t n);
  // When 0 <= n < length: the text is cut to n units.
  void Truncate(int32_t n);
  // Ignored for negative n; n >= length clears; otherwise the first n units go.
  void DropFront(int32_t n);
  // Leading / trailing whitespace removed (only while allocated).
  void TrimLeft();
  void TrimRight();
  // Every CR LF pair becomes LF; a lone CR stays.
  void NormalizeNewlines();
  // Removes every unit that occurs in the terminated set.
  void RemoveChars(const char16_t* set);
  void ReplaceChar(char16_t a, char16_t b);
  // Each run of whitespace becomes one space (CollapseWhitespace).
  void CollapseWhitespace();
  // When the length is above 0, decodes character references in place and
  // takes the new length.  It needs the HTML entity table, so it is defined
  // in the document library next to the HTML value parsers' DecodeEntities;
  // code that calls it links that library.
  void DecodeEntities();

  static constexpr int32_t kLargeBlock = 16383;

 private:
  int32_t GrowSize(int32_t n) const;
  int Insert(const void* source, int32_t n, TextConverter converter, bool at_front);
  int32_t PlaceText(int32_t capacity, int32_t start, int32_t front, int32_t back) const;
  // True when p points into the allocation (a source that moves with it).
  bool Holds(const void* p) const;

  char16_t* text_ = nullptr;
  char16_t* allocation_ = nullptr;
  int32_t capacity_ = 0;
  int32_t planned_ = 0;  // the plan of Init, restored by Free
  int32_t length_ = 0;
};
