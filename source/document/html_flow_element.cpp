/*
 * Answers style, display and attribute questions for flow elements such as DIV, P, B and FONT, and
 * for HR, BR and SPACER. A style lookup tries the style rules first and then the class's
 * GetDefaultStyle, where 0 means answered and -1 not; attributes feed those defaults through
 * SetAttribute. HTMLFlowElement keeps worked-out values behind bits in flags_: small ones packed
 * into style_cache_, larger ones in a LayoutFields record made on first need. ResetStyleCache and
 * ResetLayoutCache drop such values, so one of them has to run before a changed style can show.
 */
#include "document/html_flow_element.h"

#include <new>

#include "layout/flow_display.h"

#include "document/element_visitor.h"
#include "document/engine_event.h"
#include "document/html_document.h"
#include "document/html_names.h"
#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/render_context.h"
#include "layout/text_style.h"
#include "platform/block_pool.h"
#include "platform/sys.h"
#include "platform/wide_string.h"

// font-size keywords, in size order
namespace {
// Numbers that default styles put into a CssValue. For a font size, words[0] holds the kind and
// words[1] the index: 0 to 6 for a keyword, 7 or 8 for a relative step.
constexpr uint32_t kFontSizeKeyword = 1;
constexpr uint32_t kFontSizeRelative = 2;
constexpr uint32_t kFontSmaller = 7;
constexpr uint32_t kFontLarger = 8;
constexpr uint32_t kFontWeight700 = 7;
constexpr uint32_t kDecorationLineThrough = 1;
constexpr uint32_t kDecorationUnderline = 4;
constexpr uint32_t kWhiteSpaceNowrap = 1;
constexpr uint32_t kWhiteSpacePre = 2;
constexpr uint32_t kTextAlignCenter = 0;
constexpr uint32_t kTextAlignLeft = 2;
constexpr uint32_t kTextAlignRight = 3;

// The position in this array is the keyword index, so "medium" is 3. ParseFontSize answers it and
// the headings count down from 5, which ties both to this order.
const char* const kFontSizeNames[7] = {"xx-small", "x-small", "small", "medium",
                                       "large",    "x-large", "xx-large"};

int FontSize(CssValue* value, uint32_t kind, uint32_t index) {
  value->words[0] = kind;
  value->words[1] = index;
  value->words[2] = 0;
  return 0;
}

// The TEXT-ALIGN answer of a DIV or P align keyword: centre, right, or left
// for every other keyword.
int AlignStyle(CssValue* value, int32_t align) {
  value->words[1] = value->words[2] = 0;
  if (align == kImageAlignCenter) {
    value->words[0] = kTextAlignCenter;
  } else if (align == kImageAlignRight) {
    value->words[0] = kTextAlignRight;
  } else {
    value->words[0] = kTextAlignLeft;
  }
  return 0;
}

// A missing value gives -1, which the classes that keep an alignment store in a byte as 0xFF.
int32_t LookupAlign(const char16_t* value) {
  return value ? LookupImageAlign(value, 0) : -1;
}

// A negative size is 0; a larger one keeps its low 16 bits.
uint16_t ClampToUint16(int32_t value) {
  // For example -5 gives 0 and 70000 gives 70000 - 65536 = 4464.
  return value < 0 ? 0 : static_cast<uint16_t>(value);
}
}  // namespace

// The field owns its text. The old text is freed before the new one is copied, so value must not
// point into the field's own text; null just clears the field.
void ReplaceOwnedText(char16_t** field, const char16_t* value) {
  FreeWideString(*field);
  *field = value ? DupWideString(value) : nullptr;
}

// ---------------------------------------------------------------------------
// HTMLFlowElement
// ---------------------------------------------------------------------------

HTMLFlowElement::HTMLFlowElement(const HtmlToken* tag, HTMLDocument* document)
    : HTMLElementContainer(tag, document) {}

// The box was built with a pointer to this element, so it goes first, while the element's own
// members still exist. The text style is only released, since others may hold references to it.
HTMLFlowElement::~HTMLFlowElement() {
  if (!layout_) return;
  delete layout_->flow_box;
  layout_->flow_box = nullptr;
  if (layout_->text_style) layout_->text_style->Release();
  layout_->text_style = nullptr;
  // The record was built by placement new in pool memory, so its destructor is called by hand and
  // the block goes back to the pool with the same size; a plain delete would give it to the wrong
  // allocator.
  layout_->~LayoutFields();
  block_pool::Free(layout_, sizeof(LayoutFields));
  layout_ = nullptr;
}

// Makes the record on the first call and answers the same one afterwards. It answers null when the
// pool has no memory, so each caller needs a way to go on without it.
HTMLFlowElement::LayoutFields* HTMLFlowElement::MakeLayoutFields() {
  if (!layout_) {
    if (void* block = block_pool::Allocate(sizeof(LayoutFields))) layout_ = new (block) LayoutFields();
  }
  return layout_;
}

void HTMLFlowElement::Notify(void* source, const ControlNotice* notice) {
  // The background picture has come: the request is no longer in flight.
  // The box that draws backgrounds asks the document's image cache for it.
  if (notice && notice->kind == 3 && notice->code == 7) flags_ &= ~static_cast<uint32_t>(kFlagWaitsForResource);
  // The notice goes on to the base class even when it was the one handled here.
  HTMLElementContainer::Notify(source, notice);
}

