#include "platform/mime_types.h"

const char* const kMimeTypeTable[kMimeTypeCount] = {
    "application/oda",
    "application/octet-stream",
    "application/pdf",
    "application/postscript",
    "application/x-compress",
    "application/x-gtar",
    "application/x-gzip",
    "application/x-javascript",
    "application/x-tar",
    "application/zip",
    "audio/basic",
    "audio/mid",
    "audio/mpeg",
    "audio/x-aiff",
    "audio/x-mpegurl",
    "audio/x-pn-realaudio",
    "audio/x-wav",
    "image/bmp",
    "image/cis-cod",
    "image/gif",
    "image/ief",
    "image/jpeg",
    "image/pipeg",
    "image/png",
    "image/tiff",
    "image/x-cmu-raster",
    "image/x-icon",
    "image/x-portable-anymap",
    "image/x-portable-bitmap",
    "image/x-portable-graymap",
    "image/x-portable-pixmap",
    "image/x-rgb",
    "image/x-xbitmap",
    "image/x-xpixmap",
    "image/x-xwindowdump",
    "message/rfc822",
    "text/css",
    "text/h323",
    "text/html",
    "text/iuls",
    "text/plain",
    "text/richtext",
    "text/scriptlet",
    "text/tab-separated-values",
    "text/vcard",
    "text/webviewhtml",
    "text/x-component",
    "text/x-setext",
    "text/xml",
    "video/mpeg",
    "video/quicktime",
    "video/x-la-asf",
    "video/x-mng",
    "video/x-ms-asf",
    "video/x-msvideo",
    "video/x-sgi-movie",
    "x-world/x-vrml",
};

namespace {

// Compares the text with a table name over the name's length, ASCII case
// ignored: 0 when the text starts with the name, otherwise the sign of
// text against name.
int ComparePrefixNoCase(const char* text, const char* name) {
  for (int i = 0; name[i]; ++i) {
    int a = static_cast<unsigned char>(text[i]);
    if (a >= 'A' && a <= 'Z') a += 32;
    int b = static_cast<unsigned char>(name[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

// The ids in byte order of their names.  The ids are fixed, and the first two
// names are not in byte order ("oda" sorts after "octet-stream"), so the
// search halves this list rather than the table itself.
int32_t SortedId(int32_t position) {
  if (position < 2) return 1 - position;
  return position;
}

}  // namespace

int32_t MimeTypeIndex(const char* text) {
  if (!text) return kMimeNone;
  int32_t lo = 0;
  int32_t hi = kMimeTypeCount - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    int r = ComparePrefixNoCase(text, kMimeTypeTable[SortedId(mid)]);
    if (r == 0) return SortedId(mid);
    if (r > 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return kMimeNone;
}
