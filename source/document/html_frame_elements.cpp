// FRAME, IFRAME and FRAMESET: the elements that hold documents of their own
// and divide the window into rows and columns.
#include <new>

#include "document/browser.h"
#include "document/element_visitor.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_elements.h"
#include "document/html_names.h"
#include "layout/css_properties.h"
#include "layout/css_value.h"
#include "layout/frame_box.h"
#include "platform/charset.h"
#include "platform/sys.h"
#include "platform/wide_string.h"

namespace {

// Fills all three words so nothing stale stays in the caller's value. The 0 it returns is the
// answer GetDefaultStyle gives when it has supplied a value; -1 there means no default for the
// property.
int KeywordValue(CssValue* value, uint32_t keyword) {
  value->words[0] = keyword;
  value->words[1] = 0;
  value->words[2] = 0;
  return 0;
}

// Limits the number before it is narrowed to the 16 bits of CssLength: 40000 becomes 32767, where
// a bare cast would wrap to a negative length.
int LengthValue(CssValue* value, uint32_t unit, int32_t integer) {
  if (integer > 32767) integer = 32767;
  if (integer < -32767) integer = -32767;
  CssLength length{unit, static_cast<int16_t>(integer), 0};
  sys_memcpy(value->words, &length, sizeof(length));
  value->words[2] = 0;
  return 0;
}

// Only `value` is folded, so `word` has to be given in lower case. Null matches nothing. A shorter
// value fails at its terminator, before the loop can read past it, and a longer one such as "yes1"
// fails the final test.
bool IsWord(const char16_t* value, const char* word) {
  if (!value) return false;
  for (; *word; ++value, ++word) {
    char16_t c = *value;
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != static_cast<char16_t>(*word)) return false;
  }
  return *value == 0;
}

