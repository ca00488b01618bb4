// The BODY element: the root of the element tree that finders walk.  Its
// document posts the page's load event to it once per page.
#pragma once

#include "document/html_element.h"

class HTMLBodyElement : public HTMLElementContainer {
 public:
  explicit HTMLBodyElement(HTMLDocument* document, const HtmlToken* tag = nullptr);

  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;

  // Whether the page's load event has reached the element.
  bool HasHadLoadEvent() const { return had_load_event_; }
  void SetHadLoadEvent() { had_load_event_ = true; }
  // The reset a reused BODY gets before the next page: its class names, its
  // stored attributes and its record of the load event go.
  virtual void ResetColors();

 private:
  bool had_load_event_ = false;
};
