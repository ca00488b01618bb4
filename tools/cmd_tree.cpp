// lorvasil-headless tree [--chunk N] FILE
// lorvasil-headless tree ADDRESS
//
// Decodes FILE as UTF-8, writes it into a new document N characters at a
// time (default 8192, as the page loader reads) and prints the document's
// element tree (see document/tree_dump.h).  The output does not depend on N.
// An ADDRESS ("local:...", "file:...") is loaded by a page load job instead,
// as the browser loads it: the error page and the folder listing included.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/html_document.h"
#include "document/tree_dump.h"
#include "net/engine_services.h"
#include "net/in_order_browser.h"
#include "platform/charset.h"
#include "platform/sys.h"
#include "tools/charset_text.h"
#include "tools/headless.h"
#include "tools/transcoder_setting.h"

namespace {

constexpr const char* kCommand = "tree";
constexpr const char* kUsage = "usage: tree [--chunk N] FILE | tree ADDRESS";

// An argument that names a scheme the engine loads is an address.
bool IsAddress(const std::string& argument) {
  for (const char* scheme : {"local:", "file:", "http:"}) {
    if (sys_strnicmp(argument.c_str(), scheme, static_cast<int>(std::strlen(scheme))) == 0) {
      return true;
    }
  }
  return false;
}

int LoadTree(const std::string& address) {
  if (int failed = ApplyTranscoderSetting(kCommand)) return failed;
  std::u16string wide;
  for (unsigned char c : address) wide += static_cast<char16_t>(c);
  InOrderBrowser browser;
  if (browser.LoadAndWait(wide.c_str()) != 0) {
    return headless::Fail(kCommand, "bad address " + headless_quote(address));
  }
  std::string out = DumpDocumentTree(browser.GetTopDocument());
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int RunTree(int argc, char** argv) {
  int64_t chunk = 8192;
  const char* path = nullptr;
  if (int failed = charset_text::ReadChunkArguments(kCommand, kUsage, argc, argv, &chunk, &path)) {
    return failed;
  }
  if (IsAddress(path)) return LoadTree(path);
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
                          "tree [--chunk N] FILE | tree ADDRESS   the element tree of an HTML "
                          "file or of a loaded address",
                          RunTree)
