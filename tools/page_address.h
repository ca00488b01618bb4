// How the page-loading commands take their PAGE argument: an address as it
// stands, or a file as "file://" and its absolute path; and UTF-8 arguments
// widened to the engine's UTF-16.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace headless {

// Whether the text starts with a scheme of two or more characters ("C:" is
// not one).
inline bool IsPageAddress(const std::string& page) {
  size_t colon = page.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    char c = page[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The address of a readable page file: "file://" and its absolute path.
inline bool PageFileAddress(const std::string& path, std::string* address) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  char* absolute = realpath(path.c_str(), nullptr);
  if (!absolute) return false;
  *address = std::string("file://") + absolute;
  std::free(absolute);
  return true;
}

inline std::u16string WidenUtf8(const std::string& utf8) {
  std::u16string wide;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t unit = c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) unit = c & (0x3F >> extra);
    ++i;
    for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) unit = (unit << 6) | (utf8[i] & 0x3F);
    if (unit >= 0x10000) {
      unit -= 0x10000;
      wide += static_cast<char16_t>(0xD800 + (unit >> 10));
      wide += static_cast<char16_t>(0xDC00 + (unit & 0x3FF));
    } else {
      wide += static_cast<char16_t>(unit);
    }
  }
  return wide;
}

}  // namespace headless
