#include "document/html_names.h"

#include <array>
#include <cstring>
#include <vector>

#include "document/html_tokenizer.h"

const char* const TagNameTable[kTagCount] = {
    "a", "abbr", "acronym", "address", "applet", "area", "b", "base", "basefont", "bdo",
    "big", "blockquote", "body", "br", "button", "caption", "center", "cite", "code",
    "col", "colgroup", "dd", "del", "dfn", "dir", "div", "dl", "dt", "em", "fieldset",
    "font", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "html",
    "i", "iframe", "img", "input", "ins", "isindex", "kbd", "label", "legend", "li",
    "link", "map", "menu", "meta", "nobr", "noframes", "noscript", "object", "ol",
    "optgroup", "option", "p", "param", "pre", "q", "s", "samp", "script", "select",
    "small", "spacer", "span", "strike", "strong", "style", "sub", "sup", "table",
    "tbody", "td", "textarea", "tfoot", "th", "thead", "title", "tr", "tt", "u", "ul",
    "var",
};

const char* const AttributeNameTable[kAttributeCount] = {
    "abbr", "accept-charset", "accept", "accesskey", "action", "align", "alink", "alt",
    "archive", "axis", "background", "bgcolor", "border", "cellpadding", "cellspacing",
    "char", "charoff", "charset", "checked", "cite", "class", "classid", "clear", "code",
    "codebase", "codetype", "color", "cols", "colspan", "compact", "content", "coords",
    "data", "datetime", "declare", "defer", "dir", "disabled", "enctype", "eventhandler",
    "face", "for", "frame", "frameborder", "headers", "height", "href", "hreflang",
    "hspace", "http-equiv", "id", "ismap", "label", "lang", "language", "link",
    "longdesc", "marginheight", "marginwidth", "maxlength", "media", "method", "multiple",
    "name", "nobackground", "nohref", "noresize", "noshade", "notab", "nowrap", "object",
    "onblur", "onchange", "onclick", "ondblclick", "onfocus", "onkeydown", "onkeypress",
    "onkeyup", "onload", "onmousedown", "onmousemove", "onmouseout", "onmouseover",
    "onmouseup", "onreset", "onselect", "onsubmit", "onunload", "profile", "prompt",
    "quarantine", "readonly", "rel", "rev", "rows", "rowspan", "rules", "scheme", "scope",
    "scrolling", "selected", "shape", "size", "span", "src", "standby", "start", "style",
    "summary", "tabindex", "target", "text", "title", "type", "usemap", "valign", "value",
    "valuetype", "version", "vlink", "vspace", "width", "wrap",
};

const char* const InputTypeTable[kInputTypeCount] = {
    "button", "checkbox", "file", "hidden", "image", "password", "radio", "reset", "submit", "text",
};

const char* const ImageAlignTable[kImageAlignCount] = {
    "absbottom", "absmiddle", "baseline", "bottom", "center",  "left",
    "middle",    "none",      "right",    "textbottom", "texttop", "top",
};

const char* const VerticalAlignTable[kVerticalAlignCount] = {
    "bottom", "center", "middle", "none", "top",
};

const char* const AreaShapeTable[kAreaShapeCount] = {"circle", "poly", "rect"};

