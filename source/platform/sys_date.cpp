/*
 * Does calendar arithmetic on dates held as a year plus seconds into it, and turns them into and
 * out of the HTTP text forms. Dates are converted to a day count from 1970 for differences and
 * weekdays, while shifts and field splitting bring the seconds back inside a real year through
 * Normalise. Parsing finds month, weekday and zone by name, reads the numbers at fixed distances
 * from the weekday, and leaves the zone shift and any carry to sys_date_add_seconds. Year sums use
 * 64 bits and are narrowed to the stored 16 bits after a range check or from at most four
 * characters.
 */
#include "platform/sys_date.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kSecondsPerDay = 86400;

// The row is the result of sys_is_leap_year (0 or 1), the column the month counted from 0.
const int32_t kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};
const char* const kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
const char* const kShortWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Zone {
  const char* name;
  int32_t offset;  // local time minus universal time, in seconds
};
// Offsets are local minus universal time, so EST is -5 * 3600 = -18000. The parser takes the first
// entry found anywhere in the text; "UTC" matches through "UT".
const Zone kZones[] = {
    {"GMT", 0},       {"UT", 0},        {"EST", -18000}, {"EDT", -14400}, {"CST", -21600},
    {"CDT", -18000},  {"MST", -25200},  {"MDT", -21600}, {"PST", -28800}, {"PDT", -25200},
};

