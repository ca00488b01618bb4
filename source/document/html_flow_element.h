// HTMLFlowElement and the simple element classes.
//
// HTMLFlowElement is the base of every styled block or inline element that
// lays its children out through the line builder.  The simple classes below
// add a tag-specific default style (their built-in CSS), their element type
// and a few attributes; HR, BR and SPACER are leaves with fixed layout
// answers.  The tree builder makes one object of the matching class for each
// start tag.
//
// A flow element caches the style answers layout asks most (alignment,
// wrapping, decoration, colours, CSS width) and keeps its text style.  A
// flow element that is displayed as a block or placed whole lays out
// through its flow box (FlowDisplay), made on first need and deleted with
// the element; an inline flow or an element not displayed is its own
// layout unit.
#pragma once

#include <cstdint>

#include "document/html_element.h"
#include "document/html_names.h"
#include "document/html_values.h"

class CachedImage;
class FlowDisplay;

// CSS property ids (index in the alphabetical property table) and keyword
// indexes that the built-in default styles answer.
namespace css_id {
constexpr int32_t kClear = 31;
constexpr int32_t kColor = 32;
constexpr int32_t kDisplay = 33;
constexpr int32_t kFloat = 34;
constexpr int32_t kFontFamily = 36;
constexpr int32_t kFontSize = 37;
constexpr int32_t kFontStyle = 38;
constexpr int32_t kFontWeight = 40;
constexpr int32_t kMarginBottom = 51;
constexpr int32_t kMarginLeft = 52;
constexpr int32_t kTextAlign = 68;
constexpr int32_t kTextDecoration = 69;
constexpr int32_t kWhiteSpace = 75;
constexpr int32_t kWidth = 76;
// display group
constexpr uint32_t kDisplayBlockKeyword = 0;
constexpr uint32_t kDisplayInlineKeyword = 1;
constexpr uint32_t kDisplayListItemKeyword = 2;
constexpr uint32_t kDisplayNoneKeyword = 3;
}  // namespace css_id

class HTMLFlowElement : public HTMLElementContainer {
 public:
  HTMLFlowElement(const HtmlToken* tag, HTMLDocument* document);
  ~HTMLFlowElement() override;

  // Not set, block or list-item: block; none: not displayed; inline: inline
  // flow, or an atomic inline box when a fixed CSS width is set.  A floating
  // element that is displayed is placed whole (atomic).
  int GetDisplayKind() override;
  // Break before and after a block.
  int GetBreakFlags() override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  void Notify(void* source, const ControlNotice* notice) override;
  int IsWrapping() override;
  int GetTextAlign() override;
  int GetTextDecoration() override;
  uint32_t GetColor() override;
  uint32_t GetBackgroundColor() override;
  void GetCssWidth(CssLength* length) override;
  int GetOutlineStyle() override;
  int DefaultEventAction(EngineEvent* event) override;
  void ResetLayoutCache() override;
  void ResetStyleCache() override;
  TextStyle* GetTextStyle(int create) override;
  DisplayElement* GetDisplay(int create) override;
  LayoutUnit* GetLayoutUnit() override;
  int GetVerticalAlign() override;

  // The display part of the flow box, made when missing and create is set.
  virtual DisplayElement* GetFlowDisplay(int create);
  // The flow box itself (made the same way), or null.
  FlowDisplay* GetFlowBox(int create);
  // The background picture, or null while none has been handed to the
  // element; the box draws it once it has finished decoding.
  virtual CachedImage* GetBackgroundImage() { return nullptr; }
  // DIV, LI and the P family store it.
  virtual void SetAlign(int32_t align);
  const char16_t* GetBackgroundURL() const {
    RareFields* rare = RareOrNull();
    return rare ? rare->background_url : nullptr;
  }
  // Queries for the flow box: CSS keyword indexes (repeat and scroll when
  // not set) and the positions (0 pixels when not set; the answer is then
  // nonzero).
  int GetBackgroundRepeat();
  int GetBackgroundAttachment();
  int GetBackgroundPositionX(CssLength* length);
  int GetBackgroundPositionY(CssLength* length);

