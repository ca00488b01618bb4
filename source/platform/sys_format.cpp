/*
 * Turns a printf-style format and its arguments into bytes for a FormatSink. sys_vformat sends
 * literal runs straight to the sink, parses each conversion into a Spec and lets PutInteger or
 * PutPadded stage the result in an Output. The stage is flushed after each conversion, so staged
 * bytes and the literal text that follows arrive in order. A negative sink result ends the loop
 * and becomes the return value. The buffer wrappers put a fixed-size sink underneath and answer
 * its stored length instead.
 */
#include "platform/sys_format.h"

#include <cstring>

namespace {

// A longer conversion reaches the sink in pieces: a width of 200 arrives as 82, 82 and 36 bytes.
constexpr int kStageSize = 82;
const char kNonFloat[] = "(non-float printf)";

// Output of one conversion is staged and handed to the sink whenever the
// area is full and at the end of the conversion.
struct Output {
  FormatSink* sink;
  char area[kStageSize];
  int used = 0;
  int total = 0;    // what the sink reported taking
  int failure = 0;  // first negative result of the sink

  // A short write is not a failure: a sink that takes 3 of 10 bytes adds 3 to the total and
  // formatting goes on. Empty runs never reach the sink.
  bool Write(const char* bytes, int n) {
    if (n <= 0) return true;
    int r = sink->write(sink, bytes, n);
    if (r < 0) {
      failure = r;
      return false;
    }
    total += r;
    return true;
  }
  bool Flush() {
    int n = used;
    // Reset before the write, so the stage is empty even when the sink fails.
    used = 0;
    return Write(area, n);
  }
  bool Put(char c) {
    // Flushes only when another byte needs the space, so a stage filled exactly waits for the
    // flush at the end of the conversion.
    if (used == kStageSize && !Flush()) return false;
    area[used++] = c;
    return true;
  }
  bool PutRun(const char* bytes, int n) {
    for (int i = 0; i < n; ++i)
      if (!Put(bytes[i])) return false;
    return true;
  }
  bool PutRepeated(char c, int n) {
    for (int i = 0; i < n; ++i)
      if (!Put(c)) return false;
    return true;
  }
};

struct Spec {
  bool space = false;
  bool alternate = false;
  bool plus = false;
  bool left = false;
  bool zero = false;
  bool has_width = false;
  int width = 0;
  // Text tells 0 (no bytes) from -1 (no limit); PutInteger treats both as 1.
  int precision = -1;  // -1: none
  bool half = false;   // h
  bool wide = false;   // l
};

// Text padded to the width with spaces (on the right when left-justified).
bool PutPadded(Output& out, const Spec& spec, const char* text, int n) {
  // The zero flag has no effect here; text is filled with spaces only.
  int fill = spec.width > n ? spec.width - n : 0;
  if (!spec.left && !out.PutRepeated(' ', fill)) return false;
  if (!out.PutRun(text, n)) return false;
  return spec.left ? out.PutRepeated(' ', fill) : true;
}

// The sign comes separately from the magnitude. Digits are produced lowest first into a scratch
// array and written backwards once sign, prefix and fill are settled.
bool PutInteger(Output& out, const Spec& spec, uint64_t magnitude, bool negative, int base,
                bool upper) {
  const char* digit_set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // The longest case is a 64-bit value in octal, 22 digits.
  char reversed[24];
  int n = 0;
  // Runs at least once, so 0 still yields the digit "0".
  do {
    reversed[n++] = digit_set[magnitude % static_cast<unsigned>(base)];
    magnitude /= static_cast<unsigned>(base);
  } while (magnitude);
  bool value_is_zero = n == 1 && reversed[0] == '0';
  int precision = spec.precision > 0 ? spec.precision : 1;
  int digits = n > precision ? n : precision;

  char sign = negative ? '-' : (spec.plus ? '+' : (spec.space ? ' ' : 0));
  const char* prefix = "";
  if (spec.alternate) {
    if (base == 8 && !value_is_zero) prefix = "0";
    if (base == 16) prefix = upper ? "0X" : "0x";
  }
  int prefix_length = static_cast<int>(std::strlen(prefix));

  int fill = 0;
  if (spec.has_width) {
    // For %#6x of 255 the fill is 6 - 2 = 4, less 2 for the prefix, giving two spaces and "0xff";
    // for %#4x it is 2, which the prefix uses up.
    fill = spec.width - digits;
    if (sign) fill -= 1;
    if (base == 8 && prefix_length && !spec.zero) fill -= 1;
    if (base == 16 && prefix_length) fill = fill < 3 ? 0 : fill - 2;
    if (fill < 0) fill = 0;
  }

  // The fill goes out at exactly one of three places. This relies on the caller clearing the zero
  // flag for left-justified output.
  if (!spec.zero && !spec.left && !out.PutRepeated(' ', fill)) return false;
  if (sign && !out.Put(sign)) return false;
  if (!out.PutRun(prefix, prefix_length)) return false;
  if (spec.zero && !out.PutRepeated('0', fill)) return false;
  // Zeros demanded by the precision, apart from the fill: %.3d of 7 writes "007".
  if (!out.PutRepeated('0', digits - n)) return false;
  while (n)
    if (!out.Put(reversed[--n])) return false;
  if (!spec.zero && spec.left && !out.PutRepeated(' ', fill)) return false;
  return true;
}

}  // namespace

