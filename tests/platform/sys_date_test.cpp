/*
 * Tests dates kept as a year plus the seconds since that year began: parsing three text forms,
 * formatting, shifting, comparing and splitting into fields. Parse and Format wrap the library
 * calls, and SecondsOf works out expected seconds from a table of its own, asking the library only
 * about leap years. A date in normal form has seconds from 0 up to the length of its year, and
 * many cases here feed dates outside that range to see them brought back. The edges covered are
 * cut-off text, year ends, the limits of the year range, and a platform without a current date.
 */
#include "platform/sys_date.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 365 days of 86,400 seconds; the leap year below has 366.
constexpr int32_t kYear = 31536000;
constexpr int32_t kLeapYear = 31622400;

// Starts from {0, 0}, so any other value in the returned date was written by the parser. Pass
// result to see the return code as well.
SysDate Parse(const char* text, int* result = nullptr) {
  SysDate date{0, 0};
  int r = sys_date_parse(&date, text);
  if (result != nullptr) *result = r;
  return date;
}

std::string Format(SysDate date, int style) {
  char buffer[kSysDateTextSize];
  // The text becomes a std::string before the local buffer goes out of scope.
  return sys_date_format(buffer, &date, style);
}

// Seconds of a day of the year: month 1-12, day 1-31.
int32_t SecondsOf(int32_t year, int month, int day, int hour, int minute, int second) {
  static const int before[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  // The table holds the days before each month of a common year, and the leap day is added from
  // March on. For 6 November 1994 that is 304 + 5 = 309 days, and with 08:49:37 (31,777 s) the
  // total is 26,729,377.
  int days = before[month - 1] + day - 1 + (month > 2 && sys_is_leap_year(year) ? 1 : 0);
  return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

TEST(SysDate, TheThreeFormsReadTheSameDate) {
  const int32_t expected = SecondsOf(1994, 11, 6, 8, 49, 37);
  for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                           "Sun Nov  6 08:49:37 1994", "Sun Nov 06 08:49:37 1994"}) {
    int result = -5;
    SysDate date = Parse(text, &result);
    EXPECT_EQ(result, 0) << text;
    EXPECT_EQ(date.year, 1994) << text;
    EXPECT_EQ(date.seconds, expected) << text;
  }
}

TEST(SysDate, TwoDigitYearsOfRfc850) {
  struct Case {
    const char* text;
    int year;
  } cases[] = {
      {"Sunday, 06-Nov-30 08:49:37 GMT", 2030}, {"Sunday, 06-Nov-99 08:49:37 GMT", 1999},
      {"Sunday, 06-Nov-44 08:49:37 GMT", 2044}, {"Sunday, 06-Nov-45 08:49:37 GMT", 1945},
      {"Sun, 06 Nov 44 08:49:37 GMT", 2044},    {"Sun, 06 Nov 45 08:49:37 GMT", 1945},
  };
  // The century changes between 44 and 45: 44 reads as 2044 and 45 as 1945, with dashes or with
  // spaces between the fields.
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text).year, c.year) << c.text;
}

TEST(SysDate, ZonesShiftToUniversalTime) {
  SysDate gmt = Parse("Sun, 06 Nov 1994 08:49:37 GMT");
  SysDate est = Parse("Sun, 06 Nov 1994 08:49:37 EST");
  SysDate plus = Parse("Sun, 06 Nov 1994 08:49:37 +0200");
  SysDate minus = Parse("Sun, 06 Nov 1994 08:49:37 -0700");
  // The difference is second minus first. 08:49:37 EST is 13:49:37 in universal time, five hours
  // after the GMT date, while a zone ahead of GMT such as +0200 gives an earlier moment.
  EXPECT_EQ(sys_date_diff(&gmt, &est), 5 * 3600);
  EXPECT_EQ(sys_date_diff(&gmt, &plus), -2 * 3600);
  EXPECT_EQ(sys_date_diff(&gmt, &minus), 7 * 3600);
}

TEST(SysDate, AZoneShiftAcrossTheYearEndGivesANormalisedDate) {
  // 22:00 plus two hours is exactly midnight, so the date must roll over to second 0 of 2007
  // instead of staying in 2006 with a full year of seconds.
  SysDate date = Parse("Sun, 31 Dec 2006 22:00:00 -0200");
  EXPECT_EQ(date.year, 2007);
  EXPECT_EQ(date.seconds, 0);
  date = Parse("Mon, 01 Jan 2007 01:00:00 +0200");
  EXPECT_EQ(date.year, 2006);
  EXPECT_EQ(date.seconds, kYear - 3600);
}

TEST(SysDate, MonthWithoutWeekdayAndNoMonthAtAll) {
  int result = 0;
  SysDate date = Parse("06 Nov 1994 08:49:37 GMT", &result);
  EXPECT_EQ(result, -1);
  // A month was found but the text as a whole was refused, and the date is then set to the start
  // of 1980.
  EXPECT_EQ(date.year, 1980);
  EXPECT_EQ(date.seconds, 0);

  // Calls the parser directly with preset values: with no month name in the text it fails too, but
  // leaves the date as it was.
  date = SysDate{1234, 5678};
  EXPECT_EQ(sys_date_parse(&date, "Sunday 06 1994"), -1);
  EXPECT_EQ(date.year, 1234);
  EXPECT_EQ(date.seconds, 5678);
}