const int32_t TagTypeTable[kTagCount] = {
    kElementAnchor,      // a
    kElementGeneric,     // abbr
    kElementGeneric,     // acronym
    kElementAddress,     // address
    kElementGeneric,     // applet
    kElementArea,        // area
    kElementBold,        // b
    kElementBase,        // base
    kElementGeneric,     // basefont
    kElementGeneric,     // bdo
    kElementBig,         // big
    kElementBlockquote,  // blockquote
    kElementBody,        // body
    kElementBr,          // br
    kElementGeneric,     // button
    kElementGeneric,     // caption
    kElementCenter,      // center
    kElementCite,        // cite
    kElementCode,        // code
    kElementGeneric,     // col
    kElementGeneric,     // colgroup
    kElementDd,          // dd
    kElementDel,         // del
    kElementGeneric,     // dfn
    kElementGeneric,     // dir
    kElementDiv,         // div
    kElementDl,          // dl
    kElementDt,          // dt
    kElementEm,          // em
    kElementGeneric,     // fieldset
    kElementFont,        // font
    kElementForm,        // form
    kElementFrame,       // frame
    kElementFrameSet,    // frameset
    kElementHeading,     // h1
    kElementHeading,     // h2
    kElementHeading,     // h3
    kElementHeading,     // h4
    kElementHeading,     // h5
    kElementHeading,     // h6
    kElementHr,          // hr
    kElementGeneric,     // html
    kElementItalic,      // i
    kElementIFrame,      // iframe
    kElementImg,         // img
    kElementButtonInput, // input
    kElementIns,         // ins
    kElementGeneric,     // isindex
    kElementKbd,         // kbd
    kElementLabel,       // label
    kElementGeneric,     // legend
    kElementLi,          // li
    kElementGeneric,     // link
    kElementMap,         // map
    kElementGeneric,     // menu
    kElementGeneric,     // meta
    kElementNobr,        // nobr
    kElementGeneric,     // noframes
    kElementGeneric,     // noscript
    kElementGeneric,     // object
    kElementList,        // ol
    kElementGeneric,     // optgroup
    kElementOption,      // option
    kElementParagraph,   // p
    kElementGeneric,     // param
    kElementPre,         // pre
    kElementGeneric,     // q
    kElementStrike,      // s
    kElementCode,        // samp
    kElementScript,      // script
    kElementSelect,      // select
    kElementSmall,       // small
    kElementSpacer,      // spacer
    kElementSpan,        // span
    kElementStrike,      // strike
    kElementStrong,      // strong
    kElementStyle,       // style
    kElementGeneric,     // sub
    kElementGeneric,     // sup
    kElementTable,       // table
    kElementGeneric,     // tbody
    kElementTableCell,   // td
    kElementTextArea,    // textarea
    kElementGeneric,     // tfoot
    kElementTableCell,   // th
    kElementGeneric,     // thead
    kElementGeneric,     // title
    kElementTableRow,    // tr
    kElementCode,        // tt
    kElementUnderline,   // u
    kElementList,        // ul
    kElementItalic,      // var
};

