/*
 * Copies, converts, formats, compares, searches and escapes UTF-16 text, often against 8-bit
 * strings whose bytes are widened to one unit each. Duplicates come from the heap or the block
 * pool and have to go back through the matching free function. The public comparisons, substring
 * searches and number formatters are thin wrappers over shared helpers in the unnamed namespaces.
 * The form escaper and the converters accept a null destination and then only count units, so a
 * caller can measure, allocate and call again with the same input.
 */
#include "platform/wide_string.h"

#include "platform/sys.h"
#include "platform/block_pool.h"

// --- Copies and conversion -------------------------------------------------

char16_t* DupWideString(const char16_t* s) {
  if (!s) return nullptr;
  size_t n = sys_wcslen(s) + 1;
  char16_t* copy = static_cast<char16_t*>(sys_malloc(n * sizeof(char16_t)));
  if (copy) sys_memcpy(copy, s, n * sizeof(char16_t));
  return copy;
}

void FreeWideString(char16_t* s) { sys_free(s); }

char16_t* DupPooledWideString(const char16_t* s) {
  if (!s) return nullptr;
  size_t n = sys_wcslen(s) + 1;
  auto* copy = static_cast<char16_t*>(block_pool::Allocate(n * sizeof(char16_t)));
  if (copy) sys_memcpy(copy, s, n * sizeof(char16_t));
  return copy;
}

// The pool is told the block size, which is worked out again from the text. A pooled string must
// therefore keep its length from DupPooledWideString until here.
void FreePooledWideString(char16_t* s) {
  if (s) block_pool::Free(s, (sys_wcslen(s) + 1) * sizeof(char16_t));
}

char* DupNarrowString(const char* s) { return sys_strdup(s); }

char* WideToNarrowDup(const char16_t* s) {
  if (!s) return nullptr;
  size_t n = sys_wcslen(s);
  char* copy = static_cast<char*>(sys_malloc(n + 1));
  if (!copy) return nullptr;
  // Only the low byte of each unit is kept, so U+00E9 becomes 0xE9 but U+20AC becomes 0xAC.
  // Running to i == n copies the terminator too.
  for (size_t i = 0; i <= n; ++i) copy[i] = static_cast<char>(s[i] & 0xFF);
  return copy;
}

void FreeNarrowString(char* s) { sys_free(s); }

void NarrowToWideCopy(char16_t* dst, const char* s) {
  size_t i = 0;
  if (s)
    for (; s[i]; ++i) dst[i] = WidenByte(s[i]);
  dst[i] = 0;
}

// Writes at most n units. A source shorter than n is copied with its terminator and the rest of
// dst is left alone; one of n or more characters leaves dst without a terminator.
void NarrowToWideCopyN(char16_t* dst, const char* s, int n) {
  if (!s) s = "";
  for (int i = 0; i < n; ++i) {
    dst[i] = WidenByte(s[i]);
    if (!s[i]) break;
  }
}

// dst must already be terminated, with room behind its text for s and a new terminator.
void AppendNarrowToWide(char16_t* dst, const char* s) { NarrowToWideCopy(dst + sys_wcslen(dst), s); }

void WidenAscii(char16_t* dst, const char* s) { NarrowToWideCopy(dst, s); }

// The capacity counts the terminator: "abcd" with capacity 3 gives "ab" and answers 2. Leading
// white space is not skipped, so it gives an empty token. With a capacity below 1 dst is not
// touched.
int CopyWideToken(char16_t* dst, const char16_t* s, int capacity) {
  if (capacity < 1) return 0;
  int n = 0;
  if (s)
    while (n < capacity - 1 && s[n] && !IsWideSpace(s[n])) {
      dst[n] = s[n];
      ++n;
    }
  dst[n] = 0;
  return n;
}

const char16_t* SkipWideSpace(const char16_t* s) {
  if (!s) return s;
  while (IsWideSpace(*s)) ++s;
  return s;
}

namespace {

constexpr int kMaxFormatDigits = 14;

// Digits are collected lowest first, padded with zeros up to min_digits, then reversed behind the
// sign. The sign is not counted as a digit: -5 with min_digits 3 gives "-005". Zero yields no
// digits of its own, so it needs min_digits of at least 1 to show as "0".
int FormatNumberWide(char16_t* dst, int32_t value, int min_digits, int capacity, int base,
                     const char* digit_set) {
  if (capacity < 0) capacity = 0;
  if (min_digits > kMaxFormatDigits) min_digits = kMaxFormatDigits;
  // Negating in unsigned arithmetic also handles the smallest value: -2147483648 becomes
  // 2147483648, which int32_t cannot hold.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char16_t reversed[kMaxFormatDigits];
  int n = 0;
  while (magnitude && n < kMaxFormatDigits) {
    reversed[n++] = static_cast<char16_t>(digit_set[magnitude % static_cast<uint32_t>(base)]);
    magnitude /= static_cast<uint32_t>(base);
  }
  while (n < min_digits) reversed[n++] = u'0';
  char16_t text[kMaxFormatDigits + 1];
  int length = 0;
  if (value < 0) text[length++] = u'-';
  while (n) text[length++] = reversed[--n];
  // Text that is too long loses its end: 123 with capacity 2 gives "12". The terminator comes on
  // top of the capacity, so dst needs capacity + 1 units.
  int written = length < capacity ? length : capacity;
  for (int i = 0; i < written; ++i) dst[i] = text[i];
  dst[written] = 0;
  return written;
}

}  // namespace

