/*
 * Serves file addresses: it reads local files through the stream operations that InstallFileScheme
 * registers, and writes an HTML index for folders. Open turns the address path into a file system
 * path and keeps the file handle and MIME id in the stream's own data, from which Read,
 * ContentType and Close work. For a folder it sets a process-wide flag and returns -2 instead, and
 * TakeDirectoryFlag reads and clears that flag. A listing runs from ListDirectory's linked list
 * through the escaping functions into text pieces for a writer callback; WriteDirectoryListing
 * supplies a callback that feeds an HTML document.
 */
#include "net/file_scheme.h"

#include <cstring>
#include <string>

#include "document/html_document.h"
#include "url/protocol_table.h"
#include "url/url.h"
#include "net/url_stream.h"
#include "platform/charset.h"
#include "platform/mime_types.h"
#include "platform/sys.h"
#include "platform/sys_format.h"
#include "port/fs.h"

namespace {

// Lives in the stream's scheme data. A null file means that nothing is open, and a mime of -1 that
// the extension gave no type.
struct FileStreamData {
  PortFile* file;
  int32_t mime;
};

// One flag for all streams: nothing ties it to the open that set it, so it tells about the latest
// folder only if it is taken before another open.
bool g_directory_flag = false;

struct ExtensionMime {
  const char* extension;
  int32_t mime;
};

// Upper-case extensions in byte order, with their MIME types.
const ExtensionMime kExtensionMimeTable[] = {
    {"323", kMimeTextH323},
    {"AI", kMimeApplicationPostscript},
    {"AIF", kMimeAudioXAiff},
    {"AIFC", kMimeAudioXAiff},
    {"AIFF", kMimeAudioXAiff},
    {"ASF", kMimeVideoXMsAsf},
    {"ASP", kMimeTextHtml},
    {"ASR", kMimeVideoXMsAsf},
    {"ASX", kMimeVideoXMsAsf},
    {"AU", kMimeAudioBasic},
    {"AVI", kMimeVideoXMsvideo},
    {"BAS", kMimeTextPlain},
    {"BIN", kMimeApplicationOctetStream},
    {"BMP", kMimeImageBmp},
    {"C", kMimeTextPlain},
    {"CHM", kMimeTextHtml},
    {"CLA", kMimeApplicationOctetStream},
    {"CLASS", kMimeApplicationOctetStream},
    {"COD", kMimeImageCisCod},
    {"CPP", kMimeTextPlain},
    {"CSS", kMimeTextCss},
    {"DMS", kMimeApplicationOctetStream},
    {"EPS", kMimeApplicationPostscript},
    {"ETX", kMimeTextXSetext},
    {"EXE", kMimeApplicationOctetStream},
    {"FLR", kMimeXWorldXVrml},
    {"GIF", kMimeImageGif},
    {"GTAR", kMimeApplicationXGtar},
    {"GZ", kMimeApplicationXGzip},
    {"GZIP", kMimeApplicationXGzip},
    {"H", kMimeTextPlain},
    {"HPP", kMimeTextPlain},
    {"HTC", kMimeTextXComponent},
    {"HTM", kMimeTextHtml},
    {"HTML", kMimeTextHtml},
    {"HTT", kMimeTextWebviewhtml},
    {"ICO", kMimeImageXIcon},
    {"IEF", kMimeImageIef},
    {"JFIF", kMimeImagePipeg},
    {"JPE", kMimeImageJpeg},
    {"JPEG", kMimeImageJpeg},
    {"JPG", kMimeImageJpeg},
    {"JS", kMimeApplicationXJavascript},
    {"JSP", kMimeTextHtml},
    {"LHA", kMimeApplicationOctetStream},
    {"LSF", kMimeVideoXLaAsf},
    {"LSX", kMimeVideoXLaAsf},
    {"LZH", kMimeApplicationOctetStream},
    {"M3U", kMimeAudioXMpegurl},
    {"MHT", kMimeMessageRfc822},
    {"MHTML", kMimeMessageRfc822},
    {"MID", kMimeAudioMid},
    {"MOV", kMimeVideoQuicktime},
    {"MOVIE", kMimeVideoXSgiMovie},
    {"MP2", kMimeVideoMpeg},
    {"MP3", kMimeAudioMpeg},
    {"MPA", kMimeVideoMpeg},
    {"MPE", kMimeVideoMpeg},
    {"MPEG", kMimeVideoMpeg},
    {"MPG", kMimeVideoMpeg},
    {"MPV2", kMimeVideoMpeg},
    {"NWS", kMimeMessageRfc822},
    {"ODA", kMimeApplicationOda},
    {"PBM", kMimeImageXPortableBitmap},
    {"PDF", kMimeApplicationPdf},
    {"PGM", kMimeImageXPortableGraymap},
    {"PHP", kMimeTextHtml},
    {"PNG", kMimeImagePng},
    {"PNM", kMimeImageXPortableAnymap},
    {"PPM", kMimeImageXPortablePixmap},
    {"PS", kMimeApplicationPostscript},
    {"QT", kMimeVideoQuicktime},
    {"RA", kMimeAudioXPnRealaudio},
    {"RAM", kMimeAudioXPnRealaudio},
    {"RAS", kMimeImageXCmuRaster},
    {"RGB", kMimeImageXRgb},
    {"RMI", kMimeAudioMid},
    {"RTF", kMimeTextRichtext},
    {"RTX", kMimeTextRichtext},
    {"SCT", kMimeTextScriptlet},
    {"SND", kMimeAudioBasic},
    {"STM", kMimeTextHtml},
    {"TAR", kMimeApplicationXTar},
    {"TEXT", kMimeTextPlain},
    {"TIF", kMimeImageTiff},
    {"TIFF", kMimeImageTiff},
    {"TSV", kMimeTextTabSeparatedValues},
    {"TXT", kMimeTextPlain},
    {"ULS", kMimeTextIuls},
    {"VCF", kMimeTextVcard},
    {"VRML", kMimeXWorldXVrml},
    {"WAV", kMimeAudioXWav},
    {"WRL", kMimeXWorldXVrml},
    {"WRZ", kMimeXWorldXVrml},
    {"XAF", kMimeXWorldXVrml},
    {"XBM", kMimeImageXXbitmap},
    {"XML", kMimeTextXml},
    {"XOF", kMimeXWorldXVrml},
    {"XPM", kMimeImageXXpixmap},
    {"XWD", kMimeImageXXwindowdump},
    {"Z", kMimeApplicationXCompress},
    {"ZIP", kMimeApplicationZip},
};
constexpr int kExtensionMimeCount = sizeof kExtensionMimeTable / sizeof kExtensionMimeTable[0];
// A row added or removed has to change this number as well. An extension in the table may have at
// most 7 characters, because MimeIdOfExtension cuts what it looks up to that length.
static_assert(kExtensionMimeCount == 102, "extension table");

// The code is not a MIME id. ListDirectory compares it with the picture and text constants to
// choose an icon, and files with another code or none get no entry.
struct ListingType {
  const char* extension;
  int32_t code;
};

constexpr int32_t kListingHtml = 0xFAF;
constexpr int32_t kListingPicture = 0xC85;
constexpr int32_t kListingText = 0xFFF;

const ListingType kListingTypes[] = {
    {"htm", kListingHtml},     {"html", kListingHtml},    {"gif", 0x695},
    {"jpg", kListingPicture},  {"JPG", kListingPicture},  {"jpeg", kListingPicture},
    {"JPEG", kListingPicture}, {"png", 0xB60},            {"txt", kListingText},
};

// The -1 lets FilePathOf tell an escape from a plain "%" in a name.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The file system path of a file address: the low byte of every path unit,
// with %XX escapes decoded (the listing escapes names that way).
std::string FilePathOf(const Url* url) {
  std::string path;
  for (const char16_t* p = url->GetPath(); p != nullptr && *p != 0; ++p) {
    path += static_cast<char>(*p & 0xFF);
  }
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    // In "a%20b" the "%" at index 1 has both digits inside the text, so 2 * 16 + 0 = 32 adds a
    // space, and the loop goes on at "b". A "%" without two hex digits after it, as in "100%", is
    // copied as it is.
    if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 &&
        HexValue(path[i + 2]) >= 0) {
      char c = static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
      // An escaped 0 byte is not decoded, since it would end the path early once it is passed on
      // as a C string; "%00" stays as three characters.
      if (c != 0) {
        decoded += c;
        i += 2;
        continue;
      }
    }
    decoded += path[i];
  }
  return decoded;
}

