// lorvasil-headless date [--add SECONDS] TEXT
//
// Parses TEXT as a date of an HTTP header (starting from {0, 0}), shifts it
// by SECONDS when given, and prints the parse result, the date, its calendar
// fields and the four text styles.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sys_date.h"
#include "tools/headless.h"

namespace {

constexpr const char* kCommand = "date";
constexpr const char* kUsage = "usage: date [--add SECONDS] TEXT";

// A signed 32-bit decimal number, the whole text.
bool ReadSeconds(const char* text, int32_t* value) {
  errno = 0;
  char* end = nullptr;
  long long number = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != 0) return false;
  if (number < INT32_MIN || number > INT32_MAX) return false;
  *value = static_cast<int32_t>(number);
  return true;
}

int RunDate(int argc, char** argv) {
  const char* text = nullptr;
  bool shift = false;
  int32_t seconds = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--add") == 0) {
      if (i + 1 >= argc || !ReadSeconds(argv[i + 1], &seconds)) {
        return headless::Fail(kCommand, "--add needs a signed 32-bit number of seconds");
      }
      shift = true;
      ++i;
    } else if (text == nullptr) {
      text = argv[i];
    } else {
      return headless::Fail(kCommand, kUsage);
    }
  }
  if (text == nullptr) return headless::Fail(kCommand, kUsage);

  SysDate date{0, 0};
  int result = sys_date_parse(&date, text);
  if (shift) sys_date_add_seconds(&date, seconds);
  SysDateFields f;
  sys_date_split(&date, &f);
  std::printf("parse %d\n", result);
  std::printf("date %d %d\n", date.year, date.seconds);
  std::printf("utc %04d-%02d-%02d %02d:%02d:%02d\n", f.year, f.month, f.day, f.hour, f.minute,
              f.second);
  struct Style {
    const char* name;
    int style;
  };
  const Style styles[] = {{"rfc1123", kSysDateRfc1123},
                          {"rfc850", kSysDateRfc850},
                          {"asctime", kSysDateAsctime},
                          {"short", kSysDateShort}};
  for (const Style& style : styles) {
    char buffer[kSysDateTextSize];
    sys_date_format(buffer, &date, style.style);
    std::printf("%s %s\n", style.name, headless_quote(buffer).c_str());
  }
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("date", "date [--add SECONDS] TEXT   parse, shift and format an HTTP date",
                          RunDate)
