// MIME type ids: the index of a type name in the sorted MimeTypeTable.
#pragma once

#include <cstdint>

constexpr int32_t kMimeNone = -1;
constexpr int32_t kMimeImageBmp = 17;
constexpr int32_t kMimeImageGif = 19;
constexpr int32_t kMimeImageJpeg = 21;
constexpr int32_t kMimeImagePng = 23;
constexpr int32_t kMimeTextCss = 36;
constexpr int32_t kMimeTextHtml = 38;
constexpr int32_t kMimeTextPlain = 40;

constexpr int32_t kMimeTypeCount = 57;
// The type names in lower case, in id order: byte order, except that
// "application/oda" (0) comes before "application/octet-stream" (1).
extern const char* const kMimeTypeTable[kMimeTypeCount];

// The id of the table name that the text starts with (ASCII case ignored),
// so "text/html; charset=utf-8" gives kMimeTextHtml; kMimeNone when none does.
int32_t MimeTypeIndex(const char* text);
