// The incremental style-sheet parser of a StyleEngine.  Sheet text arrives
// in pieces; each piece is appended to a buffer with comments and the HTML
// comment markers removed, and the statements that are complete are parsed
// and handed to the engine, while the rest waits for the next piece.
//
// Scanning resumes where the previous piece stopped (comment, quote, escape
// and brace depth are kept), so a sheet costs time in proportion to its
// length however it is cut.  A statement ends at a ";" outside braces or at
// the "}" that closes its outermost block (a stray "}" is a statement of its
// own); the scan records each end, and each statement is parsed from its
// own text alone, so the rules cannot depend on where the pieces were cut.
// The final piece parses everything left, closing open blocks as CSS does.  Blocks never nest in the parser:
// an accepted @media block's rules are read as ordinary rules and its
// closing "}" is skipped as a stray one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text_buffer.h"

class StyleEngine;
class Url;

class CssSheetParser {
 public:
  explicit CssSheetParser(StyleEngine* engine) : engine_(engine), buffer_(32) {}
  CssSheetParser(const CssSheetParser&) = delete;
  CssSheetParser& operator=(const CssSheetParser&) = delete;

  // Forgets the buffered text and every scanning state.
  void Clear();
  // 0, or -1 when there is no engine, it is pending deletion, or it was
  // deleted during an import (this parser is gone with it then).
  int Feed(const char16_t* text, int32_t length, int origin, const Url* base, int final);

 private:
  void Compact(const char16_t* text, int32_t length);
  // Parses the statements of text[begin, end); -1 when the engine went away.
  int ParseStatements(const char16_t* text, int32_t begin, int32_t end, int origin, const Url* base);
  int32_t ParseRule(const char16_t* text, int32_t position, int32_t end, int origin,
                    const Url* base);

  StyleEngine* engine_;
  bool in_comment_ = false;
  bool star_seen_ = false;  // the last character inside the comment was "*"
  TextBuffer buffer_;
  // Where the scan of the buffered text stands.
  int32_t depth_ = 0;
  char16_t quote_ = 0;
  bool escape_ = false;
  bool slash_ = false;      // the last character kept was a "/" that may open a comment
  std::vector<int32_t> ends_;  // where the complete statements of the buffer end
};
