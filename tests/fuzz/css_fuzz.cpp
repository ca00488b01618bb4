// The CSS parser fed random sheet text whole and in random pieces: it must
// not crash or hang, the rules handed to the style engine must not depend on
// the pieces, and lookups on a small fixed tree must answer alike.
#include <string>
#include <vector>

#include "document/element_factory.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_names.h"
#include "document/html_tokenizer.h"
#include "layout/css_rule_text.h"
#include "layout/style_engine.h"
#include "net/engine_services.h"
#include "platform/record_list.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Each input is parsed twice into a fresh document, once in one call and once in seeded pieces,
// and each run is flattened to a string so that one comparison covers everything. Recorder writes
// the first half of the string as the engine reports rules and imports during parsing. Run then
// builds a small tree with Add and appends the values the engine finds for it. The engine services
// are installed once, before the first input.
class Recorder : public StyleEngineListener {
 public:
  void OnRules(CssSelector* const* selectors, int32_t count, const RecordList& declarations,
               int) override {
    for (int32_t s = 0; s < count; ++s) text += CssSelectorText(selectors[s]) + ",";
    RecordList& list = const_cast<RecordList&>(declarations);
    RecordListIter iter;
    for (auto* d = static_cast<CssDeclaration*>(list.First(&iter)); d;
         d = static_cast<CssDeclaration*>(list.Next(&iter))) {
      text += CssDeclarationText(*d) + ";";
    }
    text += "\n";
  }
  void OnImport(const char16_t* url) override { text += "@" + WideToUtf8(url, sys_wcslen(url)) + "\n"; }
  std::string text;
};

HTMLElement* Add(HTMLDocument* document, HTMLElement* parent, const char16_t* tag, const char16_t* id,
                 const char16_t* classes) {
  HtmlToken token;
  InitTagToken(&token, LookupTagId(tag, static_cast<int32_t>(sys_wcslen(tag))));
  HTMLElement* element = MakeElementForTag(&token, document);
  parent->AppendChild(element);
  if (id) element->SetId(id);
  if (classes) element->SetClassName(classes, document);
  return element;
}

// The rules, then every answer for the elements of a small tree.
std::string Run(const std::u16string& sheet, const std::u16string& inline_style, uint32_t seed,
                int32_t largest) {
  HTMLDocument document;
  StyleEngine* engine = document.GetStyleEngine();
  Recorder recorder;
  engine->SetListener(&recorder);
  fuzz::Chunks chunks(seed, largest);
  int32_t total = static_cast<int32_t>(sheet.size());
  int32_t start = 0;
  engine->BeginStyleSheet();
  // The body runs at least once, so an empty sheet still gets one call, with length 0 and the
  // last-piece flag set.
  do {
    int32_t n = largest == 0 ? total : chunks.Next();
    // The last piece is cut to what is left: with 10 units, start 8 and a drawn size of 5, n
    // becomes 2.
    if (n > total - start) n = total - start;
    engine->ParseStyleSheet(sheet.data() + start, n, seed & 1, nullptr, start + n >= total);
    start += n;
  } while (start < total);
  // The recorder is a local destroyed before the document, so the engine must let go of it first.
  engine->SetListener(nullptr);
  HTMLElement* body = document.GetBody();
  HTMLElement* div = Add(&document, body, u"div", u"main", u"box wide");
  HTMLElement* ul = Add(&document, div, u"ul", nullptr, u"nav");
  HTMLElement* li = Add(&document, ul, u"li", u"first", nullptr);
  HTMLElement* a = Add(&document, li, u"a", nullptr, u"more");
  HTMLElement* p = Add(&document, div, u"p", nullptr, u"note");
  document.SetInlineStyle(p, inline_style.c_str());
  std::string out = recorder.text;
  for (HTMLElement* e : {div, ul, li, a, p}) {
    for (int32_t property = 0; property < kCssPropertyCount; ++property) {
      CssValue value;
      int answer = engine->LookupValue(e, property, &value);
      // A negative answer adds no line, so a property found in one run only still makes the
      // strings differ.
      if (answer < 0) continue;
      // An answer of 1 is printed with the inherit flag; other answers carry no flags.
      CssDeclaration d{property, value, answer == 1 ? static_cast<uint32_t>(kCssInherit) : 0u};
      out += CssDeclarationText(d) + "\n";
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallEngineServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  fuzz::Input input(data, size);
  // The product wraps modulo 2^32. Byte 0 gives seed 7, hence pieces of 1 to 8 units, since 7 % 37
  // is 7.
  uint32_t seed = input.Byte() * 2654435761u + 7;
  std::u16string text = fuzz::WideText(&input);
  // The first line, when short, is also a `style` attribute.
  std::u16string inline_style = text.substr(0, text.find(u'\n') < 200 ? text.find(u'\n') : 0);
  // Both runs take the same seed because its low bit is also passed to ParseStyleSheet; only the
  // cutting may differ.
  std::string whole = Run(text, inline_style, seed, 0);
  std::string pieces = Run(text, inline_style, seed, 1 + static_cast<int32_t>(seed % 37));
  if (whole != pieces) fuzz::Fail("rules depend on how the sheet is cut");
  return 0;
}
