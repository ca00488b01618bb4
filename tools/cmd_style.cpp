// lorvasil-headless style [--width N] PAGE
//
// PAGE (a file read as UTF-8, or a "local:"/"file:" address loaded as `tree`
// loads it) is built in a browser on a headless port, with its STYLE blocks
// and style attributes applied.  Then one line per element of BODY and below
// (text nodes left out), indented two spaces per level as `tree` indents:
// the tag, ` id="..."` when it has one, and the element's computed answers:
//   display= position= float= clear= visibility= wrap= align= family= size=
//   bold= italic= color= background= decoration= margin=T,R,B,L
//   padding=T,R,B,L border=T,R,B,L border-style=T,R,B,L width= height=
//   outline=STYLE,W,COLOUR list=TYPE,POSITION
// Lengths are pixels through the box metrics with containing width N
// (default 240); size is in points; colours are #rrggbb or none.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/browser.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "layout/box_metrics.h"
#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/font_cache.h"
#include "layout/layout_unit.h"
#include "layout/style_engine.h"
#include "platform/charset.h"
#include "platform/engine_options.h"
#include "platform/sys.h"
#include "tools/charset_text.h"
#include "tools/headless.h"
#include "tools/headless_browser.h"
#include "tools/page_in_browser.h"
#include "tools/transcoder_setting.h"