int FormatDecimalWide(char16_t* dst, int32_t value, int min_digits, int capacity) {
  return FormatNumberWide(dst, value, min_digits, capacity, 10, "0123456789");
}

int FormatHexWide(char16_t* dst, int32_t value, int min_digits, int capacity, bool upper) {
  return FormatNumberWide(dst, value, min_digits, capacity, 16,
                          upper ? "0123456789ABCDEF" : "0123456789abcdef");
}

// --- Comparison and search -----------------------------------------------------

namespace {

inline int FoldUpper(int c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// Answers the difference of the first unequal pair, negative when w sorts first. A string that
// ends early differs there, since its 0 meets a non-zero character, so neither string is read past
// its end.
int CompareMixed(const char16_t* w, const char* s, long n, bool fold) {
  if (!w) w = u"";
  if (!s) s = "";
  for (long i = 0; i < n; ++i) {
    int a = w[i];
    // Without the unsigned cast, a byte such as 0xE9 could turn negative and never equal U+00E9.
    int b = static_cast<unsigned char>(s[i]);
    if (fold) {
      a = FoldUpper(a);
      b = FoldUpper(b);
    }
    if (a != b) return a - b;
    if (a == 0) break;
  }
  return 0;
}

// Stands for no length limit and still fits a 32-bit long.
constexpr long kWhole = 0x7FFFFFFF;

const char16_t* FindMixed(const char16_t* w, const char* s, bool fold) {
  if (!w || !*w || !s) return nullptr;
  long n = static_cast<long>(sys_strlen(s));
  // Tries every start position. Near the end of w the comparison fails at the terminator, so a
  // search text longer than what is left is no danger.
  for (const char16_t* p = w; *p; ++p)
    if (CompareMixed(p, s, n, fold) == 0) return p;
  return nullptr;
}

bool InNarrowSet(char16_t c, const char* set) {
  for (; *set; ++set)
    if (c == WidenByte(*set)) return true;
  return false;
}

}  // namespace

int CompareWideNarrow(const char16_t* w, const char* s) { return CompareMixed(w, s, kWhole, false); }
int CompareWideNarrowN(const char16_t* w, const char* s, int n) {
  return n < 1 ? 0 : CompareMixed(w, s, n, false);
}
int CompareWideNarrowNoCase(const char16_t* w, const char* s) {
  return CompareMixed(w, s, kWhole, true);
}
int CompareWideNarrowNoCaseN(const char16_t* w, const char* s, int n) {
  return n < 1 ? 0 : CompareMixed(w, s, n, true);
}

const char16_t* FindNarrowInWide(const char16_t* w, const char* s) { return FindMixed(w, s, false); }
const char16_t* FindNarrowInWideNoCase(const char16_t* w, const char* s) {
  return FindMixed(w, s, true);
}

const char16_t* FindAnyNarrowCharInWide(const char16_t* w, const char* set) {
  if (!w || !set) return nullptr;
  for (; *w; ++w)
    if (InNarrowSet(*w, set)) return w;
  return nullptr;
}

// Answers the full length of w when no character of the set occurs or the set is null, whereas
// FindAnyNarrowCharInWide answers null in those cases.
int SpanToAnyNarrowChar(const char16_t* w, const char* set) {
  if (!w) return 0;
  int i = 0;
  for (; w[i]; ++i)
    if (set && InNarrowSet(w[i], set)) break;
  return i;
}

// --- Escaping ----------------------------------------------------------------

namespace {

// Counts units and writes them when there is a destination.
struct UnitWriter {
  // When null, Put only counts, so measuring and writing run through the same code and agree on
  // the length.
  char16_t* dst;
  int count = 0;
  void Put(char16_t c) {
    if (dst) dst[count] = c;
    ++count;
  }
  void PutNarrow(const char* s) {
    for (; *s; ++s) Put(WidenByte(*s));
  }
  void PutPercentByte(unsigned byte) {
    static const char kHex[] = "0123456789ABCDEF";
    Put(u'%');
    Put(static_cast<char16_t>(kHex[(byte >> 4) & 0xF]));
    Put(static_cast<char16_t>(kHex[byte & 0xF]));
  }
};

bool IsFormSafe(char16_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '@': case '$': case '-': case '_': case '.':
    case '!': case '*': case '(': case ')': case ',':
      return true;
    default:
      return false;
  }
}

}  // namespace

