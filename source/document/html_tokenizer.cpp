#include "document/html_tokenizer.h"

#include <cstring>

#include "document/html_names.h"
#include "platform/xml_char_classes.h"

namespace {

inline bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline bool IsIdeographic(char16_t c) {
  return (c >= 0x4E00 && c <= 0x9FA5) || c == 0x3007 || (c >= 0x3021 && c <= 0x3029);
}

inline bool IsLetter(char16_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return IsXmlLetter(c) != 0 || IsIdeographic(c);
}

inline bool IsDigit(char16_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return IsXmlDigit(c) != 0;
}

inline bool IsCombining(char16_t c) { return c >= 0x300 && IsXmlCombiningChar(c) != 0; }

// The characters a name runs over after its first one.
inline bool IsNameRestChar(char16_t c) {
  return IsLetter(c) || IsDigit(c) || c == '.' || c == '-' || c == '_' || c == ':' ||
         IsCombining(c);
}

inline char16_t FoldAscii(char16_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// MatchText with ASCII case ignored.
int32_t MatchTextNoCase(const char16_t* text, int32_t length, const char* pattern) {
  for (int32_t i = 0; pattern[i] != 0; ++i) {
    if (i >= length) return 2;
    if (FoldAscii(text[i]) != FoldAscii(static_cast<unsigned char>(pattern[i]))) return 1;
  }
  return 0;
}

// Characters up to whitespace, "<" or ">": a run that cannot be read as an
// attribute and is stepped over.
int32_t ScanToken(const char16_t* text, int32_t length) {
  int32_t n = 0;
  while (n < length && !IsSpace(text[n]) && text[n] != '<' && text[n] != '>') ++n;
  return n;
}

void SetText(HtmlToken* token, int32_t kind, char16_t* text, int32_t length) {
  token->kind = kind;
  token->text = text;
  token->length = length;
}

}  // namespace

// ---------------------------------------------------------------------------
// HtmlToken
// ---------------------------------------------------------------------------

void HtmlToken::Terminate() {
  if (terminated) return;
  if (kind == kText || kind == kComment || kind == kCData) {
    if (text == nullptr) return;
    saved = text[length];
    text[length] = 0;
  } else if (kind == kTag) {
    if (name != nullptr) {
      nameSaved = name[nameLength];
      name[nameLength] = 0;
    }
    int32_t count = attributeCount < kMaxAttributes ? attributeCount : kMaxAttributes;
    for (int32_t i = 0; i < count; ++i) {
      HtmlTokenAttribute& attribute = attributes[i];
      attribute.nameSaved = attribute.name[attribute.nameLength];
      attribute.name[attribute.nameLength] = 0;
      bool valueIsName =
          attribute.value == attribute.name && attribute.valueLength == attribute.nameLength;
      if (attribute.value != nullptr && !valueIsName) {
        attribute.valueSaved = attribute.value[attribute.valueLength];
        attribute.value[attribute.valueLength] = 0;
      }
    }
  } else {
    return;  // declarations carry no text
  }
  terminated = true;
}

void HtmlToken::Restore() {
  if (!terminated) return;
  terminated = false;
  // In the reverse order of Terminate, so that two terminators at one place
  // still give back the original character.
  if (kind == kText || kind == kComment || kind == kCData) {
    text[length] = saved;
    return;
  }
  int32_t count = attributeCount < kMaxAttributes ? attributeCount : kMaxAttributes;
  for (int32_t i = count - 1; i >= 0; --i) {
    HtmlTokenAttribute& attribute = attributes[i];
    bool valueIsName =
        attribute.value == attribute.name && attribute.valueLength == attribute.nameLength;
    if (attribute.value != nullptr && !valueIsName) {
      attribute.value[attribute.valueLength] = attribute.valueSaved;
    }
    attribute.name[attribute.nameLength] = attribute.nameSaved;
  }
  if (name != nullptr) name[nameLength] = nameSaved;
}

// ---------------------------------------------------------------------------
// HtmlTokenizer
// ---------------------------------------------------------------------------

int32_t InitTokenizerState(HtmlTokenizer* state) {
  *state = HtmlTokenizer();
  return 0;
}

void DoneTokenizerState(HtmlTokenizer*) {}

bool HtmlTokenizer::IsNameChar(char16_t c) const {
  if (IsLetter(c) || c == '_' || c == ':') return true;
  return lenientNames != 0 && (IsDigit(c) || c == '.' || c == '-' || IsCombining(c));
}

int32_t HtmlTokenizer::ScanName(const char16_t* text, int32_t length) const {
  if (length < 1 || !IsNameChar(text[0])) return 0;
  int32_t n = 1;
  while (n < length && IsNameRestChar(text[n])) ++n;
  return n;
}

int32_t HtmlTokenizer::MatchText(const char16_t* text, int32_t length, const char* pattern) {
  for (int32_t i = 0; pattern[i] != 0; ++i) {
    if (i >= length) return 2;
    if (text[i] != static_cast<unsigned char>(pattern[i])) return 1;
  }
  return 0;
}

int32_t HtmlTokenizer::NextToken(HtmlToken* token, char16_t* text, int32_t length) {
  if (token == nullptr || text == nullptr || length <= 0) return 0;
  token->terminated = false;
  token->name = nullptr;
  token->nameLength = 0;
  token->attributeCount = 0;
  token->tagId = -1;
  int32_t used;
  if (inScript) {
    used = ScanRawText(token, text, length, "script", true);
  } else if (inStyle) {
    used = ScanRawText(token, text, length, "style", false);
  } else {
    used = ScanContent(token, text, length);
  }
  if (used > 0 && token->kind == HtmlToken::kTag) {
    if (token->tagKind != HtmlToken::kNotATag) {
      token->tagId = LookupTagId(token->name, token->nameLength);
    }
    if (token->tagId == kTagScript || token->tagId == kTagStyle) {
      int32_t& flag = token->tagId == kTagScript ? inScript : inStyle;
      if (token->tagKind == HtmlToken::kStartTag) flag = 1;
      if (token->tagKind == HtmlToken::kEndTag) flag = 0;
    }
  }
  return used;
}

int32_t HtmlTokenizer::ScanContent(HtmlToken* token, char16_t* text, int32_t length) {
  switch (mode) {
    case kModeCData:
      return ScanUntil(token, text, length, HtmlToken::kCData, "]]>");
    case kModeComment:
      return ScanUntil(token, text, length, HtmlToken::kComment, "-->");
    case kModeDeclaration:
      return ScanDeclaration(token, text, length);
    default:
      break;
  }
  if (text[0] != '<') {
    int32_t n = 1;
    while (n < length && text[n] != '<') ++n;
    SetText(token, HtmlToken::kText, text, n);
    return n;
  }
  // A "<" with nothing after it yet may begin a tag, a comment or text.
  if (length == 1) return 0;
  if (text[1] == '!' || text[1] == '?') {
    if (text[1] == '!') {
      if (length == 2) return 0;
      int32_t match = MatchText(text, length, "<!--");
      if (match == 2) return 0;
      if (match == 0) {
        mode = kModeComment;
        return 4 + ScanUntil(token, text + 4, length - 4, HtmlToken::kComment, "-->");
      }
      if (cdataSections) {
        match = MatchText(text, length, "<![CDATA[");
        if (match == 2) return 0;
        if (match == 0) {
          mode = kModeCData;
          return 9 + ScanUntil(token, text + 9, length - 9, HtmlToken::kCData, "]]>");
        }
      }
    }
    mode = kModeDeclaration;
    declarationDepth = 0;
    return 2 + ScanDeclaration(token, text + 2, length - 2);
  }
  int32_t used = ParseTag(token, text, length);
  if (used == 1 && token->tagKind == HtmlToken::kNotATag) {
    // A "<" that starts no tag is text, up to the next "<".
    int32_t n = 1;
    while (n < length && text[n] != '<') ++n;
    SetText(token, HtmlToken::kText, text, n);
    return n;
  }
  return used;
}

int32_t HtmlTokenizer::ScanUntil(HtmlToken* token, char16_t* text, int32_t length, int32_t kind,
                                 const char* terminator) {
  int32_t terminatorLength = static_cast<int32_t>(std::strlen(terminator));
  char16_t first = static_cast<unsigned char>(terminator[0]);
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] != first) continue;
    int32_t match = MatchText(text + i, length - i, terminator);
    if (match == 0) {
      SetText(token, kind, text, i);
      mode = kModeText;
      return i + terminatorLength;
    }
    if (match == 2) {
      // The terminator may be completed by the next text: keep it for then.
      SetText(token, kind, text, i);
      return i;
    }
  }
  SetText(token, kind, text, length);
  return length;
}

