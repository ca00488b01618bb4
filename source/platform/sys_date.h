// SysDate: the engine's calendar date, in universal time: a year and the
// seconds since 1 January 00:00:00 of that year.  The portability layer
// compares, shifts, formats and parses such dates (the forms of HTTP headers
// and cookies).  The current date is not available to the engine: the
// queries for it fail, and whatever needs "now" copes (nothing expires).
#pragma once

#include <cstdint>

struct SysDate {
  int16_t year;     // e.g. 2026
  int32_t seconds;  // seconds since 1 January 00:00:00 of that year
};

// {32767, 0x7FFFFFFF}: a date later than any other.
constexpr int16_t kSysDateNeverYear = 32767;
constexpr int32_t kSysDateNeverSeconds = 0x7FFFFFFF;

// Styles of sys_date_format.
constexpr int kSysDateRfc850 = 1;   // Sunday, 06-Nov-94 08:49:37 GMT
constexpr int kSysDateAsctime = 2;  // Sun Nov 06 08:49:37 1994
constexpr int kSysDateRfc1123 = 3;  // Sun, 06 Nov 1994 08:49:37 GMT
constexpr int kSysDateShort = 0;    // Nov  06  1994 (any other style)

// Buffer bytes sys_date_format needs at most, for any date.
constexpr int kSysDateTextSize = 34;

// A date split into its calendar fields (month 1-12, day 1-31).
struct SysDateFields {
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t hour;
  int32_t minute;
  int32_t second;
};

// The platform's time record: the local date and time, two reserved words,
// and the seconds to add to local time to reach universal time.
struct SysTime {
  SysDateFields local;
  int32_t reserved[2];
  int32_t seconds_to_universal;
};

// 1 when a is later, -1 when earlier, 0 when equal (year first, then seconds).
int sys_date_compare(const SysDate* a, const SysDate* b);
void sys_date_set_never(SysDate* date);
int sys_date_is_never(const SysDate* date);
// Seconds from a to b (negative when b is earlier).
int64_t sys_date_diff(const SysDate* a, const SysDate* b);
// 0 Sunday to 6 Saturday in the Gregorian calendar, for any numbers (a month
// outside 1-12 counts on into the next or back into the previous years).
int sys_weekday(int32_t year, int32_t month, int32_t day);
// Divisible by 4 and not by 100, or divisible by 400.
int sys_is_leap_year(int32_t year);
// Seconds in the year: 31622400 in a leap year, else 31536000.
int32_t sys_year_length(int32_t year);
// Shifts the date by a signed number of seconds and normalises it, so that
// 0 <= seconds < the length of its year (a shift of 0 only normalises).
// "Never" stays "never"; a year past 32767 becomes "never", one before
// -32768 becomes its first second.
void sys_date_add_seconds(SysDate* date, int32_t seconds);
// The calendar fields of the date, as the formatter writes them (any date,
// "never" included, splits into a real day).
void sys_date_split(const SysDate* date, SysDateFields* fields);
// Writes the date in the style into a buffer of kSysDateTextSize bytes.
// Returns buffer.
char* sys_date_format(char* buffer, const SysDate* date, int style);
// Reads a date in one of the HTTP forms (RFC 1123, RFC 850, asctime) with
// its zone.  0; -1 with 1 January 1980 00:00:00 (shifted by the zone)
// stored when the text names a month but its layout cannot be read; -1 with
// the date unchanged when no month name is present.
int sys_date_parse(SysDate* date, const char* text);
// The current date: always -1 here (no record is filled, no date changed).
int sys_get_system_time(SysTime* record);
int sys_date_now(SysDate* date);
// Now minus 1 January 1970 00:00:00 in seconds; 0 while no date can be read.
int64_t sys_seconds_since_1970();