// style_cache_ packs three answers: alignment in bits 0 and 1, wrapping in bits 2 and 3,
// decoration in bits 4 to 6. A wrapping answer of 1 is stored as 0x04. Its flag in flags_ tells a
// cached 0 from a value not yet asked for.
int HTMLFlowElement::IsWrapping() {
  if (!(flags_ & kFlagWrapCached)) {
    int wraps = HTMLElementContainer::IsWrapping();
    style_cache_ = static_cast<uint8_t>((style_cache_ & ~0x0Cu) | ((wraps & 3u) << 2));
    flags_ |= kFlagWrapCached;
  }
  return (style_cache_ >> 2) & 3;
}

int HTMLFlowElement::GetTextAlign() {
  if (!(flags_ & kFlagAlignCached)) {
    int align = HTMLElementContainer::GetTextAlign();
    // Two bits are enough for the alignment keywords used here, the highest being 3 for right. The
    // mask keeps the other two answers in the byte as they were.
    style_cache_ = static_cast<uint8_t>((style_cache_ & ~0x03u) | (align & 3u));
    flags_ |= kFlagAlignCached;
  }
  return style_cache_ & 3;
}

int HTMLFlowElement::GetTextDecoration() {
  if (!(flags_ & kFlagDecorationCached)) {
    int decoration = HTMLElementContainer::GetTextDecoration();
    // Three bits are needed because underline is 4: it is stored as 0x40 and read back as 4.
    style_cache_ = static_cast<uint8_t>((style_cache_ & ~0x70u) | ((decoration & 7u) << 4));
    flags_ |= kFlagDecorationCached;
  }
  return (style_cache_ >> 4) & 7;
}

// The cached values live in the layout record; without memory for it each
// is worked out on every call.
uint32_t HTMLFlowElement::GetColor() {
  if (!(flags_ & kFlagColorCached)) {
    uint32_t color = HTMLElementContainer::GetColor();
    LayoutFields* layout = MakeLayoutFields();
    if (!layout) return color;
    layout->color = color;
    // The flag is set only once the record exists. The return below relies on that, as it reads
    // layout_ without a null test.
    flags_ |= kFlagColorCached;
  }
  return layout_->color;
}

// Cached like the text colour, but dropped by ResetLayoutCache and not by ResetStyleCache.
uint32_t HTMLFlowElement::GetBackgroundColor() {
  if (!(flags_ & kFlagBackgroundColorCached)) {
    uint32_t color = HTMLElementContainer::GetBackgroundColor();
    LayoutFields* layout = MakeLayoutFields();
    if (!layout) return color;
    layout->background_color = color;
    flags_ |= kFlagBackgroundColorCached;
  }
  return layout_->background_color;
}

// With a null length the call only fills the cache. Without memory for the record the width is
// still delivered, just not kept.
void HTMLFlowElement::GetCssWidth(CssLength* length) {
  if (!(flags_ & kFlagCssWidthCached)) {
    CssLength width = ReadCssWidth();
    LayoutFields* layout = MakeLayoutFields();
    if (!layout) {
      if (length) *length = width;
      return;
    }
    layout->css_width = width;
    flags_ |= kFlagCssWidthCached;
  }
  if (length) *length = layout_->css_width;
}

// A width that neither a rule nor the element's default gives counts as auto.
CssLength HTMLFlowElement::ReadCssWidth() {
  CssValue value{};
  if (LookupStyleOrDefault(kCssWidth, &value) == 0) return CssValueLength(value);
  return CssLength{kCssUnitAuto, 0, 0};
}

// Not cached, so the chain runs on each call. A rule answer of 1 passes the question to the
// parent, and this comes before the element's own default is tried.
int HTMLFlowElement::GetOutlineStyle() {
  CssValue value{};
  int found = LookupStyleRule(kCssOutlineStyle, &value);
  if (found == 0) return static_cast<int>(value.words[0]);
  if (found == 1) return parent_ ? parent_->GetOutlineStyle() : static_cast<int>(kCssBorderStyleNone);
  if (GetDefaultStyle(kCssOutlineStyle, &value) == 0) return static_cast<int>(value.words[0]);
  // With nothing set, an inline element takes the outline of what surrounds it, while other kinds
  // have none.
  if (GetDisplayKind() == kDisplayInlineFlow && parent_) return parent_->GetOutlineStyle();
  return kCssBorderStyleNone;
}

int HTMLFlowElement::DefaultEventAction(EngineEvent*) { return kEventNotHandled; }