// Rounds towards minus infinity, where C++ division rounds towards zero: -1 / 400 gives -1 here,
// not 0. FloorModulo is thus never negative for a positive divisor, which years before 0 and dates
// before 1970 rely on.
int64_t FloorDivide(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t FloorModulo(int64_t a, int64_t b) { return a - FloorDivide(a, b) * b; }

// Days from 1 January 1970 to the date of the proleptic Gregorian calendar
// (month 1-12).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // Years are counted from March, so the leap day falls at the end and the month formula needs no
  // leap case. January and February belong to the year before.
  year -= month <= 2 ? 1 : 0;
  int64_t era = FloorDivide(year, 400);
  int64_t year_of_era = year - era * 400;
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era is 400 years or 146097 days, and the last constant makes 1 January 1970 day 0. That
  // date counts as year 1969: era 4, year of era 369, day of year 306, day of era 135080; 584388 +
  // 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

// The length of a year of any size (the calendar repeats every 400 years).
int32_t YearLength(int64_t year) { return sys_year_length(static_cast<int32_t>(FloorModulo(year, 400))); }

// A year and seconds of any size brought to 0 <= seconds < the year's length.
void Normalise(int64_t* year, int64_t* seconds) {
  // Whole 400-year cycles first, so that huge values take few steps.
  constexpr int64_t kCycleSeconds = int64_t{146097} * kSecondsPerDay;
  // Floor division leaves less than one cycle of seconds, so stepping year by year below takes
  // fewer than 400 rounds.
  int64_t cycles = FloorDivide(*seconds, kCycleSeconds);
  *year += cycles * 400;
  *seconds -= cycles * kCycleSeconds;
  while (*seconds < 0) {
    *year -= 1;
    *seconds += YearLength(*year);
  }
  for (;;) {
    // The length is looked up anew for each year because leap years differ.
    int32_t length = YearLength(*year);
    if (*seconds < length) break;
    *seconds -= length;
    *year += 1;
  }
}

// Reads a number of at most `width` characters at `position` of the text
// (of `length` characters): an optional sign, then decimal digits up to the
// first other character.  Characters beyond the text read as absent, and no
// digit gives 0.
int32_t ReadNumber(const char* text, size_t length, size_t position, int width) {
  int32_t sign = 1;
  int32_t value = 0;
  // The sign uses up one of the width characters: width 3 on "-0500" reads "-05" and gives -5.
  for (int used = 0; used < width && position < length; ++used, ++position) {
    char c = text[position];
    if (used == 0 && (c == '+' || c == '-')) {
      sign = c == '-' ? -1 : 1;
      continue;
    }
    // A leading space also stops here and gives 0, which is why the asctime branch treats a padded
    // day separately.
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return sign * value;
}

bool IsDigitAt(const char* text, size_t length, size_t position) {
  // The length is tested first because callers pass positions that can lie past the end of a short
  // text.
  return position < length && text[position] >= '0' && text[position] <= '9';
}

// The position of the first of the names found in the text (table order
// decides, not the position), with its index; false when none occurs.
bool FindFirstName(const char* text, const char* const* names, int count, int* index,
                   size_t* position) {
  for (int i = 0; i < count; ++i) {
    const char* found = std::strstr(text, names[i]);
    if (found != nullptr) {
      *index = i;
      *position = static_cast<size_t>(found - text);
      return true;
    }
  }
  return false;
}

}  // namespace

// Compares the stored pairs as they are, so both dates should be normalised: {1999, 31536000}
// sorts before {2000, 0} although they name the same moment.
int sys_date_compare(const SysDate* a, const SysDate* b) {
  if (a->year != b->year) return a->year > b->year ? 1 : -1;
  if (a->seconds != b->seconds) return a->seconds > b->seconds ? 1 : -1;
  return 0;
}

void sys_date_set_never(SysDate* date) {
  date->year = kSysDateNeverYear;
  date->seconds = kSysDateNeverSeconds;
}

int sys_date_is_never(const SysDate* date) {
  return date->year == kSysDateNeverYear && date->seconds == kSysDateNeverSeconds ? 1 : 0;
}

// Works on unnormalised dates too, since the seconds are simply added. From {1999, 31535999} to
// {2000, 5}: 365 days are 31536000 seconds, plus 5 minus 31535999 gives 6. The 64-bit result is
// needed because distant years exceed 32 bits.
int64_t sys_date_diff(const SysDate* a, const SysDate* b) {
  int64_t days = DaysFromCivil(b->year, 1, 1) - DaysFromCivil(a->year, 1, 1);
  return days * kSecondsPerDay + (int64_t{b->seconds} - int64_t{a->seconds});
}

int sys_weekday(int32_t year, int32_t month, int32_t day) {
  // Months are counted from 0 for the carry: month 13 of 2023 becomes January 2024, and month 0
  // becomes December of the year before.
  int64_t y = int64_t{year} + FloorDivide(int64_t{month} - 1, 12);
  int64_t m = FloorModulo(int64_t{month} - 1, 12) + 1;
  // 1 January 1970 was a Thursday.
  return static_cast<int>(FloorModulo(DaysFromCivil(y, m, day) + 4, 7));
}

// Must give exactly 0 or 1, since callers use it as the row of kDaysBeforeMonth.
int sys_is_leap_year(int32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

int32_t sys_year_length(int32_t year) { return sys_is_leap_year(year) ? 31622400 : 31536000; }

void sys_date_add_seconds(SysDate* date, int32_t seconds) {
  // Without this, shifting the "never" pair would turn it into an ordinary date.
  if (sys_date_is_never(date)) return;
  int64_t year = date->year;
  int64_t total = int64_t{date->seconds} + seconds;
  Normalise(&year, &total);
  // The range is checked on the 64-bit year, before narrowing could wrap it round to a wrong but
  // plausible one.
  if (year > kSysDateNeverYear) {
    sys_date_set_never(date);
  } else if (year < -32768) {
    date->year = -32768;
    date->seconds = 0;
  } else {
    date->year = static_cast<int16_t>(year);
    date->seconds = static_cast<int32_t>(total);
  }
}

// Works on copies, so the date itself is not normalised. "Never" splits into 19 January 32835, a
// year that fits the 32-bit field though not SysDate.
void sys_date_split(const SysDate* date, SysDateFields* fields) {
  int64_t year = date->year;
  int64_t seconds = date->seconds;
  Normalise(&year, &seconds);
  int32_t within = static_cast<int32_t>(seconds);
  fields->year = static_cast<int32_t>(year);
  fields->hour = within / 3600 % 24;
  fields->minute = within / 60 % 60;
  fields->second = within % 60;
  int32_t day_of_year = within / kSecondsPerDay;
  // The loop below finds the last month starting on or before the day. Day 59, counted from 0, is
  // 1 March in a common year (59 days before March) and 29 February in a leap year (60 days).
  const int32_t* table = kDaysBeforeMonth[sys_is_leap_year(fields->year)];
  int month = 0;
  while (month < 11 && table[month + 1] <= day_of_year) ++month;
  fields->month = month + 1;
  fields->day = day_of_year - table[month] + 1;
}

// The longest text, an RFC 850 date on a Wednesday, has 33 characters and fills the buffer with
// its terminator. No zone is applied; the fields are universal time.
char* sys_date_format(char* buffer, const SysDate* date, int style) {
  SysDateFields f;
  sys_date_split(date, &f);
  int weekday = sys_weekday(f.year, f.month, f.day);
  const char* month = kMonthNames[f.month - 1];
  switch (style) {
    case kSysDateRfc850:
      std::snprintf(buffer, kSysDateTextSize, "%s, %02d-%s-%02d %02d:%02d:%02d GMT",
                    kWeekdayNames[weekday], f.day, month,
                    static_cast<int>(FloorModulo(f.year, 100)), f.hour, f.minute, f.second);
      break;
    case kSysDateAsctime:
      std::snprintf(buffer, kSysDateTextSize, "%s %s %02d %02d:%02d:%02d %04d",
                    kShortWeekdayNames[weekday], month, f.day, f.hour, f.minute, f.second, f.year);
      break;
    case kSysDateRfc1123:
      std::snprintf(buffer, kSysDateTextSize, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                    kShortWeekdayNames[weekday], f.day, month, f.year, f.hour, f.minute,
                    f.second);
      break;
    default:
      std::snprintf(buffer, kSysDateTextSize, "%s  %02d  %04d", month, f.day, f.year);
      break;
  }
  return buffer;
}

int sys_date_parse(SysDate* date, const char* text) {
  if (date == nullptr || text == nullptr) return -1;
  const size_t length = std::strlen(text);
  int month_index = 0;
  size_t position = 0;
  // A month name is required in each form, and this return comes before anything is stored.
  if (!FindFirstName(text, kMonthNames, 12, &month_index, &position)) return -1;

  bool zone_named = false;
  int32_t zone_offset = 0;
  for (const Zone& zone : kZones) {
    if (std::strstr(text, zone.name) != nullptr) {
      zone_named = true;
      zone_offset = zone.offset;
      break;
    }
  }

  int32_t year = 1980, month = month_index + 1, day = 1, hour = 0, minute = 0, second = 0;
  bool read = false;
  int weekday = 0;
  // Full names are tried first, because "Sun" also occurs in "Sunday" and would send an RFC 850
  // date to the wrong branch.
  if (FindFirstName(text, kWeekdayNames, 7, &weekday, &position)) {
    // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT".
    size_t p = position + std::strlen(kWeekdayNames[weekday]);
    day = ReadNumber(text, length, p + 2, 2);
    // Exactly two digits mean a short year, which moves the time fields two characters forward
    // compared with a four-digit year.
    if (IsDigitAt(text, length, p + 9) && IsDigitAt(text, length, p + 10) &&
        !IsDigitAt(text, length, p + 11)) {
      year = ReadNumber(text, length, p + 9, 2) + 1900;
      // Two-digit years cover 1945 to 2044: 94 gives 1994, 44 gives 2044. The RFC 1123 branch
      // splits at the same point.
      if (year < 1945) year += 100;
      hour = ReadNumber(text, length, p + 12, 2);
      minute = ReadNumber(text, length, p + 15, 2);
      second = ReadNumber(text, length, p + 18, 2);
    } else {
      year = ReadNumber(text, length, p + 9, 4);
      hour = ReadNumber(text, length, p + 14, 2);
      minute = ReadNumber(text, length, p + 17, 2);
      second = ReadNumber(text, length, p + 20, 2);
    }
    read = true;
  } else if (FindFirstName(text, kShortWeekdayNames, 7, &weekday, &position)) {
    size_t q = position;
    while (q < length && text[q] != ',' && text[q] != ' ') ++q;
    // The character after the weekday tells the forms apart: a space means asctime, a comma RFC
    // 1123.
    if (q < length && text[q] == ' ') {
      // asctime: "Sun Nov  6 08:49:37 1994".
      bool padded = q + 5 < length && text[q + 5] == ' ';
      day = padded ? ReadNumber(text, length, q + 6, 1) : ReadNumber(text, length, q + 5, 2);
      hour = ReadNumber(text, length, q + 8, 2);
      minute = ReadNumber(text, length, q + 11, 2);
      second = ReadNumber(text, length, q + 14, 2);
      year = ReadNumber(text, length, q + 17, 4);
      read = true;
    } else if (q < length) {
      // RFC 1123: "Sun, 06 Nov 1994 08:49:37 GMT".
      size_t d = q + 1;
      if (d < length && text[d] == ' ') ++d;
      // A one-digit day such as "6 Nov" is accepted; everything after it then sits one character
      // earlier, so later positions count from the month at s.
      bool two_digits = IsDigitAt(text, length, d + 1);
      day = ReadNumber(text, length, d, two_digits ? 2 : 1);
      if (day >= 0 && day <= 31) {
        size_t s = d + (two_digits ? 2 : 1) + 1;
        int32_t short_year = ReadNumber(text, length, s + 4, 4);
        size_t zone_at;
        // The digit test keeps a four-digit year such as 0094 from being taken for a short one.
        if (short_year < 100 && !IsDigitAt(text, length, s + 6)) {
          year = short_year + (short_year < 45 ? 2000 : 1900);
          hour = ReadNumber(text, length, s + 7, 2);
          minute = ReadNumber(text, length, s + 10, 2);
          second = ReadNumber(text, length, s + 13, 2);
          zone_at = s + 16;
        } else {
          year = short_year;
          hour = ReadNumber(text, length, s + 9, 2);
          minute = ReadNumber(text, length, s + 12, 2);
          second = ReadNumber(text, length, s + 15, 2);
          zone_at = s + 18;
        }
        // A named zone wins over a numeric one. Of the numeric form the sign and hours are used:
        // "-0500" gives -5 * 3600 = -18000.
        if (!zone_named && zone_at < length && (text[zone_at] == '+' || text[zone_at] == '-') &&
            IsDigitAt(text, length, zone_at + 1) && IsDigitAt(text, length, zone_at + 2)) {
          zone_offset = ReadNumber(text, length, zone_at, 3) * 3600;
        }
        read = true;
      }
    }
  }
  if (!read) {
    // A branch may have stored a day before giving up, so all fields are set back.
    year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  }

  const int32_t* table = kDaysBeforeMonth[sys_is_leap_year(year)];
  // Days count from 1, hence the - 24. For 6 Nov 1994 08:49:37: 304 + 6 = 310 days, 7424 hours,
  // 445489 minutes, 26729377 seconds.
  int32_t joined = (((table[month - 1] + day) * 24 - 24 + hour) * 60 + minute) * 60 + second;
  date->year = static_cast<int16_t>(year);
  date->seconds = joined;
  // Subtracting the offset turns local into universal time: EST adds 18000 seconds. The call also
  // normalises, so 31 February or hour 24 carries into the following day or month, and it is
  // needed even with a zero offset.
  sys_date_add_seconds(date, -zone_offset);
  return read ? 0 : -1;
}

int sys_get_system_time(SysTime*) { return -1; }

int sys_date_now(SysDate*) { return -1; }

int64_t sys_seconds_since_1970() {
  SysDate now;
  // now holds a value only after a successful call, so it must not be read before this check.
  if (sys_date_now(&now) != 0) return 0;
  SysDate epoch{1970, 0};
  return sys_date_diff(&epoch, &now);
}