namespace {

// Loads a page into a headless browser and prints the style answers of its body's elements, one
// line each. RunStyle reads the arguments, sets the engine options and builds the page; PrintTree
// then walks the elements and has PrintElement append each line to a shared string, which is
// written out in chunks. The small helpers turn colours, enumeration values, box sides and UTF-16
// text into printable form. Options have to be in place before the page is built, and the browser
// has to live until the walk is over.
constexpr const char* kCommand = "style";
constexpr const char* kUsage = "usage: style [--width N] PAGE";

std::string Colour(uint32_t rgb) {
  // A set bit anywhere in the top byte means there is no colour to show; 0x00FF8000 passes and
  // prints as #ff8000.
  if (rgb & 0xFF000000u) return "none";
  // Exactly enough for the hash, six digits and the terminating zero.
  char text[8];
  std::snprintf(text, sizeof(text), "#%06x", rgb & 0xFFFFFFu);
  return text;
}

// A value outside the table prints as its number, so an unexpected answer still shows up in the
// output. The count has to match the table's length, as it is the only bound on the index.
std::string Name(const char* const* names, int count, int value) {
  return value >= 0 && value < count ? names[value] : std::to_string(value);
}

std::string Keyword(CssKeywordGroup group, int value) {
  const char* name = GetCssKeywordName(group, static_cast<uint32_t>(value));
  return name ? name : std::to_string(value);
}

// The member pointer lets one loop serve margins, padding and border widths, which differ only in
// the getter called.
std::string Sides(int32_t (BoxMetrics::*get)(int), BoxMetrics* metrics) {
  std::string out;
  for (int side = 0; side < 4; ++side) {
    if (side) out += ",";
    out += std::to_string((metrics->*get)(side));
  }
  return out;
}

std::string Utf8(const char16_t* text) {
  if (text == nullptr) return "";
  size_t length = 0;
  while (text[length]) ++length;
  return WideToUtf8(text, length);
}

void PrintElement(HTMLElement* element, int level, Browser* browser, int32_t width, std::string* out) {
  // These tables are indexed directly by the engine's numeric answers, so the order of their
  // entries matters: a float value of 1 prints as "left".
  static const char* const kDisplays[] = {"atomic", "text",  "frameset", "inline",
                                          "none",   "block", "table",    "line-break"};
  static const char* const kPositions[] = {"static", "absolute", "fixed", "relative"};
  static const char* const kFloats[] = {"none", "left", "right"};
  static const char* const kClears[] = {"none", "left", "right", "both"};
  static const char* const kVisibility[] = {"visible", "hidden", "unset"};
  static const char* const kAligns[] = {"inherit", "left", "center", "right"};
  static const char* const kBorderStyles[] = {"none", "solid", "outset", "inset", "groove", "ridge"};

  out->append(static_cast<size_t>(level) * 2, ' ');
  const char* tag = GetTagName(element->GetTagId());
  std::string name = tag ? tag : "?";
  // Only ASCII a to z change, by subtracting 32, so the result does not depend on the locale.
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  *out += name;
  if (element->GetId()) *out += " id=" + headless_quote(Utf8(element->GetId()));

  BoxMetrics metrics;
  // Binds the metrics to this element and the containing width; the side and length queries below
  // depend on it.
  metrics.Init(element, width);
  // Each getter supplies its part of one font word, and the joined word gives the family, size,
  // bold and italic answers below.
  uint16_t word = static_cast<uint16_t>(element->GetFontFamilyWord() | element->GetFontSizeWord() |
                                        element->GetFontWeightWord() | element->GetFontStyleWord());
  CssValue family{};
  std::string face = "?";
  // The lookup reports success as 0; without a browser, a successful lookup or a text, the family
  // stays "?".
  if (browser && browser->FontWordToCssValue(word, kCssFontFamily, &family) == 0 && family.text)
    face = Utf8(family.text);

  *out += " display=" + Name(kDisplays, 8, element->GetDisplayKind());
  *out += " position=" + Name(kPositions, 4, element->GetPosition());
  *out += " float=" + Name(kFloats, 3, element->GetFloat());
  *out += " clear=" + Name(kClears, 4, element->GetClear());
  *out += " visibility=" + Name(kVisibility, 3, element->GetVisibility());
  *out += " wrap=" + std::to_string(element->IsWrapping());
  *out += " align=" + Name(kAligns, 4, element->GetTextAlign());
  *out += " family=" + headless_quote(face);
  *out += " size=" + std::to_string(FontWordSize(word));
  *out += " bold=" + std::to_string(word & kFontWordBold ? 1 : 0);
  *out += " italic=" + std::to_string(word & kFontWordItalic ? 1 : 0);
  *out += " color=" + Colour(element->GetColor());
  *out += " background=" + Colour(element->GetBackgroundColor());
  *out += " decoration=" + Keyword(kCssGroupDecoration, element->GetTextDecoration());
  *out += " margin=" + Sides(&BoxMetrics::GetMargin, &metrics);
  *out += " padding=" + Sides(&BoxMetrics::GetPadding, &metrics);
  *out += " border=" + Sides(&BoxMetrics::GetBorderWidth, &metrics);
  *out += " border-style=";
  // Sides prints plain numbers, so border styles need their own loop to be shown by name.
  for (int side = 0; side < 4; ++side) {
    if (side) *out += ",";
    *out += Name(kBorderStyles, 6, metrics.GetBorderStyle(side));
  }
  // One variable serves both width and height; the unit is checked first, so auto prints as a word
  // and is never resolved to pixels.
  CssLength length{};
  element->GetCssWidth(&length);
  *out += " width=" + (length.unit == kCssUnitAuto ? std::string("auto")
                                                  : std::to_string(metrics.ResolveLength(length)));
  element->GetCssHeight(&length);
  *out += " height=" + (length.unit == kCssUnitAuto ? std::string("auto")
                                                   : std::to_string(metrics.ResolveLength(length)));
  CssValue outline{};
  element->GetOutlineWidth(&outline);
  // The first word tells how to read the rest: a keyword has its code in words[1] and maps to a
  // pixel width, while anything else is taken as a length starting at index 1.
  int32_t outline_width = outline.words[0] == kCssBorderWidthKeyword
                              ? BorderWidthKeywordPixels(outline.words[1])
                              : metrics.ResolveLength(CssValueLength(outline, 1));
  *out += " outline=" + Keyword(kCssGroupBorderStyle, element->GetOutlineStyle()) + "," +
          std::to_string(outline_width) + "," + Colour(element->GetOutlineColor());
  *out += " list=" + Keyword(kCssGroupListType, element->GetListStyleType()) + "," +
          (element->GetListStylePosition() ? "outside" : "inside");
  *out += "\n";
}

void PrintTree(HTMLElement* root, Browser* browser, int32_t width) {
  std::string out;
  // Pre-order with the depth kept along the way; text nodes are skipped.
  int level = 0;
  // For a BODY holding P (with one text node) and DIV, the level goes 0, 1, 2 for the text, back
  // to 1 on the climb to P, and DIV prints at 1. No recursion is used, so deep pages cost no call
  // depth.
  for (HTMLElement* element = root; element;) {
    if (element->GetElementType() != kElementTextNode) PrintElement(element, level, browser, width, &out);
    // Checked after each node, so the buffer passes 64 KiB by at most one element's line; the
    // write after the loop sends what remains.
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
    HTMLElement* next = element->GetFirstChild();
    if (next) {
      ++level;
    } else {
      // Climbs to the nearest ancestor with a following sibling, undoing one level per step.
      // Stopping at the root keeps the walk from going on to the root's own siblings.
      while (element && element != root && !element->GetNextSibling()) {
        element = element->GetParent();
        --level;
      }
      next = (element && element != root) ? element->GetNextSibling() : nullptr;
    }
    element = next;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

int RunStyle(int argc, char** argv) {
  int32_t width = 240;
  const char* page = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long value = std::strtol(argv[++i], &end, 10);
      // Trailing characters are refused, so "240px" fails, and the range is checked while the
      // value is still a long, before it is narrowed.
      if (!end || *end || value < 0 || value > 100000)
        return headless::Fail(kCommand, std::string("bad width ") + argv[i]);
      width = static_cast<int32_t>(value);
    } else if (page == nullptr && argv[i][0] != '-') {
      page = argv[i];
    } else {
      return headless::Fail(kCommand, kUsage);
    }
  }
  if (page == nullptr) return headless::Fail(kCommand, kUsage);
  if (int failed = ApplyTranscoderSetting(kCommand)) return failed;
  // The options the engine's start-up writes: the page colours and the
  // list indent come from them.
  EngineOptions::SetDefaults();
  // Applied on top of the defaults, so the order of these two calls matters.
  EngineOptions::ApplyShellOptions();
  headless::HeadlessBrowser browser;
  int failed = 0;
  // When no document comes back, failed holds the exit status to return.
  HTMLDocument* document = headless::BuildPageInBrowser(&browser, kCommand, page, &failed);
  if (document == nullptr) return failed;
  // A document without a body prints nothing and still counts as success.
  if (document->GetBody()) PrintTree(document->GetBody(), browser.browser(), width);
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("style",
                          "style [--width N] PAGE   every element's computed style answers",
                          RunStyle)
