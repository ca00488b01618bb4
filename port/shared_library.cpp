#include "port/shared_library.h"

#include <dlfcn.h>

namespace {

std::string LoaderError() {
  const char* reason = dlerror();
  return reason != nullptr ? reason : "unknown error";
}

}  // namespace

PortLibraryHandles::~PortLibraryHandles() {
  if (kept_) return;
  for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) dlclose(*it);
}

bool PortLibraryHandles::Open(const std::vector<std::string>& files, std::string* error) {
  for (const std::string& file : files) {
    // Every function is bound at once, so a library that lacks one fails
    // here, where the error can be told, and not later at its first call.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      if (error != nullptr) *error = "cannot load " + file + ": " + LoaderError();
      for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) dlclose(*it);
      handles_.clear();
      names_.clear();
      return false;
    }
    handles_.push_back(handle);
    names_ += (names_.empty() ? "" : ", ") + file;
  }
  return true;
}

void* PortLibraryHandles::Find(const char* name, std::string* error) const {
  std::string reason = "no library to look in";
  for (void* handle : handles_) {
    dlerror();
    void* address = dlsym(handle, name);
    if (address != nullptr) return address;
    reason = LoaderError();
  }
  if (error != nullptr) *error = "cannot load " + names_ + ": " + reason;
  return nullptr;
}
