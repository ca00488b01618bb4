// Helpers between the engine's UTF-16 text and the 8-bit text at its edges
// (host interface, URLs, file names, protocol keywords).
//
// Widening takes each byte as Latin-1 (byte 0xE9 becomes U+00E9); narrowing
// keeps the low byte of each unit, so a widen-narrow round trip restores
// every byte.  Comparisons take bytes as unsigned.  Whitespace is the six
// units space, CR, LF, TAB, FF and VT.
#pragma once

#include <string>

#include <cstdint>

// A byte of 8-bit text as a UTF-16 unit.
inline char16_t WidenByte(char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); }
inline bool IsWideSpace(char16_t c) {
  return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\v';
}

// --- Copies and conversion -------------------------------------------------

// Allocated copies (null for null input or when out of memory), freed with
// FreeWideString or FreeNarrowString.
char16_t* DupWideString(const char16_t* s);
void FreeWideString(char16_t* s);
char* DupNarrowString(const char* s);
char* WideToNarrowDup(const char16_t* s);  // keeps the low byte of each unit
void FreeNarrowString(char* s);

// A copy in a block of the node pool (platform/block_pool), for the short
// texts that elements keep by the thousand: no allocator header, and made and
// freed in a few instructions.  Null for null input or when out of memory.
// The block's size is the text's length, so the text must be freed unchanged
// with FreePooledWideString.
char16_t* DupPooledWideString(const char16_t* s);
void FreePooledWideString(char16_t* s);

// Widens s into dst and terminates.
void NarrowToWideCopy(char16_t* dst, const char* s);
// Widens at most n bytes; copies the terminator when it is met within n and
// stops; writes no terminator when n runs out.
void NarrowToWideCopyN(char16_t* dst, const char* s, int n);
// Widens s onto the end of the text in dst and terminates.
void AppendNarrowToWide(char16_t* dst, const char* s);
// Widens s into dst and terminates; no bound.
void WidenAscii(char16_t* dst, const char* s);
// Copies units of s up to the first whitespace or until capacity - 1 units
// are copied; terminates (when capacity >= 1); returns the count.
int CopyWideToken(char16_t* dst, const char16_t* s, int capacity);
// The first unit of s that is not whitespace.
const char16_t* SkipWideSpace(const char16_t* s);
inline char16_t* SkipWideSpace(char16_t* s) {
  return const_cast<char16_t*>(SkipWideSpace(static_cast<const char16_t*>(s)));
}

// Signed decimal with at most 14 digits and at least min_digits (zero-padded),
// '-' before a negative value; value 0 with minimum 0 gives the empty text.
// Copies at most capacity units, then terminates (dst holds capacity + 1
// units).  Returns the units written.
int FormatDecimalWide(char16_t* dst, int32_t value, int min_digits, int capacity);
// The same in hexadecimal, lower-case digits or upper-case with `upper`.
int FormatHexWide(char16_t* dst, int32_t value, int min_digits, int capacity, bool upper);

// --- Comparison and search between UTF-16 and 8-bit text --------------------

// Difference of the first unequal pair (unit minus unsigned byte), 0 when equal.
int CompareWideNarrow(const char16_t* w, const char* s);
// Over at most n characters; 0 when n < 1.
int CompareWideNarrowN(const char16_t* w, const char* s, int n);
// With ASCII a-z folded to A-Z on both sides.
int CompareWideNarrowNoCase(const char16_t* w, const char* s);
int CompareWideNarrowNoCaseN(const char16_t* w, const char* s, int n);
// First position of w where all of s matches; null when none or w is empty.
// An empty s matches at the start of a non-empty w.
const char16_t* FindNarrowInWide(const char16_t* w, const char* s);
const char16_t* FindNarrowInWideNoCase(const char16_t* w, const char* s);
// First unit of w equal to any byte of the set, or null.
const char16_t* FindAnyNarrowCharInWide(const char16_t* w, const char* set);
// Index of that unit, or the length of w.
int SpanToAnyNarrowChar(const char16_t* w, const char* set);

// --- Escaping ----------------------------------------------------------------

// Escapes text for form data; returns the units produced (without the
// terminator), -1 for a null s.  With a null dst it only measures; otherwise
// it writes and terminates.  ASCII letters, digits and "@$-_.!*()," are
// copied; space becomes '+'; a line break (CR LF, lone CR or lone LF) becomes
// "%0D%0A"; other units up to 0xFF become '%' and two upper-case hexadecimal
// digits; units above 0xFF are escaped as the percent-encoded UTF-8 bytes of
// their character (a lone surrogate as U+FFFD).
int FormEscapeWide(char16_t* dst, const char16_t* s);

// "&quot;" for 34, "&amp;" for 38, "&lt;" for 60, "&gt;" for 62, "&nbsp;" for
// 160, null for every other unit.
const char* HtmlEscapeOf(char16_t unit);

// Copies src turning each run of whitespace into one space (also at the start
// and end); terminates; returns the length.  dst may equal src.  A null dst or
// src gives an empty result (0; dst terminated when not null).
int CollapseWhitespace(char16_t* dst, const char16_t* src);

// --- Converters ----------------------------------------------------------------

// Produces UTF-16 from n source units into dst and returns the units produced;
// with a null dst it only measures.
using TextConverter = int (*)(char16_t* dst, const void* source, int n);

// Widens up to n bytes (stopping at a terminator within n).
int CopyNarrowConverter(char16_t* dst, const void* source, int n);
// Copies n units.
int CopyWideConverter(char16_t* dst, const void* source, int n);
// Copies n units, each of the five characters of HtmlEscapeOf replaced by its
// entity.
int HtmlEscapeConverter(char16_t* dst, const void* source, int n);

// UTF-16 to UTF-8 for printing; a surrogate without its partner becomes
// U+FFFD.
std::string WideToUtf8(const char16_t* text, size_t length);
// Text between double quotes with \n, \t, \\ and \" escaped and nothing
// else, as the headless tool and the tree dumps print it.
std::string QuoteText(const std::string& utf8);
