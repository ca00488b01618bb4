// lorvasil-headless tree [--chunk N] FILE
// lorvasil-headless tree [--host-events] ADDRESS
//
// Decodes FILE as UTF-8, writes it into a new document N characters at a
// time (default 8192, as the page loader reads) and prints the document's
// element tree (see document/tree_dump.h).  The output does not depend on N.
// An ADDRESS ("local:...", "file:...") is loaded by a page load job instead,
// as the browser loads it: the error page and the folder listing included.
// With --host-events the host events the browser sent come first, one line
// each: "host-event CODE", with the event's text quoted for the codes that
// carry one (title, address, status text, content not shown, navigation).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/html_document.h"
#include "document/tree_dump.h"
#include "net/engine_services.h"
#include "platform/charset.h"
#include "platform/sys.h"
#include "tools/charset_text.h"
#include "tools/headless.h"
#include "tools/headless_browser.h"
#include "tools/transcoder_setting.h"

namespace {

constexpr const char* kCommand = "tree";
constexpr const char* kUsage = "usage: tree [--chunk N] FILE | tree [--host-events] ADDRESS";

// An argument that names a scheme the engine loads is an address.
bool IsAddress(const std::string& argument) {
  for (const char* scheme : {"local:", "file:", "http:"}) {
    if (sys_strnicmp(argument.c_str(), scheme, static_cast<int>(std::strlen(scheme))) == 0) {
      return true;
    }
  }
  return false;
}

int LoadTree(const std::string& address, bool host_events) {
  if (int failed = ApplyTranscoderSetting(kCommand)) return failed;
  std::u16string wide;
  for (unsigned char c : address) wide += static_cast<char16_t>(c);
  headless::HeadlessBrowser browser;
  if (browser.LoadAndWait(wide.c_str()) != 0) {
    return headless::Fail(kCommand, "bad address " + headless_quote(address));
  }
  std::string out;
  if (host_events) {
    for (const headless::RecordedHostEvent& event : browser.events()) {
      out += "host-event " + std::to_string(event.code);
      if (event.has_text) {
        out += " " + headless_quote(WideToUtf8(event.text.data(), event.text.size()));
      }
      out += "\n";
    }
  }
  out += DumpDocumentTree(browser.document());
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int RunTree(int argc, char** argv) {
  int64_t chunk = 8192;
  const char* path = nullptr;
  bool host_events = false;
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--host-events") == 0) {
      host_events = true;
    } else {
      arguments.push_back(argv[i]);
    }
  }
  if (int failed = charset_text::ReadChunkArguments(kCommand, kUsage,
                                                    static_cast<int>(arguments.size()),
                                                    arguments.data(), &chunk, &path)) {
    return failed;
  }
  if (IsAddress(path)) return LoadTree(path, host_events);
  if (host_events) return headless::Fail(kCommand, "--host-events needs an address");
  std::string bytes;
  if (!charset_text::ReadFile(path, &bytes)) return headless::Fail(kCommand, std::string("cannot read ") + path);
  if (bytes.size() > 0x3FFFFFFF) return headless::Fail(kCommand, "file too large");
  int32_t total = 0;
  std::vector<char16_t> text = charset_text::DecodeUtf8(bytes, &total);

  InstallEngineServices();
  auto* document = new HTMLDocument();
  // The text is known to be UTF-8, as a page load that has its charset:
  // a META naming another one changes nothing.
  document->SetCharset(kCharsetUtf8, kCharsetFromLoadJob);
  if (document->OpenWriteStream() != 0) {
    delete document;
    return headless::Fail(kCommand, "cannot open the document for writing");
  }
  for (int32_t start = 0; start < total;) {
    int32_t length = static_cast<int32_t>(chunk < total - start ? chunk : total - start);
    if (document->WriteText(text.data() + start, length) < 0) break;
    start += length;
  }
  document->CloseWriteStream();
  std::string out = DumpDocumentTree(document);
  delete document;
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("tree",
                          "tree [--chunk N] FILE | tree [--host-events] ADDRESS   the element "
                          "tree of an HTML file or of a loaded address",
                          RunTree)
