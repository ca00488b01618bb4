// WriteStack: the one input through which HTML text reaches a document's
// tree builder: the decoded page text of the page load, the text a script
// writes with document.write while the page is parsed, and the text given
// to an element's inner HTML.
//
// Text written while a script runs inside a write is parsed where the script
// stands, before the rest of the page, and a script may itself write
// scripts.  Each nesting level (at most 10) has its own input buffer: a
// write appends to the buffer of its level and parses from it until the
// builder stops; what a nested level could not use (an unfinished tag) is
// put in front of the outer level's remaining text once the script that
// wrote it has finished.  Text a level could not use stays in its buffer and
// is parsed first by the next write at that level.
#pragma once

#include <cstdint>

#include "document/tree_builder.h"

class WriteStack : public TreeBuilder {
 public:
  static constexpr int32_t kMaxLevels = 10;

  enum Flag : uint32_t {
    kFlagInWriteLine = 1,
    kFlagDeleteRequested = 2,
  };

  explicit WriteStack(HTMLElement* root);

  // Appends and parses; answers the length given when the write was taken
  // (the characters used so far when the page named another character
  // set), -1 otherwise.  A script that an earlier write left waiting (an
  // external script still loading) is run first; while it still waits the
  // text is only kept, so the page loader may go on writing, or write
  // nothing (length 0) to try the script again.
  int32_t Write(const char16_t* text, int32_t length);
  int32_t WriteString(const char16_t* text);
  // The text, then a line feed; the sum of the two answers.
  int32_t WriteLine(const char16_t* text);
  // Deletes the stack now, or as soon as the running writes have unwound.
  // Buffered ordinary text becomes text nodes first; text still waiting in
  // the input buffers (an unfinished tag at the end of a page) is dropped.
  void Delete();

  int32_t GetLevel() const { return level_; }
  uint32_t GetWriteFlags() const { return flags_; }
  // The text of a level (1 to 10) not yet used.
  int32_t GetPendingLength(int32_t level) const;

 private:
  ~WriteStack() override = default;
  // Puts what the script of this level's waiting SCRIPT wrote and could not
  // be used yet in front of this level's text; false when that fails.
  bool TakeNextLevelText();
  // After an outermost write: deletes the stack when that was requested.
  bool DeleteIfRequested();

  uint32_t flags_ = 0;
  int32_t level_ = 0;
  HtmlTokenizer tokenizer_;
  TextBuffer buffers_[kMaxLevels];
};

// Makes documents write through WriteStack (HTMLDocument::OpenWriteStream
// and its writes).  Engine start-up calls it; calling it again is harmless.
void InstallWriteStack();
