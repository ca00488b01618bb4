/*
 * Keeps one run of a text node measured, cut, styled and drawn. Work on the run's text starts in
 * Prepare, which binds the node's shared TextMeasure to the current text, context and font; span_
 * then answers over that measure. The split methods turn a width or a break into a position for
 * SplitAt, and SplitTextRunAt calls back RunAfter and Rebind to make the two parts. A new style or
 * manager leads to Remeasure, which renews the size within the same bounds.
 */
#include "layout/text_display.h"

#include "document/engine_event.h"
#include "document/html_document.h"
#include "document/html_flow_element.h"
#include "document/html_names.h"
#include "document/text_node.h"
#include "layout/display_manager.h"
#include "layout/render_context.h"
#include "layout/text_style.h"
#include "platform/speech_words.h"

TextDisplay::TextDisplay(HTMLTextNode* node) : InlineFlowDisplay(nullptr) { SetTextNode(node); }

TextDisplay::~TextDisplay() {
  if (style_ != nullptr) style_->Release();
  style_ = nullptr;
}

// The cast is unchecked: element_ must hold a text node or null.
HTMLTextNode* TextDisplay::GetTextNode() const { return static_cast<HTMLTextNode*>(element_); }

void TextDisplay::SetTextNode(HTMLTextNode* node) {
  SetElement(node);
  if (node != nullptr && node->GetParent() != nullptr) TakeParentStyle();
  // With start at -1, Remeasure and SplitAt leave the run alone until Rebind gives it bounds.
  span_ = TextSpan();
}

void TextDisplay::TakeParentStyle() {
  HTMLTextNode* node = GetTextNode();
  HTMLElement* parent = node ? node->GetParent() : nullptr;
  TextStyle* style = parent ? parent->GetTextStyle(1) : nullptr;
  // The new reference is taken before the old one is given up, so a style that is the same object
  // on both sides is not dropped in between.
  if (style_ != nullptr) style_->Release();
  style_ = style;
}

RenderContext* TextDisplay::MeasuringContext(RenderContext* given) const {
  if (given != nullptr) return given;
  if (RenderContext* own = DisplayElement::GetRenderContext()) return own;
  HTMLTextNode* node = GetTextNode();
  HTMLDocument* document = node ? node->GetDocument() : nullptr;
  DisplayManager* view = document ? document->GetView() : nullptr;
  return view ? view->GetRenderContext() : nullptr;
}

TextMeasure& TextDisplay::Prepare(RenderContext* context) {
  // Stands in when there is no node or no measure. It is bound to nothing on each use, so Rebind
  // clamps such a run to start 0, length 0.
  static TextMeasure none;
  HTMLTextNode* node = GetTextNode();
  TextMeasure* m = node ? node->GetTextMeasure() : nullptr;
  if (m == nullptr) {
    none.Bind(nullptr, 0, nullptr, nullptr);
    return none;
  }
  // Covers a node that got its parent after SetTextNode ran.
  if (style_ == nullptr && node->GetParent() != nullptr) TakeParentStyle();
  const FontRecord* font = style_ ? style_->GetFont() : nullptr;
  const char16_t* text = node->GetText();
  // This costs little while nothing differs from the last call, but another context or font drops
  // the sums shared by the node's runs.
  m->Bind(text, text ? static_cast<int32_t>(node->GetLength()) : 0, MeasuringContext(context), font);
  // The text may have changed since the run was bound: keep it inside.
  if (span_.start >= 0 && span_.start + span_.length > m->length()) {
    // If a run at 10 of length 5 finds its text cut to 12 characters, it becomes 10 with length 2;
    // a start beyond the end becomes an empty run at the end.
    span_.Bind(*m, span_.start, span_.length);
    SizeToSpan();
  }
  return *m;
}

TextMeasure& TextDisplay::measure() { return Prepare(nullptr); }

void TextDisplay::SizeToSpan() {
  // Measuring is layout's own business: the parent is not told.
  DisplayElement::SetSize(span_.width, span_.height);
}

void TextDisplay::Rebind(int32_t start, int32_t length, RenderContext* context) {
  TextMeasure& m = Prepare(context);
  span_.Bind(m, start, length);
  SizeToSpan();
}

void TextDisplay::Remeasure(RenderContext* context) {
  if (span_.start < 0) return;
  TextMeasure& m = Prepare(context);
  span_.Measure(m);
  SizeToSpan();
}

const char16_t* TextDisplay::GetDrawnText(int32_t* count) {
  TextMeasure& m = Prepare(nullptr);
  int32_t from = 0, n = 0;
  if (span_.start >= 0) span_.DrawnRange(m, &from, &n);
  *count = n;
  return n > 0 ? m.text() + from : nullptr;
}

TextDisplay* TextDisplay::RunAfter() {
  HTMLTextNode* node = GetTextNode();
  TextDisplay* after = node ? node->GetTextDisplay(this) : nullptr;
  // SplitTextRunAt takes null as a refusal and leaves this run's bounds as they were.
  if (after == nullptr) return nullptr;
  // The real tree parent is needed here: GetParent may answer the display of a label's target, and
  // the rest would be inserted there.
  DisplayElement* parent = DisplayElement::parent();
  if (parent != nullptr) {
    // Right after this run, so the parent's displays stay in text order.
    if (after->DisplayElement::parent() != nullptr)
      after->DisplayElement::parent()->RemoveChild(after);
    parent->InsertAfter(this, after);
  }
  return after;
}

int TextDisplay::SplitAt(int32_t i, LayoutUnit** first, LayoutUnit** rest) {
  // Prepare comes before the test because it may shorten the run. Cutting "ab cd" at 2 drops the
  // space and gives "ab" and "cd"; cutting "a-b" at 1 keeps the hyphen and gives "a-" and "b".
  Prepare(nullptr);
  if (span_.start < 0) return 0;
  return SplitTextRunAt(this, i, first, rest);
}

