// Files, directory enumeration and file attributes over POSIX.
//
// Paths are 8-bit texts naming files as the file system stores them.  The
// engine reads files through sys_file_open/read/close (platform/sys.h), which
// forward here; the file scheme also lists directories and asks for
// attributes.
#pragma once

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

struct PortFile;

// Opens the path with a C mode text ("rb", "wb", "ab", "r+" ...).  A path that
// names a directory is not opened.  Null on failure.
PortFile* port_file_open(const char* path, const char* mode);
// Reads up to n bytes; the number read (0 at the end), or -1 when nothing
// could be read because of an error.
long port_file_read(PortFile* file, void* buffer, long n);
// Writes n bytes; the number written, or -1 when nothing could be written.
long port_file_write(PortFile* file, const void* buffer, long n);
// Closes and frees the file; 0, or -1 when closing fails (the file is freed
// either way).  A null file answers -1.
int port_file_close(PortFile* file);

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

constexpr uint32_t kPortFileReadOnly = 0x01;   // no write permission for the owner
constexpr uint32_t kPortFileHidden = 0x02;     // the name starts with "."
constexpr uint32_t kPortFileDirectory = 0x10;
constexpr uint32_t kPortFileNormal = 0x80;     // a file without any other bit
// What port_file_attributes answers when the attributes cannot be read (the
// path does not exist, or a folder on the way cannot be searched).  Every bit
// is set, the directory bit included: callers that care must compare with
// this value before testing bits.
constexpr uint32_t kPortFileInvalidAttributes = 0xFFFFFFFFu;

// The attribute bits of the path (symbolic links followed), or
// kPortFileInvalidAttributes.
uint32_t port_file_attributes(const char* path);
// Size in bytes of the file at the path; -1 when it cannot be read.
int64_t port_file_size(const char* path);

// ---------------------------------------------------------------------------
// Directory enumeration
// ---------------------------------------------------------------------------

struct PortDirEntry {
  std::string name;     // the bare name, never "." or ".."
  uint32_t attributes;  // as port_file_attributes
  uint64_t size;        // bytes; 0 for directories
};

struct PortDirSearch;

// Starts a search.  The pattern is a directory, a separator ("/" or "\") and
// a name pattern in which "*" matches any run of characters and "?" any one
// character; the name pattern "*.*" (or "*") matches every name.  Backslashes
// in the directory part count as "/" (so "/home/user\*.*" lists /home/user),
// and an empty directory part is the root.  Names are matched case-sensitively
// and come in byte order.  On success the first match goes into *entry and
// the search is returned; null when the directory cannot be read or nothing
// matches.
PortDirSearch* port_find_first(const char* pattern, PortDirEntry* entry);
// The next match into *entry: 1, or 0 when there are no more.
int port_find_next(PortDirSearch* search, PortDirEntry* entry);
// Ends a search (null allowed).
void port_find_close(PortDirSearch* search);

// True when the name matches the name pattern by the rules above.
bool port_name_matches(const char* name, const char* pattern);
