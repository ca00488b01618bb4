#include "url/transcoding_proxy.h"

namespace TranscodingProxy {

const char kPathPrefix[] = "/gwt/n?u=http://";

namespace {
bool g_enabled = true;
char g_host[kMaxHostLength + 1] = {0};
char16_t g_wide_host[kMaxHostLength + 1] = {0};
uint32_t g_generation = 1;
}  // namespace

void SetEnabled(bool enabled) {
  if (g_enabled != enabled) ++g_generation;
  g_enabled = enabled;
}

bool IsEnabled() { return g_enabled; }

void SetHost(const char* host) {
  int n = 0;
  if (host) {
    for (; n < kMaxHostLength && host[n]; ++n) {
      g_host[n] = host[n];
      // Host names are ASCII; any other byte keeps its unsigned value.
      g_wide_host[n] = static_cast<unsigned char>(host[n]);
    }
  }
  g_host[n] = 0;
  g_wide_host[n] = 0;
  ++g_generation;
}

const char* GetHost() { return g_host; }

const char16_t* GetWideHost() { return g_wide_host; }

bool IsActive() { return g_enabled && g_host[0] != 0; }

uint32_t GetGeneration() { return g_generation; }

}  // namespace TranscodingProxy
