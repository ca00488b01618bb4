// Elements with a place on the page, and FRAME elements that hold a
// document, for the focus, key navigation and frame-chain tests: until
// layout gives elements their boxes, a test says where each one is.
#pragma once

#include <memory>

#include "document/html_body_element.h"
#include "layout/display_element.h"
#include "platform/rect.h"
#include "tests/document/document_fixture.h"

// A focusable element (tab index 0 unless told) with one rectangle, in view
// unless told, and a display of its own so that directional moves see it.
class PlacedElement : public TestElement {
 public:
  PlacedElement(HTMLDocument* document, Rect rect, int32_t tab_index = 0)
      : TestElement(document, kElementAnchor), rect_(rect) {
    tab_index_ = tab_index;
  }
  int GetBoundingRect(Rect* out, int32_t index) override {
    if (index != 0) return -1;
    *out = rect_;
    return 0;
  }
  int IsInView() override { return in_view_; }
  DisplayElement* GetDisplay(int) override { return &display_; }

  Rect rect_;
  int in_view_ = 1;
  DisplayElement display_;
};

// A FRAME (or IFRAME) showing its own document.
class TestFrame : public TestElement {
 public:
  TestFrame(HTMLDocument* document, const std::string& name, int32_t type = kElementFrame)
      : TestElement(document, type), inner_(new HTMLDocument()) {
    SetTestName(name);
    inner_->SetFrameElement(this);
  }
  ~TestFrame() override { inner_->SetFrameElement(nullptr); }
  HTMLDocument* GetFrameDocument() override { return inner_.get(); }
  HTMLDocument* inner() const { return inner_.get(); }

 private:
  std::unique_ptr<HTMLDocument> inner_;
};

inline EngineEvent KeyDown(intptr_t key, uint8_t flags = 0) {
  EngineEvent event;
  event.type = kEventKeyDown;
  event.x = key;
  event.flags = flags;
  return event;
}
