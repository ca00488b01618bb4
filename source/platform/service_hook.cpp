/*
 * Reports a needed but uninstalled hook on stderr: while g_fatal is set the process aborts,
 * otherwise the first report of each name prints and the caller carries on.
 */
#include "platform/service_hook.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace {

#ifdef NDEBUG
std::atomic<bool> g_fatal{false};
#else
std::atomic<bool> g_fatal{true};
#endif

std::mutex g_reported_lock;

// Built on first use, so a report during another file's static initialization finds it ready.
std::set<std::string>& Reported() {
  static std::set<std::string> reported;
  return reported;
}

}  // namespace

void ReportMissingHook(const char* name) {
  if (g_fatal.load()) {
    std::fprintf(stderr, "lorvasil: assertion failed: the %s hook was needed but never installed\n",
                 name);
    std::fflush(stderr);
    std::abort();
  }
  {
    std::lock_guard<std::mutex> lock(g_reported_lock);
    // A name already in the set makes second false, so repeats stay silent.
    if (!Reported().insert(name).second) return;
  }
  std::fprintf(stderr, "lorvasil: the %s hook was needed but never installed; going on without it\n",
               name);
}

void SetMissingHookIsFatal(bool fatal) { g_fatal.store(fatal); }
bool GetMissingHookIsFatal() { return g_fatal.load(); }
