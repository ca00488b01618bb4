// lorvasil-headless css [--chunk N] [--base URL] [--style] FILE... [--lookup PATH]
//
// Feeds each FILE (UTF-8) to a document's style engine as one sheet: as a
// linked sheet in pieces of N characters (default: one piece), or, for the
// files after --style, whole as STYLE text.  Prints, in sheet order, one
// line per import recorded and one per rule handed to the store; with
// --lookup, the store's answers for the innermost element of PATH instead.
// See README.md for the exact form.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/element_factory.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_names.h"
#include "document/html_tokenizer.h"
#include "layout/css_parser.h"
#include "layout/css_rule_text.h"
#include "layout/style_engine.h"
#include "net/engine_services.h"
#include "platform/atom_table.h"
#include "platform/record_list.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "tools/charset_text.h"
#include "tools/headless.h"
#include "url/url.h"

namespace {

// Arguments are read in full first, so --chunk, --base and --lookup hold for the whole run, while
// --style affects just the files named after it. A new document's style engine then parses the
// files in order. Without --lookup, a RulePrinter is the engine's listener and prints during the
// parse. With it no listener is set, and once the last sheet is parsed BuildPath makes elements
// under BODY and PrintLookups asks the engine about the innermost.
constexpr const char* kCommand = "css";
constexpr const char* kUsage = "usage: css [--chunk N] [--base URL] [--style] FILE... [--lookup PATH]";

std::u16string Widen(const std::string& utf8) {
  // The string takes the length the decoder reports, not the vector's size.
  int32_t length = 0;
  std::vector<char16_t> text = charset_text::DecodeUtf8(utf8, &length);
  return std::u16string(text.data(), static_cast<size_t>(length));
}

class RulePrinter : public StyleEngineListener {
 public:
  // Two selectors and two declarations give "s1, s2 { d1; d2 }"; an empty declaration list leaves
  // the two spaces between the braces.
  void OnRules(CssSelector* const* selectors, int32_t count, const RecordList& declarations,
               int) override {
    std::string line;
    for (int32_t s = 0; s < count; ++s) {
      if (s) line += ", ";
      line += CssSelectorText(selectors[s]);
    }
    line += " { ";
    // The cast only serves the walk with First and Next; no declaration is changed.
    RecordList& list = const_cast<RecordList&>(declarations);
    RecordListIter iter;
    bool first = true;
    for (auto* d = static_cast<CssDeclaration*>(list.First(&iter)); d;
         d = static_cast<CssDeclaration*>(list.Next(&iter))) {
      if (!first) line += "; ";
      first = false;
      line += CssDeclarationText(*d);
    }
    line += " }\n";
    std::fputs(line.c_str(), stdout);
  }
  void OnImport(const char16_t* url) override {
    // The address must end in a NUL, since its length is measured here.
    std::string line = "@import " + headless_quote(WideToUtf8(url, sys_wcslen(url))) + "\n";
    std::fputs(line.c_str(), stdout);
  }
};

// "tag#id.class.class" elements, outermost first, below BODY; answers the
// innermost, or null (with the message) for a bad path.
HTMLElement* BuildPath(HTMLDocument* document, const std::string& path, std::string* error) {
  // Each new element goes under the one before it. Spaces and ">" are equal separators, so "div p"
  // and "div > p" build the same tree.
  HTMLElement* parent = document->GetBody();
  HTMLElement* element = nullptr;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && (path[i] == ' ' || path[i] == '>')) ++i;
    if (i >= path.size()) break;
    size_t end = path.find_first_of(" >", i);
    if (end == std::string::npos) end = path.size();
    std::string element_text = path.substr(i, end - i);
    i = end;
    // With no "#" or "." this is npos: the whole text is the tag, and the id and class loop is
    // skipped.
    size_t name_end = element_text.find_first_of("#.");
    std::u16string tag = Widen(element_text.substr(0, name_end));
    int32_t tag_id = LookupTagId(tag.c_str(), static_cast<int32_t>(tag.size()));
    if (tag_id < 0) {
      *error = "unknown tag in " + headless_quote(element_text);
      return nullptr;
    }
    HtmlToken token;
    InitTagToken(&token, tag_id);
    element = MakeElementForTag(&token, document);
    if (!element) {
      *error = "cannot make " + headless_quote(element_text);
      return nullptr;
    }
    parent->AppendChild(element);
    // The parent link shows whether AppendChild took the element. If not, it still belongs to this
    // function and is deleted here, while elements made earlier stay in the tree.
    if (element->GetParent() != parent) {
      delete element;
      *error = "cannot nest " + headless_quote(element_text);
      return nullptr;
    }
    std::u16string classes;
    size_t k = name_end;
    while (k != std::string::npos && k < element_text.size()) {
      // For "p#x.a.b", k goes 1, 3, 5 and the names are "x", "a" and "b"; the last has no
      // following mark, so its count is npos and it takes the rest. Classes are gathered as "a b "
      // and set in one call after the loop.
      size_t next = element_text.find_first_of("#.", k + 1);
      size_t count = next == std::string::npos ? std::string::npos : next - k - 1;
      std::u16string name = Widen(element_text.substr(k + 1, count));
      if (element_text[k] == '#') {
        element->SetId(name.c_str());
      } else {
        classes += name + u" ";
      }
      k = next;
    }
    if (!classes.empty()) element->SetClassName(classes.c_str(), document);
    parent = element;
  }
  // Reached with no element when the path is empty or holds only separators.
  if (!element) *error = "empty path";
  return element;
}

