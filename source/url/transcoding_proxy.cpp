/*
 * Keeps one process-wide transcoder setting (switch, host and port) and the text helpers that go
 * with it. SetService checks a HOST:PORT string and hands the host part to SetHost, which stores
 * it both as bytes and widened. Url reads the setting through the getters and compares the
 * generation counter to notice that a view it computed earlier is stale. EscapeQueryText can run
 * twice over the same text, first without a buffer to measure and then with one to write.
 */
#include "url/transcoding_proxy.h"

#include <initializer_list>

namespace TranscodingProxy {

const char kPathPrefix[] = "/gwt/n?u=http://";

namespace {
bool g_enabled = true;
char g_host[kMaxHostLength + 1] = {0};
char16_t g_wide_host[kMaxHostLength + 1] = {0};
// Starts at 1 because a new Url records generation 0, so its first view is computed rather than
// taken as current.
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
      // Testing after each digit keeps the value small enough that the next multiplication cannot
      // overflow.
      if (port > 65535) return -1;
    }
    // Port 0 and a missing host (":8080") fail here, before SetHost runs, so a refused setting
    // leaves the old one whole.
    if (port == 0 || colon == setting) return -1;
  }
  char host[kMaxHostLength + 1];
  int n = 0;
  for (const char* p = setting; p != colon && *p && n < kMaxHostLength; ++p) host[n++] = *p;
  host[n] = 0;
  SetHost(host);
  // SetHost resets the port to 80, so the chosen port has to be stored after it.
  g_port = static_cast<uint16_t>(port);
  return 0;
}

uint16_t GetPort() { return g_port; }

const char* GetHost() { return g_host; }

const char16_t* GetWideHost() { return g_wide_host; }

bool IsActive() { return g_enabled && g_host[0] != 0; }

uint32_t GetGeneration() { return g_generation; }

namespace {

bool MustEscape(uint32_t byte) {
  return byte <= 0x20 || byte >= 0x7F || byte == '&' || byte == '#' || byte == '+' || byte == '%';
}

}  // namespace

int32_t EscapeQueryText(char16_t* out, const char16_t* text, int32_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  if (text == nullptr) return 0;
  if (length < 0) {
    length = 0;
    while (text[length]) ++length;
  }
  int32_t n = 0;
  // Counts even without a buffer, so the measuring and the writing call answer the same length.
  auto put = [&](uint32_t unit) {
    if (out) out[n] = static_cast<char16_t>(unit);
    ++n;
  };
  auto put_byte = [&](uint32_t byte) {
    if (!MustEscape(byte)) {
      put(byte);
      return;
    }
    put('%');
    put(static_cast<unsigned char>(kHex[byte >> 4]));
    put(static_cast<unsigned char>(kHex[byte & 15]));
  };
  for (int32_t i = 0; i < length; ++i) {
    uint32_t c = text[i];
    // A pair of surrogates is one character; a lone one becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, written below as "%F0%9F%98%80", 12
      // units.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      put_byte(c);
    } else if (c < 0x800) {
      put_byte(0xC0 | (c >> 6));
      put_byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put_byte(0xE0 | (c >> 12));
      put_byte(0x80 | ((c >> 6) & 0x3F));
      put_byte(0x80 | (c & 0x3F));
    } else {
      put_byte(0xF0 | (c >> 18));
      put_byte(0x80 | ((c >> 12) & 0x3F));
      put_byte(0x80 | ((c >> 6) & 0x3F));
      put_byte(0x80 | (c & 0x3F));
    }
  }
  return n;
}

bool NamesServiceSite(const char16_t* text) {
  if (text == nullptr || g_host[0] == 0) return false;
  const char* domain = g_host;
  // The tests stop at the first mismatch, so a host shorter than four characters is not read past
  // its terminator.
  if ((domain[0] | 0x20) == 'w' && (domain[1] | 0x20) == 'w' && (domain[2] | 0x20) == 'w' && domain[3] == '.') {
    domain += 4;
  }
  for (const char* www : {"", "www."}) {
    for (const char16_t* at = text; *at; ++at) {
      const char16_t* p = at;
      bool match = true;
      for (const char* part : {"http://", www, domain}) {
        for (const char* q = part; *q && match; ++q, ++p) match = *p == static_cast<unsigned char>(*q);
        if (!match) break;
      }
      if (match) return true;
    }
  }
  return false;
}

}  // namespace TranscodingProxy
