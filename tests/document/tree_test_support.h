// Helpers of the tree builder and write input tests: a document written
// through its write input, the dump of its BODY, and a stand-in script layer
// whose scripts are lists of HTML texts that they write when run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_elements.h"
#include "document/tree_dump.h"
#include "document/write_stack.h"
#include "tests/document/no_services.h"

inline std::u16string U16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

inline std::string Utf8(const char16_t* text) {
  if (!text) return "(null)";
  size_t n = 0;
  while (text[n]) ++n;
  return WideToUtf8(text, n);
}

// The children of BODY, dumped from indent 0.
inline std::string BodyTree(HTMLDocument* document) {
  std::string out;
  for (HTMLElement* child = document->GetBody()->GetFirstChild(); child;
       child = child->GetNextSibling()) {
    out += DumpElementTree(child, 0);
  }
  return out;
}

// Writes the pieces into a new page of the document and closes it.
inline void WritePage(HTMLDocument* document, const std::vector<std::string>& pieces) {
  InstallWriteStack();
  document->OpenWriteStream();
  for (const std::string& piece : pieces) {
    std::u16string text = U16(piece);
    document->WriteText(text.data(), static_cast<int32_t>(text.size()));
  }
  document->CloseWriteStream();
}

// The stand-in script layer.  A script's source is its inline text; by
// default running it writes the source into its document, each piece
// between "|" with its own write.  A test may replace the run.
struct FakeScript {
  HTMLDocument* document;
  std::u16string source;
};

struct FakeScriptLayer {
  std::function<int32_t(FakeScript*)> run;
  int32_t created = 0;
  int32_t compiled = 0;
  int32_t aborted = 0;
  std::vector<int32_t> write_answers;
  int32_t run_answer = 0;

  static FakeScriptLayer*& Current() {
    static FakeScriptLayer* current = nullptr;
    return current;
  }

  FakeScriptLayer() {
    Current() = this;
    static const ScriptElementOperations operations = {
        [](HTMLDocument* document) -> Script* {
          ++Current()->created;
          return reinterpret_cast<Script*>(new FakeScript{document, u""});
        },
        [](Script* script, const char16_t* text, int32_t length) -> int32_t {
          reinterpret_cast<FakeScript*>(script)->source.append(text, static_cast<size_t>(length));
          return length;
        },
        [](Script*) { ++Current()->compiled; },
        [](Script* script) -> int32_t {
          FakeScriptLayer* layer = Current();
          auto* fake = reinterpret_cast<FakeScript*>(script);
          if (layer->run) return layer->run(fake);
          size_t start = 0;
          for (;;) {
            size_t bar = fake->source.find(u'|', start);
            std::u16string piece = fake->source.substr(start, bar - start);
            layer->write_answers.push_back(fake->document->WriteText(
                piece.data(), static_cast<int32_t>(piece.size())));
            if (bar == std::u16string::npos) break;
            start = bar + 1;
          }
          return layer->run_answer;
        },
        [](Script* script) {
          ++Current()->aborted;
          delete reinterpret_cast<FakeScript*>(script);
        },
        [](HTMLScriptElement*, HTMLDocument*, int32_t) -> LoadJob* { return nullptr; },
    };
    SetScriptElementOperations(&operations);
  }
  ~FakeScriptLayer() {
    SetScriptElementOperations(&kNoScriptElementOperations);
    Current() = nullptr;
  }
};
