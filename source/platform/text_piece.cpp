/*
 * Composes UTF-16 text from pieces that first report a length and then write themselves into
 * memory the caller sized from it. A list keeps a running total and walks its parts, moving the
 * destination on by each part's length. Number, string and Roman numeral pieces supply the text,
 * and a holder keeps a joined copy that it lends to a listener. Lengths are cached and string
 * pieces only borrow, so the underlying text must stay alive and unchanged until it has been
 * copied.
 */
#include "platform/text_piece.h"

#include <cstring>

#include "platform/sys.h"
#include "platform/wide_string.h"

// ---- TextPiece

int32_t TextPiece::CopyToTerminated(char16_t* destination) const {
  int32_t length = GetLength();
  CopyTo(destination);
  destination[length] = 0;
  return length;
}

char16_t* TextPiece::Join() const {
  int32_t length = GetLength();
  // The extra unit is for the terminator, so even an empty text asks for 2 bytes.
  auto* text = static_cast<char16_t*>(sys_malloc((static_cast<size_t>(length) + 1) * sizeof(char16_t)));
  if (!text) return nullptr;
  CopyToTerminated(text);
  return text;
}

void TextPiece::FreeJoined(char16_t* text) { sys_free(text); }

// ---- TextPieceList

TextPieceList::TextPieceList(int32_t capacity) {
  if (capacity > 0) {
    parts_ = static_cast<Part*>(sys_malloc(static_cast<size_t>(capacity) * sizeof(Part)));
    // capacity_ is set only once the array exists; without one it stays 0 and Append refuses every
    // piece.
    if (parts_) capacity_ = capacity;
  }
}

TextPieceList::~TextPieceList() {
  // Clear has to come first, because it reads the owned flags out of the array that is freed next.
  Clear();
  sys_free(parts_);
}

void TextPieceList::CopyTo(char16_t* destination) const {
  for (int32_t i = 0; i < count_; ++i) {
    parts_[i].piece->CopyTo(destination);
    // With parts of 1, 3 and 2 units, the writes start at offsets 0, 1 and 4.
    destination += parts_[i].piece->GetLength();
  }
}

int32_t TextPieceList::Append(TextPiece* piece, bool owned) {
  if (!piece) return -1;
  if (!parts_) {
    if (owned) delete piece;
    return -1;
  }
  // A list made for 10 parts moves to an array of 15 at the eleventh Append. The old array is
  // released only after the copy, so a failed allocation leaves the list as it was.
  if (count_ == capacity_) {
    int32_t grown = capacity_ + 5;
    auto* parts = static_cast<Part*>(sys_malloc(static_cast<size_t>(grown) * sizeof(Part)));
    if (!parts) return -1;
    std::memcpy(parts, parts_, static_cast<size_t>(count_) * sizeof(Part));
    sys_free(parts_);
    parts_ = parts;
    capacity_ = grown;
  }
  parts_[count_].piece = piece;
  parts_[count_].owned = owned ? 1 : 0;
  ++count_;
  total_ += piece->GetLength();
  return 0;
}

void TextPieceList::Clear() {
  for (int32_t i = 0; i < count_; ++i) {
    if (parts_[i].owned) delete parts_[i].piece;
  }
  count_ = 0;
  total_ = 0;
}

// ---- NumberPiece

NumberPiece::NumberPiece(int32_t value) { length_ = FormatDecimalWide(buffer_, value, 1, 12); }

// The constructor has already formatted the digits. The longest value, -2147483648, takes 11
// units, within the limit of 12 passed there and the 13 units of buffer_.
void NumberPiece::CopyTo(char16_t* destination) const {
  std::memcpy(destination, buffer_, static_cast<size_t>(length_) * sizeof(char16_t));
}

// ---- StringPiece

StringPiece::StringPiece(const char16_t* text) { StringPiece::SetText(text); }

StringPiece StringPiece::FromNarrow(const char* text) {
  StringPiece piece;
  piece.SetNarrowText(text);
  return piece;
}