TEST(SysDate, TextsCutShortReadMissingFieldsAsZero) {
  // Every prefix of the three forms parses without reading past its end
  // (the sanitizers watch the reads); the fields that are there keep their
  // values.
  for (std::string full : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                           "Sun Nov  6 08:49:37 1994"}) {
    // Runs from the empty string to the full text. The return code is not checked, since many
    // prefixes fail; whatever the outcome, the date must be in normal form.
    for (size_t n = 0; n <= full.size(); ++n) {
      std::string cut = full.substr(0, n);
      SysDate date{0, 0};
      sys_date_parse(&date, cut.c_str());
      EXPECT_GE(date.seconds, 0) << cut;
      EXPECT_LT(date.seconds, sys_year_length(date.year)) << cut;
    }
  }
  SysDate date = Parse("Monday, 07-Mar");
  EXPECT_EQ(date.year, 0);  // the year is beyond the text
  EXPECT_EQ(date.seconds, SecondsOf(0, 3, 7, 0, 0, 0));
  date = Parse("Sun, 06 Nov 1994 08:4");
  EXPECT_EQ(date.year, 1994);
  // The single digit left of the minutes reads as 4, not 40, and the absent seconds as 0.
  EXPECT_EQ(date.seconds, SecondsOf(1994, 11, 6, 8, 4, 0));
}

