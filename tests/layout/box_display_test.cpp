// The box template and the inline flow box: placing positioned boxes against
// their containing block, the common layout answers, attaching and moving,
// and the notices boxes send up the display tree.
#include "layout/box_display.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "document/html_element.h"
#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/display_manager.h"
#include "layout/inline_flow_display.h"

namespace {

// An element whose style rules are a table the test fills.
class StyledElement : public HTMLElementContainer {
 public:
  StyledElement() : HTMLElementContainer(nullptr, nullptr) {}
  int LookupStyleRule(int32_t property, CssValue* value) override {
    auto it = rules_.find(property);
    if (it == rules_.end()) return -1;
    *value = it->second;
    return 0;
  }
  void Keyword(int32_t property, uint32_t keyword) {
    CssValue v{};
    v.words[0] = keyword;
    rules_[property] = v;
  }
  void Px(int32_t property, int16_t pixels) { Length(property, kCssUnitPx, pixels); }
  void Length(int32_t property, uint32_t unit, int16_t integer) {
    CssValue v{};
    SetCssValueLength(&v, CssLength{unit, integer, 0});
    rules_[property] = v;
  }
  void Solid(int side_style, int side_width, int16_t pixels) {
    Keyword(side_style, kCssBorderStyleSolid);
    CssValue v{};
    v.words[0] = kCssBorderWidthLength;
    SetCssValueLength(&v, CssLength{kCssUnitPx, pixels, 0}, 1);
    rules_[side_width] = v;
  }
  DisplayElement* display = nullptr;
  DisplayElement* GetExistingDisplay() override { return display; }

 private:
  std::map<int32_t, CssValue> rules_;
};

// A box with a fixed content height and, optionally, an intrinsic or a
// preferred width.
class TestBox : public InlineFlowDisplay {
 public:
  explicit TestBox(HTMLElement* e) : InlineFlowDisplay(e) {}
  int32_t content_height = 20;
  int32_t intrinsic = -1;
  int32_t preferred = 100000;
  int32_t laid_width = -1;
  int32_t LayoutContent(int32_t width, int32_t, int, int32_t, int32_t, int32_t, int32_t, int32_t,
                        int32_t, int32_t, int32_t) override {
    laid_width = width;
    return content_height;
  }
  int GetIntrinsicWidth(int32_t* width, int32_t, int) override {
    if (intrinsic < 0) return 0;
    *width = intrinsic;
    return 1;
  }
  int32_t GetPreferredWidth(int32_t) override { return preferred; }
};

DisplayGeometry* Geometry(Rect rect, int height_auto, std::vector<int32_t> borders = {0, 0, 0, 0},
                          std::vector<int32_t> paddings = {0, 0, 0}) {
  int32_t values[DisplayGeometry::kValues] = {height_auto, 0, borders[0], borders[1], borders[2],
                                              borders[3], paddings[0], paddings[1], paddings[2]};
  return NewDisplayGeometry(rect, values);
}

std::string Str(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

TEST(BoxDisplayTest, ItCompilesOverAViewAsWellAsAPlainDisplay) {
  StyledElement element;
  BoxDisplay<DisplayManager> frame(&element);
  EXPECT_EQ(frame.GetType(), kDisplayManagerType);
  frame.SetRect(Rect{0, 0, 99, 49});
  EXPECT_EQ(frame.GetWidth(), 100);
  EXPECT_EQ(frame.GetHeight(), 50);
  EXPECT_EQ(BoxDisplayBase::FromDisplay(&frame), &frame);
  DisplayElement plain;
  EXPECT_EQ(BoxDisplayBase::FromDisplay(&plain), nullptr);
}

TEST(BoxDisplayTest, CommonAnswersComeFromTheDisplayRectangle) {
  StyledElement element;
  InlineFlowDisplay box(&element);
  EXPECT_EQ(box.GetType(), kDisplayBase);
  box.SetRect(Rect{5, 6, 44, 25});
  EXPECT_EQ(box.GetWidth(), 40);
  EXPECT_EQ(box.GetHeight(), 20);
  EXPECT_EQ(box.GetMinWidth(), 40);
  EXPECT_EQ(box.GetMaxWidth(), 40);
  EXPECT_EQ(box.GetBaseline(), 20);
  EXPECT_EQ(box.UpdateFromElement(), 0);
  // Its content height is its own height less borders and paddings.
  EXPECT_EQ(box.LayoutContent(0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8), 20 - 2 - 4 - 6 - 8);
  box.PlaceAt(100, 200);
  EXPECT_EQ(Str(box.rect()), "100,200,139,219");
}

TEST(BoxDisplayTest, AnAbsoluteBoxWithRightAndWidthEndsAtTheContainersRightEdge) {
  StyledElement element;
  element.Keyword(kCssPosition, kCssPositionAbsolute);
  element.Px(kCssRight, 10);
  element.Px(kCssWidth, 50);
  DisplayElement parent;
  TestBox box(&element);
  DisplayGeometry* container = Geometry(Rect{0, 0, 199, 99}, 0);
  DisplayGeometry* answer = box.Layout(&parent, nullptr, container);
  EXPECT_EQ(answer, nullptr);  // no positioned descendants
  EXPECT_EQ(box.parent(), &parent);
  // It ends at the right edge of the container's padding box, 10 in.
  EXPECT_EQ(Str(box.rect()), "140,0,189,19");
  container->Release();
}

}  // namespace