// The CSS width is read again when next asked.  A background picture the
// style names is asked for now, so that it loads with the page; the display
// kind is only worked out for an element that has one.
void HTMLFlowElement::ResetLayoutCache() {
  HTMLElementContainer::ResetLayoutCache();
  flags_ &= ~(kFlagBackgroundColorCached | kFlagCssWidthCached);
  CssValue value{};
  // A rule can be found and still carry no picture text, so both are tested.
  if (LookupStyleOrDefault(kCssBackgroundImage, &value) != 0 || value.text == nullptr) return;
  if (GetDisplayKind() == kDisplayInlineFlow) return;
  const char16_t* url = GetBackgroundURL();
  // An unchanged address ends here; otherwise each layout reset would request the same picture
  // again.
  if (url && sys_wcscmp(url, value.text) == 0) return;
  SetBackgroundURL(value.text);
  // Stays set when the address is empty or there is no document to ask, and is taken back below
  // once the request is made.
  flags_ |= kFlagBackgroundChanged;
  // Read again because the setter replaced the stored text, and the earlier pointer may refer to
  // the freed one. The request then uses the element's own copy and not the style's text.
  url = GetBackgroundURL();
  if (!url || *url == 0) return;
  if (HTMLDocument* document = GetDocument()) {
    flags_ &= ~kFlagBackgroundChanged;
    document->RequestResource(url, this);
  }
}

// Clearing an address that was never stored does nothing, so no rare record is made just to hold a
// null.
void HTMLFlowElement::SetBackgroundURL(const char16_t* url) {
  if (url || RareOrNull()) ReplaceOwnedText(&Rare()->background_url, url);
}

void HTMLFlowElement::ResetStyleCache() {
  HTMLElementContainer::ResetStyleCache();
  // These must be cleared before the text style is rebuilt below, since GetTextStyle reads the
  // colour and decoration through the same caches and would otherwise build the old style again.
  flags_ &= ~(kFlagWrapCached | kFlagAlignCached | kFlagColorCached | kFlagDecorationCached);
  if (layout_ && layout_->text_style) {
    layout_->text_style->Release();
    // GetTextStyle builds a new style only when this field is empty. An element that had no style
    // yet gets none here and waits until one is asked for.
    layout_->text_style = nullptr;
    TextStyle* style = GetTextStyle(1);
    if (style) style->Release();  // keep only our own reference
  }
}

// The caller gets a reference of its own and must release it. The record keeps the one that came
// from Create, and AddRef at the end adds the caller's. Null comes back when there is no style and
// create is 0, or when making one failed.
TextStyle* HTMLFlowElement::GetTextStyle(int create) {
  if (!(layout_ && layout_->text_style) && create) {
    // The result is not used here; the call comes before GetFontHolder is read below, and that
    // order should be kept.
    GetFont();
    // Only inline flow hands its own background colour to the text style; other display kinds pass
    // the fixed value 0xFF000000.
    uint32_t background = GetDisplayKind() == kDisplayInlineFlow ? GetBackgroundColor() : 0xFF000000u;
    TextStyle* style = TextStyleFactory::ForDocument(GetDocument())
                           .Create(GetFontHolder(), GetColor(), background, GetTextDecoration(),
                                   GetOutlineStyle());
    if (style) {
      LayoutFields* layout = MakeLayoutFields();
      if (!layout) {
        // There is no record to keep the new style in, so its reference is given back instead of
        // leaking.
        style->Release();
        return nullptr;
      }
      layout->text_style = style;
    }
  }
  TextStyle* style = layout_ ? layout_->text_style : nullptr;
  if (style) style->AddRef();
  return style;
}

// Answers null and does not throw when memory runs out.
FlowDisplay* HTMLFlowElement::MakeFlowDisplay() { return new (std::nothrow) FlowDisplay(this); }

// The element owns the box and deletes it in its destructor, so callers must not. If making the
// box fails, the field stays null and the next call with create tries again.
FlowDisplay* HTMLFlowElement::GetFlowBox(int create) {
  if (layout_ && layout_->flow_box) return layout_->flow_box;
  if (!create) return nullptr;
  LayoutFields* layout = MakeLayoutFields();
  if (!layout) return nullptr;
  layout->flow_box = MakeFlowDisplay();
  return layout->flow_box;
}

DisplayElement* HTMLFlowElement::GetFlowDisplay(int create) { return GetFlowBox(create); }
DisplayElement* HTMLFlowElement::GetDisplay(int create) { return GetFlowDisplay(create); }

// Inline and undisplayed elements take part in layout themselves; block and atomic inline ones do
// so through their box. If the box cannot be made, the element stands in for it, so the answer is
// not null.
LayoutUnit* HTMLFlowElement::GetLayoutUnit() {
  int kind = GetDisplayKind();
  if (kind == kDisplayInlineFlow || kind == kDisplayNone) return this;
  FlowDisplay* box = GetFlowBox(1);
  return box != nullptr ? static_cast<LayoutUnit*>(box) : this;
}
int HTMLFlowElement::GetVerticalAlign() { return kVAlignTop; }

// Without a rule or default the picture repeats, which is also the initial value in CSS.
int HTMLFlowElement::GetBackgroundRepeat() {
  CssValue value{};
  return LookupStyleOrDefault(kCssBackgroundRepeat, &value) == 0 ? static_cast<int>(value.words[0])
                                                                   : static_cast<int>(kCssRepeatRepeat);
}

int HTMLFlowElement::GetBackgroundAttachment() {
  CssValue value{};
  return LookupStyleOrDefault(kCssBackgroundAttachment, &value) == 0
             ? static_cast<int>(value.words[0])
             : static_cast<int>(kCssAttachmentScroll);
}

