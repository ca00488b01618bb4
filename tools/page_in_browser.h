// Builds a page in a headless browser for the commands that look at a built
// tree: PAGE is a file read as UTF-8, or a "local:"/"file:"/"http:" address
// loaded as the browser loads it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "document/html_document.h"
#include "platform/charset.h"
#include "platform/sys.h"
#include "tools/charset_text.h"
#include "tools/headless.h"
#include "tools/headless_browser.h"

namespace headless {

inline bool IsPageAddress(const char* argument) {
  for (const char* scheme : {"local:", "file:", "http:"}) {
    if (sys_strnicmp(argument, scheme, static_cast<int>(std::strlen(scheme))) == 0) return true;
  }
  return false;
}

// Writes the file, decoded as UTF-8, into the document; 0, or the exit code
// after printing the reason.
inline int WritePageFile(HTMLDocument* document, const char* command, const char* page) {
  charset_text::BlockReader reader;
  if (!reader.Open(page)) return Fail(command, std::string("cannot read ") + page);
  document->SetCharset(kCharsetUtf8, kCharsetFromLoadJob);
  if (document->OpenWriteStream() != 0) return Fail(command, "cannot open the document");
  int failed = charset_text::DecodeBlocks(
      command, page, &reader, 1 << 16, kCharsetUtf8, [&](std::vector<char16_t>* text, bool) {
        if (!text->empty()) document->WriteText(text->data(), static_cast<int32_t>(text->size()));
        text->clear();
      });
  document->CloseWriteStream();
  return failed;
}

// The browser's document with the page in it; null after printing the
// reason (`*failed` is then the exit code).
inline HTMLDocument* BuildPageInBrowser(HeadlessBrowser* browser, const char* command,
                                        const char* page, int* failed) {
  *failed = 0;
  HTMLDocument* document = browser->document();
  if (document == nullptr) {
    *failed = Fail(command, "no document");
    return nullptr;
  }
  if (IsPageAddress(page)) {
    std::u16string wide;
    for (const char* p = page; *p; ++p) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    if (browser->LoadAndWait(wide.c_str()) != 0) {
      *failed = Fail(command, "bad address " + headless_quote(page));
      return nullptr;
    }
    return browser->document();
  }
  *failed = WritePageFile(document, command, page);
  return *failed ? nullptr : document;
}

}  // namespace headless
