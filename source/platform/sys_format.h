// The layer's own printf.  sys_vformat interprets a format and hands the
// output to a FormatSink; the buffer sink fills a fixed buffer and truncates
// silently.  The engine never formats floating-point numbers: %e %E %f %g %G
// (with or without L) write the 18 characters "(non-float printf)" and take no
// argument.
//
// Conversions: d i (D = ld) signed decimal; u (U) unsigned; o (O) octal;
// x X hexadecimal; c one character (with l, a value above 255 whose high byte
// is not 0xFF writes the high byte, then the low byte); s text ("(null)" for
// null, a precision limits the bytes); n stores the count so far into an int*;
// p pointer in hexadecimal ("0x" with #); any other character, % included, is
// written unchanged.
// Flags: ' ' '#' '\'' (no effect) '+' '-' '0'; width and precision as digits
// or '*'.  Lengths: h (16 bits: sign-extended for d/i, else zero-extended),
// l (32 bits, the same as none: every integer argument is an int or
// unsigned int, never a long), F and N ignored.
// Integers: at least one digit and at least the precision; the sign flags
// also act on o u x X; # puts "0" before octal values other than 0 and
// "0x"/"0X" before every hexadecimal value.  The fill is the width minus the
// digits, minus one for a sign, minus one for the octal prefix unless the
// zero flag is set, minus two for the hexadecimal prefix (a hexadecimal fill
// below 3 is then dropped).  Without the zero flag the order is spaces, sign,
// prefix, digits (spaces last when left-justified); with it: sign, prefix,
// zeros, digits.
#pragma once

#include <cstdarg>
#include <cstdint>

struct FormatSink;

// Takes count bytes (or fewer) and answers how many it took, or a negative
// failure that stops formatting.
using FormatSinkWrite = int (*)(FormatSink* sink, const char* bytes, int count);

struct FormatSink {
  char* buffer;
  int32_t size;    // bytes in the buffer
  int32_t length;  // bytes written so far
  FormatSinkWrite write;
};

// The buffer sink's write: takes n bytes while length + n stays below the
// size, else size - length - 1; below 1 it takes nothing and answers 0.  What
// it takes goes to buffer + length, followed by a terminator.
int sys_buffer_sink_write(FormatSink* sink, const char* bytes, int n);

// The total the sink took, or the first negative result of the sink.
int sys_vformat(FormatSink* sink, const char* format, va_list arguments);

// Formats into a buffer of size bytes; returns the count stored.  A buffer of
// at least one byte always holds a terminated text.
int sys_vsnprintf(char* buffer, int size, const char* format, va_list arguments);
int sys_snprintf(char* buffer, int size, const char* format, ...);
// sys_vsnprintf with the size 32767: only for buffers known to be that large
// or for output whose length is bounded by its format (%.200s and the like).
int sys_sprintf(char* buffer, const char* format, ...);
