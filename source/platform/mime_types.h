// MIME type ids: the index of a type name in the sorted MimeTypeTable.
#pragma once

#include <cstdint>

constexpr int32_t kMimeNone = -1;

// The ids, named after their type names.
enum MimeTypeId : int32_t {
  kMimeApplicationOda = 0,
  kMimeApplicationOctetStream = 1,
  kMimeApplicationPdf = 2,
  kMimeApplicationPostscript = 3,
  kMimeApplicationXCompress = 4,
  kMimeApplicationXGtar = 5,
  kMimeApplicationXGzip = 6,
  kMimeApplicationXJavascript = 7,
  kMimeApplicationXTar = 8,
  kMimeApplicationZip = 9,
  kMimeAudioBasic = 10,
  kMimeAudioMid = 11,
  kMimeAudioMpeg = 12,
  kMimeAudioXAiff = 13,
  kMimeAudioXMpegurl = 14,
  kMimeAudioXPnRealaudio = 15,
  kMimeAudioXWav = 16,
  kMimeImageBmp = 17,
  kMimeImageCisCod = 18,
  kMimeImageGif = 19,
  kMimeImageIef = 20,
  kMimeImageJpeg = 21,
  kMimeImagePipeg = 22,
  kMimeImagePng = 23,
  kMimeImageTiff = 24,
  kMimeImageXCmuRaster = 25,
  kMimeImageXIcon = 26,
  kMimeImageXPortableAnymap = 27,
  kMimeImageXPortableBitmap = 28,
  kMimeImageXPortableGraymap = 29,
  kMimeImageXPortablePixmap = 30,
  kMimeImageXRgb = 31,
  kMimeImageXXbitmap = 32,
  kMimeImageXXpixmap = 33,
  kMimeImageXXwindowdump = 34,
  kMimeMessageRfc822 = 35,
  kMimeTextCss = 36,
  kMimeTextH323 = 37,
  kMimeTextHtml = 38,
  kMimeTextIuls = 39,
  kMimeTextPlain = 40,
  kMimeTextRichtext = 41,
  kMimeTextScriptlet = 42,
  kMimeTextTabSeparatedValues = 43,
  kMimeTextVcard = 44,
  kMimeTextWebviewhtml = 45,
  kMimeTextXComponent = 46,
  kMimeTextXSetext = 47,
  kMimeTextXml = 48,
  kMimeVideoMpeg = 49,
  kMimeVideoQuicktime = 50,
  kMimeVideoXLaAsf = 51,
  kMimeVideoXMng = 52,
  kMimeVideoXMsAsf = 53,
  kMimeVideoXMsvideo = 54,
  kMimeVideoXSgiMovie = 55,
  kMimeXWorldXVrml = 56,
};

constexpr int32_t kMimeTypeCount = 57;
// The type names in lower case, in id order: byte order, except that
// "application/oda" (0) comes before "application/octet-stream" (1).
extern const char* const kMimeTypeTable[kMimeTypeCount];

// The id of the table name that the text starts with (ASCII case ignored),
// so "text/html; charset=utf-8" gives kMimeTextHtml; kMimeNone when none does.
int32_t MimeTypeIndex(const char* text);
