// The box template and the inline flow box: placing positioned boxes against
// their containing block, the common layout answers, attaching and moving,
// and the notices boxes send up the display tree.
#include "layout/box_display.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "document/engine_event.h"
#include "document/html_element.h"
#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/display_manager.h"
#include "layout/inline_flow_display.h"
#include "tests/layout/styled_element.h"

namespace {

// A styled element that also answers a display, a layout unit, a display
// kind and a z-index the test sets.
class BoxElement : public ::StyledElement {
 public:
  void Px(int32_t property, int16_t pixels) { Length(property, kCssUnitPx, pixels); }
  void Solid(int side_style, int side_width, int16_t pixels) {
    Keyword(side_style, kCssBorderStyleSolid);
    BorderWidth(side_width, kCssUnitPx, pixels);
  }
  DisplayElement* display = nullptr;
  DisplayElement* GetExistingDisplay() override { return display; }
  // The unit layout asks for (the element itself when none) and, when set,
  // the display kind it answers.
  LayoutUnit* unit = nullptr;
  LayoutUnit* GetLayoutUnit() override { return unit ? unit : this; }
  int32_t z_index = 0;
  int32_t GetZIndex() override { return z_index; }
  int kind = -1;
  int GetDisplayKind() override { return kind >= 0 ? kind : ::StyledElement::GetDisplayKind(); }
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

// A property set in a case: a length (unit, value) or the position keyword.
struct Prop {
  int32_t property;
  uint32_t unit;
  int16_t value;
};
constexpr uint32_t kPx = kCssUnitPx;
constexpr uint32_t kPct = kCssUnitPercent;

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
  BoxElement element;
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
  BoxElement element;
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
  BoxElement element;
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

// Placing absolute and fixed boxes: the vertical rows (what of TOP, HEIGHT
// and BOTTOM is given), the horizontal cases (WIDTH auto with and without an
// intrinsic width, shrink to fit, LEFT or RIGHT alone) and the reference
// box's borders and the static position.
TEST(BoxDisplayTest, PositionedBoxesArePlacedByTheirOffsetsSizesAndMargins) {
  struct Case {
    const char* name;
    int position;
    std::vector<Prop> props;
    int container_height_auto;
    int32_t intrinsic;
    int32_t preferred;
    const char* rect;
    int32_t laid_width;
  };
  // The container: 200 by 100, borders 1 (left), 2 (top), 3 (right),
  // 4 (bottom); static position (its paddings) x0 7, y0 8, r0 9; inner
  // size 196 by 94.  The viewport: 300 by 400 at (1000, 2000).
  const Case cases[] = {
      {"nothing given: static position, content height, width to r0", kCssPositionAbsolute, {}, 0,
       -1, 100000, "8,10,187,29", 180},
      {"nothing given, shrink to the preferred width at the left", kCssPositionAbsolute, {}, 0, -1,
       60, "8,10,67,29", 60},
      {"left, right and width auto, no intrinsic: preferred width, stays left",
       kCssPositionAbsolute, {{kCssLeft, kCssUnitAuto, 0}}, 0, -1, 60, "8,10,67,29", 60},
      {"right only: shrinks, keeping the right edge", kCssPositionAbsolute, {{kCssRight, kPx, 10}}, 0,
       -1, 60, "127,10,186,29", 60},
      {"right only with an intrinsic width", kCssPositionAbsolute, {{kCssRight, kPx, 10}}, 0, 30,
       60, "157,10,186,29", 30},
      {"left only with an intrinsic width", kCssPositionAbsolute, {{kCssLeft, kPx, 5}}, 0, 30, 60,
       "6,10,35,29", 30},
      {"left and right: the width between them", kCssPositionAbsolute,
       {{kCssLeft, kPx, 5}, {kCssRight, kPx, 10}}, 0, 30, 60, "6,10,186,29", 181},
      {"right and width: ends at the right edge, right in", kCssPositionAbsolute,
       {{kCssRight, kPx, 10}, {kCssWidth, kPx, 50}}, 0, -1, 0, "137,10,186,29", 50},
      {"right, width and margin right", kCssPositionAbsolute,
       {{kCssRight, kPx, 10}, {kCssWidth, kPx, 50}, {kCssMarginRight, kPx, 4}, {kCssMarginLeft, kPx, 6}},
       0, -1, 0, "133,10,182,29", 50},
      {"left, width and margin left", kCssPositionAbsolute,
       {{kCssLeft, kPx, 5}, {kCssWidth, kPx, 50}, {kCssMarginLeft, kPx, 6}}, 0, -1, 0, "12,10,61,29",
       50},
      {"width as a percentage of the inner width", kCssPositionAbsolute,
       {{kCssLeft, kPx, 0}, {kCssWidth, kPct, 50}}, 0, -1, 0, "1,10,98,29", 98},
      {"top", kCssPositionAbsolute, {{kCssTop, kPx, 20}, {kCssLeft, kPx, 0}, {kCssWidth, kPx, 10}}, 0,
       -1, 0, "1,22,10,41", 10},
      {"top and margin top", kCssPositionAbsolute,
       {{kCssTop, kPx, 20}, {kCssMarginTop, kPx, 3}, {kCssLeft, kPx, 0}, {kCssWidth, kPx, 10}}, 0, -1,
       0, "1,25,10,44", 10},
      {"height", kCssPositionAbsolute, {{kCssHeight, kPx, 40}, {kCssLeft, kPx, 0}, {kCssWidth, kPx, 10}},
       0, -1, 0, "1,10,10,49", 10},
      {"top and height", kCssPositionAbsolute,
       {{kCssTop, kPx, 20}, {kCssHeight, kPx, 40}, {kCssLeft, kPx, 0}, {kCssWidth, kPx, 10}}, 0, -1, 0,
       "1,22,10,61", 10},
      {"bottom: the content height above it, margin top dropped", kCssPositionAbsolute,
       {{kCssBottom, kPx, 5}, {kCssMarginTop, kPx, 3}, {kCssMarginBottom, kPx, 2}, {kCssLeft, kPx, 0},
        {kCssWidth, kPx, 10}},
       0, -1, 0, "1,69,10,88", 10},
      {"bottom and height", kCssPositionAbsolute,
       {{kCssBottom, kPx, 5}, {kCssHeight, kPx, 30}, {kCssLeft, kPx, 0}, {kCssWidth, kPx, 10}}, 0, -1,
       0, "1,61,10,90", 10},
      {"top and bottom: the height between them", kCssPositionAbsolute,
       {{kCssTop, kPx, 10}, {kCssBottom, kPx, 5}, {kCssLeft, kPx, 0}, {kCssWidth, kPx, 10}}, 0, -1, 0,
       "1,12,10,90", 10},
      {"top, bottom and height: bottom is ignored", kCssPositionAbsolute,
       {{kCssTop, kPx, 10}, {kCssBottom, kPx, 5}, {kCssHeight, kPx, 30}, {kCssLeft, kPx, 0},
        {kCssWidth, kPx, 10}},
       0, -1, 0, "1,12,10,41", 10},
      {"bottom in an auto-height container is ignored", kCssPositionAbsolute,
       {{kCssBottom, kPx, 5}, {kCssLeft, kPx, 0}, {kCssWidth, kPx, 10}}, 1, -1, 0, "1,10,10,29", 10},
      {"a top percentage of an auto-height container gives the static position",
       kCssPositionAbsolute, {{kCssTop, kPct, 50}, {kCssLeft, kPx, 0}, {kCssWidth, kPx, 10}}, 1, -1, 0,
       "1,10,10,29", 10},
      {"a top percentage of a fixed-height container", kCssPositionAbsolute,
       {{kCssTop, kPct, 20}, {kCssLeft, kPx, 0}, {kCssWidth, kPx, 10}}, 0, -1, 0, "1,21,10,40", 10},
      {"a height percentage of an auto-height container is the content height",
       kCssPositionAbsolute, {{kCssHeight, kPct, 50}, {kCssLeft, kPx, 0}, {kCssWidth, kPx, 10}}, 1, -1,
       0, "1,10,10,29", 10},
      {"fixed: against the viewport, moved by its corner", kCssPositionFixed,
       {{kCssTop, kPx, 6}, {kCssLeft, kPx, 5}, {kCssWidth, kPx, 10}}, 0, -1, 0, "1005,2006,1014,2025",
       10},
      {"fixed at its static position, in viewport coordinates", kCssPositionFixed,
       {{kCssWidth, kPx, 10}}, 0, -1, 0, "1057,2078,1066,2097", 10},
      {"fixed with right: against the viewport's right edge", kCssPositionFixed,
       {{kCssRight, kPx, 0}, {kCssWidth, kPx, 10}}, 0, -1, 0, "1290,2078,1299,2097", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxElement element;
    element.Keyword(kCssPosition, static_cast<uint32_t>(c.position));
    for (const Prop& p : c.props) element.Length(p.property, p.unit, p.value);
    DisplayElement parent;
    TestBox box(&element);
    box.intrinsic = c.intrinsic;
    box.preferred = c.preferred;
    DisplayGeometry* container =
        Geometry(Rect{50, 70, 249, 169}, c.container_height_auto, {1, 2, 3, 4}, {7, 8, 9});
    DisplayGeometry* viewport = Geometry(Rect{1000, 2000, 1299, 2399}, 0);
    DisplayGeometry* answer = box.LayoutBox(&parent, viewport, container, 0);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(Str(box.rect()), c.rect);
    EXPECT_EQ(box.laid_width, c.laid_width);
    EXPECT_EQ(box.IsFixed(), c.position == kCssPositionFixed);
    EXPECT_EQ(box.parent(), &parent);
    container->Release();
    viewport->Release();
  }
}

// The box's own borders and paddings lie around the width and height; a
// box with positioned descendants answers its own geometry for them.
TEST(BoxDisplayTest, OwnBordersAndPaddingsSurroundTheContentAndPassToDescendants) {
  BoxElement element;
  element.Keyword(kCssPosition, kCssPositionAbsolute);
  element.Px(kCssLeft, 10);
  element.Px(kCssTop, 10);
  element.Px(kCssWidth, 50);
  element.Solid(kCssBorderLeftStyle, kCssBorderLeftWidth, 1);
  element.Solid(kCssBorderTopStyle, kCssBorderTopWidth, 2);
  element.Solid(kCssBorderRightStyle, kCssBorderRightWidth, 3);
  element.Solid(kCssBorderBottomStyle, kCssBorderBottomWidth, 4);
  element.Px(kCssPaddingLeft, 5);
  element.Px(kCssPaddingTop, 6);
  element.Px(kCssPaddingRight, 7);
  element.Px(kCssPaddingBottom, 8);
  DisplayElement parent;
  TestBox box(&element);
  DisplayGeometry* container = Geometry(Rect{0, 0, 199, 99}, 1);
  DisplayGeometry* answer = box.LayoutBox(&parent, nullptr, container, 1);
  // 50 + 1 + 3 + 5 + 7 wide, 20 + 2 + 4 + 6 + 8 high.
  EXPECT_EQ(Str(box.rect()), "10,10,75,49");
  ASSERT_NE(answer, nullptr);
  Rect r;
  answer->GetRect(&r);
  EXPECT_EQ(Str(r), "10,10,75,49");
  const int32_t expected[DisplayGeometry::kValues] = {1, 0, 1, 2, 3, 4, 5, 6, 7};
  for (int i = 0; i < DisplayGeometry::kValues; ++i) EXPECT_EQ(answer->GetValue(i), expected[i]) << i;
  answer->Release();
  container->Release();
}

TEST(BoxDisplayTest, ARelativeBoxStaysWhereItWasAndAnswersItsOwnBox) {
  BoxElement element;
  element.Keyword(kCssPosition, kCssPositionRelative);
  element.Px(kCssLeft, 30);
  TestBox box(&element);
  box.SetRect(Rect{5, 5, 44, 24});
  DisplayGeometry* container = Geometry(Rect{0, 0, 199, 99}, 0);
  EXPECT_EQ(box.LayoutBox(nullptr, nullptr, container, 0), nullptr);
  DisplayGeometry* answer = box.LayoutBox(nullptr, nullptr, container, 1);
  ASSERT_NE(answer, nullptr);
  Rect r;
  answer->GetRect(&r);
  EXPECT_EQ(Str(r), "0,0,39,19");
  EXPECT_EQ(answer->GetValue(kGeometryHeightAuto), 1);  // HEIGHT is auto
  EXPECT_EQ(Str(box.rect()), "5,5,44,24");
  answer->Release();
  // Placed in a line, it moves by its offsets.
  box.PlaceAt(100, 0);
  EXPECT_EQ(box.rect().left, 130);
  container->Release();
}

// The positioned descendants of a positioned box are laid out against its
// geometry; one whose TOP is auto starts below the in-flow blocks before it.
TEST(BoxDisplayTest, PositionedDescendantsWithTopAutoStartBelowTheBlocksBeforeThem) {
  BoxElement outer;
  outer.Keyword(kCssPosition, kCssPositionAbsolute);
  outer.Px(kCssLeft, 0);
  outer.Px(kCssTop, 0);
  outer.Px(kCssWidth, 100);
  TestBox outer_box(&outer);
  outer.unit = &outer_box;
  outer.display = &outer_box;
  // Two blocks, 30 and 20 high, then two absolute boxes: TOP auto and TOP 5.
  auto* first = new BoxElement;
  auto* second = new BoxElement;
  auto* below = new BoxElement;
  auto* given = new BoxElement;
  outer.AppendChild(first);
  outer.AppendChild(second);
  outer.AppendChild(below);
  outer.AppendChild(given);
  DisplayElement first_display, second_display;
  first->kind = second->kind = kDisplayBlock;
  first->display = &first_display;
  second->display = &second_display;
  outer_box.AppendChild(&first_display);
  outer_box.AppendChild(&second_display);
  first_display.SetRect(Rect{0, 0, 99, 29});
  second_display.SetRect(Rect{0, 30, 99, 49});
  TestBox below_box(below), given_box(given);
  for (BoxElement* e : {below, given}) {
    e->Keyword(kCssPosition, kCssPositionAbsolute);
    e->Px(kCssLeft, 0);
    e->Px(kCssWidth, 10);
  }
  given->Px(kCssTop, 5);
  below->unit = &below_box;
  given->unit = &given_box;
  below->display = &below_box;
  given->display = &given_box;

  DisplayElement root;
  DisplayGeometry* container = Geometry(Rect{0, 0, 239, 299}, 0);
  DisplayGeometry* answer = outer_box.Layout(&root, nullptr, container);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(below_box.parent(), &outer_box);
  EXPECT_EQ(Str(below_box.rect()), "0,50,9,69");
  EXPECT_EQ(Str(given_box.rect()), "0,5,9,24");
  answer->Release();
  container->Release();
  outer.DeleteAllChildren();
}

// A display that records the box notices it is sent.
class Recorder : public DisplayElement {
 public:
  void Notify(void* source, const ControlNotice* notice) override {
    if (notice->kind != kBoxNoticeKind) return;
    const auto* box = static_cast<const BoxNotice*>(notice);
    heard.push_back(std::to_string(box->code) + " from " + (source ? "box" : "none") + " old " +
                    std::to_string(box->old_kind) + "/" + std::to_string(box->old_position));
  }
  std::vector<std::string> heard;
};

void SendFromElement(HTMLElement* element, DisplayElement* display, int32_t code) {
  ControlNotice notice{kNoticeElementChanged, code};
  display->Notify(static_cast<Referable*>(element), &notice);
}

TEST(BoxDisplayTest, ElementNoticesTellTheAncestorBoxWhatChanged) {
  BoxElement parent;
  Recorder ancestor;
  parent.display = &ancestor;
  auto* element = new BoxElement;
  parent.AppendChild(element);
  InlineFlowDisplay box(element);
  element->display = &box;
  const int kind = box.GetDisplayKind();
  box.GetPosition();
  box.GetStackingKey();

  // Nothing changed: nothing is sent.
  SendFromElement(element, &box, kChangeStyle);
  EXPECT_TRUE(ancestor.heard.empty());
  // A notice from anyone but the element is not the box's business.
  element->Keyword(kCssPosition, kCssPositionAbsolute);
  ControlNotice stray{kNoticeElementChanged, kChangeStyle};
  box.Notify(nullptr, &stray);
  EXPECT_TRUE(ancestor.heard.empty());
  // The position changed: the answers changed, with the old kind and position.
  SendFromElement(element, &box, kChangeStyle);
  ASSERT_EQ(ancestor.heard.size(), 1u);
  EXPECT_EQ(ancestor.heard[0], "19 from box old " + std::to_string(kind) + "/0");
  // A restyle that moves the box in z: the stacking notice.
  box.GetStackingKey();
  element->z_index = 5;
  SendFromElement(element, &box, kElementNoticeRestyle);
  ASSERT_EQ(ancestor.heard.size(), 2u);
  EXPECT_EQ(ancestor.heard[1], "22 from box old 0/0");
  parent.DeleteAllChildren();
}

TEST(BoxDisplayTest, SizeChangesTellTheParentAndHiddenBoxesAreNeverHit) {
  BoxElement element;
  Recorder parent;
  InlineFlowDisplay box(&element);
  box.AttachDisplay(&parent, nullptr);
  EXPECT_EQ(box.parent(), &parent);
  box.SetRect(Rect{0, 0, 9, 9});
  box.SetRect(Rect{5, 5, 14, 14});  // moved, same size
  box.SetWidth(20);
  box.SetHeight(10);                // same height
  box.SetSize(20, 30);
  ASSERT_EQ(parent.heard.size(), 3u);
  for (const std::string& h : parent.heard) EXPECT_EQ(h, "17 from box old 0/0");
  EXPECT_EQ(box.ContainsPoint(5, 5), 1);
  EXPECT_EQ(box.ContainsPoint(24, 34), 1);  // edges included
  EXPECT_EQ(box.ContainsPoint(25, 5), 0);
  element.Keyword(kCssVisibility, kCssVisibilityHidden);
  EXPECT_EQ(box.RefreshAndTestChanged(), 1);
  EXPECT_EQ(box.ContainsPoint(5, 5), 0);
  // Without an element an event is not handled.
  InlineFlowDisplay lone(nullptr);
  EngineEvent event{};
  EXPECT_EQ(lone.HandleEvent(&event), kEventNotHandled);
}

// Moving to another parent or view drops the style the box took.
TEST(BoxDisplayTest, MovingToAnotherParentOrViewDropsTheStyleTaken) {
  BoxElement element;
  InlineFlowDisplay box(&element);
  DisplayElement first, second;
  DisplayManager view;
  box.AttachDisplay(&first, nullptr);
  box.SetBoxFlags(BoxDisplayBase::kBoxStyleTaken);
  box.AttachDisplay(&first, nullptr);
  EXPECT_EQ(box.GetBoxFlags(), BoxDisplayBase::kBoxStyleTaken);
  box.AttachDisplay(&second, nullptr);
  EXPECT_EQ(box.GetBoxFlags(), 0);
  box.SetBoxFlags(BoxDisplayBase::kBoxStyleTaken);
  box.AdoptManager(&view);
  EXPECT_EQ(box.GetManager(), &view);
  EXPECT_EQ(box.GetBoxFlags(), 0);
  // Inserted before a sibling.
  DisplayElement sibling;
  first.AppendChild(&sibling);
  box.AttachDisplay(&first, &sibling);
  EXPECT_EQ(box.next_sibling(), &sibling);
}

}  // namespace
