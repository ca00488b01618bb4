// HTMLTextNode: the leaf of the document tree that carries character data.
// It has no style of its own: every style question goes to its parent.  For
// layout it is cut into text runs (TextDisplay), a chain the node owns.
//
// Reading the text (GetText) while SpeakOnFocusFlag is set first hands an
// 8-bit copy of it to the speech output and clears the flag, so the text of
// a link that has just taken the focus is spoken once, when it is next laid
// out or drawn.
#pragma once

#include <cstdint>

#include "document/html_element.h"

class TextDisplay;
class TextMeasure;

// Set by an anchor that takes the focus.
void SetSpeakOnFocusFlag(bool set);
bool GetSpeakOnFocusFlag();
// Where the text goes: the shell's speech output, installed by the shell.
// Without one the flag is still consumed and nothing is spoken.
using FocusSpeechOutput = void (*)(const char* text);
void SetFocusSpeechOutput(FocusSpeechOutput output);

class HTMLTextNode : public HTMLElement {
 public:
  HTMLTextNode(HTMLDocument* document, const char16_t* text);
  // The node of text[0..length), which need not be terminated.
  HTMLTextNode(HTMLDocument* document, const char16_t* text, int32_t length);
  ~HTMLTextNode() override;

  // Ignores a null text; otherwise stores a copy.
  void SetText(const char16_t* text);
  // Stores a copy of text[0..length), up to a NUL if it holds one.
  void SetText(const char16_t* text, int32_t length);
  // The text (null for an empty node); see the speech note above.
  const char16_t* GetText();
  uint32_t GetLength() const { return length_; }
  // The run after `previous` (the first run when null), made and linked
  // into the chain when there is none; null only without memory.
  TextDisplay* GetTextDisplay(TextDisplay* previous);
  // The measure every run of the node shares (made on first use; null only
  // without memory).
  TextMeasure* GetTextMeasure();

  // LayoutUnit
  int GetDisplayKind() override { return kDisplayText; }
  int GetClear() override { return 0; }
  int GetPosition() override { return 0; }
  int GetFloat() override { return 0; }
  int GetVerticalAlign() override { return 0; }
  int32_t GetOffsetLeft() override { return 0; }
  int32_t GetOffsetTop() override { return 0; }
  int GetVisibility() override;

  // HTMLElement
  void SetInnerHTML(const char16_t*) override {}
  void SetOuterHTML(const char16_t*) override {}
  void WriteInnerHTML(TextBuffer*) override {}
  void WriteOuterHTML(TextBuffer* buffer) override;
  int32_t GetElementType() override;
  int32_t GetZIndex() override { return 0; }
  void FinishElement() override {}
  void NotifyDisplay(int32_t code) override;
  FontRecord* GetFont() override;
  int GetTextDecoration() override;
  uint32_t GetColor() override;
  uint32_t GetBackgroundColor() override;
  uint32_t GetOutlineColor() override;
  int GetOutlineStyle() override;
  void GetOutlineWidth(CssValue* value) override;
  int LookupStyleRule(int32_t property, CssValue* value) override;
  DisplayElement* GetDisplay(int create) override;
  DisplayElement* GetExistingDisplay() override;
  LayoutUnit* GetLayoutUnit() override;
  int GetBoundingRect(Rect* rectangle, int32_t index) override;
  void Repaint(int paint_now) override;

 private:
  void FreeText();
  TextDisplay* FirstRun() const { return layout_ ? layout_->first_run : nullptr; }
  const char16_t* GetStoredText() const {
    return length_ == 0 ? nullptr : length_ <= kShortText ? short_text_ : text_;
  }

  // A text of at most kShortText units (most of the spaces and line breaks
  // between tags) is kept, terminated, in the node itself; a longer one in a
  // pooled block.  Which one is told by the length (0: no text).
  static constexpr uint32_t kShortText = 3;
  uint32_t length_ = 0;
  union {
    char16_t* text_ = nullptr;
    char16_t short_text_[kShortText + 1];
  };
  // What layout keeps for the node: its chain of runs and the measure they
  // share.  A pooled record made when layout first asks (null until then),
  // so a tree that is never laid out carries one pointer for both.
  struct LayoutFields {
    TextDisplay* first_run = nullptr;
    TextMeasure* measure = nullptr;
  };
  // The record, made when missing; null without memory.
  LayoutFields* MakeLayoutFields();
  LayoutFields* layout_ = nullptr;
};