  // Cache-valid bits of the flag word.
  static constexpr uint32_t kFlagWrapCached = 0x20000;
  static constexpr uint32_t kFlagAlignCached = 0x40000;
  static constexpr uint32_t kFlagBackgroundChanged = 0x80000;
  static constexpr uint32_t kFlagColorCached = 0x100000;
  static constexpr uint32_t kFlagDecorationCached = 0x200000;
  static constexpr uint32_t kFlagBackgroundColorCached = 0x400000;
  static constexpr uint32_t kFlagCssWidthCached = 0x10000000;

 protected:
  // The style value of a property: a rule, else the default style; 0 when
  // one of them gave a value.
  int LookupStyleOrDefault(int32_t property, CssValue* value);
  // Answers a keyword default style value.
  static int Keyword(CssValue* value, uint32_t keyword);
  static int Length(CssValue* value, uint32_t unit, int16_t integer);
  // Makes this element's flow box: a plain one here; elements whose box
  // does more (the BODY, list items, table cells) make their own kind.
  virtual FlowDisplay* MakeFlowDisplay();

 private:
  CssLength ReadCssWidth();
  // The background picture's address (null: none) is kept in the element's
  // record of seldom used fields.
  void SetBackgroundURL(const char16_t* url);

  // What layout and drawing keep for the element: the text style, the flow
  // box and the cached CSS width and colours.  A pooled record made when one
  // of them is first set (null until then), so a tree that is never laid
  // out carries one pointer for them.
  struct LayoutFields {
    TextStyle* text_style = nullptr;
    FlowDisplay* flow_box = nullptr;
    CssLength css_width{kCssUnitAuto, 0, 0};  // valid while kFlagCssWidthCached is set
    uint32_t color = 0xFF000000u;             // valid while kFlagColorCached is set
    uint32_t background_color = 0xFF000000u;  // valid while kFlagBackgroundColorCached is set
  };
  // The record, made when missing; null without memory.
  LayoutFields* MakeLayoutFields();

  // Pointers first, the narrow fields last: the classes below add theirs
  // after style_cache_ without padding between.
  LayoutFields* layout_ = nullptr;
  uint8_t style_cache_ = 0;  // bits 0-1 alignment, 2-3 wrapping, 4-6 decoration
};

// For the element class files: replaces an owned text with a copy of
// `value` (null frees it).
void ReplaceOwnedText(char16_t** field, const char16_t* value);

// Defines GetElementType and IsKindOf of a class of the given type.
#define LORVASIL_ELEMENT_TYPE(Name, Base, type)                                         \
  int32_t Name::GetElementType() { return type; }                                      \
  int Name::IsKindOf(int32_t code) { return code == (type) || Base::IsKindOf(code); }

// Declares a flow class that only overrides its type and default style.
#define LORVASIL_SIMPLE_FLOW_CLASS(Name, Base)                                     \
  class Name : public Base {                                                       \
   public:                                                                         \
    Name(const HtmlToken* tag, HTMLDocument* document) : Base(tag, document) {}    \
    int32_t GetElementType() override;                                             \
    int IsKindOf(int32_t code) override;                                           \
    int GetDefaultStyle(int32_t property, CssValue* value) override;               \
  }

class HTMLDivElement : public HTMLFlowElement {
 public:
  static constexpr uint32_t kFlagAlignGiven = 0x800000;
  HTMLDivElement(const HtmlToken* tag, HTMLDocument* document) : HTMLFlowElement(tag, document) {}
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  void SetAlign(int32_t align) override;
  int32_t GetAlign() const { return align_; }

 private:
  uint8_t align_ = kImageAlignNone;
};

LORVASIL_SIMPLE_FLOW_CLASS(HTMLAddressElement, HTMLDivElement);

class HTMLSpanElement : public HTMLFlowElement {
 public:
  HTMLSpanElement(const HtmlToken* tag, HTMLDocument* document) : HTMLFlowElement(tag, document) {}
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
};