int NoCharset(UrlStream*) { return -1; }

}  // namespace

void SetDirectoryFlag(bool on) { g_directory_flag = on; }

// A second call gives false until another folder sets the flag again.
bool TakeDirectoryFlag() {
  bool was = g_directory_flag;
  g_directory_flag = false;
  return was;
}

// Modes 0 and 3 read, 1 writes and 2 appends. *file is null before the mode is checked, so an
// unknown mode leaves no stale handle behind its -1.
int OpenFileForScheme(const char* path, PortFile** file, int mode) {
  if (file == nullptr) return -1;
  *file = nullptr;
  int flags;
  switch (mode) {
    case 0:
    case 3: flags = kSysFileRead | kSysFileBinary; break;
    case 1: flags = kSysFileWrite | kSysFileBinary; break;
    case 2: flags = kSysFileAppend | kSysFileBinary; break;
    default: return -1;
  }
  return sys_file_open(file, path, flags);
}

// For "/x/page.html?v=1.2" the scan ends at "?" and the type is that of HTML. For "/a.b/readme"
// the second "/" drops the dot of the folder name, and the result is -1.
int32_t MimeIdOfExtension(const char* path) {
  if (path == nullptr) return -1;
  // The extension starts after the last "." that follows the last separator;
  // the scan stops at "?".
  const char* dot = nullptr;
  for (const char* p = path; *p != 0 && *p != '?'; ++p) {
    if (*p == '/' || *p == '\\') dot = nullptr;
    if (*p == '.') dot = p;
  }
  if (dot == nullptr) return -1;
  // Room for 7 characters and the closing 0. A longer extension is cut, and the cut form matches
  // nothing because the table's rows are shorter.
  char extension[8];
  int n = 0;
  for (const char* p = dot + 1; *p != 0 && *p != '?' && n < 7; ++p) {
    // The table is in upper case and strcmp is exact, so lower-case letters are raised first; only
    // ASCII letters change.
    char c = *p;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    extension[n++] = c;
  }
  extension[n] = 0;
  int low = 0;
  // Here high is the last index still in question, hence the <= in the loop and middle - 1 below.
  // It has to be signed: it reaches -1 when the extension sorts before the first row.
  int high = kExtensionMimeCount - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    int order = std::strcmp(kExtensionMimeTable[middle].extension, extension);
    if (order == 0) return kExtensionMimeTable[middle].mime;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return -1;
}

