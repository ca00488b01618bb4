// Shared libraries opened when they are first needed.  A program that never
// opens a window, plays a sound, speaks or listens then never maps SDL2,
// Flite or PocketSphinx (nor the dozens of libraries they pull in), which is
// most of what a short command would otherwise spend before main().
//
// A library's table lists the functions (and variables) it is called
// through, by the names the library exports; the headers of the library still
// give every type:
//
//   #define MY_LIBRARY(X) X(foo_open) X(foo_close) X(foo_default_name)
//   PORT_LIBRARY_TABLE(MyLibrary, MY_LIBRARY)
//   PortLazyLibrary<MyLibrary> g_my({"libfoo.so.1"});
//   const MyLibrary* foo = g_my.Get(&error);   // null, with the reason, if missing
//   foo->foo_open(...);  *foo->foo_default_name;
//
// A slot holds a pointer to the function, or to the variable, of that name.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#define PORT_LIBRARY_SLOT(name) decltype(&::name) name = nullptr;
#define PORT_LIBRARY_VISIT(name) visit(#name, name);
// A struct `Table` with one slot per name of the list NAMES, and Each(visit),
// which calls visit(name, slot) for every slot.
#define PORT_LIBRARY_TABLE(Table, NAMES) \
  struct Table {                         \
    NAMES(PORT_LIBRARY_SLOT)             \
    template <typename V>                \
    void Each(V& visit) {                \
      NAMES(PORT_LIBRARY_VISIT)          \
    }                                    \
  };

// The libraries opened for one table, first to last.
class PortLibraryHandles {
 public:
  PortLibraryHandles() = default;
  ~PortLibraryHandles();
  PortLibraryHandles(const PortLibraryHandles&) = delete;
  PortLibraryHandles& operator=(const PortLibraryHandles&) = delete;

  // Opens every file, by the name the dynamic loader looks for.  False, with
  // "cannot load FILE: REASON" in `error`, when one cannot be opened; the
  // ones opened before it are closed again.
  bool Open(const std::vector<std::string>& files, std::string* error);
  // The address of `name` in the first of the libraries that exports it, or
  // null, with "cannot load FILES: REASON" in `error`.
  void* Find(const char* name, std::string* error) const;
  // Keeps the libraries loaded until the process ends (their functions are
  // in use by then).
  void Keep() { kept_ = true; }

 private:
  std::vector<void*> handles_;
  std::string names_;
  bool kept_ = false;
};

template <typename Table>
class PortLazyLibrary {
 public:
  explicit PortLazyLibrary(std::vector<std::string> files) : files_(std::move(files)) {}

  // The table, loading the libraries on the first call (from any thread).
  // Null when a library or a name is missing: `error` then gets one line that
  // names the library and says why, on this call and on every later one.
  const Table* Get(std::string* error = nullptr) {
    std::call_once(once_, [this] { Load(); });
    if (!loaded_ && error != nullptr) *error = error_;
    return loaded_ ? &table_ : nullptr;
  }

  // The table if an earlier Get loaded it, else null; never loads.
  const Table* IfLoaded() const { return loaded_.load() ? &table_ : nullptr; }

  // For tests: the files to load instead.  Only takes effect before the
  // first Get; false after it.
  bool UseFiles(std::vector<std::string> files) {
    std::lock_guard<std::mutex> hold(files_lock_);
    if (started_) return false;
    files_ = std::move(files);
    return true;
  }

 private:
  void Load() {
    std::vector<std::string> files;
    {
      std::lock_guard<std::mutex> hold(files_lock_);
      started_ = true;
      files = files_;
    }
    PortLibraryHandles handles;
    if (!handles.Open(files, &error_)) return;
    Table table;
    bool found = true;
    auto visit = [&](const char* name, auto& slot) {
      if (!found) return;
      void* address = handles.Find(name, &error_);
      if (address == nullptr) {
        found = false;
        return;
      }
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
    };
    table.Each(visit);
    if (!found) return;
    handles.Keep();
    table_ = table;
    loaded_.store(true);
  }

  std::once_flag once_;
  std::mutex files_lock_;
  std::vector<std::string> files_;
  bool started_ = false;
  Table table_{};
  std::atomic<bool> loaded_{false};
  std::string error_;
};