int TextDisplay::SplitToWidth(int32_t width, LayoutUnit** first, LayoutUnit** rest) {
  int32_t cut = span_.WidthCut(Prepare(nullptr), width);
  return cut < 0 ? 0 : SplitAt(cut, first, rest);
}

int TextDisplay::SplitAtFirstBreak(LayoutUnit** first, LayoutUnit** rest) {
  return SplitAt(span_.first_break, first, rest);
}

int TextDisplay::SplitAtCarriedBreak(LayoutUnit** first, LayoutUnit** rest) {
  return SplitAt(span_.last_break, first, rest);
}

// Each of these prepares the measure first, so the span reads characters and font from the node's
// present state.
int TextDisplay::GetBreakFlags() { return span_.BreakFlags(Prepare(nullptr)); }
int32_t TextDisplay::GetBaseline() { return span_.Baseline(Prepare(nullptr)); }
int TextDisplay::CanBreakBefore() { return span_.CanBreakBefore(Prepare(nullptr)); }
int TextDisplay::CanBreakAfter() { return span_.CanBreakAfter(Prepare(nullptr)); }
int32_t TextDisplay::GetRequiredWidth() { return span_.RequiredWidth(Prepare(nullptr)); }

void TextDisplay::TrimLeadingSpace() {
  if (span_.StartsWithSpace(Prepare(nullptr))) Rebind(span_.start + 1, span_.length - 1);
}

void TextDisplay::TrimTrailingSpace() {
  // One space goes per call, and only the bounds move, not the node's text. A run of a single
  // space ends up with length 0 and width 0.
  if (span_.EndsWithSpace(Prepare(nullptr))) Rebind(span_.start, span_.length - 1);
}

int TextDisplay::UpdateFromElement() {
  HTMLTextNode* node = GetTextNode();
  HTMLElement* parent = node ? node->GetParent() : nullptr;
  TextStyle* style = parent ? parent->GetTextStyle(1) : nullptr;
  // An equal style keeps the held reference, so the one just fetched must be released here.
  if (style_ != nullptr && style_->Equals(style) == 1) {
    if (style != nullptr) style->Release();
    return 0;
  }
  if (style_ == nullptr && style == nullptr) return 0;
  if (style_ != nullptr) style_->Release();
  style_ = style;
  // Without a context the run would measure as 0 by 0, so its old size stays until one is
  // available.
  if (MeasuringContext(nullptr) != nullptr) Remeasure(nullptr);
  return 1;
}

void TextDisplay::AttachDisplay(DisplayElement* parent, DisplayElement* before) {
  DisplayManager* manager = DisplayElement::GetManager();
  InlineFlowDisplay::AttachDisplay(parent, before);
  // Another manager can mean another context. UpdateFromElement does not measure when the style is
  // equal, so Remeasure is called in any case.
  if (DisplayElement::GetManager() != manager) {
    UpdateFromElement();
    Remeasure(nullptr);
  }
}

void TextDisplay::AdoptManager(DisplayElement* display) {
  DisplayManager* manager = DisplayElement::GetManager();
  InlineFlowDisplay::AdoptManager(display);
  if (DisplayElement::GetManager() != manager) {
    UpdateFromElement();
    Remeasure(nullptr);
  }
}

void TextDisplay::Draw(int32_t x, int32_t y, int32_t, int32_t, RenderContext* context) {
  HTMLTextNode* node = GetTextNode();
  if (node == nullptr) return;
  // The page text: the node's whole text, once, from its first run, hidden
  // or not and wherever it lies.
  if (SpeakPageRequestFlag.load() == 1 && span_.start == 0) {
    const char16_t* text = node->GetText();
    if (text != nullptr) CaptureNodeText(text, static_cast<int32_t>(node->GetLength()), 0);
  }
  if (IsHiddenBox() || context == nullptr || style_ == nullptr) return;
  const Rect& rect = DisplayElement::rect();
  Rect placed{x, y, SaturatingAdd(x, rect.right - rect.left), SaturatingAdd(y, rect.bottom - rect.top)};
  Rect clip;
  context->GetClip(&clip);
  if (!RectsOverlap(placed, clip)) return;
  int32_t count = 0;
  const char16_t* text = GetDrawnText(&count);
  if (text == nullptr || count <= 0 || style_->GetFont() == nullptr) return;
  // The inset uses up the 2 pixels that measuring adds: text 40 wide has a 42 wide rectangle, and
  // at x 100 it is drawn from 101 to 141.
  Rect inside{SaturatingAdd(placed.left, 1), SaturatingAdd(placed.top, 1),
              SaturatingAdd(placed.right, -1), SaturatingAdd(placed.bottom, -1)};
  style_->DrawTextInRect(inside, text, count, context);
}

int TextDisplay::HandleEvent(EngineEvent* event) {
  HTMLTextNode* node = GetTextNode();
  if (node == nullptr || event == nullptr) return kEventNotHandled;
  return PostEvent(node, *event);
}

DisplayElement* TextDisplay::GetParent() {
  HTMLTextNode* node = GetTextNode();
  HTMLElement* parent = node ? node->GetParent() : nullptr;
  // A label with no target, or whose target has no display, falls through to the ordinary parent.
  if (parent != nullptr && parent->GetElementType() == kElementLabel) {
    HTMLElement* target = static_cast<HTMLLabelElement*>(parent)->GetTarget();
    if (DisplayElement* display = target ? target->GetExistingDisplay() : nullptr) return display;
  }
  return DisplayElement::GetParent();
}
