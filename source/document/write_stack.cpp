/*
 * Feeds text to TreeBuilder::Write through one buffer per nesting level, while a single tokenizer
 * state is shared by all levels. Write raises level_ for its whole run, so a write made by a
 * script that runs inside it lands in the next buffer, and TakeNextLevelText later fetches what
 * that left over. Deletion is held back by flags_ until no write or WriteLine is running.
 */
#include "document/write_stack.h"

#include <new>

#include "document/html_document.h"
#include "platform/sys.h"

WriteStack::WriteStack(HTMLElement* root) : TreeBuilder(root) {
  for (TextBuffer& buffer : buffers_) buffer.Init(32);
  InitTokenizerState(&tokenizer_);
}

int32_t WriteStack::GetPendingLength(int32_t level) const {
  return level >= 1 && level <= kMaxLevels ? buffers_[level - 1].GetLength() : 0;
}

int32_t WriteStack::WriteString(const char16_t* text) {
  return Write(text, text ? static_cast<int32_t>(sys_wcslen(text)) : 0);
}

int32_t WriteStack::Write(const char16_t* text, int32_t length) {
  // Null text is accepted with length 0, which lets a caller retry a waiting script without adding
  // text.
  if ((flags_ & kFlagDeleteRequested) || level_ >= kMaxLevels || length < 0 ||
      (length > 0 && !text)) {
    return -1;
  }
  ++level_;
  TextBuffer& buffer = buffers_[level_ - 1];
  if (length > 0 && buffer.AppendWide(text, length) != 0) {
    --level_;
    return -1;
  }
  int32_t answer = length;
  int32_t used_so_far = 0;
  bool stop = false;
  // If the script still waits, the loop is skipped and the new text stays buffered, yet the answer
  // is the full length.
  if (HasWaitingScript()) {
    if (PollWaitingScript() != 0) {
      stop = true;
    } else if (!TakeNextLevelText() || (flags_ & kFlagDeleteRequested)) {
      stop = true;
    }
  }
  while (buffer.GetLength() > 0 && !stop) {
    int32_t used = TreeBuilder::Write(buffer.GetWritableText(), buffer.GetLength(), &tokenizer_);
    buffer.DropFront(used);
    used_so_far += used;
    // A pass that uses nothing would repeat forever on the same text, so it ends the loop.
    if (used == 0) stop = true;
    int32_t status = GetStatus();
    if (status == kStatusAborted) {
      buffer.Clear();
      ForgetUnfinishedTag(&tokenizer_);
      answer = -1;
      break;
    }
    if (status == kStatusCharsetChanged) {
      buffer.Clear();
      ForgetUnfinishedTag(&tokenizer_);
      // Counts over all passes of this call: passes using 300 and 212 characters answer 512.
      answer = used_so_far;
      break;
    }
    if (status == kStatusWaitingForScript) {
      if (PollWaitingScript() != 0) {
        stop = true;
      } else if (!TakeNextLevelText() || (flags_ & kFlagDeleteRequested)) {
        stop = true;
      }
    } else if (status == kStatusNeedMoreText || status == kStatusStopped) {
      stop = true;
    }
  }
  --level_;
  // After a true answer the object is gone, so no member may be read. The next test covers a
  // deletion still pending because an outer write or WriteLine is running.
  if (DeleteIfRequested()) return -1;
  if (flags_ & kFlagDeleteRequested) return -1;
  return answer;
}

bool WriteStack::TakeNextLevelText() {
  // What the script wrote and the builder could not use yet goes in front of
  // this level's text.
  if (level_ < 1 || level_ >= kMaxLevels || buffers_[level_].GetLength() == 0) return true;
  bool taken = buffers_[level_ - 1].PrependBuffer(buffers_[level_]) == 0;
  buffers_[level_].Clear();
  return taken;
}

int32_t WriteStack::WriteLine(const char16_t* text) {
  // Remembers an enclosing WriteLine, whose flag must survive this one. The flag also keeps the
  // object alive between the two writes.
  uint32_t was_in_line = flags_ & kFlagInWriteLine;
  flags_ |= kFlagInWriteLine;
  int32_t first = WriteString(text);
  int32_t second = Write(u"\n", 1);
  if (!was_in_line) flags_ &= ~kFlagInWriteLine;
  if (DeleteIfRequested()) return first + second;
  return first + second;
}

// True means `this` has been deleted; the caller may then return only local values.
bool WriteStack::DeleteIfRequested() {
  if (!(flags_ & kFlagDeleteRequested) || level_ != 0 || (flags_ & kFlagInWriteLine)) return false;
  delete this;
  return true;
}

// Deletes at once when idle; otherwise it only sets flags, and the outermost call deletes through
// DeleteIfRequested.
void WriteStack::Delete() {
  if (!(flags_ & kFlagInWriteLine) && level_ == 0) {
    if (!(flags_ & kFlagDeleteRequested)) FlushText();
    delete this;
    return;
  }
  flags_ |= kFlagDeleteRequested;
  SetFlags(kModeStopRequested);
}

namespace {

// Answers null when memory runs out.
WriteStack* CreateStack(HTMLElement* root) { return new (std::nothrow) WriteStack(root); }
int32_t WriteToStack(WriteStack* stack, const char16_t* text, int32_t length) {
  return stack->Write(text, length);
}
int32_t WriteLineToStack(WriteStack* stack, const char16_t* text) {
  return stack->WriteLine(text);
}
void DeleteStack(WriteStack* stack) { stack->Delete(); }

bool StackHasWaitingScript(WriteStack* stack) { return stack->HasWaitingScript(); }

const WriteStackOperations kOperations = {CreateStack, WriteToStack, WriteLineToStack,
                                          DeleteStack, StackHasWaitingScript};

}  // namespace

void InstallWriteStack() { SetWriteStackOperations(&kOperations); }