// Takes "txt" and ".txt" alike, since ListDirectory passes the text from the last dot on. Its null
// for a name without a dot ends in -1.
int32_t ListingTypeOfExtension(const char* extension) {
  if (extension == nullptr || *extension == 0) return -1;
  if (*extension == '.' || *extension == '/') ++extension;
  for (const ListingType& type : kListingTypes) {
    if (sys_stricmp(type.extension, extension) == 0) return type.code;
  }
  return -1;
}

bool IsDirectory(const char* path) {
  if (path == nullptr) return false;
  uint32_t attributes = port_file_attributes(path);
  // The failure value is ruled out before the directory bit is read, so a path whose attributes
  // cannot be had does not pass for a folder.
  return attributes != kPortFileInvalidAttributes && (attributes & kPortFileDirectory) != 0;
}

// Tests the bit alone: for a path without readable attributes the answer is whatever that bit is
// in the failure value. Open uses the stricter IsDirectory.
bool IsDirectoryLoose(const char* path) {
  if (path == nullptr) return false;
  return (port_file_attributes(path) & kPortFileDirectory) != 0;
}

namespace FileScheme {

// Returns 0 with the file open, -2 for a folder to be listed and -1 for anything else. Opening is
// tried first, and the folder test runs only when that fails.
int Open(UrlStream* stream, const Url* url, const SysDate*, const ProtocolRecord*) {
  if (stream == nullptr || url == nullptr) return -1;
  FileStreamData* data = stream->SchemeData<FileStreamData>();
  // Set before anything can fail, because Read and Close decide by this pointer whether there is a
  // file.
  data->file = nullptr;
  data->mime = -1;
  std::string path = FilePathOf(url);
  if (OpenFileForScheme(path.c_str(), &data->file, 0) == 0) {
    // The type comes from the address as written, where a "?" is the start
    // of a query and an escaped one (%3F) part of the name.
    std::string written;
    for (const char16_t* p = url->GetPath(); p != nullptr && *p != 0; ++p) {
      written += static_cast<char>(*p & 0xFF);
    }
    // For "/a%3Fb.txt" the decoded path holds a real "?", where the scan would stop before the
    // dot; the written form still leads to "TXT".
    data->mime = MimeIdOfExtension(written.c_str());
    return 0;
  }
  // Only a path that really is a directory is listed; a missing file is an
  // error, not an empty listing.
  if (IsDirectory(path.c_str())) {
    SetDirectoryFlag(true);
    return -2;
  }
  return -1;
}

int Read(UrlStream* stream, void* buffer, int32_t capacity) {
  FileStreamData* data = stream->SchemeData<FileStreamData>();
  // Also the answer after Close, which clears the handle.
  if (data->file == nullptr) return -1;
  return sys_file_read(data->file, buffer, capacity);
}

int ContentType(UrlStream* stream) { return stream->SchemeData<FileStreamData>()->mime; }

int Close(UrlStream* stream) {
  FileStreamData* data = stream->SchemeData<FileStreamData>();
  if (data->file != nullptr) sys_file_close(data->file);
  // Makes a second Close do nothing instead of closing the same handle twice.
  data->file = nullptr;
  return 0;
}

}  // namespace FileScheme

