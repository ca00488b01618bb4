// Substitute displays through which an element that has no focusable
// display of its own takes the keyboard focus of its view, and the pair of
// them the BODY's box keeps.  A proxy draws nothing, is never hit, and
// posts every event it gets to its element.
#pragma once

#include "document/html_body_element.h"
#include "layout/display_element.h"

class DisplayManager;
class HTMLElement;

class ElementProxyBox : public DisplayElement {
 public:
  int32_t GetType() override { return kDisplayElementProxy; }
  // Posted to the element; 1 (not handled) without one.
  int HandleEvent(EngineEvent* event) override;
  void Draw(int32_t, int32_t, int32_t, int32_t, RenderContext*) override {}
  DisplayElement* HitTest(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
  void SetElement(HTMLElement* element) { element_ = element; }
  HTMLElement* GetElement() const { return element_; }

 private:
  HTMLElement* element_ = nullptr;  // not owned
};

// The two proxies, A and B, of one view.  A proxy that has the focus is never
// reused, so every focus change sends the old element its unfocus event and
// the new one its focus event.
class BodyFocusProxies : public BodyFocusHolder {
 public:
  // The proxies take the manager (the view they stand in); null leaves
  // them out of any view, and then nothing changes the focus.
  explicit BodyFocusProxies(DisplayManager* manager = nullptr);
  void SetManager(DisplayManager* manager);
  int AcceptsFocusChanges() override { return manager_ != nullptr; }
  int FocusElement(HTMLElement* element) override;
  void BlurElement(HTMLElement* element) override;
  // An element being destroyed: the view forgets the proxies holding it.
  void ForgetElement(HTMLElement* element) override;
  ElementProxyBox* GetProxy(int index) { return index == 0 ? &a_ : &b_; }

 private:
  DisplayManager* manager_ = nullptr;
  ElementProxyBox a_;
  ElementProxyBox b_;
};
