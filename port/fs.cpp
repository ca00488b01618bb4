/*
 * Wraps stdio streams and POSIX directory calls in handles whose functions report failure through
 * null, -1 or a marker value. A file handle owns its stream from open until close. A search does
 * all its directory work in the first call, which filters, describes and sorts the entries; later
 * calls only step through that stored list until the search is closed. Single-path queries and
 * searches share the same attribute rules.
 */
#include "port/fs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

struct PortFile {
  FILE* stream;
};

PortFile* port_file_open(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  FILE* stream = std::fopen(path, mode);
  if (!stream) return nullptr;
  // fopen opens a directory for reading on Linux; reads then fail.  Treat it
  // as not openable, as the file scheme expects.
  struct stat info;
  if (fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(stream);
    errno = EISDIR;
    return nullptr;
  }
  PortFile* file = new (std::nothrow) PortFile{stream};
  // Without a handle nothing else would own the stream, so it is closed here.
  if (!file) std::fclose(stream);
  return file;
}

long port_file_read(PortFile* file, void* buffer, long n) {
  if (!file || !buffer || n < 0) return -1;
  if (n == 0) return 0;
  size_t got = std::fread(buffer, 1, static_cast<size_t>(n), file->stream);
  // An error is reported only when nothing was read: a short count is returned as it is, and 0 for
  // a positive n means end of file. Clearing the flag keeps an old error from being blamed on a
  // later read.
  if (got == 0 && std::ferror(file->stream)) {
    std::clearerr(file->stream);
    return -1;
  }
  return static_cast<long>(got);
}

long port_file_write(PortFile* file, const void* buffer, long n) {
  if (!file || !buffer || n < 0) return -1;
  if (n == 0) return 0;
  size_t put = std::fwrite(buffer, 1, static_cast<size_t>(n), file->stream);
  // A partial write returns its smaller count, so callers must compare the result with n.
  if (put == 0) {
    std::clearerr(file->stream);
    return -1;
  }
  return static_cast<long>(put);
}

int port_file_close(PortFile* file) {
  if (!file) return -1;
  // Closing flushes buffered data, so a failed write may show up only here. The handle is freed
  // whatever the result and must not be used again.
  int result = std::fclose(file->stream);
  delete file;
  return result == 0 ? 0 : -1;
}

namespace {

uint32_t AttributesOf(const struct stat& info, const char* name) {
  uint32_t bits = 0;
  if (S_ISDIR(info.st_mode)) bits |= kPortFileDirectory;
  if (!(info.st_mode & S_IWUSR)) bits |= kPortFileReadOnly;
  // A leading dot marks a hidden name, except for the directory entries "." and "..".
  if (name && name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
    bits |= kPortFileHidden;
  // The normal bit stands alone: it is set only when no other attribute applies.
  if (bits == 0) bits = kPortFileNormal;
  return bits;
}

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

uint32_t port_file_attributes(const char* path) {
  if (!path || !*path) return kPortFileInvalidAttributes;
  struct stat info;
  if (stat(path, &info) != 0) return kPortFileInvalidAttributes;
  return AttributesOf(info, BaseName(path));
}

int64_t port_file_size(const char* path) {
  if (!path || !*path) return -1;
  struct stat info;
  if (stat(path, &info) != 0) return -1;
  return S_ISDIR(info.st_mode) ? 0 : static_cast<int64_t>(info.st_size);
}

bool port_name_matches(const char* name, const char* pattern) {
  if (!name || !pattern) return false;
  // Matches names without a dot too, which the general loop below would reject.
  if (std::strcmp(pattern, "*.*") == 0) return true;
  // Iterative wildcard match with one backtrack point for the latest "*".
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star) {
      // Lets the latest star swallow one more character and retries. With "a*bc" and "abbc", the
      // star first takes nothing, "c" fails against the second "b", then the star takes the first
      // "b" and the rest matches.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// Holds a snapshot, so files created or removed after the first call do not change what the search
// returns.
struct PortDirSearch {
  std::vector<PortDirEntry> entries;
  size_t next = 0;
};

PortDirSearch* port_find_first(const char* pattern, PortDirEntry* entry) {
  if (!pattern || !entry) return nullptr;
  std::string text(pattern);
  size_t split = text.find_last_of("/\\");
  std::string directory;
  std::string name_pattern;
  if (split == std::string::npos) {
    directory = ".";
    name_pattern = text;
  } else {
    directory = text.substr(0, split);
    name_pattern = text.substr(split + 1);
    std::replace(directory.begin(), directory.end(), '\\', '/');
    if (directory.empty()) directory = "/";
  }
  if (name_pattern.empty()) return nullptr;

  DIR* dir = opendir(directory.c_str());
  if (!dir) return nullptr;
  PortDirSearch* search = new (std::nothrow) PortDirSearch;
  if (!search) {
    closedir(dir);
    return nullptr;
  }
  std::string prefix = directory == "/" ? "/" : directory + "/";
  while (struct dirent* d = readdir(dir)) {
    const char* name = d->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!port_name_matches(name, name_pattern.c_str())) continue;
    PortDirEntry found;
    found.name = name;
    struct stat info;
    std::string full = prefix + name;
    if (stat(full.c_str(), &info) == 0) {
      found.attributes = AttributesOf(info, name);
      found.size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
    } else if (lstat(full.c_str(), &info) == 0) {
      // A dangling symbolic link: listed as a plain empty file.
      found.attributes = AttributesOf(info, name) & ~kPortFileDirectory;
      if (found.attributes == 0) found.attributes = kPortFileNormal;
      found.size = 0;
    } else {
      continue;
    }
    search->entries.push_back(std::move(found));
  }
  closedir(dir);
  // readdir gives no particular order; sorting by name bytes makes results repeatable.
  std::sort(search->entries.begin(), search->entries.end(),
            [](const PortDirEntry& a, const PortDirEntry& b) { return a.name < b.name; });
  // No match returns null just as an unopenable directory does, so a search that is returned has
  // at least one entry.
  if (search->entries.empty()) {
    delete search;
    return nullptr;
  }
  *entry = search->entries[0];
  search->next = 1;
  return search;
}

int port_find_next(PortDirSearch* search, PortDirEntry* entry) {
  if (!search || !entry || search->next >= search->entries.size()) return 0;
  *entry = search->entries[search->next++];
  return 1;
}

void port_find_close(PortDirSearch* search) { delete search; }
