/*
 * Hands memory, file and tick requests to the C runtime and the port, and does its own text
 * comparison, copying, searching and number conversion. The 8-bit and UTF-16 text functions are
 * thin wrappers over one set of templates, and small overloads on the unit type hold what differs:
 * signedness, digit input and white space. Allocations first consult a countdown that can make
 * them fail, the one piece of mutable state shared between threads. Text functions that write
 * trust the caller for the size of the destination.
 */
#include "platform/sys.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "port/clock.h"
#include "port/fs.h"

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------

namespace sys_detail {

// Negative means off, 0 means fail now, and a positive value is the number of allocations still
// allowed. Relaxed ordering is enough because the counter publishes no other data.
std::atomic<long> g_fail_after{-1};

// Reached from the inline check once the counter was seen at 0 or above. With a start of 2, two
// calls lower it to 1 and 0 and answer false; the third finds 0 and answers true, and the counter
// stays at 0.
bool AllocationFailsCounted() {
  long left = g_fail_after.load(std::memory_order_relaxed);
  while (left > 0) {
    // A failed exchange reloads left, so the loop goes on with the current value and two threads
    // cannot both use up the same remaining allocation.
    if (g_fail_after.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return false;
  }
  // Left is negative here if another thread switched the countdown off after the inline check; the
  // allocation then goes ahead.
  return left == 0;
}

}  // namespace sys_detail

void sys_debug_fail_allocations(long after) {
  sys_detail::g_fail_after.store(after < 0 ? -1 : after, std::memory_order_relaxed);
}

void* sys_malloc(size_t size) { return sys_debug_allocation_fails() ? nullptr : std::malloc(size); }

void* sys_calloc(size_t count, size_t size) {
  return sys_debug_allocation_fails() ? nullptr : std::calloc(count, size);
}

// A simulated failure leaves the old block untouched and still owned by the caller, just as a real
// one does.
void* sys_realloc(void* block, size_t size) {
  return sys_debug_allocation_fails() ? nullptr : std::realloc(block, size);
}

void sys_free(void* block) { std::free(block); }

char* sys_strdup(const char* text) {
  if (!text) return nullptr;
  // The terminator is counted in, so the single memcpy below also ends the copy.
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(sys_malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// ---------------------------------------------------------------------------
// Shared text algorithms over 8-bit (signed) and 16-bit (unsigned) units
// ---------------------------------------------------------------------------

namespace {

// The cast fixes the order whatever the signedness of plain char: byte 0xE9 becomes -23 and sorts
// before 'A', and even before the terminator.
inline int UnitValue(char c) { return static_cast<signed char>(c); }
inline int UnitValue(char16_t c) { return static_cast<int>(c); }

template <typename C>
inline C Fold(C c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<C>(c + ('a' - 'A')) : c;
}

template <typename C>
const C* OrEmpty(const C* text) {
  // One terminator per unit type stands in for null, so a null text compares equal to an empty
  // one.
  static const C kEmpty[1] = {0};
  return text ? text : kEmpty;
}

// Compares at most n units (n = SIZE_MAX for "whole text").
template <typename C>
int CompareUnits(const C* a, const C* b, size_t n, bool fold) {
  a = OrEmpty(a);
  b = OrEmpty(b);
  for (size_t i = 0; i < n; ++i) {
    C ca = fold ? Fold(a[i]) : a[i];
    C cb = fold ? Fold(b[i]) : b[i];
    int va = UnitValue(ca);
    int vb = UnitValue(cb);
    if (va != vb) return va < vb ? -1 : 1;
    // Both units are equal here, so testing one shows that both texts ended. Without this stop a
    // SIZE_MAX limit would run past the terminators.
    if (ca == 0) break;
  }
  return 0;
}

template <typename C>
size_t Length(const C* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

template <typename C>
C* FindUnit(const C* text, C unit) {
  if (!text) return nullptr;
  for (const C* p = text;; ++p) {
    // The match is tested before the end of text, which is what lets a search for 0 find the
    // terminator.
    if (*p == unit) return const_cast<C*>(p);
    if (*p == 0) return nullptr;
  }
}

template <typename C>
C* CopyUnits(C* destination, const C* source) {
  size_t i = 0;
  if (source) {
    for (; source[i]; ++i) destination[i] = source[i];
  }
  destination[i] = 0;
  return destination;
}

// Does not pad as the C strncpy does. With n = 3, "abcd" writes "abc" and no terminator, while "a"
// writes two units and leaves the third alone.
template <typename C>
C* CopyUnitsN(C* destination, const C* source, size_t n) {
  source = OrEmpty(source);
  for (size_t i = 0; i < n; ++i) {
    destination[i] = source[i];
    if (source[i] == 0) break;
  }
  return destination;
}

// The destination must already hold terminated text, with room for the appended units plus one,
// since the terminator comes on top of n.
template <typename C>
C* AppendUnits(C* destination, const C* source, size_t n) {
  if (!source) return destination;
  C* end = destination + Length(destination);
  size_t i = 0;
  // Testing i before source[i] means a source of n units needs no terminator.
  for (; i < n && source[i]; ++i) end[i] = source[i];
  end[i] = 0;  // right after the units appended
  return destination;
}

template <typename C>
C* FindPart(const C* text, const C* part, bool fold) {
  if (!text || !part || !part[0]) return nullptr;
  for (const C* p = text; *p; ++p) {
    size_t i = 0;
    while (part[i] && p[i] && (fold ? Fold(p[i]) == Fold(part[i]) : p[i] == part[i])) ++i;
    if (!part[i]) return const_cast<C*>(p);
    // Every later start would have even fewer units left, so the search can end at once.
    if (!p[i]) return nullptr;  // the rest of the text is shorter than the part
  }
  return nullptr;
}

inline bool IsNarrowSpace(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}
inline bool IsSpaceUnit(char c) { return IsNarrowSpace(c); }
inline bool IsSpaceUnit(char16_t c) { return sys_iswspace(c) != 0; }

inline int DigitValue(unsigned c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A' + 10);
  // Larger than the highest base, 36, so the terminator and other non-digits fail the digit < base
  // test in ParseLong.
  return 99;
}

inline unsigned UnsignedUnit(char c) { return static_cast<unsigned char>(c); }
inline unsigned UnsignedUnit(char16_t c) { return c; }

// Reports neither overflow nor where parsing stopped. Values wrap modulo 2^32, so "4294967295"
// gives -1.
template <typename C>
int32_t ParseLong(const C* text, int base) {
  if (!text) return 0;
  const C* p = text;
  while (IsSpaceUnit(*p)) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  // p[1] is read only after p[0] proved to be '0', so an empty text is not read beyond its
  // terminator.
  bool hex_prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (base == 0) {
    if (hex_prefix) {
      base = 16;
      p += 2;
    } else if (p[0] == '0') {
      // The leading 0 is not skipped; it counts as an ordinary digit of value 0, so "010" gives 8.
      base = 8;
    } else {
      base = 10;
    }
  } else if (base == 16 && hex_prefix) {
    p += 2;
  }
  // Checked after base 0 has been resolved, since 0 itself would be rejected here.
  if (base < 2 || base > 36) return 0;
  uint32_t value = 0;
  for (;; ++p) {
    int digit = DigitValue(UnsignedUnit(*p));
    if (digit >= base) break;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  // Negating in unsigned arithmetic cannot overflow: "-2147483648" keeps the bits 0x80000000,
  // which is the lowest int32_t.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace

// ---------------------------------------------------------------------------
// 8-bit text and memory
// ---------------------------------------------------------------------------

int sys_stricmp(const char* a, const char* b) { return CompareUnits(a, b, SIZE_MAX, true); }
int sys_strncmp(const char* a, const char* b, size_t n) { return CompareUnits(a, b, n, false); }
int sys_strnicmp(const char* a, const char* b, size_t n) { return CompareUnits(a, b, n, true); }
int sys_strcmp(const char* a, const char* b) { return CompareUnits(a, b, SIZE_MAX, false); }

int sys_memcmp(const void* a, const void* b, size_t n) {
  // Returning early keeps null pointers with a zero length away from the C library, which need not
  // accept them; the three functions below do the same.
  if (n == 0) return 0;
  int r = std::memcmp(a, b, n);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void* sys_memcpy(void* destination, const void* source, size_t n) {
  return n ? std::memcpy(destination, source, n) : destination;
}

void* sys_memmove(void* destination, const void* source, size_t n) {
  return n ? std::memmove(destination, source, n) : destination;
}

void* sys_memset(void* destination, int value, size_t n) {
  return n ? std::memset(destination, value, n) : destination;
}

char* sys_strchr(const char* text, int character) {
  // Only the low 8 bits count, so 233 and -23 look for the same byte.
  return FindUnit(text, static_cast<char>(character));
}

char* sys_strcpy(char* destination, const char* source) { return CopyUnits(destination, source); }

char* sys_strncpy(char* destination, const char* source, size_t n) {
  return CopyUnitsN(destination, source, n);
}

size_t sys_strlen(const char* text) { return Length(text); }

char* sys_strcat(char* destination, const char* source) {
  return AppendUnits(destination, source, SIZE_MAX);
}

char* sys_strstr(const char* text, const char* part) { return FindPart(text, part, false); }
char* sys_stristr(const char* text, const char* part) { return FindPart(text, part, true); }

// Adds no terminator of its own; the caller passes the returned offset to the next call. A
// negative n counts as nothing to append, and a null source still advances the offset.
int sys_strappend(char* buffer, int offset, const char* source, int n) {
  if (n <= 0) return offset;
  if (buffer && source) std::memcpy(buffer + offset, source, static_cast<size_t>(n));
  return offset + n;
}

// ---------------------------------------------------------------------------
// UTF-16 text
// ---------------------------------------------------------------------------

int sys_wcsicmp(const char16_t* a, const char16_t* b) { return CompareUnits(a, b, SIZE_MAX, true); }
int sys_wcsncmp(const char16_t* a, const char16_t* b, size_t n) {
  return CompareUnits(a, b, n, false);
}
int sys_wcsnicmp(const char16_t* a, const char16_t* b, size_t n) {
  return CompareUnits(a, b, n, true);
}
int sys_wcscmp(const char16_t* a, const char16_t* b) { return CompareUnits(a, b, SIZE_MAX, false); }
char16_t* sys_wcschr(const char16_t* text, char16_t unit) { return FindUnit(text, unit); }
char16_t* sys_wcscpy(char16_t* destination, const char16_t* source) {
  return CopyUnits(destination, source);
}
char16_t* sys_wcsncpy(char16_t* destination, const char16_t* source, size_t n) {
  return CopyUnitsN(destination, source, n);
}
size_t sys_wcslen(const char16_t* text) { return Length(text); }
char16_t* sys_wcscat(char16_t* destination, const char16_t* source) {
  return AppendUnits(destination, source, SIZE_MAX);
}
char16_t* sys_wcsncat(char16_t* destination, const char16_t* source, size_t n) {
  return AppendUnits(destination, source, n);
}

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

namespace {

// Takes the magnitude and the sign separately so that one routine serves signed and unsigned
// values.
char* WriteDigits(uint32_t value, bool negative, char* buffer, int base) {
  if (!buffer) return buffer;
  if (base < 2 || base > 36) {
    buffer[0] = 0;
    return buffer;
  }
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Base 2 is the longest case with 32 digits; the sign and terminator go straight to the caller's
  // buffer.
  char reversed[33];
  int n = 0;
  // Digits come out lowest first and are turned round below: 26 in base 16 yields 'a', then '1',
  // and is written "1a". The body runs once even for 0, which gives "0".
  do {
    reversed[n++] = kDigits[value % static_cast<uint32_t>(base)];
    value /= static_cast<uint32_t>(base);
  } while (value);
  char* p = buffer;
  if (negative) *p++ = '-';
  while (n) *p++ = reversed[--n];
  *p = 0;
  return buffer;
}

}  // namespace

char* sys_ultoa(uint32_t value, char* buffer, int base) { return WriteDigits(value, false, buffer, base); }

char* sys_ltoa(int32_t value, char* buffer, int base) {
  // Negating as unsigned also covers the lowest value: -2147483648 has the magnitude 2147483648,
  // which int32_t cannot hold.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  return WriteDigits(magnitude, value < 0, buffer, base);
}

char* sys_itoa(int value, char* buffer, int base) { return sys_ltoa(value, buffer, base); }

int32_t sys_strtol(const char* text, int base) { return ParseLong(text, base); }
int32_t sys_wcstol(const char16_t* text, int base) { return ParseLong(text, base); }

// ---------------------------------------------------------------------------
// Character classes
// ---------------------------------------------------------------------------

int sys_isalnum(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
int sys_isdigit(int c) { return c >= '0' && c <= '9'; }
int sys_iswdigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// ASCII only: a no-break space (160) is not white space, so sys_wcstol stops at it. The same set
// as IsNarrowSpace.
int sys_iswspace(char16_t c) { return (c >= 9 && c <= 13) || c == 32; }

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

char* sys_file_mode(int flags, char* mode) {
  char* p = mode;
  if (flags & kSysFileRead) *p++ = 'r';
  if (flags & kSysFileWrite) *p++ = 'w';
  // Truncate takes precedence over append, and with neither the file is opened by "r+": flags 0x88
  // give "r+b".
  if (flags & kSysFileUpdate) {
    if (flags & kSysFileTruncate)
      *p++ = 'w';
    else if (flags & kSysFileAppend)
      *p++ = 'a';
    else
      *p++ = 'r';
    *p++ = '+';
  } else if (flags & kSysFileAppend) {
    *p++ = 'a';
  }
  // Binary wins when both flags are set; with neither, no letter is added.
  if (flags & kSysFileBinary)
    *p++ = 'b';
  else if (flags & kSysFileText)
    *p++ = 't';
  *p = 0;
  return mode;
}

int sys_file_open(SysFile** file, const char* path, int flags) {
  if (!file) return -1;
  *file = nullptr;
  // *file is already null by now, so a caller who ignores the result does not keep an old pointer.
  if (!path) return -1;
  // The longest mode has five letters and a terminator, so 8 bytes suffice for any flags.
  char mode[8];
  sys_file_mode(flags, mode);
  *file = port_file_open(path, mode);
  return *file ? 0 : -1;
}

int sys_file_read(SysFile* file, void* buffer, int n) {
  // Refuses a negative count before it reaches the port.
  if (n < 0) return -1;
  return static_cast<int>(port_file_read(file, buffer, n));
}

int sys_file_write(SysFile* file, const void* buffer, int n) {
  if (n < 0) return -1;
  return static_cast<int>(port_file_write(file, buffer, n));
}

int sys_file_close(SysFile* file) { return port_file_close(file); }

// ---------------------------------------------------------------------------
// Ticks
// ---------------------------------------------------------------------------

uint32_t sys_get_ticks() { return port_tick_ms(); }
