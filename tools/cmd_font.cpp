// lorvasil-headless font [--base 0xHHHH] [--family TEXT] [--size TEXT]
//                        [--style TEXT] [--weight TEXT]
//
// Composes a font word as an element's computed font properties do: each
// TEXT is parsed as the value of its property and applied to the base word
// (default 0x0020, Arial 8 points) by the browser of a headless window.
// Prints the word and its parts, the line height and ascent of the font the
// browser's cache makes for it, and the word read back as the four CSS
// values.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/font_word.h"
#include "platform/atom_table.h"
#include "platform/record_list.h"
#include "platform/wide_string.h"
#include "tools/charset_text.h"
#include "tools/headless.h"
#include "tools/headless_browser.h"

namespace {

constexpr const char* kCommand = "font";
constexpr const char* kUsage =
    "usage: font [--base 0xHHHH] [--family TEXT] [--size TEXT] [--style TEXT] [--weight TEXT]";

struct Given {
  int32_t property;
  const char* option;
  const char* text = nullptr;
  CssValue value{};
};

// The value of `given.text` as its property's: false when it is not one.
bool ParseValue(Given* given, AtomTable* atoms) {
  int32_t length = 0;
  std::vector<char16_t> text = charset_text::DecodeUtf8(given->text, &length);
  RecordList list;
  list.Init(sizeof(CssDeclaration));
  CssParseContext context;
  context.atoms = atoms;
  int32_t added = ParseCssPropertyValue(given->property, text.data(), length, &list, context, 0);
  RecordListIter iter;
  auto* declaration = static_cast<CssDeclaration*>(list.First(&iter));
  if (added != 1 || declaration == nullptr || declaration->flags != 0) return false;
  given->value = declaration->value;
  return true;
}

std::string Format(int32_t property, const CssValue& value) {
  char16_t buffer[256];
  int32_t length = FormatCssValue(buffer, property, value, 256);
  return length < 0 ? std::string("?") : WideToUtf8(buffer, static_cast<size_t>(length));
}

int RunFont(int argc, char** argv) {
  Given given[] = {{kCssFontFamily, "--family"},
                   {kCssFontSize, "--size"},
                   {kCssFontStyle, "--style"},
                   {kCssFontWeight, "--weight"}};
  uint32_t base = kDefaultFontWord;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (i + 1 >= argc) return headless::Fail(kCommand, kUsage);
    const char* text = argv[++i];
    if (option == "--base") {
      char* end = nullptr;
      unsigned long value = std::strtoul(text, &end, 16);
      if (*text == 0 || *end != 0 || value > 0xFFFF || text[0] == '-') {
        return headless::Fail(kCommand, std::string("bad base word \"") + text + "\"");
      }
      base = static_cast<uint32_t>(value);
      continue;
    }
    bool known = false;
    for (Given& each : given) {
      if (option == each.option) {
        each.text = text;
        known = true;
      }
    }
    if (!known) return headless::Fail(kCommand, kUsage);
  }

  AtomTable atoms(31);
  for (Given& each : given) {
    if (each.text != nullptr && !ParseValue(&each, &atoms)) {
      return headless::Fail(kCommand, std::string("not a value of ") + (each.option + 2) + ": " +
                                          headless_quote(each.text));
    }
  }
  headless::HeadlessBrowser host;
  HostBrowser* browser = host.browser();
  auto value_of = [&](int index) { return given[index].text != nullptr ? &given[index].value : nullptr; };
  FontWord word = browser->ComposeFontWord(value_of(0), value_of(1), value_of(2), value_of(3),
                                           static_cast<FontWord>(base));
  std::printf("word 0x%04x family %d size %d bold %d italic %d\n", word, FontWordFamily(word),
              FontWordSize(word), (word & kFontWordBold) ? 1 : 0, (word & kFontWordItalic) ? 1 : 0);
  ObjectReference* font = browser->GetFont(word);
  if (font != nullptr) {
    auto* record = static_cast<const FontRecord*>(font->GetTarget());
    std::printf("font line-height %d ascent %d\n", record->line_height, record->ascent);
  } else {
    std::printf("font none\n");
  }
  std::string css = "css";
  for (const Given& each : given) {
    CssValue value;
    if (browser->FontWordToCssValue(word, each.property, &value) != 0) {
      css += " ?";
      continue;
    }
    std::string text = Format(each.property, value);
    css += " " + (each.property == kCssFontFamily ? headless_quote(text) : text);
  }
  std::printf("%s\n", css.c_str());
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("font",
                          "font [--base 0xHHHH] [--family TEXT] [--size TEXT] [--style TEXT] "
                          "[--weight TEXT]   compose a font word from CSS font values",
                          RunFont)
