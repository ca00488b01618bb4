// The incremental HTML tokenizer.
//
// Each call scans one token at the start of the text the caller has so far and
// answers how many characters it used; 0 means the token is not complete and
// the caller must come back with more text behind it.  Nothing is copied and
// nothing is allocated: names, values and text are pointers into the caller's
// buffer, NUL-terminated in place by HtmlToken::Terminate while the caller
// reads them and put back by HtmlToken::Restore before the next scan.
//
// The tokenizer is lenient: a tag may end at the next "<", junk inside a tag is
// skipped, unparsable attributes are stepped over, and an attribute without a
// value takes its own name as value.  The text inside SCRIPT and STYLE is
// passed through raw up to the matching end tag.
//
// How a text is cut into chunks changes nothing but where text runs are split,
// provided the caller treats a result of 0, and a not-a-tag token that reaches
// exactly the end of its text, as "more text needed" while more text may come.
#pragma once

#include <cstdint>

// One attribute of a tag: name and value with the characters that
// HtmlToken::Terminate saved.  A value that is the name itself points at it.
struct HtmlTokenAttribute {
  char16_t* name = nullptr;
  int32_t nameLength = 0;
  char16_t nameSaved = 0;
  char16_t* value = nullptr;
  int32_t valueLength = 0;
  char16_t valueSaved = 0;
};

// One token, reused for every call.
struct HtmlToken {
  // kind
  static constexpr int32_t kText = 0;
  static constexpr int32_t kTag = 1;
  static constexpr int32_t kComment = 2;
  static constexpr int32_t kDeclaration = 3;
  static constexpr int32_t kCData = 4;
  // tagKind
  static constexpr int32_t kStartTag = 0;
  static constexpr int32_t kEndTag = 1;
  static constexpr int32_t kEmptyTag = 2;  // a start tag closed by "/>"
  static constexpr int32_t kNotATag = 4;

  static constexpr int32_t kMaxAttributes = 16;

  int32_t kind = kText;

  // Text, comment and CDATA tokens.
  char16_t* text = nullptr;
  int32_t length = 0;
  char16_t saved = 0;

  // Tag tokens.
  int32_t tagKind = kStartTag;
  char16_t* name = nullptr;
  int32_t nameLength = 0;
  char16_t nameSaved = 0;
  HtmlTokenAttribute attributes[kMaxAttributes];
  int32_t attributeCount = 0;
  int32_t tagId = -1;

  // Set between Terminate and Restore, so that a Restore without a Terminate
  // (or a second Restore) writes nothing.
  bool terminated = false;

  // Writes a NUL after the text, or after the tag name and after each
  // attribute name and value, saving the overwritten characters.  The buffer
  // must be writable with one unit of room after the text passed to NextToken.
  void Terminate();
  // Puts the saved characters back.
  void Restore();
};

// The scanner state, kept across calls for one parse.
struct HtmlTokenizer {
  // mode
  static constexpr int32_t kModeText = 0;
  static constexpr int32_t kModeCData = 1;
  static constexpr int32_t kModeComment = 2;
  static constexpr int32_t kModeDeclaration = 3;

  int32_t mode = kModeText;
  int32_t lenientNames = 1;        // names may begin with a digit, ".", "-" or a combining char
  int32_t endTagAttributes = 1;    // end tags parse attributes like start tags
  int32_t tagEndsAtLess = 1;       // a tag without ">" ends at the next "<"
  int32_t declarationDepth = 0;    // "[" nesting inside a declaration, 0 to 32767
  int32_t skipJunk = 1;            // characters that cannot start a name are skipped in tags
  int32_t skipBadAttributes = 1;   // an attribute that does not parse is stepped over
  int32_t cdataSections = 1;       // "<![CDATA[" opens a CDATA section
  int32_t inScript = 0;            // raw text up to "</script>"
  int32_t inStyle = 0;             // raw text up to "</style>"

  // Where the scan of a tag stopped when the text ran out.  The caller comes
  // back with the same text and more behind it, so the scan goes on from
  // there instead of from the "<": a long tag written in small pieces costs
  // its length once, not once per piece.  Offsets count from the "<".
  struct TagScan {
    int32_t phase = 0;  // 0: none kept
    int32_t position = 0;
    int32_t endTag = 0;
    int32_t closedKind = 0;
    int32_t nameLength = 0;
    int32_t itemStart = 0;   // the attribute or skipped run being read
    int32_t nameEnd = 0;     // end of that attribute's name
    int32_t valueStart = 0;  // start of its value
    char16_t quote = 0;
    char16_t first = 0;  // the first name character and the last one read,
    char16_t last = 0;   // checked before the scan goes on
    int32_t attributeCount = 0;  // attributes stored so far
    int32_t attributes[HtmlToken::kMaxAttributes][4] = {};  // name offset, name length, value offset, value length
  };
  TagScan tagScan;

  // Scans one token at the start of text[0..length) into `token` and answers
  // the characters used; 0 when more text is needed.  Never reads beyond
  // `length` and never writes to the text.
  int32_t NextToken(HtmlToken* token, char16_t* text, int32_t length);

  bool IsNameChar(char16_t c) const;
  // Length of the name at the start of the text, 0 when none starts there.
  int32_t ScanName(const char16_t* text, int32_t length) const;
  // 0 when the whole pattern stands at the text, 1 at the first differing
  // character, 2 when the text ends while everything so far matched.
  static int32_t MatchText(const char16_t* text, int32_t length, const char* pattern);

 private:
  int32_t ScanContent(HtmlToken* token, char16_t* text, int32_t length, int32_t keptPhase);
  int32_t ScanRawText(HtmlToken* token, char16_t* text, int32_t length, const char* endName,
                      bool detectComments);
  int32_t ScanUntil(HtmlToken* token, char16_t* text, int32_t length, int32_t kind,
                    const char* terminator);
  int32_t ScanDeclaration(HtmlToken* token, const char16_t* text, int32_t length);
  // keptPhase: the step at which the last call's tag scan ran out of text
  // (0 none); the text is that call's text with more behind it.
  int32_t ParseTag(HtmlToken* token, char16_t* text, int32_t length, int32_t keptPhase);
  // What is skipped between the parts of a tag: whitespace and quotes, and
  // with junk skipping every character that is not "<", ">" or a name
  // character.
  bool IsSeparator(char16_t c) const;
  // Ends the scan at `position` ("<" or ">" closes the tag) and fills the
  // token's name and attributes from the kept offsets.
  int32_t FinishTag(HtmlToken* token, char16_t* text, int32_t length, int32_t position);
  void FillTagToken(HtmlToken* token, char16_t* text) const;
};

// Forgets a tag scan kept for more text: the caller drops or replaces the
// text it was given instead of adding to it.
void ForgetUnfinishedTag(HtmlTokenizer* state);

// Sets the defaults (text mode, every leniency on, CDATA sections on, outside
// SCRIPT and STYLE); 0.
int32_t InitTokenizerState(HtmlTokenizer* state);
// Nothing to release.
void DoneTokenizerState(HtmlTokenizer* state);