// Whether two texts are the same ignoring ASCII case (null equals null only).
bool SameTextIgnoringCase(const char16_t* a, const char16_t* b) {
  if (!a || !b) return a == b;
  return sys_wcsicmp(a, b) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// FRAME
// ---------------------------------------------------------------------------

HTMLFrameElement::HTMLFrameElement(const HtmlToken* tag, HTMLDocument* document)
    : HTMLElement(tag, document) {
  // The inner document exists from construction on, before any src is known, and points back to
  // this element. It shares the outer document's browser, or has none when there is no outer
  // document.
  content_document_ = new HTMLDocument(document ? document->GetBrowser() : nullptr);
  content_document_->SetFrameElement(this);
}

HTMLFrameElement::~HTMLFrameElement() {
  // The document leaves the box and the box goes; then the document goes,
  // before the texts: its unload handlers may still ask the frame element
  // for its name or its document.
  if (frame_box_) {
    if (content_document_) content_document_->SetView(nullptr);
    FrameBox* box = frame_box_;
    // The field is emptied before the delete, so a GetFrameBox(0) made while the box is being
    // destroyed finds no box.
    frame_box_ = nullptr;
    delete box;
  }
  if (content_document_) {
    // Repeated for an element that never had a box, where the block above was skipped.
    content_document_->SetView(nullptr);
    HTMLDocument* inner = content_document_;
    delete inner;
    // Cleared only after the delete, unlike the box's field, so that the unload handlers can still
    // reach the document through this element.
    content_document_ = nullptr;
  }
  FreeWideString(name_);
  FreeWideString(src_);
  FreeWideString(scrolling_);
}

void HTMLFrameElement::SetName(const char16_t* text) { ReplaceOwnedText(&name_, text); }

void HTMLFrameElement::SetSrc(const char16_t* text) {
  // The comparison needs the old text, so it comes before the replacement. Nothing is loaded here:
  // the flag leaves that to FinishElement, and giving the same address again does not raise it.
  if (!SameTextIgnoringCase(src_, text)) SetFlags(kFlagSourceChanged);
  ReplaceOwnedText(&src_, text);
}

void HTMLFrameElement::SetScrolling(const char16_t* text) {
  ReplaceOwnedText(&scrolling_, text);
  NotifyDisplay(19);
}

void HTMLFrameElement::SetMarginWidth(const char16_t* text) {
  // A null value keeps the margin set earlier.
  if (text) margin_width_ = sys_wcstol(text, 10);
}

void HTMLFrameElement::SetMarginHeight(const char16_t* text) {
  if (text) margin_height_ = sys_wcstol(text, 10);
}

void HTMLFrameElement::SetFrameBorder(bool on) {
  // Two flags work together: "given" says that this element decides for itself, "on" holds the
  // decision. IsFrameBorderInEffect looks at "on" only when "given" is set.
  SetFlags(kFlagFrameBorderGiven);
  SetFrameBorderFlag(on);
  NotifyDisplay(19);
}

void HTMLFrameElement::SetFrameBorderFlag(bool on) {
  if (on) {
    SetFlags(kFlagFrameBorderOn);
  } else {
    ClearFlags(kFlagFrameBorderOn);
  }
}

// Without a decision of its own, the frame takes that of the nearest FRAMESET and looks no further
// out. A frame in a FRAMESET with frameborder "no" has no border, even if that FRAMESET lies in
// one that says "yes". Outside any FRAMESET the answer is false.
bool HTMLFrameElement::IsFrameBorderInEffect() {
  if (IsFrameBorderGiven()) return GetFrameBorderFlag();
  for (HTMLElement* up = GetParent(); up; up = up->GetParent()) {
    if (up->GetElementType() == kElementFrameSet) {
      // The cast relies on kElementFrameSet being reported by HTMLFrameSetElement objects alone.
      return static_cast<HTMLFrameSetElement*>(up)->GetFrameBorderFlag();
    }
  }
  return false;
}

int32_t HTMLFrameElement::GetFrameBorderWidth() { return IsFrameBorderInEffect() ? 1 : 0; }

// Returns 1 for an attribute handled here. The rest go to the base class only when `notify` is
// nonzero; otherwise they are dropped and the answer is 0.
int HTMLFrameElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                   HTMLDocument* document, int notify) {
  switch (attribute_id) {
    case kAttrCharset:
      // -1 stands for no charset given; FinishElement passes on only ids from 0 up.
      charset_ = value ? CharsetIdFromWideName(value) : -1;
      return 1;
    case kAttrFrameborder:
      if (IsWord(value, "yes") || IsWord(value, "1")) {
        SetFrameBorder(true);
      } else if (IsWord(value, "no") || IsWord(value, "0")) {
        SetFrameBorder(false);
      } else {
        // Any other value leaves the decision to the FRAMESET.
        ClearFlags(kFlagFrameBorderGiven);
        NotifyDisplay(19);
      }
      return 1;
    case kAttrMarginheight:
      SetMarginHeight(value);
      return 1;
    case kAttrMarginwidth:
      SetMarginWidth(value);
      return 1;
    case kAttrName:
      SetName(value);
      return 1;
    case kAttrQuarantine:
      // The value is not looked at: the presence of the attribute sets the flag, and no branch
      // here clears it.
      SetFlags(kFlagQuarantine);
      return 1;
    case kAttrScrolling:
      SetScrolling(value);
      return 1;
    case kAttrSrc:
      SetSrc(value);
      return 1;
    default:
      return notify ? HTMLElement::SetAttribute(attribute_id, value, document, notify) : 0;
  }
}

// Loading waits until the attributes have been taken in, so a charset that follows src in the tag
// still counts for the load.
void HTMLFrameElement::FinishElement() {
  if (GetFlags() & kFlagSourceChanged) {
    // Lowered before the load starts and also when src is empty, so a later call does not load the
    // same address again.
    ClearFlags(kFlagSourceChanged);
    if (src_ && src_[0] && content_document_) {
      // The document resolves the address against the base URL up the
      // frame chain and refuses loads past the depth and document caps.
      content_document_->SetPendingURL(src_, nullptr);
      // The charset has to be in place before LoadPendingURL starts the load.
      if (charset_ >= 0) content_document_->SetCharset(charset_, kCharsetFromLoadJob);
      content_document_->LoadPendingURL(0);
    }
  }
  HTMLElement::FinishElement();
}

