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
  // An element being destroyed: nothing may hold it any more.
  virtual void ForgetElement(HTMLElement* element) = 0;
};

class HTMLBodyElement : public HTMLFlowElement {
 public:
  explicit HTMLBodyElement(HTMLDocument* document, const HtmlToken* tag = nullptr);
  ~HTMLBodyElement() override;

  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;

  // Whether the page's load event has reached the element.
  bool HasHadLoadEvent() const { return had_load_event_; }
  void SetHadLoadEvent() { had_load_event_ = true; }
  // The reset a reused BODY gets before the next page: its class names, its
  // stored attributes and its record of the load event go.
  virtual void ResetColors();
  // The BODY's box while it exists; null before the page is laid out.
  virtual BodyFocusHolder* GetBodyBox();
  // The first FRAMESET of the page, which is shown in place of the BODY's
  // content (held weakly); null when the page has none.
  HTMLElement* GetFrameSet() const;
  void SetFrameSet(HTMLElement* frameset);

  // Colours are 0x00RRGGBB; a colour attribute is taken only when it parses.
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  uint32_t GetTextColor() const { return text_color_; }
  uint32_t GetLinkColor() const { return link_color_; }
  uint32_t GetActiveLinkColor() const { return active_link_color_; }
  uint32_t GetVisitedLinkColor() const { return visited_link_color_; }
  uint32_t GetBgColor() const { return background_color_; }
  int GetDisplayKind() override { return 0; }
  // The page's colours, FONT-FAMILY "Times, serif", medium, normal weight
  // and style, visible, wrapping.
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  // The keys no element took: scrolling, focus moves and browser commands.
  int DefaultEventAction(EngineEvent* event) override;

  // Flags in the element flag word.
  static constexpr uint32_t kBackgroundGivenFlag = 0x800000;
  static constexpr uint32_t kNoBackgroundFlag = 0x1000000;

 protected:
  // The BODY's box is the view-sized body box.
  FlowDisplay* MakeFlowDisplay() override;

 private:
  WeakRef* frameset_ = nullptr;
  uint32_t text_color_ = 0;
  uint32_t link_color_ = 0;
  uint32_t active_link_color_ = 0;
  uint32_t visited_link_color_ = 0;
  uint32_t background_color_ = 0;
  bool had_load_event_ = false;
};
