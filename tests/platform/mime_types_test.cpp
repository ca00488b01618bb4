/*
 * Checks the lookup from a MIME type string to its index in a name table, first with the table's
 * own names, then with chosen text, including unknown, empty and null input.
 */
#include "platform/mime_types.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every name is found at its own index by the halving search, also in upper
// case and with parameters after it.
TEST(MimeTypes, EveryNameFindsItsIndex) {
  for (int32_t i = 0; i < kMimeTypeCount; ++i) {
    const char* name = kMimeTypeTable[i];
    EXPECT_EQ(MimeTypeIndex(name), i) << name;
    std::string upper(name);
    // toupper is undefined for negative values other than EOF, hence the unsigned cast.
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(MimeTypeIndex(upper.c_str()), i) << upper;
    EXPECT_EQ(MimeTypeIndex((std::string(name) + "; charset=utf-8").c_str()), i) << name;
  }
}

// A prefix must not match: text/htm gives kMimeNone although text/html is known.
TEST(MimeTypes, Lookups) {
  struct Case {
    const char* text;
    int32_t id;
  } cases[] = {
      {"IMAGE/PNG", kMimeImagePng},
      {"text/html; charset=Shift_JIS", kMimeTextHtml},
      {"Text/Plain", kMimeTextPlain},
      {"text/css", kMimeTextCss},
      {"image/gif", kMimeImageGif},
      {"image/jpeg", kMimeImageJpeg},
      {"image/bmp", kMimeImageBmp},
      {"image/webp", kMimeNone},
      {"text/htm", kMimeNone},
      {"application/json", kMimeNone},
      {"", kMimeNone},
      {nullptr, kMimeNone},
  };
  // Streaming a null char pointer is undefined, so that case gets a label.
  for (const Case& c : cases) EXPECT_EQ(MimeTypeIndex(c.text), c.id) << (c.text ? c.text : "null");
}

}  // namespace