FrameBox* HTMLFrameElement::MakeFrameBox() { return new (std::nothrow) FrameBox(this); }

// Makes the box on first demand and ties the inner document to it at that moment; with `create` 0
// it only reports what exists. If the allocation fails the result is null and the next creating
// call tries again.
FrameBox* HTMLFrameElement::GetFrameBox(int create) {
  if (!frame_box_ && create) {
    frame_box_ = MakeFrameBox();
    if (frame_box_ && content_document_) content_document_->SetView(frame_box_);
  }
  return frame_box_;
}

DisplayElement* HTMLFrameElement::GetDisplay(int create) {
  FrameBox* box = GetFrameBox(create);
  return box ? box->AsDisplay() : nullptr;
}

// Asking for the layout unit creates the box. The base class's unit is the fallback when there is
// no memory for one.
LayoutUnit* HTMLFrameElement::GetLayoutUnit() {
  FrameBox* box = GetFrameBox(1);
  return box ? static_cast<LayoutUnit*>(box) : HTMLElement::GetLayoutUnit();
}

// Tests this element first, then goes into the inner document only for a visitor that asks for it.
// The element found may therefore belong to another document than this frame.
HTMLElement* HTMLFrameElement::FindInSubtree(ElementVisitor* visitor, void* argument) {
  if (visitor->Match(this, argument)) return this;
  if (visitor->EntersFrameDocuments() && content_document_) {
    return content_document_->Walk(visitor, argument);
  }
  return nullptr;
}

int HTMLFrameElement::GetDefaultStyle(int32_t property, CssValue* value) {
  switch (property) {
    case kCssBorderTopColor:
    case kCssBorderRightColor:
    case kCssBorderBottomColor:
    case kCssBorderLeftColor:
      // A color is a single number in the first word, so KeywordValue serves for it too.
      return KeywordValue(value, 0x808080);
    case kCssBorderTopStyle:
    case kCssBorderRightStyle:
    case kCssBorderBottomStyle:
    case kCssBorderLeftStyle:
      return KeywordValue(value, IsFrameBorderInEffect() ? kCssBorderStyleInset : kCssBorderStyleNone);
    case kCssBorderTopWidth:
    case kCssBorderRightWidth:
    case kCssBorderBottomWidth:
    case kCssBorderLeftWidth: {
      CssLength length{kCssUnitPx, static_cast<int16_t>(GetFrameBorderWidth()), 0};
      // A border width carries a tag in word 0 that says an explicit length follows, so the length
      // starts at word 1, not at word 0 as in LengthValue.
      value->words[0] = kCssBorderWidthLength;
      sys_memcpy(&value->words[1], &length, sizeof(length));
      return 0;
    }
    default:
      return -1;
  }
}

// ---------------------------------------------------------------------------
// IFRAME
// ---------------------------------------------------------------------------

HTMLIFrameElement::HTMLIFrameElement(const HtmlToken* tag, HTMLDocument* document)
    : HTMLFrameElement(tag, document) {
  // An IFRAME starts with a border of its own, so a surrounding FRAMESET has no say unless a
  // frameborder value that is neither yes/1 nor no/0 clears the "given" flag.
  SetFlags(kFlagFrameBorderGiven | kFlagFrameBorderOn);
}

void HTMLIFrameElement::SetAlign(const char16_t* text) {
  int32_t align = text ? LookupImageAlign(text, 0) : -1;
  // The -1 of a missing or unknown keyword must be replaced before the cast, since an unsigned
  // byte would turn it into 255.
  align_ = static_cast<uint8_t>(align < 0 ? kImageAlignNone : align);
}

FrameBox* HTMLIFrameElement::MakeFrameBox() { return new (std::nothrow) IFrameBox(this); }

int32_t HTMLIFrameElement::GetFrameBorderWidth() {
  // Both flags are needed: once "given" is cleared the width is 0, even though "on" may still be
  // set.
  return (IsFrameBorderGiven() && GetFrameBorderFlag()) ? border_ : 0;
}

int HTMLIFrameElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                    HTMLDocument* document, int notify) {
  switch (attribute_id) {
    case kAttrAlign:
      SetAlign(value);
      break;
    case kAttrBorder: {
      // A bare `border` arrives with its own name as the value.
      bool missing = !value || !value[0] || IsWord(value, "border");
      int32_t pixels = missing ? 2 : sys_wcstol(value, 10);
      // Kept within what the byte field can hold: -5 becomes 0 and 300 becomes 255.
      border_ = static_cast<uint8_t>(pixels < 0 ? 0 : pixels > 255 ? 255 : pixels);
      break;
    }
    case kAttrHeight:
      // Reset first, so that a null value drops the old height instead of keeping it.
      height_ = 0;
      if (value) ParseHtmlLength(value, 0, &height_);
      break;
    case kAttrWidth:
      width_ = 0;
      if (value) ParseHtmlLength(value, 0, &width_);
      break;
    default:
      // Returns directly, so attributes left to the base class skip the style change below.
      return HTMLFrameElement::SetAttribute(attribute_id, value, document, notify);
  }
  // A box sized and floated by the old values takes the new ones.
  if (GetFrameBox(0)) StyleChanged(kChangeStyle);
  return 1;
}

namespace {

// An attribute length as a CSS length: pixels or a percentage; auto for
// anything else.
int FrameLengthValue(CssValue* value, HtmlLength length) {
  switch (HtmlLengthUnit(length)) {
    case kHtmlLengthPixels:
      return LengthValue(value, kCssUnitPx, HtmlLengthMagnitude(length));
    case kHtmlLengthPercent:
      return LengthValue(value, kCssUnitPercent, HtmlLengthMagnitude(length));
    default:
      return LengthValue(value, kCssUnitAuto, 0);
  }
}

}  // namespace

int HTMLIFrameElement::GetDefaultStyle(int32_t property, CssValue* value) {
  switch (property) {
    case kCssFloat:
      // Only left and right make the frame float; the other alignments act through vertical-align
      // below.
      return KeywordValue(value, align_ == kImageAlignLeft    ? kCssFloatLeft
                                 : align_ == kImageAlignRight ? kCssFloatRight
                                                              : kCssFloatNone);
    case kCssWidth:
      return FrameLengthValue(value, width_);
    case kCssHeight:
      return FrameLengthValue(value, height_);
    case kCssOutlineColor:
    case kCssOutlineStyle:
    case kCssOutlineWidth:
      return 1;  // inherited
    case kCssVerticalAlign: {
      // The names do not pair up one to one: "absbottom" gives bottom, while "bottom" gives
      // text-bottom. Alignments without a case, such as "none" and "left", stay on the baseline.
      uint32_t keyword = kCssVerticalAlignBaseline;
      switch (align_) {
        case kImageAlignAbsBottom: keyword = kCssVerticalAlignBottom; break;
        case kImageAlignBottom: keyword = kCssVerticalAlignTextBottom; break;
        case kImageAlignCenter:
        case kImageAlignMiddle: keyword = kCssVerticalAlignMiddle; break;
        case kImageAlignTextTop:
        case kImageAlignTop: keyword = kCssVerticalAlignTextTop; break;
        default: break;
      }
      return KeywordValue(value, keyword);
    }
    default:
      return HTMLFrameElement::GetDefaultStyle(property, value);
  }
}

// ---------------------------------------------------------------------------
// FRAMESET
// ---------------------------------------------------------------------------

HTMLFrameSetElement::HTMLFrameSetElement(const HtmlToken* tag, HTMLDocument* document)
    : HTMLElementContainer(tag, document) {
  // Relaxed order is enough for a plain tally that guards no other data; the destructor takes the
  // element off again.
  live_count_.fetch_add(1, std::memory_order_relaxed);
  SetFlags(kFlagFrameBorderOn);
  // The defaults go through the same parsing as real attributes and give one column and one row of
  // 100%. No box exists yet, so no display is notified.
  SetAttribute(kAttrBorder, u"6", document, 0);
  SetAttribute(kAttrCols, u"100%", document, 0);
  SetAttribute(kAttrRows, u"100%", document, 0);
  HTMLBodyElement* body = document ? document->GetBody() : nullptr;
  // The first FRAMESET to be built becomes the body's; those nested in it find the place taken and
  // leave it alone.
  if (body && !body->GetFrameSet()) body->SetFrameSet(this);
}

