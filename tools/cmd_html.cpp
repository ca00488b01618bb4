// lorvasil-headless html [--inner ID TEXT | --outer ID TEXT] PAGE
//
// PAGE (a file read as UTF-8 and built as `tree` builds it, or an address
// loaded by a headless browser) is built and BODY's outer HTML is printed as UTF-8 with a final line feed.  With
// --inner or --outer the element whose id (or name) is ID first has its
// inner or outer HTML set to TEXT (UTF-8), as a script's innerHTML or
// outerHTML would set it; an ID that names no element is an error.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "document/element_visitor.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "net/engine_services.h"
#include "platform/charset.h"
#include "platform/text_buffer.h"
#include "tools/charset_text.h"
#include "tools/headless.h"
#include "tools/page_in_browser.h"
#include "tools/transcoder_setting.h"

namespace {

constexpr const char* kCommand = "html";
constexpr const char* kUsage = "usage: html [--inner ID TEXT | --outer ID TEXT] PAGE";

std::u16string FromUtf8(const char* text) {
  std::u16string out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t c = *p++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c &= extra ? (0x3F >> extra) : 0x7F;
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) c = (c << 6) | (*p++ & 0x3F);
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

int RunHtml(int argc, char** argv) {
  const char* page = nullptr;
  const char* id = nullptr;
  const char* text = nullptr;
  bool outer = false;
  for (int i = 1; i < argc; ++i) {
    if ((std::strcmp(argv[i], "--inner") == 0 || std::strcmp(argv[i], "--outer") == 0) &&
        i + 2 < argc && id == nullptr) {
      outer = argv[i][2] == 'o';
      id = argv[++i];
      text = argv[++i];
    } else if (page == nullptr && argv[i][0] != '-') {
      page = argv[i];
    } else {
      return headless::Fail(kCommand, kUsage);
    }
  }
  if (page == nullptr) return headless::Fail(kCommand, kUsage);
  if (int failed = ApplyTranscoderSetting(kCommand)) return failed;
  // A file is built as `tree` builds it, in a document of its own without a
  // browser (nothing it names is loaded or followed); an address is loaded
  // by a browser.
  std::unique_ptr<headless::HeadlessBrowser> browser;
  std::unique_ptr<HTMLDocument> own;
  HTMLDocument* document = nullptr;
  if (headless::IsPageAddress(page)) {
    browser = std::make_unique<headless::HeadlessBrowser>();
    int failed = 0;
    document = headless::BuildPageInBrowser(browser.get(), kCommand, page, &failed);
    if (document == nullptr) return failed;
  } else {
    InstallEngineServices();
    own = std::make_unique<HTMLDocument>();
    if (int failed = headless::WritePageFile(own.get(), kCommand, page)) return failed;
    document = own.get();
  }
  if (id != nullptr) {
    std::u16string wide_id = FromUtf8(id);
    NameOrIdFinder finder(wide_id.c_str());
    HTMLElement* element = document->Walk(&finder, nullptr);
    if (element == nullptr) return headless::Fail(kCommand, "no element " + headless_quote(id));
    std::u16string wide = FromUtf8(text);
    if (outer)
      element->SetOuterHTML(wide.c_str());
    else
      element->SetInnerHTML(wide.c_str());
  }
  TextBuffer buffer;
  if (HTMLElement* body = document->GetBody()) body->WriteOuterHTML(&buffer);
  std::string out = buffer.GetText() ? WideToUtf8(buffer.GetText(), buffer.GetLength()) : "";
  out += "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("html",
                          "html [--inner ID TEXT | --outer ID TEXT] PAGE   BODY's outer HTML, "
                          "after setting an element's inner or outer HTML",
                          RunHtml)