// Shared by both axes. The result tells a given position (0) from a missing one (1), as *length is
// 0 px in the second case and could not be told from a real 0 px. A null length asks only whether
// there is one.
static int BackgroundPosition(HTMLFlowElement* element, int32_t property, CssLength* length,
                              int (HTMLFlowElement::*lookup)(int32_t, CssValue*)) {
  CssValue value{};
  int found = (element->*lookup)(property, &value);
  if (length) *length = found == 0 ? CssValueLength(value) : CssLength{kCssUnitPx, 0, 0};
  return found == 0 ? 0 : 1;
}

int HTMLFlowElement::GetBackgroundPositionX(CssLength* length) {
  return BackgroundPosition(this, kCssBackgroundPositionX, length, &HTMLFlowElement::LookupStyleOrDefault);
}

int HTMLFlowElement::GetBackgroundPositionY(CssLength* length) {
  return BackgroundPosition(this, kCssBackgroundPositionY, length, &HTMLFlowElement::LookupStyleOrDefault);
}

// Fills the value and answers 0, "found", so that a GetDefaultStyle can return the call directly.
// The unused words are cleared to leave nothing of an earlier lookup.
int HTMLFlowElement::Keyword(CssValue* value, uint32_t keyword) {
  value->words[0] = keyword;
  value->words[1] = 0;
  value->words[2] = 0;
  return 0;
}

// The length is laid bytewise over the words, the form GetDisplayKind copies back out. As words[2]
// is cleared afterwards, a CssLength has to fit in the first two words.
int HTMLFlowElement::Length(CssValue* value, uint32_t unit, int16_t integer) {
  CssLength length{unit, integer, 0};
  sys_memcpy(value->words, &length, sizeof(length));
  value->words[2] = 0;
  return 0;
}

// Any rule answer but 0 leads to the default, including the 1 that GetOutlineStyle takes as a turn
// to the parent. Callers therefore see just 0 or -1.
int HTMLFlowElement::LookupStyleOrDefault(int32_t property, CssValue* value) {
  if (LookupStyleRule(property, value) == 0) return 0;
  return GetDefaultStyle(property, value) == 0 ? 0 : -1;
}

// Block is the starting point, so a class that gives no display default, such as DT or CENTER, is
// a block. The cached flag is set last: a lookup made in here must not ask for the display kind
// again, or it would recurse without end.
int HTMLFlowElement::GetDisplayKind() {
  if (flags_ & kFlagDisplayKindCached) return display_kind_;
  CssValue value{};
  int kind = kDisplayBlock;
  if (LookupStyleOrDefault(css_id::kDisplay, &value) == 0) {
    if (value.words[0] == css_id::kDisplayNoneKeyword) {
      kind = kDisplayNone;
    } else if (value.words[0] == css_id::kDisplayInlineKeyword) {
      kind = kDisplayInlineFlow;
      CssValue width{};
      if (LookupStyleOrDefault(css_id::kWidth, &width) == 0) {
        CssLength length;
        sys_memcpy(&length, width.words, sizeof(length));
        // An inline element with a fixed width needs a box of its own: 50px makes it atomic
        // inline, while 50% or auto leaves it in the flow.
        if (length.unit != kCssUnitAuto && length.unit != kCssUnitPercent) {
          kind = kDisplayAtomicInline;
        }
      }
    }
  }
  // Floating overrides both block and inline, but an element with display none stays hidden.
  if (kind != kDisplayNone && GetFloat() != kFloatNone) kind = kDisplayAtomicInline;
  display_kind_ = static_cast<int8_t>(kind);
  flags_ |= kFlagDisplayKindCached;
  return kind;
}

// Atomic inline elements, and with them floats, do not break the line around them.
int HTMLFlowElement::GetBreakFlags() {
  return GetDisplayKind() == kDisplayBlock ? (kBreakBefore | kBreakAfter) : 0;
}

// A result of 1 means the attribute was taken. The background is taken whatever notify says; other
// attributes reach the base class only with notify set and are otherwise refused with 0.
int HTMLFlowElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                  HTMLDocument* document, int notify) {
  if (attribute_id == kAttrBackground) {
    SetBackgroundURL(value);
    return 1;
  }
  return notify ? HTMLElementContainer::SetAttribute(attribute_id, value, document, notify) : 0;
}

int32_t HTMLFlowElement::GetElementType() { return kElementFlow; }

int HTMLFlowElement::IsKindOf(int32_t code) {
  return code == kElementFlow || HTMLElementContainer::IsKindOf(code);
}

// Does nothing by default; DIV and P override it to keep the value.
void HTMLFlowElement::SetAlign(int32_t) {}

// ---------------------------------------------------------------------------
// The simple classes
// ---------------------------------------------------------------------------

