#include "document/html_tokenizer.h"

#include <cstring>

#include "document/html_names.h"
#include "platform/xml_char_classes.h"

namespace {

inline bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What each ASCII character is to a tag, looked up once instead of tested
// class by class: tags are read character by character.
enum AsciiClass : uint8_t {
  kClassSpace = 1,        // ends names and unquoted values
  kClassNameStart = 2,    // letters, "_" and ":"
  kClassLenientStart = 4, // digits, "." and "-": name starts when names are lenient
  kClassNameRest = 8,     // what a name runs over after its first character
  kClassTagEnd = 16,      // "<" and ">"
  kClassQuote = 32,
};

struct AsciiClasses {
  uint8_t of[128] = {};
  constexpr AsciiClasses() {
    for (int c = 'a'; c <= 'z'; ++c) of[c] = kClassNameStart | kClassNameRest;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = kClassNameStart | kClassNameRest;
    for (int c = '0'; c <= '9'; ++c) of[c] = kClassLenientStart | kClassNameRest;
    of['_'] = of[':'] = kClassNameStart | kClassNameRest;
    of['.'] = of['-'] = kClassLenientStart | kClassNameRest;
    of[' '] = of['\t'] = of['\n'] = of['\r'] = kClassSpace;
    of['<'] = of['>'] = kClassTagEnd;
    of['"'] = of['\''] = kClassQuote;
  }
};
constexpr AsciiClasses kAscii;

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
  if (c < 0x80) return (kAscii.of[c] & kClassNameRest) != 0;
  return IsLetter(c) || IsDigit(c) || IsCombining(c);
}

// Whether the character ends an unquoted value or a skipped run.
inline bool EndsValue(char16_t c) { return c < 0x80 && (kAscii.of[c] & (kClassSpace | kClassTagEnd)) != 0; }