void InstallFileScheme() {
  // The braces zero the whole table, so an operation not assigned below is null rather than
  // garbage.
  ProtocolOperations operations{};
  operations.Open = FileScheme::Open;
  operations.OpenWithData = RefuseOpenWithData;
  operations.Read = FileScheme::Read;
  operations.Write = RefuseWrite;
  operations.ContentType = FileScheme::ContentType;
  operations.Close = FileScheme::Close;
  operations.Charset = NoCharset;
  SetProtocolOperations(kSchemeFile, operations);
}

// The result is 0 in every case, so a folder that cannot be read looks like an empty one. Entries
// keep the order in which the search finds them, and the caller releases the list with
// FreeDirectoryList.
int ListDirectory(const char* path, DirectoryEntry** head) {
  if (head == nullptr) return 0;
  *head = nullptr;
  if (path == nullptr) return 0;
  std::string directory = path;
  if (directory.empty() || directory.back() != '/') directory += '/';
  std::string pattern = directory + "*";
  // Points at the link to fill next, first the caller's head and then the last entry's next, so
  // the first entry needs no case of its own.
  DirectoryEntry** tail = head;
  PortDirEntry found;
  PortDirSearch* search = port_find_first(pattern.c_str(), &found);
  for (int more = search != nullptr; more; more = port_find_next(search, &found)) {
    int32_t icon;
    bool directory_entry = found.attributes != kPortFileInvalidAttributes &&
                           (found.attributes & kPortFileDirectory) != 0;
    if (directory_entry) {
      // The icon number becomes part of a picture name in WriteDirectoryListingTo: 2 gives
      // up002.png.
      icon = 2;
    } else {
      const char* dot = std::strrchr(found.name.c_str(), '.');
      int32_t type = ListingTypeOfExtension(dot);
      if (type == kListingPicture) {
        icon = 4;
      } else if (type == kListingText) {
        icon = 1;
      } else {
        continue;
      }
    }
    auto* entry = static_cast<DirectoryEntry*>(sys_malloc(sizeof(DirectoryEntry)));
    // Running out of memory ends the search but keeps the entries linked so far, and the search is
    // still closed below.
    if (entry == nullptr) break;
    // Set before the entry is linked, so the list is properly ended wherever the loop stops.
    entry->next = nullptr;
    entry->name = sys_strdup(found.name.c_str());
    entry->size = static_cast<uint32_t>(found.size);
    entry->icon = icon;
    // An entry is linked only once it has a name, because the listing reads the name without a
    // check.
    if (entry->name == nullptr) {
      sys_free(entry);
      break;
    }
    *tail = entry;
    tail = &entry->next;
  }
  port_find_close(search);
  return 0;
}

