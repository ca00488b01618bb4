// TextPiece: texts assembled from parts (the printable form of a URL,
// list-item numerals, status and script texts).  A caller composes pieces,
// asks for the total length once, allocates exactly and copies in one pass.
#pragma once

#include <cstdint>

class TextPiece {
 public:
  virtual ~TextPiece() = default;
  // Units of text, without a terminator.
  virtual int32_t GetLength() const = 0;
  // Writes exactly GetLength() units, no terminator.
  virtual void CopyTo(char16_t* destination) const = 0;

  // CopyTo, then a terminator at destination[GetLength()]; the length.
  int32_t CopyToTerminated(char16_t* destination) const;
  // A new terminated string freed with FreeJoined, or null without memory.
  char16_t* Join() const;
  static void FreeJoined(char16_t* text);
};

// A sequence of pieces, each borrowed or owned.  A piece's length is taken
// when it is appended, so it must not change while in a list.
class TextPieceList : public TextPiece {
 public:
  explicit TextPieceList(int32_t capacity);
  ~TextPieceList() override;
  TextPieceList(const TextPieceList&) = delete;
  TextPieceList& operator=(const TextPieceList&) = delete;

  int32_t GetLength() const override { return total_; }
  void CopyTo(char16_t* destination) const override;

  // 0, or -1 for a null piece or when the parts array cannot grow.  A list
  // that never got its array deletes an owned piece it refuses; otherwise a
  // refused piece stays with the caller.  A full array grows by 5 entries.
  int32_t Append(TextPiece* piece, bool owned);
  // Deletes the owned parts; the array stays.
  void Clear();

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }

 private:
  struct Part {
    TextPiece* piece;
    uint8_t owned;
  };
  Part* parts_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t total_ = 0;
};

// The decimal form of a signed 32-bit value.
class NumberPiece : public TextPiece {
 public:
  explicit NumberPiece(int32_t value);
  int32_t GetLength() const override { return length_; }
  void CopyTo(char16_t* destination) const override;

 private:
  char16_t buffer_[13];
  int32_t length_;
};

// Borrows a UTF-16 or 8-bit text (never copies or frees it).  8-bit text is
// widened when copied.
class StringPiece : public TextPiece {
 public:
  explicit StringPiece(const char16_t* text = nullptr);
  static StringPiece FromNarrow(const char* text);

  int32_t GetLength() const override { return length_; }
  void CopyTo(char16_t* destination) const override;

  // Replace the text and its length (null: the empty text).
  virtual void SetText(const char16_t* text);
  virtual void SetNarrowText(const char* text);

 private:
  const char16_t* text_ = nullptr;
  const char* narrow_ = nullptr;
  int32_t length_ = 0;
};

// A StringPiece that copies its text with a-z folded to A-Z.
class UpperCaseStringPiece : public StringPiece {
 public:
  explicit UpperCaseStringPiece(const char16_t* text = nullptr) : StringPiece(text) {}
  void CopyTo(char16_t* destination) const override;
};

// The lower-case Roman numeral of a value from 1 to 4999; any other value is
// written in decimal digits.
class RomanNumeralPiece : public TextPieceList {
 public:
  explicit RomanNumeralPiece(int32_t value);
  void Build(int32_t value);
};

// Passes the text of a piece through a listener: the holder joins its piece
// and gives the joined text to the listener (for example an
// UpperCaseStringPiece); its own text is the listener's.  The piece and the
// listener are borrowed; the listener must outlive the holder (or be replaced
// first), since the holder hands it null when it is destroyed.
class TextPieceHolder : public TextPiece {
 public:
  TextPieceHolder(TextPiece* piece, StringPiece* listener);
  ~TextPieceHolder() override;
  TextPieceHolder(const TextPieceHolder&) = delete;
  TextPieceHolder& operator=(const TextPieceHolder&) = delete;

  int32_t GetLength() const override;
  void CopyTo(char16_t* destination) const override;

  // Joins the new piece and hands the text to the listener (null when there
  // is no piece or the join fails), then frees the previous joined text.
  void SetPiece(TextPiece* piece);
  // The old listener is given null; the new one gets the current text.
  void SetListener(StringPiece* listener);

 private:
  TextPiece* piece_ = nullptr;
  StringPiece* listener_ = nullptr;
  char16_t* joined_ = nullptr;
};