// At most one of text_ and narrow_ is non-null: each setter clears the other, and CopyTo picks its
// branch by that.
void StringPiece::SetText(const char16_t* text) {
  text_ = text;
  narrow_ = nullptr;
  length_ = text ? static_cast<int32_t>(sys_wcslen(text)) : 0;
}

void StringPiece::SetNarrowText(const char* text) {
  narrow_ = text;
  text_ = nullptr;
  length_ = text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

void StringPiece::CopyTo(char16_t* destination) const {
  if (narrow_) {
    for (int32_t i = 0; i < length_; ++i) destination[i] = WidenByte(narrow_[i]);
  } else if (text_) {
    std::memcpy(destination, text_, static_cast<size_t>(length_) * sizeof(char16_t));
  }
}

void UpperCaseStringPiece::CopyTo(char16_t* destination) const {
  StringPiece::CopyTo(destination);
  for (int32_t i = 0, n = GetLength(); i < n; ++i) {
    // Folding happens in the destination, so the borrowed text is untouched and the length stays
    // the same.
    if (destination[i] >= 'a' && destination[i] <= 'z') destination[i] -= 32;
  }
}

// ---- RomanNumeralPiece

namespace {

using Numeral = char16_t[5];

const Numeral kThousands[5] = {u"", u"m", u"mm", u"mmm", u"mmmm"};
const Numeral kHundreds[10] = {u"", u"c", u"cc", u"ccc", u"cd", u"d", u"dc", u"dcc", u"dccc", u"cm"};
const Numeral kTens[10] = {u"", u"x", u"xx", u"xxx", u"xl", u"l", u"lx", u"lxx", u"lxxx", u"xc"};
const Numeral kUnits[10] = {u"", u"i", u"ii", u"iii", u"iv", u"v", u"vi", u"vii", u"viii", u"ix"};

// The largest value the tables spell.
constexpr int32_t kLargestNumeral = 4999;

}  // namespace

RomanNumeralPiece::RomanNumeralPiece(int32_t value) : TextPieceList(10) { Build(value); }

void RomanNumeralPiece::Build(int32_t value) {
  Clear();
  if (value < 1 || value > kLargestNumeral) {
    // No numeral for it: decimal digits, as a list marker would fall back to.
    Append(new NumberPiece(value), true);
    return;
  }
  // Each decimal digit picks one table entry: 1994 gives m, cm, xc and iv, read as mcmxciv. The
  // range check above keeps the thousands index at 4 or less. The pieces borrow from static
  // tables, so their pointers stay valid.
  Append(new StringPiece(kThousands[value / 1000]), true);
  Append(new StringPiece(kHundreds[(value / 100) % 10]), true);
  Append(new StringPiece(kTens[(value / 10) % 10]), true);
  Append(new StringPiece(kUnits[value % 10]), true);
}

// ---- TextPieceHolder

TextPieceHolder::TextPieceHolder(TextPiece* piece, StringPiece* listener) {
  SetPiece(piece);
  SetListener(listener);
}

TextPieceHolder::~TextPieceHolder() { SetPiece(nullptr); }

// Without a listener the holder's text is empty, even while joined_ holds one.
int32_t TextPieceHolder::GetLength() const { return listener_ ? listener_->GetLength() : 0; }

void TextPieceHolder::CopyTo(char16_t* destination) const {
  if (listener_) listener_->CopyTo(destination);
}

void TextPieceHolder::SetPiece(TextPiece* piece) {
  char16_t* previous = joined_;
  piece_ = piece;
  // The joined text is a snapshot: later changes to the piece do not show until SetPiece is called
  // again.
  joined_ = piece ? piece->Join() : nullptr;
  // The listener lets go of the old text before it is freed, also when the
  // join failed.
  if (listener_) listener_->SetText(joined_);
  TextPiece::FreeJoined(previous);
}

void TextPieceHolder::SetListener(StringPiece* listener) {
  if (listener_) listener_->SetText(nullptr);
  listener_ = listener;
  if (listener_) listener_->SetText(joined_);
}
