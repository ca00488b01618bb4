// InlineFlowDisplay: the display of an inline element (a SPAN, a B, an A
// and the like), and the base of the block display.  It is the plain box
// over a DisplayElement: it keeps no style of its own, and its content
// height is its own height less its top and bottom borders and paddings.
#pragma once

#include "layout/box_display.h"

class InlineFlowDisplay : public BoxDisplay<DisplayElement> {
 public:
  explicit InlineFlowDisplay(HTMLElement* element) : BoxDisplay<DisplayElement>(element) {}
  int32_t GetType() override { return kDisplayBase; }
};