int32_t HtmlTokenizer::ScanDeclaration(HtmlToken* token, const char16_t* text, int32_t length) {
  token->kind = HtmlToken::kDeclaration;
  token->text = nullptr;
  token->length = 0;
  for (int32_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    if (c == '[') {
      if (declarationDepth < 32767) ++declarationDepth;
    } else if (c == ']') {
      if (declarationDepth > 0) --declarationDepth;
    } else if (c == '>' && declarationDepth == 0) {
      mode = kModeText;
      return i + 1;
    }
  }
  return length;
}

int32_t HtmlTokenizer::SkipSeparators(const char16_t* text, int32_t length) const {
  int32_t n = 0;
  while (n < length) {
    char16_t c = text[n];
    bool separator = IsSpace(c) || c == '"' || c == '\'' ||
                     (skipJunk && c != '<' && c != '>' && !IsNameChar(c));
    if (!separator) break;
    ++n;
  }
  return n;
}

int32_t HtmlTokenizer::ParseTag(HtmlToken* token, char16_t* text, int32_t length) {
  token->kind = HtmlToken::kTag;
  token->tagKind = HtmlToken::kNotATag;
  token->name = nullptr;
  token->nameLength = 0;
  token->attributeCount = 0;
  token->tagId = -1;
  if (length < 1 || text[0] != '<') return 0;
  bool endTag = length >= 2 && text[1] == '/';
  int32_t position = endTag ? 2 : 1;
  int32_t nameLength = ScanName(text + position, length - position);
  if (nameLength == 0) return position;
  token->name = text + position;
  token->nameLength = nameLength;
  position += nameLength;
  position += SkipSeparators(text + position, length - position);

  int32_t closedKind = endTag ? HtmlToken::kEndTag : HtmlToken::kStartTag;
  if (!endTag || endTagAttributes) {
    position += ScanAttributes(token, text + position, length - position);
    position += SkipSeparators(text + position, length - position);
    if (!endTag && position < length && text[position] == '/') {
      closedKind = HtmlToken::kEmptyTag;
      ++position;
    }
  }
  if (position < length && text[position] == '>') {
    token->tagKind = closedKind;
    return position + 1;
  }
  if (position < length && text[position] == '<' && tagEndsAtLess) {
    token->tagKind = closedKind;
    return position;
  }
  // Not closed (possibly not yet: the text may end here).
  return position;
}