// The answer leaves out the terminator, which is written at dst[count]; a buffer sized by a first
// call with null needs one unit more.
int FormEscapeWide(char16_t* dst, const char16_t* s) {
  if (!s) return -1;
  UnitWriter out{dst};
  for (size_t i = 0; s[i]; ++i) {
    char16_t c = s[i];
    if (IsFormSafe(c)) {
      out.Put(c);
    } else if (c == ' ') {
      out.Put(u'+');
    } else if (c == '\r' || c == '\n') {
      // CR LF, a lone CR and a lone LF are each one line break.
      if (c == '\r' && s[i + 1] == '\n') ++i;
      out.PutNarrow("%0D%0A");
    } else if (c <= 0xFF) {
      // Units up to 0xFF become a single escaped byte, so U+00E9 gives %E9; only larger ones go
      // through UTF-8 below.
      out.PutPercentByte(c);
    } else {
      uint32_t code = c;
      // Looking one unit ahead stays inside the string, because s[i] is not the terminator. A
      // surrogate without its partner becomes U+FFFD.
      if (c >= 0xD800 && c <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        code = 0x10000 + ((c - 0xD800u) << 10) + (s[i + 1] - 0xDC00u);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        code = 0xFFFD;
      }
      // The lead byte carries the top bits and each later byte six more: U+20AC gives %E2%82%AC.
      // The code is above 0xFF here, so the one-byte form is not needed.
      if (code < 0x800) {
        out.PutPercentByte(0xC0 | (code >> 6));
      } else if (code < 0x10000) {
        out.PutPercentByte(0xE0 | (code >> 12));
        out.PutPercentByte(0x80 | ((code >> 6) & 0x3F));
      } else {
        out.PutPercentByte(0xF0 | (code >> 18));
        out.PutPercentByte(0x80 | ((code >> 12) & 0x3F));
        out.PutPercentByte(0x80 | ((code >> 6) & 0x3F));
      }
      out.PutPercentByte(0x80 | (code & 0x3F));
    }
  }
  if (dst) dst[out.count] = 0;
  return out.count;
}

// Null means the unit stands for itself; HtmlEscapeConverter then copies it unchanged.
const char* HtmlEscapeOf(char16_t unit) {
  switch (unit) {
    case 34: return "&quot;";
    case 38: return "&amp;";
    case 60: return "&lt;";
    case 62: return "&gt;";
    case 160: return "&nbsp;";
    default: return nullptr;
  }
}

int CollapseWhitespace(char16_t* dst, const char16_t* src) {
  if (!dst || !src) {
    if (dst) dst[0] = 0;
    return 0;
  }
  int n = 0;
  bool in_space = false;
  // Reading runs ahead of writing, so dst may be src.
  for (const char16_t* p = src; *p; ++p) {
    if (IsWideSpace(*p)) {
      // A run becomes one space at the start and end as well; nothing is trimmed.
      if (!in_space) dst[n++] = u' ';
      in_space = true;
    } else {
      dst[n++] = *p;
      in_space = false;
    }
  }
  dst[n] = 0;
  return n;
}

// --- Converters ----------------------------------------------------------------

int CopyNarrowConverter(char16_t* dst, const void* source, int n) {
  const char* s = static_cast<const char*>(source);
  int i = 0;
  for (; i < n && s[i]; ++i)
    if (dst) dst[i] = WidenByte(s[i]);
  return i;
}

int CopyWideConverter(char16_t* dst, const void* source, int n) {
  if (n <= 0) return 0;
  if (dst) sys_memmove(dst, source, static_cast<size_t>(n) * sizeof(char16_t));
  return n;
}

// Output can be longer than input: "a<b" with n = 3 gives the 6 units of "a&lt;b". Exactly n units
// are read, zeros included, and no terminator is added.
int HtmlEscapeConverter(char16_t* dst, const void* source, int n) {
  const char16_t* s = static_cast<const char16_t*>(source);
  UnitWriter out{dst};
  for (int i = 0; i < n; ++i) {
    if (const char* entity = HtmlEscapeOf(s[i]))
      out.PutNarrow(entity);
    else
      out.Put(s[i]);
  }
  return out.count;
}

std::string WideToUtf8(const char16_t* text, size_t length) {
  // At most three bytes a unit (a surrogate pair makes four from two units),
  // written into room made once.
  std::string out(text != nullptr ? 3 * length : 0, '\0');
  size_t n = 0;
  for (size_t i = 0; text != nullptr && i < length; ++i) {
    uint32_t c = text[i];
    if (c < 0x80) {
      out[n++] = static_cast<char>(c);
      continue;
    }
    // The text is bounded by length and not by a terminator, so the next unit is read only after i
    // + 1 is checked.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Each half of a pair supplies ten bits: D83D DE00 gives U+1F600, written as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x800) {
      out[n++] = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      out[n++] = static_cast<char>(0xE0 | (c >> 12));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      out[n++] = static_cast<char>(0xF0 | (c >> 18));
      out[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  // Cuts off the unused room; n is the number of bytes really written.
  out.resize(n);
  return out;
}

std::string QuoteText(const std::string& utf8) {
  std::string out = "\"";
  // Going byte by byte is enough, since every byte of a multi-byte UTF-8 character is 0x80 or
  // above and cannot match a case here.
  for (char c : utf8) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default: out += c; break;
    }
  }
  out += '"';
  return out;
}