TEST(SysDate, ADayOutsideTheMonthRangeFailsTheParse) {
  int result = 0;
  SysDate date = Parse("Sun, 45 Nov 1994 08:49:37 GMT", &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(date.year, 1980);
}

TEST(SysDate, FormatsTheFourStyles) {
  SysDate date{2000, 0};
  EXPECT_EQ(Format(date, kSysDateRfc1123), "Sat, 01 Jan 2000 00:00:00 GMT");
  EXPECT_EQ(Format(date, kSysDateRfc850), "Saturday, 01-Jan-00 00:00:00 GMT");
  // The day is padded with a zero here, although the parser also accepts a space in that place.
  EXPECT_EQ(Format(date, kSysDateAsctime), "Sat Jan 01 00:00:00 2000");
  EXPECT_EQ(Format(date, kSysDateShort), "Jan  01  2000");
  // A style number outside the known ones falls back to the short form.
  EXPECT_EQ(Format(date, 77), "Jan  01  2000");
}

TEST(SysDate, AddSecondsNormalisesBothWays) {
  struct Case {
    SysDate start;
    int32_t shift;
    SysDate expected;
  } cases[] = {
      {{1999, kYear - 1}, 1, {2000, 0}},  // the last second of 1999, plus 1
      {{1999, kYear - 1}, 2, {2000, 1}},
      {{2000, 0}, -1, {1999, kYear - 1}},
      {{2000, kLeapYear - 1}, 1, {2001, 0}},
      {{1900, kYear - 1}, 1, {1901, 0}},  // 1900 is no leap year
      {{2000, 0}, 0, {2000, 0}},
      {{1999, kYear}, 0, {2000, 0}},       // out of its year: normalised by a shift of 0
      {{2001, -1}, 0, {2000, kLeapYear - 1}},
      // From datetime: 1970 + 2^31 - 1 s is 2038-01-19 03:14:07, 1970 - 2^31 s
      // is 1901-12-13 20:45:52, 2000 + 2 (2^31 - 1) s is 2136-02-07 06:28:14.
      {{1970, 0}, 0x7FFFFFFF, {2038, SecondsOf(2038, 1, 19, 3, 14, 7)}},
      {{1970, 0}, INT32_MIN, {1901, SecondsOf(1901, 12, 13, 20, 45, 52)}},
      {{2000, 0x7FFFFFFF}, 0x7FFFFFFF, {2136, SecondsOf(2136, 2, 7, 6, 28, 14)}},
  };
  // The last case adds up to 4,294,967,294 seconds, more than an int32_t holds, so the sum has to
  // be formed in a wider type before it is split into years.
  for (const Case& c : cases) {
    SysDate date = c.start;
    sys_date_add_seconds(&date, c.shift);
    EXPECT_EQ(date.year, c.expected.year) << c.start.year << " " << c.start.seconds << " + " << c.shift;
    EXPECT_EQ(date.seconds, c.expected.seconds) << c.start.year << " " << c.start.seconds << " + " << c.shift;
  }
  SysDate last{1999, kYear - 1};
  sys_date_add_seconds(&last, 1);
  SysDate next{2000, 0};
  // The same moment must compare equal, which works only if the shift really ended in {2000, 0}.
  EXPECT_EQ(sys_date_compare(&last, &next), 0);
}

TEST(SysDate, NeverStaysNeverAndYearsStayInRange) {
  SysDate never;
  sys_date_set_never(&never);
  sys_date_add_seconds(&never, -100);
  EXPECT_EQ(sys_date_is_never(&never), 1);
  // The shift is about 68 years, so it passes the last year, 32767, and the date becomes never. At
  // the lower end the result instead stops at second 0 of year -32768.
  SysDate late{32767, 0};
  sys_date_add_seconds(&late, 0x7FFFFFFF);
  EXPECT_EQ(sys_date_is_never(&late), 1);
  SysDate early{-32768, 10};
  sys_date_add_seconds(&early, INT32_MIN);
  EXPECT_EQ(early.year, -32768);
  EXPECT_EQ(early.seconds, 0);
  SysDate any{2026, 0};
  // Never sorts after an ordinary date, so it acts as the latest one.
  EXPECT_EQ(sys_date_compare(&any, &never), -1);
  EXPECT_EQ(sys_date_compare(&never, &any), 1);
}

TEST(SysDate, WeekdaysAndSplitsStayInsideTheirTables) {
  // Weekdays count from 0 for Sunday to 6 for Saturday.
  EXPECT_EQ(sys_weekday(1994, 11, 6), 0);
  EXPECT_EQ(sys_weekday(2000, 1, 1), 6);
  EXPECT_EQ(sys_weekday(1600, 3, 1), 3);
  // The Gregorian calendar repeats after 400 years, because 146,097 days are exactly 20,871 weeks.
  EXPECT_EQ(sys_weekday(-999, 1, 1), sys_weekday(-999 + 400, 1, 1));
  // In C++ the remainder of a negative number is zero or negative, so early years and odd months
  // are where a weekday could leave 0-6 and index outside a table of names.
  for (int32_t year : {-32768, -999, -1, 0, 1, 1999, 32767}) {
    for (int32_t month : {-25, -1, 0, 1, 12, 13, 40}) {
      int weekday = sys_weekday(year, month, 1);
      EXPECT_GE(weekday, 0);
      EXPECT_LE(weekday, 6);
    }
  }
  // Any date at all formats into the buffer with real names.
  const SysDate odd[] = {{-999, 0}, {-32768, -5}, {1999, 0x7FFFFFFF}, {2000, INT32_MIN},
                         {32767, 0x7FFFFFFF}, {-1, kYear - 1}};
  for (const SysDate& date : odd) {
    SysDateFields f;
    sys_date_split(&date, &f);
    EXPECT_GE(f.month, 1);
    EXPECT_LE(f.month, 12);
    EXPECT_GE(f.day, 1);
    EXPECT_LE(f.day, 31);
    for (int style : {kSysDateRfc850, kSysDateAsctime, kSysDateRfc1123, kSysDateShort}) {
      std::string text = Format(date, style);
      // Strictly less, because the terminating null needs a place in the buffer too.
      EXPECT_LT(text.size(), static_cast<size_t>(kSysDateTextSize)) << text;
      // Some C libraries print this for a null %s argument, so finding it would mean that a name
      // lookup gave null.
      EXPECT_EQ(text.find("(null)"), std::string::npos);
    }
  }
  int result = 0;
  SysDate negative = Parse("Sun, 06 Nov -999 08:49:37 GMT", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(negative.year, -999);
  // Compares the weekday of two styles with each other, not with the Sun in the input.
  EXPECT_EQ(Format(negative, kSysDateRfc850).substr(0, 3), Format(negative, kSysDateAsctime).substr(0, 3));
}

TEST(SysDate, LeapYearsAndDiff) {
  EXPECT_TRUE(sys_is_leap_year(2000));
  EXPECT_TRUE(sys_is_leap_year(2004));
  EXPECT_FALSE(sys_is_leap_year(1900));
  EXPECT_FALSE(sys_is_leap_year(2003));
  // The last second of 1999 and second 1 of 2000 are two seconds apart; swapping the arguments
  // flips the sign.
  SysDate a{1999, kYear - 1}, b{2000, 1};
  EXPECT_EQ(sys_date_diff(&a, &b), 2);
  EXPECT_EQ(sys_date_diff(&b, &a), -2);
  SysDate c{1970, 0}, d{2038, 0};
  // 68 years of 365 days are 24,820 days, plus 17 leap days from 1972 to 2036.
  EXPECT_EQ(sys_date_diff(&c, &d), int64_t{24837} * 86400);
}

TEST(SysDate, NoCurrentDate) {
  SysTime record{};
  // Marker values, here and in date below, show that a failed call leaves the caller's record
  // alone. The plain seconds function has no separate error code and answers 0.
  record.local.year = 77;
  EXPECT_EQ(sys_get_system_time(&record), -1);
  EXPECT_EQ(record.local.year, 77);
  SysDate date{1234, 5};
  EXPECT_EQ(sys_date_now(&date), -1);
  EXPECT_EQ(date.year, 1234);
  EXPECT_EQ(date.seconds, 5);
  EXPECT_EQ(sys_seconds_since_1970(), 0);
}

}  // namespace