int32_t HtmlTokenizer::ScanAttributes(HtmlToken* token, char16_t* text, int32_t length) {
  HtmlTokenAttribute scratch;
  auto next = [&]() -> HtmlTokenAttribute* {
    return token->attributeCount < HtmlToken::kMaxAttributes
               ? &token->attributes[token->attributeCount]
               : &scratch;
  };
  auto stored = [&](HtmlTokenAttribute* attribute) {
    if (attribute != &scratch) ++token->attributeCount;
  };

  int32_t position = 0;
  HtmlTokenAttribute* attribute = next();
  int32_t used = ParseAttribute(attribute, text, length);
  if (used > 0) {
    stored(attribute);
  } else if (skipBadAttributes && length > 0 && text[0] != '<' && text[0] != '>') {
    used = ScanToken(text, length);
  }
  position = used;
  while (used > 0 && position < length) {
    int32_t start = position + SkipSeparators(text + position, length - position);
    attribute = next();
    used = ParseAttribute(attribute, text + start, length - start);
    if (used > 0) {
      stored(attribute);
    } else {
      if (!skipBadAttributes || start >= length || text[start] == '<' || text[start] == '>') {
        break;
      }
      used = ScanToken(text + start, length - start);
    }
    position = start + used;
  }
  return position;
}

int32_t HtmlTokenizer::ParseAttribute(HtmlTokenAttribute* attribute, char16_t* text,
                                      int32_t length) {
  int32_t nameLength = ScanName(text, length);
  if (nameLength == 0) return 0;
  attribute->name = text;
  attribute->nameLength = nameLength;
  attribute->value = text;
  attribute->valueLength = nameLength;
  int32_t position = nameLength;
  while (position < length && IsSpace(text[position])) ++position;
  if (position >= length || text[position] != '=') return nameLength;
  ++position;
  while (position < length && IsSpace(text[position])) ++position;
  if (position >= length) return position;
  char16_t c = text[position];
  if (c == '"' || c == '\'') {
    int32_t end = position + 1;
    while (end < length && text[end] != c) ++end;
    attribute->value = text + position + 1;
    attribute->valueLength = end - position - 1;
    return end < length ? end + 1 : end;
  }
  if (IsSpace(c) || c == '<' || c == '>') return position;  // no value: the name stands
  int32_t end = position;
  while (end < length && !IsSpace(text[end]) && text[end] != '<' && text[end] != '>') ++end;
  attribute->value = text + position;
  attribute->valueLength = end - position;
  return end;
}

int32_t HtmlTokenizer::ScanRawText(HtmlToken* token, char16_t* text, int32_t length,
                                   const char* endName, bool detectComments) {
  int32_t endNameLength = static_cast<int32_t>(std::strlen(endName));
  int32_t i = 0;
  while (i < length) {
    char16_t c = text[i];
    int32_t rest = length - i;
    if (c == '<' && mode != kModeComment) {
      // "<" may begin the end tag (or, in a script, "<!--"): wait for the
      // character after it.
      if (rest < 2) break;
      if (text[i + 1] == '/') {
        int32_t match = MatchTextNoCase(text + i + 2, rest - 2, endName);
        if (match == 2) break;
        if (match == 0) {
          int32_t after = i + 2 + endNameLength;
          if (after >= length) break;
          if (text[after] == '>') {
            if (i == 0) return ParseTag(token, text, length);
            break;
          }
        }
      } else if (detectComments && text[i + 1] == '!') {
        int32_t match = MatchText(text + i, rest, "<!--");
        if (match == 2) break;
        if (match == 0) {
          mode = kModeComment;
          i += 4;
          continue;
        }
      }
    } else if (c == '-' && detectComments && mode == kModeComment) {
      int32_t match = MatchText(text + i, rest, "-->");
      if (match == 2) break;
      if (match == 0) {
        mode = kModeText;
        i += 3;
        continue;
      }
    }
    ++i;
  }
  SetText(token, HtmlToken::kText, text, i);
  return i;
}