LORVASIL_ELEMENT_TYPE(HTMLDivElement, HTMLFlowElement, kElementDiv)
LORVASIL_ELEMENT_TYPE(HTMLAddressElement, HTMLDivElement, kElementAddress)
LORVASIL_ELEMENT_TYPE(HTMLSpanElement, HTMLFlowElement, kElementSpan)
LORVASIL_ELEMENT_TYPE(HTMLLabelElement, HTMLSpanElement, kElementLabel)
LORVASIL_ELEMENT_TYPE(HTMLParagraphElement, HTMLFlowElement, kElementParagraph)
LORVASIL_ELEMENT_TYPE(HTMLHeadingElement, HTMLParagraphElement, kElementHeading)
LORVASIL_ELEMENT_TYPE(HTMLBlockquoteElement, HTMLParagraphElement, kElementBlockquote)
LORVASIL_ELEMENT_TYPE(HTMLDListElement, HTMLFlowElement, kElementDl)
LORVASIL_ELEMENT_TYPE(HTMLDTElement, HTMLFlowElement, kElementDt)
LORVASIL_ELEMENT_TYPE(HTMLDDElement, HTMLFlowElement, kElementDd)
LORVASIL_ELEMENT_TYPE(HTMLBoldElement, HTMLFlowElement, kElementBold)
LORVASIL_ELEMENT_TYPE(HTMLBigElement, HTMLFlowElement, kElementBig)
LORVASIL_ELEMENT_TYPE(HTMLItalicElement, HTMLFlowElement, kElementItalic)
LORVASIL_ELEMENT_TYPE(HTMLSmallElement, HTMLFlowElement, kElementSmall)
LORVASIL_ELEMENT_TYPE(HTMLUnderlineElement, HTMLFlowElement, kElementUnderline)
LORVASIL_ELEMENT_TYPE(HTMLEmphasisElement, HTMLFlowElement, kElementEm)
LORVASIL_ELEMENT_TYPE(HTMLCiteElement, HTMLFlowElement, kElementCite)
LORVASIL_ELEMENT_TYPE(HTMLCodeElement, HTMLFlowElement, kElementCode)
LORVASIL_ELEMENT_TYPE(HTMLDelElement, HTMLFlowElement, kElementDel)
LORVASIL_ELEMENT_TYPE(HTMLInsElement, HTMLFlowElement, kElementIns)
LORVASIL_ELEMENT_TYPE(HTMLKbdElement, HTMLFlowElement, kElementKbd)
LORVASIL_ELEMENT_TYPE(HTMLStrikeElement, HTMLFlowElement, kElementStrike)
LORVASIL_ELEMENT_TYPE(HTMLStrongElement, HTMLFlowElement, kElementStrong)
LORVASIL_ELEMENT_TYPE(HTMLCenterElement, HTMLFlowElement, kElementCenter)
LORVASIL_ELEMENT_TYPE(HTMLFontElement, HTMLFlowElement, kElementFont)
LORVASIL_ELEMENT_TYPE(HTMLNoBreakElement, HTMLFlowElement, kElementNobr)
LORVASIL_ELEMENT_TYPE(HTMLPreElement, HTMLFlowElement, kElementPre)

// Inline classes whose whole default style is DISPLAY inline plus one more
// keyword (or font-size) property.
#define LORVASIL_INLINE_STYLE(Name, property, answer)                   \
  int Name::GetDefaultStyle(int32_t p, CssValue* value) {               \
    if (p == css_id::kDisplay) return Keyword(value, css_id::kDisplayInlineKeyword); \
    if (p == (property)) return answer;                                 \
    return -1;                                                          \
  }

LORVASIL_INLINE_STYLE(HTMLBoldElement, css_id::kFontWeight, Keyword(value, kFontWeight700))
LORVASIL_INLINE_STYLE(HTMLStrongElement, css_id::kFontWeight, Keyword(value, kFontWeight700))
LORVASIL_INLINE_STYLE(HTMLBigElement, css_id::kFontSize,
                      FontSize(value, kFontSizeRelative, kFontLarger))
LORVASIL_INLINE_STYLE(HTMLSmallElement, css_id::kFontSize,
                      FontSize(value, kFontSizeRelative, kFontSmaller))
LORVASIL_INLINE_STYLE(HTMLItalicElement, css_id::kFontStyle, Keyword(value, kCssFontStyleItalic))
LORVASIL_INLINE_STYLE(HTMLEmphasisElement, css_id::kFontStyle, Keyword(value, kCssFontStyleItalic))
LORVASIL_INLINE_STYLE(HTMLCiteElement, css_id::kFontStyle, Keyword(value, kCssFontStyleItalic))
LORVASIL_INLINE_STYLE(HTMLUnderlineElement, css_id::kTextDecoration,
                      Keyword(value, kDecorationUnderline))
LORVASIL_INLINE_STYLE(HTMLInsElement, css_id::kTextDecoration,
                      Keyword(value, kDecorationUnderline))
LORVASIL_INLINE_STYLE(HTMLDelElement, css_id::kTextDecoration,
                      Keyword(value, kDecorationLineThrough))
LORVASIL_INLINE_STYLE(HTMLStrikeElement, css_id::kTextDecoration,
                      Keyword(value, kDecorationLineThrough))
