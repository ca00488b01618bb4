#include "document/html_body_element.h"

#include "document/html_names.h"

HTMLBodyElement::HTMLBodyElement(HTMLDocument* document, const HtmlToken* tag)
    : HTMLElementContainer(tag, document) {
  if (!tag) SetTagId(kTagBody);
}

int32_t HTMLBodyElement::GetElementType() { return kElementBody; }

int HTMLBodyElement::IsKindOf(int32_t code) {
  return code == kElementBody || HTMLElementContainer::IsKindOf(code);
}

void HTMLBodyElement::ResetColors() {
  StyleChanged(19);
  ClearClassNames();
  had_load_event_ = false;
}