void PrintLookups(StyleEngine* engine, HTMLElement* element) {
  for (int32_t p = 0; p < kCssPropertyCount; ++p) {
    CssValue value;
    // A negative answer means there is nothing to print for the property. An answer of 1 becomes
    // the kCssInherit flag, so CssDeclarationText can write it like a parsed declaration.
    int answer = engine->LookupValue(element, p, &value);
    if (answer < 0) continue;
    CssDeclaration d{p, value, answer == 1 ? static_cast<uint32_t>(kCssInherit) : 0u};
    std::string line = CssDeclarationText(d) + "\n";
    std::fputs(line.c_str(), stdout);
  }
}

struct Sheet {
  std::string path;
  bool style;
};

int RunCss(int argc, char** argv) {
  // Zero stands for no --chunk, and each linked sheet then goes in as one piece.
  int64_t chunk = 0;
  std::string base_text;
  bool style = false;
  bool lookup = false;
  std::string lookup_path;
  std::vector<Sheet> sheets;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--chunk" && i + 1 < argc) {
      char* end = nullptr;
      chunk = std::strtoll(argv[++i], &end, 10);
      // Trailing text such as "12x" fails on *end, and empty text reads as 0 and fails the lower
      // bound. The upper bound keeps the later cast to int32_t in range.
      if (!end || *end || chunk < 1 || chunk > 0x3FFFFFFF) {
        return headless::Fail(kCommand, "bad chunk size " + headless_quote(argv[i]));
      }
    } else if (argument == "--base" && i + 1 < argc) {
      base_text = argv[++i];
    } else if (argument == "--style") {
      style = true;
    } else if (argument == "--lookup" && i + 1 < argc) {
      lookup = true;
      lookup_path = argv[++i];
    } else if (argument.size() > 2 && argument.compare(0, 2, "--") == 0) {
      // An option that needs a value but comes last also ends here. A bare "--" does not: it is
      // taken as a file path.
      return headless::Fail(kCommand, kUsage);
    } else {
      sheets.push_back(Sheet{argument, style});
    }
  }
  if (sheets.empty()) return headless::Fail(kCommand, kUsage);

  InstallEngineServices();
  Url given_base;
  // An empty --base counts as none, and each file's own address is used.
  if (!base_text.empty() && given_base.Parse(Widen(base_text).c_str(), nullptr) != 0) {
    return headless::Fail(kCommand, "bad base address " + headless_quote(base_text));
  }
  auto* document = new HTMLDocument();
  StyleEngine* engine = document->GetStyleEngine();
  RulePrinter printer;
  if (!lookup) engine->SetListener(&printer);

  for (const Sheet& sheet : sheets) {
    std::string bytes;
    if (!charset_text::ReadFile(sheet.path.c_str(), &bytes)) {
      delete document;
      return headless::Fail(kCommand, "cannot read " + sheet.path);
    }
    // UTF-8 never decodes to more UTF-16 units than it has bytes, so this bound also keeps total
    // within int32_t.
    if (bytes.size() > 0x3FFFFFFF) {
      delete document;
      return headless::Fail(kCommand, "file too large");
    }
    Url file_base;
    if (base_text.empty()) {
      char* absolute = realpath(sheet.path.c_str(), nullptr);
      // When realpath fails, the path is used as given; freeing the null result does nothing.
      std::string address = std::string("file://") + (absolute ? absolute : sheet.path.c_str());
      std::free(absolute);
      file_base.Parse(Widen(address).c_str(), nullptr);
    }
    const Url* base = base_text.empty() ? &file_base : &given_base;
    std::u16string text = Widen(bytes);
    int32_t total = static_cast<int32_t>(text.size());
    // Called around each sheet but not between its pieces, which must continue one another.
    engine->BeginStyleSheet();
    if (sheet.style) {
      engine->ParseStyleSheet(text.c_str(), total, kCssOriginStyleElement, base, 1);
    } else {
      // An empty file gets a piece size of 1, and the do loop still makes one call, with length 0
      // and the last-piece flag set. With total 10 and chunk 4 the lengths are 4, 4 and 2, and
      // only the third call has the flag, as 8 + 2 >= 10.
      int32_t piece = chunk > 0 ? static_cast<int32_t>(chunk) : (total > 0 ? total : 1);
      int32_t start = 0;
      do {
        int32_t n = total - start < piece ? total - start : piece;
        engine->ParseStyleSheet(text.c_str() + start, n, kCssOriginLinked, base, start + n >= total);
        start += n;
      } while (start < total);
    }
    engine->BeginStyleSheet();
  }
  std::fflush(stdout);

  int result = 0;
  if (lookup) {
    std::string error;
    // The path is built after the parse, so a mistake in it is reported only once every file has
    // been read.
    if (HTMLElement* element = BuildPath(document, lookup_path, &error)) {
      PrintLookups(engine, element);
    } else {
      result = headless::Fail(kCommand, error);
    }
  }
  // The printer is a local object, so the engine lets go of it before the document is deleted.
  engine->SetListener(nullptr);
  delete document;
  return result;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("css",
                          "css [--chunk N] [--base URL] [--style] FILE... [--lookup PATH]   the rules "
                          "of style sheets, or the store's answers for an element",
                          RunCss)
