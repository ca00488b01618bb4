// One running instance per user: a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp/lorvasil-UID), held with flock for the life of
// the process, and a local socket beside it on which the running instance
// hears a later start asking it to come to the front.
#pragma once

#include <functional>
#include <memory>
#include <string>

class PortSingleInstance {
 public:
  // Takes the lock.  When another process holds it, asks that one to raise
  // its window and answers null with `*other_running` set.  Null without it
  // when the lock cannot be made at all (then the program runs unguarded).
  // `on_raise` runs on a listener thread each time a later start asks.
  static std::unique_ptr<PortSingleInstance> Acquire(const std::string& name,
                                                     std::function<void()> on_raise,
                                                     bool* other_running);
  ~PortSingleInstance();
  PortSingleInstance(const PortSingleInstance&) = delete;
  PortSingleInstance& operator=(const PortSingleInstance&) = delete;

  // The folder the lock lives in.
  static std::string RuntimeFolder();

 private:
  PortSingleInstance() = default;
  struct Impl;
  Impl* impl_ = nullptr;
};
