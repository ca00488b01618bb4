// lorvasil-headless url BASE [REF] [--transcoder HOST]
//
// Parses BASE, then REF against it, and prints the text form of the result,
// then its scheme, host, port, path and fragment as the Url reports them
// (host, port and path through the transcoded view when --transcoder names a
// service host).
#include <cstdio>
#include <cstring>
#include <string>

#include "url/protocol_table.h"
#include "url/transcoding_proxy.h"
#include "url/url.h"
#include "platform/wide_string.h"
#include "tools/headless.h"

namespace {

// Command-line text is UTF-8; the engine's URLs are UTF-16.
std::u16string FromUtf8(const char* text) {
  std::u16string out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t c = *p++;
    int more = 0;
    if (c >= 0xF0) {
      c &= 0x07, more = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F, more = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F, more = 1;
    }
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string ToUtf8(const char16_t* text) {
  size_t n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return WideToUtf8(text, n);
}

int RunUrl(int argc, char** argv) {
  const char* addresses[2] = {nullptr, nullptr};
  int count = 0;
  TranscodingProxy::SetHost(nullptr);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--transcoder") == 0) {
      if (i + 1 >= argc) return headless::Fail("url", "--transcoder needs a host");
      TranscodingProxy::SetHost(argv[++i]);
    } else if (count < 2) {
      addresses[count++] = argv[i];
    } else {
      return headless::Fail("url", "usage: url BASE [REF] [--transcoder HOST]");
    }
  }
  if (count == 0) return headless::Fail("url", "usage: url BASE [REF] [--transcoder HOST]");

  std::u16string base_text = FromUtf8(addresses[0]);
  Url base;
  if (base.Parse(base_text.c_str(), nullptr) != 0) {
    return headless::Fail("url", "cannot parse the address " + headless_quote(addresses[0]));
  }
  Url resolved;
  const Url& result = count == 2 ? resolved : base;
  if (count == 2) {
    std::u16string reference = FromUtf8(addresses[1]);
    if (resolved.Parse(reference.c_str(), &base) != 0) {
      return headless::Fail("url", "cannot parse the reference " + headless_quote(addresses[1]));
    }
  }

  char16_t* text = result.ToNewString();
  std::printf("%s\n", headless_quote(ToUtf8(text)).c_str());
  Url::FreeString(text);
  std::printf("scheme %s\n", GetSchemeName(result.GetScheme()));
  std::printf("host %s\n", headless_quote(ToUtf8(result.GetHost())).c_str());
  std::printf("port %u\n", static_cast<unsigned>(result.GetPort()));
  std::printf("path %s\n", headless_quote(ToUtf8(result.GetPath())).c_str());
  std::printf("fragment %s\n", headless_quote(ToUtf8(result.GetFragment())).c_str());
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("url", "url BASE [REF] [--transcoder HOST]   resolve REF against BASE",
                          RunUrl)