int sys_buffer_sink_write(FormatSink* sink, const char* bytes, int n) {
  if (!sink || !sink->buffer || n <= 0) return 0;
  // One byte stays reserved for the terminator: with size 8, length 5 and n 4, two bytes are taken
  // and the terminator lands at index 7.
  int take = sink->length + n < sink->size ? n : sink->size - sink->length - 1;
  // A full buffer answers 0 rather than a failure, so formatting runs on and later %n counts stay
  // at what was stored.
  if (take < 1) return 0;
  std::memmove(sink->buffer + sink->length, bytes, static_cast<size_t>(take));
  sink->length += take;
  sink->buffer[sink->length] = 0;
  return take;
}

int sys_vformat(FormatSink* sink, const char* format, va_list arguments) {
  if (!sink || !sink->write || !format) return 0;
  va_list args;
  // Arguments are read from a copy, so each exit below this point must pass va_end; the loop
  // therefore leaves by break, not return.
  va_copy(args, arguments);
  Output out;
  out.sink = sink;
  const char* f = format;
  bool ok = true;
  while (ok && *f) {
    const char* run = f;
    while (*f && *f != '%') ++f;
    // Bypasses the stage, which is empty here because the previous conversion ended with a flush.
    if (f > run && !out.Write(run, static_cast<int>(f - run))) break;
    if (!*f) break;
    ++f;  // the '%'
    // A lone '%' at the end of the format writes nothing.
    if (!*f) break;

    Spec spec;
    // Flags may repeat and come in any order. A leading 0 is taken here, so %05d means the zero
    // flag and width 5.
    for (;; ++f) {
      if (*f == ' ')
        spec.space = true;
      else if (*f == '#')
        spec.alternate = true;
      else if (*f == '\'')
        ;
      else if (*f == '+')
        spec.plus = true;
      else if (*f == '-')
        spec.left = true;
      else if (*f == '0')
        spec.zero = true;
      else
        break;
    }
    if (*f == '*') {
      ++f;
      int w = va_arg(args, int);
      spec.has_width = true;
      if (w < 0) {
        spec.left = true;
        // INT32_MIN has no positive counterpart in an int, so it becomes the largest width instead
        // of overflowing.
        w = w == INT32_MIN ? INT32_MAX : -w;
      }
      spec.width = w;
    } else {
      while (*f >= '0' && *f <= '9') {
        spec.has_width = true;
        // Once the width reaches 100000 further digits are consumed but ignored, which caps it at
        // 999999 and prevents overflow.
        if (spec.width < 100000) spec.width = spec.width * 10 + (*f - '0');
        ++f;
      }
    }
    if (*f == '.') {
      ++f;
      if (*f == '*') {
        ++f;
        int p = va_arg(args, int);
        spec.precision = p < 0 ? -1 : p;
      } else {
        // A '.' without digits means precision 0, not none.
        spec.precision = 0;
        while (*f >= '0' && *f <= '9') {
          if (spec.precision < 100000) spec.precision = spec.precision * 10 + (*f - '0');
          ++f;
        }
      }
    }
    // Must follow the width, because a negative '*' width also sets the left flag.
    if (spec.plus) spec.space = false;
    if (spec.left) spec.zero = false;
    for (;; ++f) {
      if (*f == 'h')
        spec.half = true;
      else if (*f == 'l')
        spec.wide = true;
      else if (*f == 'F' || *f == 'N' || *f == 'L')
        ;
      else
        break;
    }
    char conversion = *f;
    // The format ended inside a conversion, as in "%5"; nothing is written for it.
    if (!conversion) break;
    ++f;

    switch (conversion) {
      case 'd':
      case 'i':
      case 'D': {
        int value = va_arg(args, int);
        // %hd of 65535 prints -1; D keeps all 32 bits even with h.
        if (spec.half && conversion != 'D') value = static_cast<int16_t>(value);
        // Widened before negation, so INT32_MIN gives the magnitude 2147483648 without overflow.
        int64_t v = value;
        ok = PutInteger(out, spec, static_cast<uint64_t>(v < 0 ? -v : v), v < 0, 10, false);
        break;
      }
      case 'u':
      case 'U':
      case 'o':
      case 'O':
      case 'x':
      case 'X': {
        unsigned value = va_arg(args, unsigned);
        bool long_form = conversion == 'U' || conversion == 'O';
        if (spec.half && !long_form) value = static_cast<uint16_t>(value);
        int base = (conversion == 'o' || conversion == 'O') ? 8
                   : (conversion == 'x' || conversion == 'X') ? 16
                                                                : 10;
        ok = PutInteger(out, spec, value, false, base, conversion == 'X');
        break;
      }
      case 'c': {
        unsigned value = va_arg(args, unsigned);
        char bytes[2];
        int n = 0;
        // With l, 0x8140 writes bytes 0x81 and 0x40. A sign-extended char such as 0xFFFFFFE9 has
        // 0xFF in the second byte and stays one byte.
        if (spec.wide && value > 255 && ((value >> 8) & 0xFF) != 0xFF)
          bytes[n++] = static_cast<char>((value >> 8) & 0xFF);
        bytes[n++] = static_cast<char>(value & 0xFF);
        ok = PutPadded(out, spec, bytes, n);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (!text) text = "(null)";
        int n = 0;
        while (text[n] && (spec.precision < 0 || n < spec.precision)) ++n;
        ok = PutPadded(out, spec, text, n);
        break;
      }
      case 'n': {
        int* where = va_arg(args, int*);
        // Earlier conversions are already flushed, so the total is complete; it counts bytes
        // taken, not bytes produced.
        if (where) *where = out.total;
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        ok = PutPadded(out, spec, kNonFloat, static_cast<int>(sizeof kNonFloat - 1));
        break;
      case 'p': {
        const void* pointer = va_arg(args, const void*);
        // Sign flags are dropped for pointers; width, precision, # and zero fill still apply.
        Spec plain = spec;
        plain.plus = plain.space = false;
        ok = PutInteger(out, plain, reinterpret_cast<uintptr_t>(pointer), false, 16, false);
        break;
      }
      default:
        // %% ends up here too, so a width applies to it: %3% writes two spaces and '%'.
        ok = PutPadded(out, spec, &conversion, 1);
        break;
    }
    if (ok) ok = out.Flush();
  }
  va_end(args);
  return out.failure < 0 ? out.failure : out.total;
}

int sys_vsnprintf(char* buffer, int size, const char* format, va_list arguments) {
  if (!buffer || size <= 0) return 0;
  // The sink writes a terminator only when it takes bytes, so output that is empty needs this one.
  buffer[0] = 0;
  FormatSink sink{buffer, size, 0, sys_buffer_sink_write};
  sys_vformat(&sink, format, arguments);
  // The stored length, not the length the full text would need, so a caller cannot read the
  // missing amount from it.
  return sink.length;
}

int sys_snprintf(char* buffer, int size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int n = sys_vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return n;
}

int sys_sprintf(char* buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int n = sys_vsnprintf(buffer, 32767, format, arguments);
  va_end(arguments);
  return n;
}
