// The XML 1.0 character classes, checked point by point and against
// libxml2's own tables of the same classes over every UTF-16 unit.
#include "platform/xml_char_classes.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

// Many rows pair the last unit of a range with the first one outside it: 0x9FA5 is a letter and
// 0x9FA6 is not, 0x0345 combines and 0x0346 does not. 0x00D7 and 0x00F7 are gaps among the Latin-1
// letters.
TEST(XmlCharClasses, KnownPoints) {
  struct Case {
    char16_t unit;
    int32_t letter, combining, digit;
  } cases[] = {
      {u'A', 1, 0, 0},      {u'z', 1, 0, 0},      {u'_', 0, 0, 0},      {u'5', 0, 0, 1},
      {0x00C0, 1, 0, 0},    {0x00D7, 0, 0, 0},    {0x00F7, 0, 0, 0},    {0x00FF, 1, 0, 0},
      {0x00B7, 0, 0, 0},    {0x0131, 1, 0, 0},    {0x0132, 0, 0, 0},    {0x0386, 1, 0, 0},
      {0x02FF, 0, 0, 0},    {0x0300, 0, 1, 0},    {0x0345, 0, 1, 0},    {0x0346, 0, 0, 0},
      {0x0660, 0, 0, 1},    {0x0669, 0, 0, 1},    {0x0F29, 0, 0, 1},    {0x0F2A, 0, 0, 0},
      {0x3007, 1, 0, 0},    {0x4E00, 1, 0, 0},    {0x9FA5, 1, 0, 0},    {0x9FA6, 0, 0, 0},
      {0xAC00, 1, 0, 0},    {0xD7A3, 1, 0, 0},    {0xD7A4, 0, 0, 0},    {0x309A, 0, 1, 0},
      {0xFFFF, 0, 0, 0},    {0x0000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsXmlLetter(c.unit), c.letter) << std::hex << unsigned(c.unit);
    EXPECT_EQ(IsXmlCombiningChar(c.unit), c.combining) << std::hex << unsigned(c.unit);
    EXPECT_EQ(IsXmlDigit(c.unit), c.digit) << std::hex << unsigned(c.unit);
  }
}

TEST(XmlCharClasses, AgreeWithLibxml2OnEveryUnit) {
  // Loaded at run time, so the test binary needs neither the library's headers nor a link against
  // it. RTLD_LOCAL keeps its symbols from resolving references in libraries loaded later.
  void* library = dlopen("libxml2.so.2", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << "libxml2 (package libxml2, in deps/debian-packages.txt) is not installed";
  using Test = int (*)(unsigned int);
  auto base = reinterpret_cast<Test>(dlsym(library, "xmlIsBaseChar"));
  auto ideographic = reinterpret_cast<Test>(dlsym(library, "xmlIsIdeographic"));
  auto combining = reinterpret_cast<Test>(dlsym(library, "xmlIsCombining"));
  auto digit = reinterpret_cast<Test>(dlsym(library, "xmlIsDigit"));
  ASSERT_TRUE(base && ideographic && combining && digit);
  int wrong = 0;
  // The counter is wider than 16 bits because a char16_t would wrap to 0 and never pass 0xFFFF.
  // Ten differences end the loop, so a broken table does not flood the log.
  for (uint32_t u = 0; u <= 0xFFFF && wrong < 10; ++u) {
    char16_t unit = static_cast<char16_t>(u);
    // XML 1.0 defines Letter as BaseChar or Ideographic. The library's results are reduced to 0 or
    // 1 because they are compared for equality.
    int32_t letter = (base(u) || ideographic(u)) ? 1 : 0;
    if (IsXmlLetter(unit) != letter || IsXmlCombiningChar(unit) != (combining(u) ? 1 : 0) ||
        IsXmlDigit(unit) != (digit(u) ? 1 : 0)) {
      ADD_FAILURE() << "classes differ at U+" << std::hex << u;
      ++wrong;
    }
  }
  dlclose(library);
}

}  // namespace
