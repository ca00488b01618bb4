// The BODY element: the root of the element tree that finders walk.  Its
// document posts the page's load event to it once per page.
#pragma once

#include "document/html_flow_element.h"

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

class HTMLBodyElement : public HTMLFlowElement {
 public:
  static constexpr uint32_t kFlagBackgroundGiven = 0x800000;
  static constexpr uint32_t kFlagNoBackground = 0x1000000;

  explicit HTMLBodyElement(HTMLDocument* document, const HtmlToken* tag = nullptr);

  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  // Placed whole: the body's box.
  int GetDisplayKind() override;
  // The page's colours, FONT-FAMILY "Times, serif", medium, normal weight
  // and style, visible, wrapping.
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  // text, bgcolor, link, alink and vlink are kept only when they are
  // colours; nobackground is remembered.
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  uint32_t GetTextColor() const { return text_color_; }
  uint32_t GetLinkColor() const { return link_color_; }
  uint32_t GetActiveLinkColor() const { return active_link_color_; }
  uint32_t GetVisitedLinkColor() const { return visited_link_color_; }
  uint32_t GetStoredBackgroundColor() const { return background_color_; }

  // Whether the page's load event has reached the element.
  bool HasHadLoadEvent() const { return had_load_event_; }
  void SetHadLoadEvent() { had_load_event_ = true; }
  // The reset a reused BODY gets before the next page: the colours come
  // from the engine options again, and its class names, its stored
  // attributes and its record of the load event go.
  virtual void ResetColors();
  // The BODY's box while it exists; null before the page is laid out.
  virtual BodyFocusHolder* GetBodyBox() { return nullptr; }

 private:
  void LoadOptionColors();
  uint32_t text_color_ = 0;
  uint32_t link_color_ = 0;
  uint32_t active_link_color_ = 0;
  uint32_t visited_link_color_ = 0;
  uint32_t background_color_ = 0;
  bool had_load_event_ = false;
};
