// The one way tests make a temporary folder: a fresh folder under /tmp for
// one test (or one fuzz run), removed with everything in it when the
// TempDir goes.
#pragma once

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

class TempDir {
 public:
  explicit TempDir(const char* prefix = "test") {
    std::string pattern = std::string("/tmp/lorvasil-") + prefix + "-XXXXXX";
    if (mkdtemp(&pattern[0])) path_ = pattern;
  }
  ~TempDir() {
    if (!path_.empty()) nftw(path_.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // The path of a name inside the folder.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  // The file: address of a name inside the folder.
  std::string FileUrl(const std::string& name) const { return "file://" + Path(name); }
  // Writes the bytes into the named file (replacing it); answers its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }
  // Makes a folder inside the folder; answers its path.
  std::string MakeFolder(const std::string& name) const {
    mkdir(Path(name).c_str(), 0755);
    return Path(name);
  }

 private:
  static int Remove(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
  std::string path_;
};