LORVASIL_INLINE_STYLE(HTMLNoBreakElement, css_id::kWhiteSpace, Keyword(value, kWhiteSpaceNowrap))
// The built-in family of CODE, SAMP, TT, KBD and PRE: a static text.
static int MonospaceFamily(CssValue* value) {
  // Cleared before the text is set, an order that also holds should the words and the text share
  // storage. The text is a literal, so nobody may free it.
  value->words[0] = value->words[1] = value->words[2] = 0;
  value->text = u"Courier, monospace";
  return 0;
}
LORVASIL_INLINE_STYLE(HTMLCodeElement, css_id::kFontFamily, MonospaceFamily(value))
LORVASIL_INLINE_STYLE(HTMLKbdElement, css_id::kFontFamily, MonospaceFamily(value))

int HTMLDListElement::GetDefaultStyle(int32_t, CssValue*) { return -1; }
// No defaults at all, so a lookup without a rule ends in the asker's fallback, such as block for
// the display kind.
int HTMLDTElement::GetDefaultStyle(int32_t, CssValue*) { return -1; }

// The indent of a definition is its one default, and display is left open, which makes DD a block.
int HTMLDDElement::GetDefaultStyle(int32_t property, CssValue* value) {
  return property == css_id::kMarginLeft ? Length(value, kCssUnitPx, 40) : -1;
}

// Centres through text-align alone and, unlike the inline classes above, stays a block.
int HTMLCenterElement::GetDefaultStyle(int32_t property, CssValue* value) {
  return property == css_id::kTextAlign ? Keyword(value, kTextAlignCenter) : -1;
}

// Shares the font family with CODE and KBD but gives no inline default, so it starts on its own
// line.
int HTMLPreElement::GetDefaultStyle(int32_t property, CssValue* value) {
  if (property == css_id::kFontFamily) return MonospaceFamily(value);
  return property == css_id::kWhiteSpace ? Keyword(value, kWhiteSpacePre) : -1;
}

// --- DIV and ADDRESS ----------------------------------------------------------

int HTMLDivElement::GetDefaultStyle(int32_t property, CssValue* value) {
  if (property == css_id::kTextAlign && (flags_ & kFlagAlignGiven)) {
    // The byte 0xFF is turned back into -1. An align attribute without a value therefore travels
    // as -1, 0xFF, -1 and comes out as left.
    return AlignStyle(value, align_ == 0xFF ? -1 : align_);
  }
  return -1;
}

int HTMLDivElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                 HTMLDocument* document, int notify) {
  if (attribute_id == kAttrAlign) {
    SetAlign(LookupAlign(value));
    return 1;
  }
  return HTMLFlowElement::SetAttribute(attribute_id, value, document, notify);
}

// The flag records that an alignment was given, whatever its value. Without it GetDefaultStyle
// would answer text-align for each DIV and hide an alignment coming from further up.
void HTMLDivElement::SetAlign(int32_t align) {
  align_ = static_cast<uint8_t>(align);
  flags_ |= kFlagAlignGiven;
}

int HTMLAddressElement::GetDefaultStyle(int32_t property, CssValue* value) {
  if (property == css_id::kFontStyle) return Keyword(value, kCssFontStyleItalic);
  // An ADDRESS keeps the alignment rules of DIV and adds only the italic font.
  return HTMLDivElement::GetDefaultStyle(property, value);
}

// --- SPAN and LABEL -------------------------------------------------------------

int HTMLSpanElement::GetDefaultStyle(int32_t property, CssValue* value) {
  return property == css_id::kDisplay ? Keyword(value, css_id::kDisplayInlineKeyword) : -1;
}

// Only the reference object is released; the label does not own the element it points to.
HTMLLabelElement::~HTMLLabelElement() {
  ReleaseWeakRef(target_);
  FreeWideString(for_);
}

int HTMLLabelElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                   HTMLDocument* document, int notify) {
  if (attribute_id == kAttrFor) {
    ReplaceOwnedText(&for_, value);
    // The remembered target belonged to the old name, so it is dropped and GetTarget searches
    // again when next asked.
    ReleaseWeakRef(target_);
    target_ = nullptr;
    return 1;
  }
  return HTMLSpanElement::SetAttribute(attribute_id, value, document, notify);
}

// Walks the document for an element with the wanted name or id and remembers it by a weak
// reference, so a label never keeps its target alive. When the target is gone, Get gives null and
// the search is repeated. A name that matches nothing is searched for on each call. An empty name
// has no target.
HTMLElement* HTMLLabelElement::GetTarget() {
  if (for_ == nullptr || *for_ == 0) return nullptr;
  HTMLElement* target = target_ ? static_cast<HTMLElement*>(target_->Get()) : nullptr;
  if (target == nullptr) {
    HTMLDocument* document = GetDocument();
    NameOrIdFinder finder(for_);
    target = document ? document->Walk(&finder, nullptr) : nullptr;
    AssignWeakRef(&target_, target);
  }
  return target;
}

// Events on the label pass on to the element it labels; without one they climb to the parent as
// usual.
HTMLElement* HTMLLabelElement::GetEventParent() {
  HTMLElement* target = GetTarget();
  return target ? target : parent_;
}

// --- P, headings, BLOCKQUOTE -------------------------------------------------

int HTMLParagraphElement::GetBreakFlags() { return kBreakBefore | kBreakAfter; }

