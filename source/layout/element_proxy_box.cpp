#include "layout/element_proxy_box.h"

#include <initializer_list>

#include "document/engine_event.h"
#include "document/html_element.h"
#include "layout/display_manager.h"

int ElementProxyBox::HandleEvent(EngineEvent* event) {
  if (!element_ || !event) return kEventNotHandled;
  return PostEvent(element_, *event);
}

BodyFocusProxies::BodyFocusProxies(DisplayManager* manager) { SetManager(manager); }

void BodyFocusProxies::SetManager(DisplayManager* manager) {
  manager_ = manager;
  a_.SetManager(manager);
  b_.SetManager(manager);
}

int BodyFocusProxies::FocusElement(HTMLElement* element) {
  if (!manager_) return 1;
  ElementProxyBox* take = nullptr;
  ElementProxyBox* other = nullptr;
  if (!(a_.flags() & kDisplayFocused) && b_.GetElement() != element) {
    take = &a_;
    other = &b_;
  } else if (!(b_.flags() & kDisplayFocused) && a_.GetElement() != element) {
    take = &b_;
    other = &a_;
  } else {
    // Reached, for instance, when the focused proxy already holds element.
    return 1;
  }
  // The new element goes in before SetFocus and the old one stays in other until after it, so the
  // events of the change still find an element on both sides.
  take->SetElement(element);
  if (manager_->SetFocus(take) == kEventElementGone) return kEventElementGone;
  other->SetElement(nullptr);
  return 1;
}

void BodyFocusProxies::BlurElement(HTMLElement* element) {
  for (ElementProxyBox* proxy : {&a_, &b_}) {
    if (!element || proxy->GetElement() != element) continue;
    if (manager_) manager_->KillFocus(proxy);
    proxy->SetElement(nullptr);
  }
}

void BodyFocusProxies::ForgetElement(HTMLElement* element) {
  for (ElementProxyBox* proxy : {&a_, &b_}) {
    if (!element || proxy->GetElement() != element) continue;
    if (manager_) manager_->ElementRemoved(proxy);
    proxy->SetElement(nullptr);
  }
}