class HTMLLabelElement : public HTMLSpanElement {
 public:
  HTMLLabelElement(const HtmlToken* tag, HTMLDocument* document) : HTMLSpanElement(tag, document) {}
  ~HTMLLabelElement() override;
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  const char16_t* GetFor() const { return for_; }
  // The element the label names (by name or id), looked up on first use and
  // again once it has died; null when none.
  HTMLElement* GetTarget();
  // The target when there is one, else the parent.
  HTMLElement* GetEventParent() override;

 private:
  WeakRef* target_ = nullptr;
  char16_t* for_ = nullptr;
};

class HTMLParagraphElement : public HTMLFlowElement {
 public:
  HTMLParagraphElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLFlowElement(tag, document) {}
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int GetBreakFlags() override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  void SetAlign(int32_t align) override;
  int32_t GetAlign() const { return align_; }
  // No spacing when a rule sets MARGIN-TOP, else the font's line height.
  int32_t GetBlockSpacing() override;

 protected:
  // DISPLAY block, MARGIN-BOTTOM 1 em and the alignment of the P family.
  int GetParagraphStyle(int32_t property, CssValue* value);

 private:
  uint8_t align_ = kImageAlignNone;
};

class HTMLHeadingElement : public HTMLParagraphElement {
 public:
  HTMLHeadingElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLParagraphElement(tag, document) {}
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
};

class HTMLBlockquoteElement : public HTMLParagraphElement {
 public:
  HTMLBlockquoteElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLParagraphElement(tag, document) {}
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
};

LORVASIL_SIMPLE_FLOW_CLASS(HTMLDListElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLDTElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLDDElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLBoldElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLBigElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLItalicElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLSmallElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLUnderlineElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLEmphasisElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLCiteElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLCodeElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLDelElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLInsElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLKbdElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLStrikeElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLStrongElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLCenterElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLNoBreakElement, HTMLFlowElement);
LORVASIL_SIMPLE_FLOW_CLASS(HTMLPreElement, HTMLFlowElement);

class HTMLFontElement : public HTMLFlowElement {
 public:
  HTMLFontElement(const HtmlToken* tag, HTMLDocument* document) : HTMLFlowElement(tag, document) {}
  ~HTMLFontElement() override;
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  // The font-size keyword index 0-6, or -1 when no size was given.
  int32_t GetSizeIndex() const { return size_given_ ? size_index_ : -1; }
  uint32_t GetFontColor() const { return color_; }
  const char16_t* GetFace() const { return face_; }

  // The keyword index (0 xx-small to 6 xx-large) of a FONT size text.
  static int32_t ParseFontSize(const char16_t* text);

 private:
  char16_t* face_ = nullptr;
  bool size_given_ = false;
  uint16_t size_index_ = 0;
  uint32_t color_ = 0xFF000000u;
};

class HTMLHRElement : public HTMLElement {
 public:
  HTMLHRElement(const HtmlToken* tag, HTMLDocument* document) : HTMLElement(tag, document) {}
  int GetBreakFlags() override;
  int GetLineAlign() override;
  int32_t GetMinWidth() override;
  int32_t GetMaxWidth() override;
  int32_t GetMarginTop() override;
  int32_t GetMarginBottom() override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  // The rule thickness in pixels.
  int32_t GetSize() override { return size_; }
  HtmlLength GetRuleWidth() const { return width_; }

 private:
  HtmlLength width_ = 0x20000064;
  uint16_t size_ = 3;
  uint8_t align_ = kLineAlignCenter;
};

class HTMLBRElement : public HTMLElement {
 public:
  HTMLBRElement(const HtmlToken* tag, HTMLDocument* document) : HTMLElement(tag, document) {}
  int GetDisplayKind() override;
  int GetBreakFlags() override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  // The ascent of the element's font (0 without one).
  int32_t GetHeight() override;
  int32_t GetBaseline() override;

 private:
  uint8_t clear_ = 2;  // none
};

class HTMLSpacerElement : public HTMLElement {
 public:
  HTMLSpacerElement(const HtmlToken* tag, HTMLDocument* document) : HTMLElement(tag, document) {}
  int32_t GetElementType() override;
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;

 private:
  uint16_t width_ = 0;
  uint16_t height_ = 0;
};
