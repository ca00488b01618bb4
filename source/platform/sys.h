// The engine's thin layer over the C runtime and the port: memory, 8-bit and
// UTF-16 text, number conversion, character classes, reading files and the
// millisecond tick.  Engine code reaches these facilities only through the
// sys_ functions.
//
// Conventions: 0 is success and -1 failure; comparisons answer -1, 0 or 1.
// UTF-16 text is char16_t, NUL-terminated.  Case folding maps only ASCII A-Z
// onto a-z.  None of the functions keeps state (apart from the allocation
// failure switch used by tests), so any thread may call them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------

void* sys_malloc(size_t size);
void* sys_calloc(size_t count, size_t size);
void* sys_realloc(void* block, size_t size);
void sys_free(void* block);  // null is allowed
char* sys_strdup(const char* text);  // null when out of memory or for null text

// Makes allocations fail for tests of out-of-memory paths: after `after`
// further successful sys_malloc/sys_calloc/sys_realloc calls every call
// answers null, until the switch is reset with a negative value (the default).
void sys_debug_fail_allocations(long after);
// The same switch for allocators built on other memory (platform/block_pool):
// true when this allocation must fail; it counts as one allocation.  While
// the switch is off (nearly always) the answer is one load, read inline.
namespace sys_detail {
extern std::atomic<long> g_fail_after;
bool AllocationFailsCounted();
}  // namespace sys_detail
inline bool sys_debug_allocation_fails() {
  return sys_detail::g_fail_after.load(std::memory_order_relaxed) >= 0 &&
         sys_detail::AllocationFailsCounted();
}

// ---------------------------------------------------------------------------
// 8-bit text and memory.  "Signed" comparisons compare characters as signed
// 8-bit values.
// ---------------------------------------------------------------------------

int sys_stricmp(const char* a, const char* b);             // signed, folded
int sys_strncmp(const char* a, const char* b, size_t n);   // signed; n = 0 gives 0
int sys_strnicmp(const char* a, const char* b, size_t n);  // signed, folded; n = 0 gives 0
int sys_strcmp(const char* a, const char* b);              // signed
int sys_memcmp(const void* a, const void* b, size_t n);    // unsigned bytes
void* sys_memcpy(void* destination, const void* source, size_t n);   // no overlap
void* sys_memmove(void* destination, const void* source, size_t n);  // overlap allowed
void* sys_memset(void* destination, int value, size_t n);
// First position of the character (0 finds the terminator), or null.
char* sys_strchr(const char* text, int character);
// Copies with the terminator; a null source writes an empty text.
char* sys_strcpy(char* destination, const char* source);
// Copies up to and including the terminator but at most n bytes; the rest of
// the destination is untouched and no terminator is written when n runs out.
char* sys_strncpy(char* destination, const char* source, size_t n);
size_t sys_strlen(const char* text);
// Appends with the terminator; a null source leaves the destination unchanged.
char* sys_strcat(char* destination, const char* source);
// First position of a non-empty part, or null (also for an empty part).
char* sys_strstr(const char* text, const char* part);
char* sys_stristr(const char* text, const char* part);  // ignoring ASCII case
// Copies n bytes to buffer + offset and returns offset + n.  With a null
// buffer (or n = 0) nothing is copied and offset + n is still returned: a
// builder runs once with a null buffer to measure, then again to write.
int sys_strappend(char* buffer, int offset, const char* source, int n);

// ---------------------------------------------------------------------------
// UTF-16 text: the same rules on 16-bit units, compared as unsigned values.
// ---------------------------------------------------------------------------

int sys_wcsicmp(const char16_t* a, const char16_t* b);
int sys_wcsncmp(const char16_t* a, const char16_t* b, size_t n);  // n = 0 gives 0
int sys_wcsnicmp(const char16_t* a, const char16_t* b, size_t n);
int sys_wcscmp(const char16_t* a, const char16_t* b);
char16_t* sys_wcschr(const char16_t* text, char16_t unit);
char16_t* sys_wcscpy(char16_t* destination, const char16_t* source);
char16_t* sys_wcsncpy(char16_t* destination, const char16_t* source, size_t n);
size_t sys_wcslen(const char16_t* text);
char16_t* sys_wcscat(char16_t* destination, const char16_t* source);
// Appends at most n units and terminates right after the units appended.
char16_t* sys_wcsncat(char16_t* destination, const char16_t* source, size_t n);

// ---------------------------------------------------------------------------
// Numbers.  The buffer must hold the digits, a sign and the terminator (33
// bytes for base 2, 12 for base 10).  A base outside 2..36 writes an empty text.
// ---------------------------------------------------------------------------

char* sys_ultoa(uint32_t value, char* buffer, int base);  // lower-case letters
char* sys_ltoa(int32_t value, char* buffer, int base);    // "-" then magnitude
char* sys_itoa(int value, char* buffer, int base);
// Skips white space, takes an optional sign, then digits of the base (base 0:
// "0x"/"0X" selects 16, a leading "0" 8, else 10; base 16 skips an optional
// "0x").  Digits accumulate in 32 bits (wrapping); no digits give 0.
int32_t sys_strtol(const char* text, int base);
int32_t sys_wcstol(const char16_t* text, int base);

// ---------------------------------------------------------------------------
// Character classes
// ---------------------------------------------------------------------------

int sys_isalnum(int c);        // 8-bit: ASCII letters and digits
int sys_isdigit(int c);        // 8-bit: '0'..'9'
int sys_iswdigit(char16_t c);  // 16-bit: '0'..'9'
int sys_iswspace(char16_t c);  // 16-bit: units 9..13 and 32

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

// Open flags.  The mode text is built in this order: "r" for kSysFileRead;
// "w" for kSysFileWrite; for kSysFileUpdate "w" (with kSysFileTruncate), else
// "a" (with kSysFileAppend), else "r", followed by "+"; without
// kSysFileUpdate "a" for kSysFileAppend; then "b" for kSysFileBinary, else "t"
// for kSysFileText.  So 0x82 opens "rb", 0x94 "wb" and 0x91 "ab".
constexpr int kSysFileAppend = 0x1;
constexpr int kSysFileRead = 0x2;
constexpr int kSysFileWrite = 0x4;
constexpr int kSysFileUpdate = 0x8;
constexpr int kSysFileCreate = 0x10;  // carried along; adds nothing to the mode
constexpr int kSysFileTruncate = 0x20;
constexpr int kSysFileBinary = 0x80;
constexpr int kSysFileText = 0x100;

// An open file of the port (port/fs.h).
struct PortFile;
using SysFile = PortFile;

// Writes the mode text of the flags (at most 8 bytes with the terminator)
// into mode and returns mode.
char* sys_file_mode(int flags, char* mode);
// Opens the 8-bit path; 0 and *file set, or -1 (and *file null).
int sys_file_open(SysFile** file, const char* path, int flags);
// Reads up to n bytes; the number read (0 at the end), or -1 on failure.
int sys_file_read(SysFile* file, void* buffer, int n);
// Writes n bytes; the number written, or -1 on failure.
int sys_file_write(SysFile* file, const void* buffer, int n);
// 0, or -1 when closing fails.  A null file answers -1.
int sys_file_close(SysFile* file);

// ---------------------------------------------------------------------------
// Ticks: the port's millisecond counter.  It wraps after 2^32 ms, so users
// compare differences of two readings.
// ---------------------------------------------------------------------------

uint32_t sys_get_ticks();
