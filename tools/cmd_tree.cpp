// lorvasil-headless tree [--count] [--chunk N] FILE
// lorvasil-headless tree [--count] [--host-events] ADDRESS
//
// Decodes FILE as UTF-8, writes it into a new document N characters at a
// time (default 8192, as the page loader reads) and prints the document's
// element tree (see document/tree_dump.h).  The output does not depend on N.
// The file is read and decoded in blocks as it is written, and the dump is
// written as it is made, so neither is ever held whole.
// An ADDRESS ("local:...", "file:...") is loaded by a page load job instead,
// as the browser loads it: the error page and the folder listing included.
// With --host-events the host events the browser sent come first, one line
// each: "host-event CODE", with the event's text quoted for the codes that
// carry one (title, address, status text, content not shown, navigation).
// With --count the tree is built all the same but only one line is printed,
// `elements E texts T attributes A`, for timing without the dump.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/html_document.h"
#include "document/html_body_element.h"
#include "document/html_element.h"
#include "document/html_names.h"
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
constexpr const char* kUsage =
    "usage: tree [--count] [--chunk N] FILE | tree [--count] [--host-events] ADDRESS";

// An argument that names a scheme the engine loads is an address.
bool IsAddress(const std::string& argument) {
  for (const char* scheme : {"local:", "file:", "http:"}) {
    if (sys_strnicmp(argument.c_str(), scheme, static_cast<int>(std::strlen(scheme))) == 0) {
      return true;
    }
  }
  return false;
}

// The stored attributes of an attribute block.
int64_t BlockAttributeCount(const uint8_t* block) {
  int64_t count = 0;
  auto unit_at = [](const uint8_t* at) {
    char16_t unit;
    std::memcpy(&unit, at, 2);  // a plain load: this runs for every unit of every value
    return unit;
  };
  for (const uint8_t* p = block; p && *p != HTMLElement::kAttributeBlockEnd; ++count) {
    ++p;  // the attribute id, then the value up to its 0 unit
    // Two units a step: the second is read only after the first was not the
    // 0 unit, so it is a unit of the value or its 0 unit, never past the block.
    for (;;) {
      if (unit_at(p) == 0) {
        p += 2;
        break;
      }
      if (unit_at(p + 2) == 0) {
        p += 4;
        break;
      }
      p += 4;
    }
  }
  return count;
}

// How far ahead of the node it reaches the count walk asks for memory.
constexpr uintptr_t kPrefetchAhead = 4096;

// The line of --count: the element and text nodes of what the dump shows
// (the BASE elements, BODY and everything below it) and the attributes they
// store.
std::string CountLine(HTMLDocument* document) {
  int64_t elements = 0;
  int64_t texts = 0;
  int64_t attributes = 0;
  auto count = [&](HTMLElement* root) {
    for (HTMLElement* element = root; element;) {
      // The walk waits on memory for each node it reaches: the next sibling
      // is fetched while the children of this one are counted, and since the
      // pool lays nodes out in the order they were made, which is mostly the
      // order of the walk, the memory a little past this node is asked for
      // too (a hint only: it never faults, wherever it points).
      if (HTMLElement* sibling = element->GetNextSibling()) __builtin_prefetch(sibling);
      const uintptr_t ahead = reinterpret_cast<uintptr_t>(element) + kPrefetchAhead;
      __builtin_prefetch(reinterpret_cast<const void*>(ahead));
      __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64));
      // A text node has no children: it is not asked for them.
      HTMLElement* next = nullptr;
      if (element->GetElementType() == kElementTextNode) {
        ++texts;
      } else {
        ++elements;
        attributes += BlockAttributeCount(element->GetAttributeBlock());
        next = element->GetFirstChild();
      }
      while (!next && element != root) {
        next = element->GetNextSibling();
        if (!next) element = element->GetParent();
      }
      element = next;
    }
  };
  if (HTMLElementContainer* head = document->GetHead()) {
    for (HTMLElement* child = head->GetFirstChild(); child; child = child->GetNextSibling()) {
      count(child);
    }
  }
  count(document->GetBody());
  return "elements " + std::to_string(elements) + " texts " + std::to_string(texts) +
         " attributes " + std::to_string(attributes) + "\n";
}

void WriteOut(const std::string& piece, void*) { std::fwrite(piece.data(), 1, piece.size(), stdout); }

// The dump, or the count line, of a built document; a loaded one shows the
// documents its frames loaded too.
void PrintTree(HTMLDocument* document, bool count_only, bool into_frames) {
  if (count_only) {
    WriteOut(CountLine(document), nullptr);
  } else {
    DumpDocumentTree(document, WriteOut, nullptr, into_frames);
  }
}

int LoadTree(const std::string& address, bool host_events, bool count_only) {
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
  WriteOut(out, nullptr);
  PrintTree(browser.document(), count_only, true);
  return 0;
}

int RunTree(int argc, char** argv) {
  int64_t chunk = 8192;
  const char* path = nullptr;
  bool host_events = false;
  bool count_only = false;
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--host-events") == 0) {
      host_events = true;
    } else if (i > 0 && std::strcmp(argv[i], "--count") == 0) {
      count_only = true;
    } else {
      arguments.push_back(argv[i]);
    }
  }
  if (int failed = charset_text::ReadChunkArguments(kCommand, kUsage,
                                                    static_cast<int>(arguments.size()),
                                                    arguments.data(), &chunk, &path)) {
    return failed;
  }
  if (IsAddress(path)) return LoadTree(path, host_events, count_only);
  if (host_events) return headless::Fail(kCommand, "--host-events needs an address");
  charset_text::BlockReader reader;
  if (!reader.Open(path)) return headless::Fail(kCommand, std::string("cannot read ") + path);

  InstallEngineServices();
  auto* document = new HTMLDocument();
  // The text is known to be UTF-8, as a page load that has its charset:
  // a META naming another one changes nothing.
  document->SetCharset(kCharsetUtf8, kCharsetFromLoadJob);
  if (document->OpenWriteStream() != 0) {
    delete document;
    return headless::Fail(kCommand, "cannot open the document for writing");
  }
  bool writing = true;
  // The decoded text is written in pieces of N characters; the last piece
  // only when the file has ended, so the pieces are those of the whole text.
  // The file is read 8 KB at a time: larger blocks only hold more memory.
  int failed = charset_text::DecodeBlocks(
      kCommand, path, &reader, 1 << 13, kCharsetUtf8, [&](std::vector<char16_t>* text, bool at_end) {
        size_t start = 0;
        size_t piece = static_cast<size_t>(chunk);
        while (writing && text->size() - start >= (at_end ? 1 : piece)) {
          size_t length = std::min(piece, text->size() - start);
          if (document->WriteText(text->data() + start, static_cast<int32_t>(length)) < 0) {
            writing = false;
          }
          start += length;
        }
        text->erase(text->begin(), text->begin() + static_cast<long>(start));
      });
  if (failed) {
    document->CloseWriteStream();
    delete document;
    return failed;
  }
  document->CloseWriteStream();
  PrintTree(document, count_only, false);
  delete document;
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("tree",
                          "tree [--count] [--chunk N] FILE | tree [--count] [--host-events] "
                          "ADDRESS   the element tree of an HTML file or of a loaded address",
                          RunTree)
