// The "file" scheme: files of the local file system, and the "Index of" page
// for directories.
#pragma once

#include <cstdint>

struct UrlStream;
class Url;
struct SysDate;
struct ProtocolRecord;
class HTMLDocument;

// Fills the file slots of the scheme table.
void InstallFileScheme();

namespace FileScheme {
// 0 when the file opened; -2 when the path names a directory (the directory
// flag is then set); -1 otherwise.
int Open(UrlStream* stream, const Url* url, const SysDate* modified_since,
         const ProtocolRecord* record);
int Read(UrlStream* stream, void* buffer, int32_t capacity);
int ContentType(UrlStream* stream);
int Close(UrlStream* stream);
}  // namespace FileScheme

// Opens a file for the scheme: mode 0 or 3 reads ("rb"), 1 writes ("wb"),
// 2 appends ("ab"); other modes -1.
int OpenFileForScheme(const char* path, struct PortFile** file, int mode);

// The process-wide directory flag: set by FileScheme::Open for a directory,
// taken (and cleared) by the page load job when its stream failed to open.
void SetDirectoryFlag(bool on);
bool TakeDirectoryFlag();

// The MIME id of the path's file extension, or -1.
int32_t MimeIdOfExtension(const char* path);

// Listing type code of an extension ("txt", ".jpg"), or -1.
int32_t ListingTypeOfExtension(const char* extension);

// True when the path's attributes can be read and say it is a directory.
bool IsDirectory(const char* path);
// True when the attributes say so or cannot be read at all.
bool IsDirectoryLoose(const char* path);

// One listed entry.
struct DirectoryEntry {
  DirectoryEntry* next;
  char* name;     // owned copy
  uint32_t size;  // low 32 bits of the file size
  int32_t icon;   // 1 text file, 2 directory, 4 picture
};

// Lists the directories, pictures and text files of the directory, in
// enumeration order, into a new list (free it with FreeDirectoryList).  0.
int ListDirectory(const char* path, DirectoryEntry** head);
void FreeDirectoryList(DirectoryEntry* head);

// The "Index of" page of the directory, written into the document's open
// write stream.  0.
int WriteDirectoryListing(const char* path, HTMLDocument* document);

// The same page handed piece by piece to a writer (8-bit pieces).
using ListingWriter = void (*)(void* context, const char* text);
int WriteDirectoryListingTo(const char* path, ListingWriter writer, void* context);

// scheme ":" ["//" host] path [";" parameters] ["?" query] ["#" fragment] as
// a new heap text (free with sys_free); empty or null parts are left out.
char* BuildNarrowUrl(const char* scheme, const char* host, const char* path,
                     const char* parameters, const char* query, const char* fragment);
