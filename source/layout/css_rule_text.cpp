/*
 * Builds readable UTF-8 text from parsed selectors and declarations without changing them. A
 * selector chain is walked to its outermost compound and then printed rightwards, one compound at
 * a time; a declaration prints its flags' wording or a value chosen by the property's kind.
 */
#include "layout/css_rule_text.h"

#include "document/html_names.h"
#include "platform/sys.h"
#include "platform/wide_string.h"

namespace {

std::string Utf8(const char16_t* text) { return text ? WideToUtf8(text, sys_wcslen(text)) : std::string(); }

// Null gives an empty string, so an id outside the property table prints as an empty name.
std::string Lower(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

const char* PseudoClassName(int32_t code) {
  switch (code) {
    case kCssPseudoActive: return "active";
    case kCssPseudoHover: return "hover";
    case kCssPseudoLink: return "link";
    case kCssPseudoFirstLetter: return "first-letter";
    case kCssPseudoFirstLine: return "first-line";
    case kCssPseudoFocus: return "focus";
    case kCssPseudoVisited: return "visited";
    default: return "?";
  }
}

std::string CompoundText(const CssSelector* c) {
  std::string out;
  if (c->tag == kCssUnknownTag) {
    out += "?";
  } else if (c->tag != kCssNoTag) {
    out += Lower(GetTagName(c->tag));
  }
  if (c->id) out += "#" + Utf8(c->id);
  if (c->class_name) out += "." + Utf8(c->class_name);
  // Stops at the first empty slot, so the pseudo-classes must fill the array from the front.
  for (int32_t k = 0; k < 3 && c->pseudo[k] != kCssPseudoNone; ++k) {
    out += ":";
    out += PseudoClassName(c->pseudo[k]);
  }
  // Marks a compound whose id or class could not be interned; without it the text would look like
  // a plain, less specific selector.
  if (c->lost_name) out += "(lost)";
  return out.empty() ? "(empty)" : out;
}

}  // namespace

std::string CssSelectorText(const CssSelector* selector) {
  if (!selector) return "(empty)";
  const CssSelector* leftmost = selector;
  while (leftmost->left) leftmost = leftmost->left;
  std::string out;
  // Stops at the given compound even if it has a right neighbour, so a partial chain prints only
  // its own ancestors.
  for (const CssSelector* c = leftmost; c; c = c == selector ? nullptr : c->right) {
    if (!out.empty()) out += " ";
    out += CompoundText(c);
  }
  return out;
}

std::string CssDeclarationText(const CssDeclaration& d) {
  std::string out = Lower(GetCssPropertyName(d.property)) + ": ";
  // The flags come first because such declarations carry no value to format.
  if (d.flags & kCssEmpty) {
    out += "(empty)";
  } else if (d.flags & kCssInherit) {
    out += "inherit";
  } else {
    CssValueKind kind = GetCssPropertyKind(d.property);
    if (kind == kCssKindText) {
      out += QuoteText(Utf8(d.value.text));
    } else if (kind == kCssKindUrl) {
      out += d.value.text ? "url(" + QuoteText(Utf8(d.value.text)) + ")" : std::string("none");
    } else {
      char16_t buffer[kCssMaxValue * 2];
      int32_t n = FormatCssValueByKind(buffer, d.property, d.value, kCssMaxValue * 2);
      // A negative length means the value could not be formatted, so the buffer is not read.
      out += n >= 0 ? Utf8(buffer) : std::string("?");
    }
  }
  if (d.flags & kCssImportant) out += " !important";
  return out;
}