void FreeDirectoryList(DirectoryEntry* head) {
  while (head != nullptr) {
    // Read before the entry that holds it is freed.
    DirectoryEntry* next = head->next;
    sys_free(head->name);
    sys_free(head);
    head = next;
  }
}

namespace {

// Text of a name as it may stand between tags or inside a quoted attribute.
std::string HtmlEscaped(const char* text) {
  std::string out;
  // One pass over the source characters, so the "&" of an escape just written is not escaped
  // again: "<&" becomes "&lt;&amp;".
  for (const char* p = text; *p != 0; ++p) {
    switch (*p) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += *p; break;
    }
  }
  return out;
}

// A name inside an address: the characters that would end the attribute or
// change what the address means are percent-escaped, and so are the bytes
// of non-ASCII names (file names are UTF-8 bytes; the escapes keep them).
std::string UrlEscaped(const char* text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char* p = text; *p != 0; ++p) {
    // Unsigned, so that a byte such as 0xE9 passes the >= 0x7F test and gives the digit indexes 14
    // and 9, written as "%E9".
    unsigned char c = static_cast<unsigned char>(*p);
    // "/" is not in the set, so a folder path keeps its separators. "%" is, so FilePathOf gets the
    // same name back: "a%20" travels as "a%2520".
    if (std::strchr("\"'<>&#?% ", c) != nullptr || c < 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

// Joins the parts as given, without escaping them or adding a slash between host and path. A null
// or empty part brings no separator: scheme "file" with no host and path "/a/" gives "file:/a/".
// The caller frees the result with sys_free; it is null without memory.
char* BuildNarrowUrl(const char* scheme, const char* host, const char* path,
                     const char* parameters, const char* query, const char* fragment) {
  std::string text;
  if (scheme != nullptr && *scheme != 0) {
    text += scheme;
    // Lets the scheme come with or without its colon.
    if (text.back() != ':') text += ':';
  }
  if (host != nullptr && *host != 0) {
    text += "//";
    text += host;
  }
  if (path != nullptr) text += path;
  if (parameters != nullptr && *parameters != 0) {
    text += ';';
    text += parameters;
  }
  if (query != nullptr && *query != 0) {
    text += '?';
    text += query;
  }
  if (fragment != nullptr && *fragment != 0) {
    text += '#';
    text += fragment;
  }
  return sys_strdup(text.c_str());
}

// The page goes out in order as many small pieces, some of them held in strings that die soon
// after, so the writer has to use or copy a piece before it returns. A null path lists "/".
int WriteDirectoryListingTo(const char* path, ListingWriter write, void* context) {
  if (write == nullptr) return 0;
  std::string directory = path != nullptr ? path : "";
  // The closing slash makes the base address stand for the folder itself, so that the "../" link
  // leads from /a/b/ to /a/ and not further up.
  if (directory.empty() || directory.back() != '/') directory += '/';
  DirectoryEntry* entries = nullptr;
  ListDirectory(directory.c_str(), &entries);

  // The folder's path is needed in two forms: HTML-escaped where it is shown, percent-escaped
  // inside the base address.
  std::string shown = HtmlEscaped(directory.c_str());
  std::string base;
  // Without memory the base stays empty and the listing is written all the same.
  if (char* narrow = BuildNarrowUrl("file", nullptr, UrlEscaped(directory.c_str()).c_str(),
                                    nullptr, nullptr, nullptr)) {
    base = narrow;
    sys_free(narrow);
  }
  std::string head = "<head><title>Index of " + shown + "</title><base href='" + base +
                     "'></head>\n";
  write(context, head.c_str());
  write(context, "<body bgcolor = '#FFFACD'>");
  write(context, "<style type='text/css'>");
  write(context,
        "h2 { font-family: 'Arial'; color: #ffffff; background-color: #003366; font-weight: "
        "bolder; font-size: 11px; border-style: solid;  border-width: 1px; text-decoration: "
        "bold }");
  write(context, "a, A:link, a:visited, a:active\n");
  write(context,
        "{color: #0000aa; text-decoration: none; font-family: Tahoma, Verdana; font-size: "
        "11px}\n");
  write(context, "A:hover\n");
  write(context,
        "{color: #ff0000; text-decoration: none; font-family: Tahoma, Verdana; font-size: "
        "11px}\n");
  write(context, "</style>");
  std::string heading = "<h2>Directory " + shown + "</h2>";
  write(context, heading.c_str());
  write(context,
        "<a href='../'><img border=0 src='local://up.png'>Up to higher level directory</a>"
        "<br><br>\n<table>\n<col><col><col align=right><col><tr><th>\n<th "
        "align=left><u>Name</u>\n</tr>\n");
  for (DirectoryEntry* entry = entries; entry != nullptr; entry = entry->next) {
    char icon[64];
    // The hexadecimal number is padded to three digits. With the icons 1, 2 and 4 the text takes
    // 34 characters of the 64.
    sys_sprintf(icon, "<td><img src='local://up%03x.png'>\n", static_cast<unsigned>(entry->icon));
    std::string link = "<td><a href='file://" + UrlEscaped(entry->name) + "'>" +
                       HtmlEscaped(entry->name) + "</a>\n";
    write(context, "<tr>\n");
    write(context, icon);
    write(context, link.c_str());
    write(context, "</tr>\n");
  }
  write(context, "</table>\n<hr>\n");
  write(context, "<center><A HREF='local://demos.html'>Lorvasil 1.1</A></center>\n");
  write(context, "\n</body>\n");
  // The rows read the names from the entries, so the list is released only after the loop.
  FreeDirectoryList(entries);
  return 0;
}

namespace {

// The listing's pieces are UTF-8: the fixed texts are ASCII, and names and
// the folder's path are the file system's UTF-8 bytes (a byte that is not
// UTF-8 shows as U+FFFD).
void WriteToDocument(void* context, const char* text) {
  // The context is the document that WriteDirectoryListing passed along. A piece is decoded on its
  // own with a new record, so a multi-byte character must not be split between two write calls.
  auto* document = static_cast<HTMLDocument*>(context);
  size_t length = std::strlen(text);
  // UTF-8 never yields more UTF-16 units than it has bytes (3 bytes make 1 unit, 4 bytes make 2),
  // so the byte count is room enough.
  std::u16string wide(length + 1, u'\0');
  ConversionRecord record{&wide[0], static_cast<int32_t>(length), 0,
                          reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(length), 0,
                          kCharsetUtf8};
  DecodeCharset(&record);
  wide.resize(static_cast<size_t>(record.written));
  // When the decoder stops with bytes left over, such as a sequence cut off at the end, a single
  // mark stands for them.
  if (record.position < record.sourceLength) wide += u'\uFFFD';
  document->Write(wide.c_str());
}

}  // namespace

int WriteDirectoryListing(const char* path, HTMLDocument* document) {
  // Checked here because WriteToDocument uses its context without a test.
  if (document == nullptr) return 0;
  return WriteDirectoryListingTo(path, WriteToDocument, document);
}
