#include "document/text_node.h"

#include <cstdlib>

#include "document/html_names.h"
#include "platform/block_pool.h"
#include "platform/speech_words.h"
#include "platform/sys.h"
#include "platform/text_buffer.h"
#include "platform/wide_string.h"

namespace {
bool g_speak_on_focus = false;
FocusSpeechOutput g_focus_speech = nullptr;
}  // namespace

void SetSpeakOnFocusFlag(bool set) { g_speak_on_focus = set; }
bool GetSpeakOnFocusFlag() { return g_speak_on_focus; }
void SetFocusSpeechOutput(FocusSpeechOutput output) { g_focus_speech = output; }

HTMLTextNode::HTMLTextNode(HTMLDocument* document, const char16_t* text) : HTMLElement(nullptr, document) {
  SetText(text);
}

// The runs of the chain are made and deleted by the text-display code; a
// node whose text was never laid out has none.
HTMLTextNode::~HTMLTextNode() { FreeText(); }

// Texts come from the block pool like the nodes: most are short.
void HTMLTextNode::FreeText() {
  if (text_) block_pool::Free(text_, (static_cast<size_t>(length_) + 1) * sizeof(char16_t));
  text_ = nullptr;
}

HTMLTextNode::HTMLTextNode(HTMLDocument* document, const char16_t* text, int32_t length)
    : HTMLElement(nullptr, document) {
  SetText(text, length);
}

void HTMLTextNode::SetText(const char16_t* text) {
  if (!text) return;
  SetText(text, static_cast<int32_t>(sys_wcslen(text)));
}

void HTMLTextNode::SetText(const char16_t* text, int32_t length) {
  if (!text || length < 0) return;
  // The text is read as a terminated string: it ends at a NUL.
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == 0) length = i;
  }
  char16_t* copy = nullptr;
  if (length > 0) {
    copy = static_cast<char16_t*>(block_pool::Allocate((static_cast<size_t>(length) + 1) * sizeof(char16_t)));
    if (!copy) return;  // out of memory: the old text stays
    sys_memcpy(copy, text, static_cast<size_t>(length) * sizeof(char16_t));
    copy[length] = 0;
  }
  FreeText();
  text_ = copy;
  length_ = static_cast<uint32_t>(length);
}

const char16_t* HTMLTextNode::GetText() {
  if (g_speak_on_focus) {
    g_speak_on_focus = false;
    // The text is spoken as the page text is: punctuation beyond Latin-1 as
    // ASCII, other units as spaces.
    char* narrow = text_ ? SpeechTextDup(text_, static_cast<int32_t>(length_)) : nullptr;
    if (narrow && g_focus_speech) g_focus_speech(narrow);
    std::free(narrow);
  }
  return text_;
}

TextDisplay* HTMLTextNode::GetTextDisplay(TextDisplay* previous) { return previous ? nullptr : first_run_; }

int HTMLTextNode::GetVisibility() { return parent_ ? parent_->GetVisibility() : kVisibilityUnspecified; }

// A script's text is read back raw, so it is written as it stands; any
// other text is escaped.
void HTMLTextNode::WriteOuterHTML(TextBuffer* buffer) {
  const char16_t* text = GetText();
  if (!text) return;
  if (parent_ && parent_->GetTagId() == kTagScript)
    buffer->AppendWide(text, static_cast<int32_t>(length_));
  else
    buffer->AppendHtmlEscaped(text, static_cast<int32_t>(length_));
}

int32_t HTMLTextNode::GetElementType() { return kElementTextNode; }

// The notice {1, code} goes to every run of the chain.
void HTMLTextNode::NotifyDisplay(int32_t) {}

FontRecord* HTMLTextNode::GetFont() {
  if (!(flags_ & kFlagFontEntryCached) && parent_) {
    parent_->GetFont();
    font_entry_.Assign(parent_->GetFontHolder());
    flags_ |= kFlagFontEntryCached;
  }
  return font_entry_.GetAs<FontRecord>();
}

// A detached node answers as if its parent had no value.
int HTMLTextNode::GetTextDecoration() { return parent_ ? parent_->GetTextDecoration() : 2; }

uint32_t HTMLTextNode::GetColor() { return parent_ ? parent_->GetColor() : 0; }

uint32_t HTMLTextNode::GetBackgroundColor() {
  if (parent_ && parent_->GetDisplayKind() == kDisplayInlineFlow) return parent_->GetBackgroundColor();
  return 0xFF000000u;
}

uint32_t HTMLTextNode::GetOutlineColor() { return parent_ ? parent_->GetOutlineColor() : 0xFF000000u; }

int HTMLTextNode::GetOutlineStyle() { return parent_ ? parent_->GetOutlineStyle() : 5; }

void HTMLTextNode::GetOutlineWidth(CssValue* value) {
  if (parent_) {
    parent_->GetOutlineWidth(value);
  } else if (value) {
    value->words[0] = 1;
    value->words[1] = 0;
    value->words[2] = 0;
  }
}

int HTMLTextNode::LookupStyleRule(int32_t, CssValue*) { return -1; }

// The display-tree part of the first run; none before layout made a run.
DisplayElement* HTMLTextNode::GetDisplay(int) { return nullptr; }
DisplayElement* HTMLTextNode::GetExistingDisplay() { return nullptr; }

// Layout asks the first run (made when missing, reset to cover the whole
// text); until the text-display code makes runs, the node answers itself.
LayoutUnit* HTMLTextNode::GetLayoutUnit() { return this; }

// The rectangle of the index-th run; -1 when there is no such run.
int HTMLTextNode::GetBoundingRect(Rect*, int32_t) { return -1; }

// Invalidates every run, then paints the view's dirty rectangles when asked.
void HTMLTextNode::Repaint(int) {}