HTMLFrameSetElement::~HTMLFrameSetElement() {
  // The box was built on this element, so it goes before the length lists that the element owns.
  delete frameset_box_;
  frameset_box_ = nullptr;
  live_count_.fetch_sub(1, std::memory_order_relaxed);
  sys_free(col_lengths_);
  sys_free(row_lengths_);
}

// Replaces a list that the element owns. The old one is freed at the start, so empty text or a
// failed allocation leaves null and 0, and the getters then answer kOneShare. `text` must not be
// null; callers put in "100%" for a missing value.
void HTMLFrameSetElement::SetLengthList(HtmlLength** list, uint16_t* count, const char16_t* text) {
  sys_free(*list);
  *list = nullptr;
  *count = 0;
  int32_t capacity = CountListItems(text);
  if (capacity < 1) return;
  // The count is kept in 16 bits: of 70000 items at most 65535 are stored. The same limit sizes
  // the buffer and is handed to the parser.
  if (capacity > 0xFFFF) capacity = 0xFFFF;
  auto* values = static_cast<HtmlLength*>(sys_malloc(sizeof(HtmlLength) * static_cast<size_t>(capacity)));
  if (!values) return;
  int32_t stored = ParseHtmlLengthList(text, values, capacity);
  if (stored < 1) {
    sys_free(values);
    return;
  }
  *list = values;
  *count = static_cast<uint16_t>(stored);
}

void HTMLFrameSetElement::SetFrameBorderFlag(bool on) {
  if (on) {
    SetFlags(kFlagFrameBorderOn);
  } else {
    ClearFlags(kFlagFrameBorderOn);
  }
}

int HTMLFrameSetElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                      HTMLDocument* document, int notify) {
  switch (attribute_id) {
    case kAttrBorder:
      SetBorder(sys_wcstol(value ? value : u"6", 10));
      break;
    case kAttrCols:
      SetLengthList(&col_lengths_, &col_count_, value ? value : u"100%");
      break;
    case kAttrRows:
      SetLengthList(&row_lengths_, &row_count_, value ? value : u"100%");
      break;
    case kAttrFrameborder:
      // Unlike on a FRAME, any value but "no" and "0" turns the border on, a missing one included.
      SetFrameBorderFlag(!(IsWord(value, "no") || IsWord(value, "0")));
      break;
    default:
      return notify ? HTMLElementContainer::SetAttribute(attribute_id, value, document, notify) : 0;
  }
  // A box laid out by the old lists lays out again.
  if (frameset_box_) NotifyDisplay(kChangeStyle);
  return 1;
}

// Any index is allowed. With cols "50%,50%" the count is 2, so index 2 gets kOneShare, as does a
// negative index or an empty list.
HtmlLength HTMLFrameSetElement::GetColLength(int32_t i) const {
  return (col_lengths_ && i >= 0 && i < col_count_) ? col_lengths_[i] : kOneShare;
}

HtmlLength HTMLFrameSetElement::GetRowLength(int32_t i) const {
  return (row_lengths_ && i >= 0 && i < row_count_) ? row_lengths_[i] : kOneShare;
}

// Lazy like the FRAME's box: null means either not made yet, with `create` 0, or out of memory.
FramesetBox* HTMLFrameSetElement::GetFramesetBox(int create) {
  if (!frameset_box_ && create) frameset_box_ = new (std::nothrow) FramesetBox(this);
  return frameset_box_;
}

DisplayElement* HTMLFrameSetElement::GetDisplay(int create) {
  FramesetBox* box = GetFramesetBox(create);
  return box ? box->AsDisplay() : nullptr;
}

LayoutUnit* HTMLFrameSetElement::GetLayoutUnit() {
  FramesetBox* box = GetFramesetBox(1);
  return box ? static_cast<LayoutUnit*>(box) : HTMLElementContainer::GetLayoutUnit();
}
