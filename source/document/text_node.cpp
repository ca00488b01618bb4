#include "document/text_node.h"

#include <cstdlib>
#include <new>

#include "document/html_document.h"
#include "document/html_names.h"
#include "layout/display_manager.h"
#include "layout/text_display.h"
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

// The runs of the chain go one by one (a long chain must not unwind
// recursively), before the text they point into.
HTMLTextNode::~HTMLTextNode() {
  if (layout_) {
    for (TextDisplay* run = layout_->first_run; run != nullptr;) {
      TextDisplay* next = run->GetNextRun();
      delete run;
      run = next;
    }
    layout_->first_run = nullptr;
    delete layout_->measure;
    layout_->~LayoutFields();
    block_pool::Free(layout_, sizeof(LayoutFields));
    layout_ = nullptr;
  }
  FreeText();
}

HTMLTextNode::LayoutFields* HTMLTextNode::MakeLayoutFields() {
  if (!layout_) {
    if (void* block = block_pool::Allocate(sizeof(LayoutFields))) layout_ = new (block) LayoutFields();
  }
  return layout_;
}

// Texts come from the block pool like the nodes: most are short.
void HTMLTextNode::FreeText() {
  if (length_ > kShortText) block_pool::Free(text_, (static_cast<size_t>(length_) + 1) * sizeof(char16_t));
  text_ = nullptr;
  length_ = 0;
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
  if (static_cast<uint32_t>(length) > kShortText) {
    copy = static_cast<char16_t*>(block_pool::Allocate((static_cast<size_t>(length) + 1) * sizeof(char16_t)));
    if (!copy) return;  // out of memory: the old text stays
    sys_memcpy(copy, text, static_cast<size_t>(length) * sizeof(char16_t));
    copy[length] = 0;
  }
  // The short text is taken before the old one goes: it may be the old one.
  char16_t short_copy[kShortText + 1] = {};
  if (!copy) sys_memcpy(short_copy, text, static_cast<size_t>(length) * sizeof(char16_t));
  // The measure forgets the old text before it goes (a new text may reuse
  // its memory).
  if (layout_ && layout_->measure) layout_->measure->Bind(nullptr, 0, nullptr, nullptr);
  FreeText();
  if (copy) {
    text_ = copy;
  } else {
    sys_memcpy(short_text_, short_copy, sizeof(short_copy));
  }
  length_ = static_cast<uint32_t>(length);
}

const char16_t* HTMLTextNode::GetText() {
  if (g_speak_on_focus) {
    g_speak_on_focus = false;
    // The text is spoken as the page text is: punctuation beyond Latin-1 as
    // ASCII, other units as spaces.
    const char16_t* text = GetStoredText();
    char* narrow = text ? SpeechTextDup(text, static_cast<int32_t>(length_)) : nullptr;
    if (narrow && g_focus_speech) g_focus_speech(narrow);
    std::free(narrow);
  }
  return GetStoredText();
}

TextDisplay* HTMLTextNode::GetTextDisplay(TextDisplay* previous) {
  TextDisplay* next = previous ? previous->GetNextRun() : FirstRun();
  if (next) return next;
  LayoutFields* layout = MakeLayoutFields();
  if (!layout) return nullptr;
  next = new (std::nothrow) TextDisplay(this);
  if (!next) return nullptr;
  if (previous)
    previous->SetNextRun(next);
  else
    layout->first_run = next;
  return next;
}

TextMeasure* HTMLTextNode::GetTextMeasure() {
  LayoutFields* layout = MakeLayoutFields();
  if (!layout) return nullptr;
  if (!layout->measure) layout->measure = new (std::nothrow) TextMeasure();
  return layout->measure;
}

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
void HTMLTextNode::NotifyDisplay(int32_t code) {
  ControlNotice notice{kNoticeElementChanged, code};
  for (TextDisplay* run = FirstRun(); run; run = run->GetNextRun())
    run->Notify(static_cast<Referable*>(this), &notice);
}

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
DisplayElement* HTMLTextNode::GetDisplay(int) { return FirstRun(); }

// The last of the leading runs that are placed in the display tree.
DisplayElement* HTMLTextNode::GetExistingDisplay() {
  TextDisplay* last = nullptr;
  for (TextDisplay* run = FirstRun(); run && run->DisplayElement::parent(); run = run->GetNextRun())
    last = run;
  return last;
}

// Layout asks the first run (made when missing), reset to cover the whole
// text; the node answers itself only when no run can be made.
LayoutUnit* HTMLTextNode::GetLayoutUnit() {
  TextDisplay* first = GetTextDisplay(nullptr);
  if (!first) return this;
  first->Rebind(0, static_cast<int32_t>(length_));
  return first;
}

// The rectangle of the index-th run, in absolute coordinates when the run is
// placed; -1 when there is no such run.
int HTMLTextNode::GetBoundingRect(Rect* rectangle, int32_t index) {
  TextDisplay* run = FirstRun();
  for (int32_t n = 0; run && n < index; ++n) {
    if (run->GetStart() + run->GetLength() >= static_cast<int32_t>(length_)) return -1;
    run = run->GetNextRun();
  }
  if (!run) return -1;
  Rect rect = run->rect();
  DisplayElement* parent = run->DisplayElement::parent();
  if (parent) {
    int32_t x = 0, y = 0;
    parent->GetChildOrigin(run, &x, &y);
    rect = OffsetRectBy(rect, x - rect.left, y - rect.top);
  }
  if (rectangle) *rectangle = rect;
  return 0;
}

// Invalidates every run, then paints the view's dirty rectangles when asked.
void HTMLTextNode::Repaint(int paint_now) {
  for (TextDisplay* run = FirstRun(); run; run = run->GetNextRun()) run->Invalidate();
  if (!paint_now) return;
  HTMLDocument* document = GetDocument();
  if (DisplayManager* view = document ? document->GetView() : nullptr) view->PaintDirtyRects();
}