// Kept apart from GetDefaultStyle so that headings can answer font questions first and leave the
// rest to it. Display is answered as block outright, and a paragraph leaves one em below itself.
int HTMLParagraphElement::GetParagraphStyle(int32_t property, CssValue* value) {
  switch (property) {
    case css_id::kDisplay:
      return Keyword(value, css_id::kDisplayBlockKeyword);
    case css_id::kMarginBottom:
      return Length(value, kCssUnitEm, 1);
    case css_id::kTextAlign:
      // Here a value of align_ itself stands for "none given", where DIV uses a flag. Answering -1
      // leaves the alignment to be settled elsewhere.
      if (align_ == kImageAlignNone) return -1;
      return AlignStyle(value, align_ == 0xFF ? -1 : align_);
    default:
      return -1;
  }
}

int HTMLParagraphElement::GetDefaultStyle(int32_t property, CssValue* value) {
  return GetParagraphStyle(property, value);
}

int HTMLParagraphElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                       HTMLDocument* document, int notify) {
  if (attribute_id == kAttrAlign) {
    SetAlign(LookupAlign(value));
    return 1;
  }
  return HTMLFlowElement::SetAttribute(attribute_id, value, document, notify);
}

// The cast keeps the low byte, so -1 becomes 0xFF, which GetParagraphStyle turns back.
void HTMLParagraphElement::SetAlign(int32_t align) { align_ = static_cast<uint8_t>(align); }

// A top margin from a style rule replaces the built-in spacing, so 0 is answered. Defaults are not
// consulted, only rules. Otherwise the gap is one line of the element's font, or 19 when there is
// no font.
int32_t HTMLParagraphElement::GetBlockSpacing() {
  CssValue value{};
  if (LookupStyleRule(kCssMarginTop, &value) == 0) return 0;
  FontRecord* font = GetFont();
  return font ? font->line_height : 19;
}

// Handles only size and weight; display, bottom margin and alignment come from the paragraph. A
// tag outside h1 to h6 counts as level 2 and so gets 5 - 2 = 3, medium, the size of an h3.
int HTMLHeadingElement::GetDefaultStyle(int32_t property, CssValue* value) {
  if (property == css_id::kFontSize) {
    // h1 x-large (5) down to h6 xx-small (0)
    int32_t level = tag_id_ >= kTagH1 && tag_id_ <= kTagH6 ? tag_id_ - kTagH1 : 2;
    return FontSize(value, kFontSizeKeyword, static_cast<uint32_t>(5 - level));
  }
  if (property == css_id::kFontWeight) return Keyword(value, kFontWeight700);
  return GetParagraphStyle(property, value);
}

// Answers the indent alone and does not pass on to GetParagraphStyle, so the paragraph's bottom
// margin is no default here.
int HTMLBlockquoteElement::GetDefaultStyle(int32_t property, CssValue* value) {
  return property == css_id::kMarginLeft ? Length(value, kCssUnitPx, 40) : -1;
}

int HTMLBlockquoteElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                        HTMLDocument* document, int notify) {
  // Unlike P, an align attribute is refused when notify is 0.
  if (attribute_id == kAttrAlign && !notify) return 0;
  return HTMLParagraphElement::SetAttribute(attribute_id, value, document, notify);
}

// --- FONT ---------------------------------------------------------------------------

HTMLFontElement::~HTMLFontElement() { FreeWideString(face_); }

// Gives an index from 0 to 6 into kFontSizeNames. Keywords are tried before numbers. A plain
// number counts from 1, so "3" gives 2; a signed one is a step from medium, so "+1" gives 4. Null
// text gives 0, and so does text that parses as 0 without a sign.
int32_t HTMLFontElement::ParseFontSize(const char16_t* text) {
  if (!text) return 0;
  for (int32_t i = 0; i < 7; ++i) {
    if (CompareWideNarrowNoCase(text, kFontSizeNames[i]) == 0) return i;
  }
  int32_t number = sys_wcstol(text, 10);
  // Limits how far a relative size can shrink: "-5" becomes -2 and gives index 1, x-small.
  if (number < -2) number = -2;
  // "2" and "+2" parse to the same number, so the first character after the spaces must tell them
  // apart.
  const char16_t* first = SkipWideSpace(text);
  int32_t index = (*first == u'+' || *first == u'-') ? number + 3 : number - 1;
  // Catches a plain "0", which would give -1; the upper limit turns "9" into 6.
  if (index < 0) index = 0;
  if (index > 6) index = 6;
  return index;
}

// Each property counts only if its attribute was given; otherwise -1 lets the value come from
// elsewhere. The display is inline in any case.
int HTMLFontElement::GetDefaultStyle(int32_t property, CssValue* value) {
  switch (property) {
    case css_id::kDisplay:
      return Keyword(value, css_id::kDisplayInlineKeyword);
    case css_id::kColor:
      if (color_ == kNoColor) return -1;
      return Keyword(value, color_);
    case css_id::kFontSize:
      if (!size_given_) return -1;
      return FontSize(value, kFontSizeKeyword, size_index_);
    case css_id::kFontFamily:
      if (face_ == nullptr) return -1;
      value->words[0] = value->words[1] = value->words[2] = 0;
      // The value borrows the element's text. It is good only until the face attribute is set
      // again or the element is destroyed.
      value->text = face_;
      return 0;
    default:
      return -1;
  }
}

int HTMLFontElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                  HTMLDocument* document, int notify) {
  switch (attribute_id) {
    case kAttrColor:
      // A color attribute without a value leaves the earlier colour as it is, while an absent face
      // value clears the face.
      if (value) ParseHtmlColor(value, static_cast<int32_t>(sys_wcslen(value)), &color_);
      return 1;
    case kAttrFace:
      ReplaceOwnedText(&face_, value);
      return 1;
    case kAttrSize:
      // Set even when the value is missing; ParseFontSize then answers 0, the smallest size.
      size_given_ = true;
      size_index_ = static_cast<uint16_t>(ParseFontSize(value));
      return 1;
    default:
      return HTMLFlowElement::SetAttribute(attribute_id, value, document, notify);
  }
}

// --- HR, BR, SPACER --------------------------------------------------------------------

int HTMLHRElement::GetBreakFlags() { return kBreakBefore | kBreakAfter; }
int HTMLHRElement::GetLineAlign() { return align_; }
int32_t HTMLHRElement::GetMinWidth() { return 0; }
int32_t HTMLHRElement::GetMaxWidth() { return 0; }
// A fixed gap, the same above and below the rule.
int32_t HTMLHRElement::GetMarginTop() { return 6; }
int32_t HTMLHRElement::GetMarginBottom() { return 6; }

int HTMLHRElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                HTMLDocument* document, int notify) {
  switch (attribute_id) {
    case kAttrAlign:
      if (value && CompareWideNarrowNoCase(value, "center") == 0) {
        align_ = kLineAlignCenter;
      } else if (value && CompareWideNarrowNoCase(value, "right") == 0) {
        align_ = kLineAlignRight;
      } else {
        // A missing value and any other word both mean left.
        align_ = kLineAlignLeft;
      }
      return 1;
    case kAttrSize: {
      int32_t number = 0;
      // At most 13 units are read, and number stays 0 when there is no value.
      if (value) ParseDecimalNumber(value, 13, &number);
      // Negative sizes become 0 and larger ones keep their low 8 bits: 300 gives 44.
      size_ = number < 0 ? 0 : static_cast<uint16_t>(number & 0xFF);
      return 1;
    }
    case kAttrWidth:
      // A missing value keeps the width set before.
      if (value) ParseHtmlLength(value, static_cast<int32_t>(sys_wcslen(value)), &width_);
      return 1;
    default:
      return notify ? HTMLElement::SetAttribute(attribute_id, value, document, notify) : 0;
  }
}

// Fixed, so the display kind of a BR does not go through the style lookup.
int HTMLBRElement::GetDisplayKind() { return kDisplayLineBreak; }
// The line ends behind the element, so a BR still stands on the line it closes.
int HTMLBRElement::GetBreakFlags() { return kBreakAfter; }

// Takes only the ascent of the font. As the baseline equals the height, the BR reaches up from the
// baseline and nothing hangs below it; without a font both are 0.
int32_t HTMLBRElement::GetHeight() {
  FontRecord* font = GetFont();
  return font ? font->ascent : 0;
}
int32_t HTMLBRElement::GetBaseline() { return GetHeight(); }

// The attribute is kept already coded as the style value, so it can be handed out unchanged.
int HTMLBRElement::GetDefaultStyle(int32_t property, CssValue* value) {
  if (property != css_id::kClear) return -1;
  value->words[0] = clear_;
  value->words[1] = value->words[2] = 0;
  return 0;
}

int HTMLBRElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                HTMLDocument* document, int notify) {
  if (attribute_id == kAttrClear) {
    // clear group: 0 both, 1 left, 2 none, 3 right
    if (value && CompareWideNarrowNoCase(value, "left") == 0) {
      clear_ = 1;
    } else if (value && CompareWideNarrowNoCase(value, "right") == 0) {
      clear_ = 3;
    } else if (value && CompareWideNarrowNoCase(value, "all") == 0) {
      clear_ = 0;
    } else {
      // Covers a missing value as well as unknown words, so these clear nothing.
      clear_ = 2;
    }
    return 1;
  }
  return notify ? HTMLElement::SetAttribute(attribute_id, value, document, notify) : 0;
}

int32_t HTMLSpacerElement::GetElementType() { return kElementSpacer; }
int32_t HTMLSpacerElement::GetWidth() { return width_; }
int32_t HTMLSpacerElement::GetHeight() { return height_; }

int HTMLSpacerElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                    HTMLDocument* document, int notify) {
  if (attribute_id == kAttrWidth || attribute_id == kAttrHeight) {
    // A missing value gives 0, as does a negative one. Width and height share this path and differ
    // only in the field written.
    uint16_t number = ClampToUint16(value ? sys_wcstol(value, 10) : 0);
    (attribute_id == kAttrWidth ? width_ : height_) = number;
    return 1;
  }
  // Other attributes go to the base class only with notify set, the same rule as for HR and BR.
  return notify ? HTMLElement::SetAttribute(attribute_id, value, document, notify) : 0;
}
