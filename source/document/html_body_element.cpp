#include "document/html_body_element.h"

#include "document/html_names.h"
#include "document/html_tokenizer.h"
#include "document/html_values.h"
#include "layout/css_properties.h"
#include "platform/engine_options.h"
#include "platform/sys.h"

namespace {
// The tag of a BODY made without HTML text, so it gets the BODY's per-tag
// handler like a parsed one.
const HtmlToken* BodyTag() {
  static HtmlToken token;
  static bool made = false;
  if (!made) {
    InitTagToken(&token, kTagBody);
    made = true;
  }
  return &token;
}
}  // namespace

HTMLBodyElement::HTMLBodyElement(HTMLDocument* document, const HtmlToken* tag)
    : HTMLFlowElement(tag ? tag : BodyTag(), document) {
  LoadOptionColors();
}

void HTMLBodyElement::LoadOptionColors() {
  auto option = [](int index) { return static_cast<uint32_t>(EngineOptions::Get(index)) & 0xFFFFFFu; };
  text_color_ = option(kOptionTextColor);
  background_color_ = option(kOptionBodyBackgroundColor);
  link_color_ = option(kOptionLinkColor);
  active_link_color_ = option(kOptionActiveLinkColor);
  visited_link_color_ = option(kOptionVisitedLinkColor);
  flags_ |= kFlagBackgroundGiven;
  flags_ &= ~kFlagNoBackground;
}

int HTMLBodyElement::GetDisplayKind() { return kDisplayAtomicInline; }

int HTMLBodyElement::GetDefaultStyle(int32_t property, CssValue* value) {
  switch (property) {
    case kCssBackgroundColor:
      return Keyword(value, (flags_ & kFlagBackgroundGiven)
                                ? background_color_
                                : static_cast<uint32_t>(EngineOptions::Get(kOptionBodyBackgroundColor)) & 0xFFFFFFu);
    case kCssColor:
      return Keyword(value, text_color_);
    case kCssFontFamily:
      value->words[0] = value->words[1] = value->words[2] = 0;
      value->text = u"Times, serif";
      return 0;
    case kCssFontSize:
      value->words[0] = kCssFontSizeKeyword;
      value->words[1] = kCssFontSizeMedium;
      value->words[2] = 0;
      return 0;
    case kCssFontStyle:
      return Keyword(value, kCssFontStyleNormal);
    case kCssFontWeight:
      return Keyword(value, 4);
    case kCssVisibility:
      return Keyword(value, kCssVisibilityVisible);
    case kCssWhiteSpace:
      return Keyword(value, kCssWhiteSpaceNormal);
    default:
      return -1;
  }
}

int HTMLBodyElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                  HTMLDocument* document, int notify) {
  uint32_t* field = nullptr;
  switch (attribute_id) {
    case kAttrText: field = &text_color_; break;
    case kAttrBgcolor: field = &background_color_; break;
    case kAttrLink: field = &link_color_; break;
    case kAttrAlink: field = &active_link_color_; break;
    case kAttrVlink: field = &visited_link_color_; break;
    case kAttrNobackground:
      flags_ |= kFlagNoBackground;
      return 1;
    default:
      return HTMLFlowElement::SetAttribute(attribute_id, value, document, notify);
  }
  uint32_t colour = 0;
  if (value && ParseHtmlColor(value, static_cast<int32_t>(sys_wcslen(value)), &colour) > 0) {
    *field = colour & 0xFFFFFFu;
    if (field == &background_color_) flags_ |= kFlagBackgroundGiven;
  }
  return 1;
}

int32_t HTMLBodyElement::GetElementType() { return kElementBody; }

int HTMLBodyElement::IsKindOf(int32_t code) {
  return code == kElementBody || HTMLFlowElement::IsKindOf(code);
}

void HTMLBodyElement::ResetColors() {
  StyleChanged(19);
  LoadOptionColors();
  ClearClassNames();
  DropAttributeBlock();
  had_load_event_ = false;
  StyleChangedDeep(19, 14);
}
