#include "document/html_body_element.h"

#include "document/html_names.h"
#include "document/html_tokenizer.h"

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
    : HTMLElementContainer(tag ? tag : BodyTag(), document) {}

int32_t HTMLBodyElement::GetElementType() { return kElementBody; }

int HTMLBodyElement::IsKindOf(int32_t code) {
  return code == kElementBody || HTMLElementContainer::IsKindOf(code);
}

void HTMLBodyElement::ResetColors() {
  StyleChanged(19);
  ClearClassNames();
  DropAttributeBlock();
  had_load_event_ = false;
  SetFrameSet(nullptr);
}

HTMLBodyElement::~HTMLBodyElement() { ReleaseWeakRef(frameset_); }

HTMLElement* HTMLBodyElement::GetFrameSet() const {
  return frameset_ ? static_cast<HTMLElement*>(frameset_->GetAs<HTMLElement>()) : nullptr;
}

void HTMLBodyElement::SetFrameSet(HTMLElement* frameset) {
  ReleaseWeakRef(frameset_);
  frameset_ = frameset ? frameset->GetWeakRef() : nullptr;
}