namespace {

inline uint32_t FoldAscii(uint32_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Compares the first `length` units of `name` with the 8-bit `entry`: negative
// when the name sorts first, positive when the entry does, 0 for the same name.
int CompareFolded(const char16_t* name, int32_t length, const char* entry) {
  for (int32_t i = 0; i < length; ++i) {
    uint32_t a = name[i];
    uint32_t b = static_cast<unsigned char>(entry[i]);
    if (a == 0 || b == 0 || FoldAscii(a) != FoldAscii(b)) {
      return static_cast<int>(FoldAscii(a)) - static_cast<int>(FoldAscii(b));
    }
  }
  return entry[length] != 0 ? -1 : 0;
}

int32_t NameLength(const char16_t* name, int32_t length) {
  if (length != 0) return length;
  int32_t n = 0;
  while (name[n] != 0) ++n;
  return n;
}

// The tag and attribute names are looked up once for every tag and every
// attribute of a page, so those two tables are also kept as hash indexes.  A
// name is read four units to a 64-bit word: one test of each word rules out
// anything that is not plain ASCII or holds a NUL, folds its capitals and
// feeds the hash, and an entry of the same length is compared word by word.
// They find exactly what a search of the sorted table finds.
template <int32_t kSlots>
class NameIndex {
 public:
  // Names longer than this are in none of the indexed tables.
  static constexpr int32_t kLongest = 24;
  static constexpr int32_t kWords = kLongest / 4;

  NameIndex(const char* const* table, int32_t count) : rest_(static_cast<size_t>(count)) {
    for (int16_t& entry : single_) entry = -1;
    for (int32_t i = 0; i < count; ++i) {
      int32_t length = static_cast<int32_t>(std::strlen(table[i]));
      if (length == 1) single_[static_cast<unsigned char>(table[i][0])] = static_cast<int16_t>(i);
      if (length > kLongest) continue;  // never asked for
      uint64_t words[kWords] = {};
      for (int32_t k = 0; k < length; ++k) {
        words[k / 4] |= static_cast<uint64_t>(static_cast<unsigned char>(table[i][k])) << (16 * (k % 4));
      }
      for (int32_t k = 1; k < kWords; ++k) rest_[static_cast<size_t>(i)][k - 1] = words[k];
      uint32_t slot = SlotOf(words, length);
      while (slots_[slot].id >= 0) slot = (slot + 1) & (kSlots - 1);
      slots_[slot].first = words[0];
      slots_[slot].id = static_cast<int16_t>(i);
      slots_[slot].length = static_cast<int16_t>(length);
    }
  }

  int32_t Find(const char16_t* name, int32_t length) const {
    if (name == nullptr) return -1;
    if (length == 0) {
      while (length <= kLongest && name[length] != 0) ++length;
    }
    if (length <= 0 || length > kLongest) return -1;
    if (length == 1) return name[0] < 0x80 ? single_[Fold(name[0])] : -1;
    // The tables hold ASCII names without a NUL, in lower case.
    if (length <= 4) {
      // Most names: one word, the first of its entry.
      uint64_t word = LoadShort(name, length);
      if (!FoldWord(&word, kHigh >> (16 * (4 - length)))) return -1;
      for (uint32_t slot = SlotOf(&word, length);; slot = (slot + 1) & (kSlots - 1)) {
        const Slot& entry = slots_[slot];
        if (entry.id < 0) return -1;
        if (entry.length == length && entry.first == word) return entry.id;
      }
    }
    uint64_t words[kWords];
    int32_t whole = length / 4;
    for (int32_t k = 0; k < whole; ++k) {
      std::memcpy(&words[k], name + 4 * k, 8);
      if (!FoldWord(&words[k], kHigh)) return -1;
    }
    int32_t used = whole;
    if (int32_t rest = length % 4) {
      uint64_t word = LoadShort(name + 4 * whole, rest);
      // Only the lanes of the name itself count for the NUL test.
      if (!FoldWord(&word, kHigh >> (16 * (4 - rest)))) return -1;
      words[used++] = word;
    }
    for (uint32_t slot = SlotOf(words, length);; slot = (slot + 1) & (kSlots - 1)) {
      const Slot& entry = slots_[slot];
      if (entry.id < 0) return -1;
      if (entry.length != length || entry.first != words[0]) continue;
      const uint64_t* rest = rest_[static_cast<size_t>(entry.id)].data();
      bool same = true;
      for (int32_t k = 1; k < used && same; ++k) same = rest[k - 1] == words[k];
      if (same) return entry.id;
    }
  }

 private:
  static_assert((kSlots & (kSlots - 1)) == 0, "a power of two");
  static constexpr uint64_t kOnes = 0x0001000100010001ull;
  static constexpr uint64_t kHigh = 0x8000800080008000ull;
  struct Slot {
    uint64_t first = 0;  // the first four units, as FoldWord leaves them
    int16_t id = -1;
    int16_t length = 0;
  };
  static uint32_t Fold(uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
  // One to four units as a word, the lanes past them 0.
  static uint64_t LoadShort(const char16_t* units, int32_t count) {
    uint64_t word = 0;
    switch (count) {
      case 4:
        std::memcpy(&word, units, 8);
        break;
      case 3: {
        uint32_t low;
        std::memcpy(&low, units, 4);
        word = low | static_cast<uint64_t>(units[2]) << 32;
        break;
      }
      case 2: {
        uint32_t low;
        std::memcpy(&low, units, 4);
        word = low;
        break;
      }
      default:
        word = units[0];
        break;
    }
    return word;
  }
  // Four units of a name in place in lower case; false when one of them is
  // not ASCII or one of the lanes whose top bit `lanes` has is a NUL.
  static bool FoldWord(uint64_t* word, uint64_t lanes) {
    uint64_t w = *word;
    if (w & (0xFF80 * kOnes)) return false;
    // Each lane is below 0x80 now, so adding to it never reaches the next.
    if ((w - kOnes) & ~w & lanes) return false;
    uint64_t at_least_a = (w + (0x8000 - 'A') * kOnes) & kHigh;
    uint64_t beyond_z = (w + (0x8000 - 'Z' - 1) * kOnes) & kHigh;
    *word = w | ((at_least_a & ~beyond_z) >> 10);  // the top bit moved to 0x20
    return true;
  }
  static uint32_t SlotOf(const uint64_t* words, int32_t length) {
    uint64_t hash = static_cast<uint64_t>(length);
    for (int32_t k = 0; k < (length + 3) / 4; ++k) hash = (hash ^ words[k]) * 0x9E3779B97F4A7C15ull;
    // The top bits of a product depend on every bit of the word.
    return static_cast<uint32_t>(hash >> (64 - __builtin_ctz(kSlots)));
  }
  Slot slots_[kSlots];
  // The units after the first four of each entry, by id.
  std::vector<std::array<uint64_t, kWords - 1>> rest_;
  // The entries of one character (a NUL is none: it stays -1).
  int16_t single_[128];
};

}  // namespace

int32_t LookupHtmlName(const char16_t* name, const char* const* table, int32_t length,
                       int32_t count) {
  if (name == nullptr || table == nullptr || count <= 0) return -1;
  length = NameLength(name, length);
  if (length <= 0) return -1;
  return SearchSortedNames(count, [&](int32_t index) {
    return CompareFolded(name, length, table[index]);
  });
}

int32_t LookupTagId(const char16_t* name, int32_t length) {
  static const NameIndex<256> index(TagNameTable, kTagCount);
  return index.Find(name, length);
}

int32_t LookupAttributeId(const char16_t* name, int32_t length) {
  static const NameIndex<512> index(AttributeNameTable, kAttributeCount);
  return index.Find(name, length);
}

int32_t LookupInputType(const char16_t* name, int32_t length) {
  return LookupHtmlName(name, InputTypeTable, length, kInputTypeCount);
}

int32_t LookupImageAlign(const char16_t* name, int32_t length) {
  return LookupHtmlName(name, ImageAlignTable, length, kImageAlignCount);
}

int32_t LookupVerticalAlign(const char16_t* name, int32_t length) {
  return LookupHtmlName(name, VerticalAlignTable, length, kVerticalAlignCount);
}

int32_t LookupAreaShape(const char16_t* name, int32_t length) {
  return LookupHtmlName(name, AreaShapeTable, length, kAreaShapeCount);
}

const char* GetTagName(int32_t tagId) {
  return (tagId >= 0 && tagId < kTagCount) ? TagNameTable[tagId] : nullptr;
}

const char* GetAttributeNameOrNull(int32_t attributeId) {
  return (attributeId >= 0 && attributeId < kAttributeCount) ? AttributeNameTable[attributeId]
                                                             : nullptr;
}

const char* GetAttributeName(int32_t attributeId) {
  const char* name = GetAttributeNameOrNull(attributeId);
  return name != nullptr ? name : AttributeNameTable[0];
}

const char16_t* GetTokenAttribute(const HtmlToken* token, int32_t attributeId) {
  const char* wanted = GetAttributeNameOrNull(attributeId);
  if (token == nullptr || wanted == nullptr) return nullptr;
  int32_t wantedLength = static_cast<int32_t>(std::strlen(wanted));
  int32_t count = token->attributeCount;
  if (count > HtmlToken::kMaxAttributes) count = HtmlToken::kMaxAttributes;
  for (int32_t i = 0; i < count; ++i) {
    const HtmlTokenAttribute& attribute = token->attributes[i];
    if (attribute.nameLength == wantedLength &&
        CompareFolded(attribute.name, wantedLength, wanted) == 0) {
      return attribute.value;
    }
  }
  return nullptr;
}

void InitTagToken(HtmlToken* token, int32_t tagId) {
  if (token == nullptr) return;
  *token = HtmlToken();
  token->kind = HtmlToken::kTag;
  token->tagKind = HtmlToken::kStartTag;
  token->tagId = tagId;
}
