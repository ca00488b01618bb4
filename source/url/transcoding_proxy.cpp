#include "url/transcoding_proxy.h"

namespace TranscodingProxy {

const char kPathPrefix[] = "/gwt/n?u=http://";

namespace {
bool g_enabled = true;
char g_host[kMaxHostLength + 1] = {0};
char16_t g_wide_host[kMaxHostLength + 1] = {0};
uint32_t g_generation = 1;
uint16_t g_port = 80;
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
  g_port = 80;
  ++g_generation;
}

int SetService(const char* setting) {
  if (setting == nullptr || setting[0] == 0) {
    SetHost(nullptr);
    return 0;
  }
  const char* colon = nullptr;
  for (const char* p = setting; *p; ++p) {
    if (*p == ':') colon = p;
  }
  uint32_t port = 80;
  if (colon != nullptr) {
    port = 0;
    const char* p = colon + 1;
    if (*p == 0) return -1;
    for (; *p; ++p) {
      if (*p < '0' || *p > '9') return -1;
      port = port * 10 + static_cast<uint32_t>(*p - '0');
      if (port > 65535) return -1;
    }
    if (port == 0 || colon == setting) return -1;
  }
  char host[kMaxHostLength + 1];
  int n = 0;
  for (const char* p = setting; p != colon && *p && n < kMaxHostLength; ++p) host[n++] = *p;
  host[n] = 0;
  SetHost(host);
  g_port = static_cast<uint16_t>(port);
  return 0;
}

uint16_t GetPort() { return g_port; }

const char* GetHost() { return g_host; }

const char16_t* GetWideHost() { return g_wide_host; }

bool IsActive() { return g_enabled && g_host[0] != 0; }

uint32_t GetGeneration() { return g_generation; }

}  // namespace TranscodingProxy
