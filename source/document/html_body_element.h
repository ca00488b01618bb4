// The BODY element: the root of the element tree that finders walk.  Its
// document posts the page's load event to it once per page.
#pragma once

#include "document/html_element.h"

// What the BODY's box offers the focus and scrolling operations: while it
// accepts focus changes the page is laid out, and it holds the focus for an
// element that has no display of its own.
class BodyFocusHolder {
 public:
  virtual ~BodyFocusHolder() = default;
  virtual int AcceptsFocusChanges() = 0;
  // 1, or kEventElementGone when a handler destroyed the element meanwhile.
  virtual int FocusElement(HTMLElement* element) = 0;
  virtual void BlurElement(HTMLElement* element) = 0;
};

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
  // The BODY's box while it exists; null before the page is laid out.
  virtual BodyFocusHolder* GetBodyBox() { return nullptr; }

 private:
  bool had_load_event_ = false;
};