inline char16_t FoldAscii(char16_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// MatchText with ASCII case ignored.
int32_t MatchTextNoCase(const char16_t* text, int32_t length, const char* pattern) {
  for (int32_t i = 0; pattern[i] != 0; ++i) {
    if (i >= length) return 2;
    if (FoldAscii(text[i]) != FoldAscii(static_cast<unsigned char>(pattern[i]))) return 1;
  }
  return 0;
}

// The index of the first `unit` at or after `from`, or `length`.  Runs are
// read four units at a time: a unit equal to the one sought is found as a
// zero lane of the word XOR four copies of it.
int32_t FindUnit(const char16_t* text, int32_t from, int32_t length, char16_t unit) {
  constexpr uint64_t kOnes = 0x0001000100010001ull;
  constexpr uint64_t kHigh = 0x8000800080008000ull;
  const uint64_t copies = kOnes * unit;
  int32_t n = from;
  while (n + 4 <= length) {
    uint64_t word;
    std::memcpy(&word, text + n, 8);
    word ^= copies;
    if ((word - kOnes) & ~word & kHigh) break;
    n += 4;
  }
  while (n < length && text[n] != unit) ++n;
  return n;
}

int32_t FindLess(const char16_t* text, int32_t from, int32_t length) {
  return FindUnit(text, from, length, u'<');
}

void SetText(HtmlToken* token, int32_t kind, char16_t* text, int32_t length) {
  token->kind = kind;
  token->text = text;
  token->length = length;
}

// The steps of a tag scan (TagScan::phase).
enum TagPhase : int32_t {
  kPhaseNone = 0,
  kPhaseName,            // the tag name
  kPhaseEndSeparators,   // after the name of an end tag that takes no attributes
  kPhaseSeparators,      // before the next attribute
  kPhaseSkipped,         // a run that is no attribute, up to whitespace, "<" or ">"
  kPhaseAttributeName,
  kPhaseBeforeEquals,    // whitespace after an attribute name
  kPhaseAfterEquals,     // whitespace after "="
  kPhaseQuoted,
  kPhaseUnquoted,
  kPhaseAfterAttributes, // at "<", ">" or a character that ended the attributes
  kPhaseClose,
};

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

void ForgetUnfinishedTag(HtmlTokenizer* state) { state->tagScan.phase = kPhaseNone; }

namespace {

// StartsName beyond ASCII.
__attribute__((noinline)) bool StartsWideName(char16_t c, int32_t lenient) {
  if (IsLetter(c)) return true;
  return lenient != 0 && (IsDigit(c) || IsCombining(c));
}

// Whether a name may start with the character: the ASCII answer inline, as
// the tag scan asks it for many characters.
inline bool StartsName(char16_t c, int32_t lenient) {
  if (c < 0x80) {
    uint8_t classes = kAscii.of[c];
    return (classes & kClassNameStart) != 0 || (lenient != 0 && (classes & kClassLenientStart) != 0);
  }
  return StartsWideName(c, lenient);
}

}  // namespace

bool HtmlTokenizer::IsNameChar(char16_t c) const { return StartsName(c, lenientNames); }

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
  // A tag scan kept from the last call goes on only if this call reads a tag.
  const int32_t keptPhase = tagScan.phase;
  tagScan.phase = kPhaseNone;
  int32_t used;
  if (inScript) {
    used = ScanRawText(token, text, length, "script", true);
  } else if (inStyle) {
    used = ScanRawText(token, text, length, "style", false);
  } else {
    used = ScanContent(token, text, length, keptPhase);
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

inline int32_t HtmlTokenizer::ScanContent(HtmlToken* token, char16_t* text, int32_t length,
                                          int32_t keptPhase) {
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
    int32_t n = FindLess(text, 1, length);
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
  int32_t used = ParseTag(token, text, length, keptPhase);
  if (used == 1 && token->tagKind == HtmlToken::kNotATag) {
    // A "<" that starts no tag is text, up to the next "<".
    int32_t n = FindLess(text, 1, length);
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

inline bool HtmlTokenizer::IsSeparator(char16_t c) const {
  if (c < 0x80) {
    uint8_t classes = kAscii.of[c];
    if (classes & (kClassSpace | kClassQuote)) return true;
    if (!skipJunk || (classes & kClassTagEnd)) return false;
    return !StartsName(c, lenientNames);
  }
  return skipJunk && !StartsName(c, lenientNames);
}


// The tag is read in steps that each run over characters until one that
// decides the next step; when the text runs out the step and its offsets are
// kept (TagScan), so that a tag that arrives in pieces is read once.
int32_t HtmlTokenizer::ParseTag(HtmlToken* token, char16_t* text, int32_t length,
                                int32_t keptPhase) {
  // NextToken has cleared the name, the attributes and the tag id.
  token->kind = HtmlToken::kTag;
  token->tagKind = HtmlToken::kNotATag;
  TagScan& s = tagScan;
  bool resumed = keptPhase != kPhaseNone && length >= s.position && text[0] == '<' &&
                 text[1 + s.endTag] == s.first && text[s.position - 1] == s.last;
  if (resumed) {
    s.phase = keptPhase;
  } else {
    // A new scan: the attribute records past the count are never read, so
    // only the scalars start again.
    s.phase = kPhaseNone;
    s.position = s.endTag = s.closedKind = s.nameLength = 0;
    s.itemStart = s.nameEnd = s.valueStart = 0;
    s.quote = s.first = s.last = 0;
    s.attributeCount = 0;
    if (length < 1 || text[0] != '<') return 0;
    s.endTag = length >= 2 && text[1] == '/';
    int32_t start = s.endTag ? 2 : 1;
    if (start >= length || !StartsName(text[start], lenientNames)) return start;
    s.first = text[start];
    s.position = start + 1;
    s.phase = kPhaseName;
    s.closedKind = s.endTag ? HtmlToken::kEndTag : HtmlToken::kStartTag;
  }
  const int32_t name_start = 1 + s.endTag;
  auto store = [&](int32_t value_start, int32_t value_length) {
    if (s.attributeCount >= HtmlToken::kMaxAttributes) return;  // read and dropped
    int32_t* record = s.attributes[s.attributeCount++];
    record[0] = s.itemStart;
    record[1] = s.nameEnd - s.itemStart;
    record[2] = value_start;
    record[3] = value_length;
  };
  int32_t p = s.position;
  for (;;) {
    switch (s.phase) {
      case kPhaseName:
        while (p < length && IsNameRestChar(text[p])) ++p;
        s.nameLength = p - name_start;
        if (p >= length) break;
        // Most tags end right after their name.
        if (text[p] == '>') return FinishTag(token, text, length, p);
        s.phase = (!s.endTag || endTagAttributes) ? kPhaseSeparators : kPhaseEndSeparators;
        continue;
      case kPhaseEndSeparators:
        while (p < length && IsSeparator(text[p])) ++p;
        if (p >= length) break;
        return FinishTag(token, text, length, p);
      case kPhaseSeparators:
        while (p < length && IsSeparator(text[p])) ++p;
        if (p >= length) break;
        s.itemStart = p;
        if (text[p] == '<' || text[p] == '>') {
          s.phase = kPhaseAfterAttributes;
        } else if (StartsName(text[p], lenientNames)) {
          ++p;
          s.phase = kPhaseAttributeName;
        } else {
          s.phase = skipBadAttributes ? kPhaseSkipped : kPhaseAfterAttributes;
        }
        continue;
      case kPhaseSkipped:
        while (p < length && !EndsValue(text[p])) ++p;
        if (p >= length) break;
        s.phase = kPhaseSeparators;
        continue;
      case kPhaseAttributeName:
        while (p < length && IsNameRestChar(text[p])) ++p;
        if (p >= length) break;
        s.nameEnd = p;
        s.phase = kPhaseBeforeEquals;
        continue;
      case kPhaseBeforeEquals:
        while (p < length && IsSpace(text[p])) ++p;
        if (p >= length) break;
        if (text[p] == '=') {
          ++p;
          s.phase = kPhaseAfterEquals;
        } else {
          store(s.itemStart, s.nameEnd - s.itemStart);  // no value: the name stands
          s.phase = kPhaseSeparators;
        }
        continue;
      case kPhaseAfterEquals:
        while (p < length && IsSpace(text[p])) ++p;
        if (p >= length) break;
        if (text[p] == '"' || text[p] == '\'') {
          s.quote = text[p];
          s.valueStart = ++p;
          s.phase = kPhaseQuoted;
        } else if (text[p] == '<' || text[p] == '>') {
          store(s.itemStart, s.nameEnd - s.itemStart);
          s.phase = kPhaseSeparators;
        } else {
          s.valueStart = p;
          s.phase = kPhaseUnquoted;
        }
        continue;
      case kPhaseQuoted:
        p = FindUnit(text, p, length, s.quote);
        if (p >= length) break;
        store(s.valueStart, p - s.valueStart);
        ++p;
        s.phase = kPhaseSeparators;
        continue;
      case kPhaseUnquoted:
        while (p < length && !EndsValue(text[p])) ++p;
        if (p >= length) break;
        store(s.valueStart, p - s.valueStart);
        s.phase = kPhaseSeparators;
        continue;
      case kPhaseAfterAttributes:
        // A start tag closed by "/>" (only seen without junk skipping, which
        // otherwise steps over the "/").
        if (!s.endTag && text[p] == '/') {
          s.closedKind = HtmlToken::kEmptyTag;
          ++p;
        }
        s.phase = kPhaseClose;
        continue;
      case kPhaseClose:
        if (p >= length) break;
        return FinishTag(token, text, length, p);
      default:
        s.phase = kPhaseNone;
        return 0;
    }
    // The text ran out: keep the step for the text that follows.
    s.position = p;
    s.last = text[p - 1];
    FillTagToken(token, text);
    return p;
  }
}

inline int32_t HtmlTokenizer::FinishTag(HtmlToken* token, char16_t* text, int32_t length,
                                        int32_t position) {
  TagScan& s = tagScan;
  FillTagToken(token, text);
  s.phase = kPhaseNone;
  if (position < length && text[position] == '>') {
    token->tagKind = s.closedKind;
    return position + 1;
  }
  if (position < length && text[position] == '<' && tagEndsAtLess) {
    token->tagKind = s.closedKind;
    return position;
  }
  return position;  // not a tag
}

inline void HtmlTokenizer::FillTagToken(HtmlToken* token, char16_t* text) const {
  const TagScan& s = tagScan;
  token->name = text + 1 + s.endTag;
  token->nameLength = s.nameLength;
  token->attributeCount = s.attributeCount;
  for (int32_t i = 0; i < s.attributeCount; ++i) {
    HtmlTokenAttribute& attribute = token->attributes[i];
    attribute.name = text + s.attributes[i][0];
    attribute.nameLength = s.attributes[i][1];
    attribute.value = text + s.attributes[i][2];
    attribute.valueLength = s.attributes[i][3];
  }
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
            if (i == 0) return ParseTag(token, text, length, 0);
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
