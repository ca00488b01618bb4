#include "layout/css_sheet_parser.h"

#include "layout/css_parser.h"
#include "layout/style_engine.h"
#include "platform/record_list.h"

namespace {

bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
char16_t LowerAscii(char16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c; }

bool IsRuleStart(char16_t c) {
  return IsLetter(c) || IsDigit(c) || c == '-' || c == '_' || c == '#' || c == '.' || c == ':';
}

bool StartsWithNoCase(const char16_t* text, int32_t n, const char* word) {
  for (int32_t i = 0; word[i]; ++i) {
    if (i >= n || LowerAscii(text[i]) != static_cast<unsigned char>(word[i])) return false;
  }
  return true;
}

bool EqualsNoCase(const char16_t* text, int32_t n, const char* word) {
  int32_t i = 0;
  for (; i < n && word[i]; ++i) {
    if (LowerAscii(text[i]) != static_cast<unsigned char>(word[i])) return false;
  }
  return i == n && !word[i];
}

// Scans forward from `position` for one of the stop characters outside
// quotes (a backslash escapes the next character, a line end ends an
// unclosed quote); answers its position, or `end`.
int32_t FindOutsideQuotes(const char16_t* text, int32_t position, int32_t end, const char* stops) {
  char16_t quote = 0;
  for (int32_t i = position; i < end; ++i) {
    char16_t c = text[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (quote) {
      if (c == quote || c == '\n') quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    for (const char* s = stops; *s; ++s) {
      if (c == static_cast<unsigned char>(*s)) return i;
    }
  }
  return end;
}

// From a "{" at `position`: past the "}" that balances it (or the end).
int32_t SkipBlock(const char16_t* text, int32_t position, int32_t end) {
  int32_t depth = 0;
  int32_t i = position;
  while (i < end) {
    i = FindOutsideQuotes(text, i, end, "{}");
    if (i >= end) break;
    if (text[i] == '{') {
      ++depth;
    } else if (--depth <= 0) {
      return i + 1;
    }
    ++i;
  }
  return end;
}

// A statement that is not read: up to and past its ";", or past the block
// it opens; a "}" met first (one that closes an enclosing block) ends it
// and is left for the caller.
int32_t SkipStatement(const char16_t* text, int32_t position, int32_t end) {
  int32_t i = FindOutsideQuotes(text, position, end, ";{}");
  if (i >= end) return end;
  if (text[i] == ';') return i + 1;
  if (text[i] == '}') return i;
  return SkipBlock(text, i, end);
}

// Any name of the comma-separated list starting with "all", "scr" or "han".
bool MediaListAccepted(const char16_t* text, int32_t length) {
  int32_t i = 0;
  while (i < length) {
    while (i < length && (IsSpace(text[i]) || text[i] == ',')) ++i;
    int32_t start = i;
    while (i < length && text[i] != ',') ++i;
    const char16_t* name = text + start;
    int32_t n = i - start;
    if (StartsWithNoCase(name, n, "all") || StartsWithNoCase(name, n, "scr") ||
        StartsWithNoCase(name, n, "han")) {
      return true;
    }
  }
  return false;
}

}  // namespace

void CssSheetParser::Clear() {
  in_comment_ = false;
  star_seen_ = false;
  buffer_.Free();
  buffer_.Init(32);
  depth_ = 0;
  quote_ = 0;
  escape_ = false;
  slash_ = false;
  ends_.clear();
}

// Appends the piece with comments and comment markers removed, keeping
// track of where the complete statements end.
void CssSheetParser::Compact(const char16_t* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    if (in_comment_) {
      if (star_seen_ && c == '/') {
        in_comment_ = false;
        star_seen_ = false;
      } else {
        star_seen_ = c == '*';
      }
      continue;
    }
    if (escape_) {
      buffer_.AppendChar(c);
      escape_ = false;
      continue;
    }
    if (quote_) {
      buffer_.AppendChar(c);
      if (c == '\\') {
        escape_ = true;
      } else if (c == quote_ || c == '\n') {
        quote_ = 0;
      }
      continue;
    }
    if (c == '*' && slash_) {
      // "/*": the "/" already kept goes again.
      buffer_.Truncate(buffer_.GetLength() - 1);
      in_comment_ = true;
      star_seen_ = false;
      slash_ = false;
      continue;
    }
    buffer_.AppendChar(c);
    slash_ = c == '/';
    int32_t n = buffer_.GetLength();
    const char16_t* kept = buffer_.GetText();
    switch (c) {
      case '\\':
        escape_ = true;
        break;
      case '"':
      case '\'':
        quote_ = c;
        break;
      case '{':
        ++depth_;
        break;
      case '}':
        // A stray "}" is a statement of its own; the depth never goes below 0.
        if (depth_ > 0) --depth_;
        if (depth_ == 0) ends_.push_back(n);
        break;
      case ';':
        if (depth_ == 0) ends_.push_back(n);
        break;
      case '-':
        if (n >= 4 && kept[n - 4] == '<' && kept[n - 3] == '!' && kept[n - 2] == '-') {
          buffer_.Truncate(n - 4);
        }
        break;
      case '>':
        if (n >= 3 && kept[n - 3] == '-' && kept[n - 2] == '-') buffer_.Truncate(n - 3);
        break;
      default:
        break;
    }
  }
}

int CssSheetParser::Feed(const char16_t* text, int32_t length, int origin, const Url* base, int final) {
  if (!engine_ || engine_->IsPendingDelete()) return -1;
  if (text && length > 0) Compact(text, length);
  // The statements are parsed from the buffer itself; an import may delete
  // the engine (and this parser with it), after which nothing is touched.
  const char16_t* kept = buffer_.GetText();
  int32_t start = 0;
  for (int32_t end : ends_) {
    if (ParseStatements(kept, start, end, origin, base) < 0) return -1;
    start = end;
  }
  ends_.clear();
  if (final) {
    if (start < buffer_.GetLength() &&
        ParseStatements(kept, start, buffer_.GetLength(), origin, base) < 0) {
      return -1;
    }
    Clear();
  } else if (start > 0) {
    buffer_.DropFront(start);
  }
  return 0;
}

int CssSheetParser::ParseStatements(const char16_t* text, int32_t begin, int32_t end, int origin,
                                    const Url* base) {
  int32_t i = begin;
  while (i < end) {
    while (i < end && IsSpace(text[i])) ++i;
    if (i >= end) break;
    char16_t c = text[i];
    if (c == '}' || c == ';') {
      ++i;  // stray: skipped alone
    } else if (c == '@') {
      int32_t start = ++i;
      while (i < end && (IsLetter(text[i]) || IsDigit(text[i]) || text[i] == '-')) ++i;
      const char16_t* keyword = text + start;
      int32_t n = i - start;
      if (EqualsNoCase(keyword, n, "import")) {
        int32_t statement_end = FindOutsideQuotes(text, i, end, ";{}");
        char16_t url[kCssMaxImportUrl + 1];
        int32_t url_length = 0;
        if (ExtractCssUrl(text + i, statement_end - i, true, url, kCssMaxImportUrl + 1, &url_length) &&
            url_length > 0) {
          if (engine_->StartImport(url, base) < 0) return -1;
        }
        i = SkipStatement(text, i, end);
      } else if (EqualsNoCase(keyword, n, "media")) {
        int32_t open = FindOutsideQuotes(text, i, end, ";{}");
        if (open >= end) {
          i = end;
        } else if (text[open] != '{') {
          i = text[open] == ';' ? open + 1 : open;
        } else if (MediaListAccepted(text + i, open - i)) {
          i = open + 1;  // the rules inside are read as ordinary rules
        } else {
          i = SkipBlock(text, open, end);
        }
      } else {
        i = SkipStatement(text, i, end);
      }
    } else if (IsRuleStart(c)) {
      i = ParseRule(text, i, end, origin, base);
    } else {
      i = SkipStatement(text, i, end);
    }
  }
  return 0;
}

int32_t CssSheetParser::ParseRule(const char16_t* text, int32_t position, int32_t end, int origin,
                                  const Url* base) {
  int32_t open = FindOutsideQuotes(text, position, end, ";{}");
  if (open >= end) return end;
  if (text[open] != '{') return text[open] == ';' ? open + 1 : open;

  // The declarations.
  RecordList declarations;
  declarations.Init(sizeof(CssDeclaration));
  CssParseContext context = engine_->MakeParseContext(base);
  int32_t block_end = open + 1 + ParseCssDeclarationBlock(text + open + 1, end - open - 1, &declarations, context);

  // The selectors, each cut at its limit with its white space trimmed.
  constexpr int32_t kMaxSelectors = 64;
  CssSelector* selectors[kMaxSelectors];
  int32_t count = 0;
  int32_t i = position;
  while (i < open) {
    int32_t comma = i;
    while (comma < open && text[comma] != ',') ++comma;
    int32_t start = i;
    int32_t stop = comma;
    while (start < stop && IsSpace(text[start])) ++start;
    if (stop - start > kCssMaxSelector) stop = start + kCssMaxSelector;
    while (stop > start && IsSpace(text[stop - 1])) --stop;
    if (count == kMaxSelectors) {
      // A long list goes to the store in groups.
      if (declarations.Count() > 0) engine_->AddRules(selectors, count, declarations, origin);
      for (int32_t k = 0; k < count; ++k) engine_->ReleaseSelector(selectors[k]);
      count = 0;
    }
    if (CssSelector* selector = engine_->InternSelector(text + start, stop - start)) {
      selectors[count++] = selector;
    }
    i = comma + 1;
  }
  if (count > 0 && declarations.Count() > 0) engine_->AddRules(selectors, count, declarations, origin);
  for (int32_t k = 0; k < count; ++k) engine_->ReleaseSelector(selectors[k]);
  return block_end;
}
