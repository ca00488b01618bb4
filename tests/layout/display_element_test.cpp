// The display tree: linking and z order, fixed displays, bounds, drawing
// order and clipping, hit testing and invalidation, over stand-in boxes.
#include "layout/display_element.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "layout/display_manager.h"
#include "layout/render_context.h"
#include "tests/platform/headless_port.h"
#include "tools/view_standins.h"

namespace {

using headless::StandInBox;

// Fixture for the tree tests. It owns each box it makes, while the tree only links them by
// pointer, so a box outlives its removal from a parent and dies when boxes_ is cleared or the test
// ends. The boxes write what happens to them into log_, which lets a test check draws and events
// by order as well as by count.
class DisplayTreeTest : public ::testing::Test {
 protected:
  // Returns a box that is not linked anywhere yet. The z value takes effect only once the test
  // links the box with InsertByZ or sorts its parent. Names may repeat, since nothing here looks a
  // box up by name.
  StandInBox* Box(const std::string& name, Rect rect, int32_t z = 0) {
    boxes_.push_back(std::make_unique<StandInBox>(name, [this](const std::string& line) {
      log_.push_back(line);
    }));
    boxes_.back()->SetRect(rect);
    boxes_.back()->set_z(z);
    return boxes_.back().get();
  }
  // The cast holds only while every child was made as a StandInBox; a parent with a nested
  // DisplayManager among its children must not be passed here.
  static std::vector<std::string> ChildNames(DisplayElement* parent) {
    std::vector<std::string> names;
    for (DisplayElement* c = parent->first_child(); c != nullptr; c = c->next_sibling()) {
      names.push_back(static_cast<StandInBox*>(c)->name());
    }
    return names;
  }
  // A miss becomes "none", so hit-test cases can state it in the same table column as a name.
  static std::string NameOf(DisplayElement* display) {
    return display != nullptr ? static_cast<StandInBox*>(display)->name() : "none";
  }

  std::vector<std::unique_ptr<StandInBox>> boxes_;
  std::vector<std::string> log_;
};

// In the third case a (0) comes first, b (-1) goes before it, c (1) to the end, d (0) after a but
// before c, and e (-1) after b, which gives b, e, a, d, c.
TEST_F(DisplayTreeTest, InsertByZKeepsAscendingZAndArrivalOrderAmongEquals) {
  struct Case {
    std::vector<int32_t> z;  // inserted in this order, named a, b, c...
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {"a", "b", "c"}},
      {{2, 1, 0}, {"c", "b", "a"}},
      {{0, -1, 1, 0, -1}, {"b", "e", "a", "d", "c"}},
      {{5}, {"a"}},
  };
  for (const Case& c : cases) {
    StandInBox* parent = Box("parent", Rect{0, 0, 99, 99});
    for (size_t i = 0; i < c.z.size(); ++i) {
      parent->InsertByZ(Box(std::string(1, static_cast<char>('a' + i)), Rect{0, 0, 9, 9}, c.z[i]));
    }
    EXPECT_EQ(ChildNames(parent), c.expected);
    // The names are read before this line because it destroys the parent too; the next case starts
    // from a new one.
    boxes_.clear();
  }
}

// The z values 3, 1, 2, 1, 3, 0 belong to a through f. The two pairs of equals, b and d at 1 and a
// and e at 3, must keep their order, so an unstable sort would show up as d before b or e before
// a.
TEST_F(DisplayTreeTest, SortChildrenByZIsStable) {
  StandInBox* parent = Box("parent", Rect{0, 0, 99, 99});
  const int32_t z[] = {3, 1, 2, 1, 3, 0};
  for (int i = 0; i < 6; ++i) parent->AppendChild(Box(std::string(1, static_cast<char>('a' + i)), Rect{}, z[i]));
  parent->SortChildrenByZ();
  EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"f", "b", "d", "c", "a", "e"}));
  // Links both ways stay consistent.
  std::vector<std::string> backwards;
  // Walking from the last child and inserting at the front rebuilds the forward order, so the two
  // lists match only if each previous link mirrors a next link.
  for (DisplayElement* c = parent->last_child(); c != nullptr; c = c->previous_sibling()) {
    backwards.insert(backwards.begin(), static_cast<StandInBox*>(c)->name());
  }
  EXPECT_EQ(backwards, ChildNames(parent));
}

// The first argument of InsertAfter and InsertBefore is the child already linked, the second the
// one to insert. The list grows as a; b, a; b, c, a; d, b, c, a.
TEST_F(DisplayTreeTest, TheFourInsertsAndMovingWithinTheSameParent) {
  StandInBox* parent = Box("p", Rect{0, 0, 99, 99});
  StandInBox* a = Box("a", Rect{});
  StandInBox* b = Box("b", Rect{});
  StandInBox* c = Box("c", Rect{});
  StandInBox* d = Box("d", Rect{});
  parent->AppendChild(a);
  parent->PrependChild(b);
  parent->InsertAfter(b, c);
  parent->InsertBefore(b, d);
  EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"d", "b", "c", "a"}));
  // A child of the same parent only moves: its manager stays, and so does
  // the manager's focus on it.
  DisplayManager view;
  view.SetContent(parent);
  ASSERT_EQ(a->GetManager(), &view);
  view.SetFocus(a);
  // Whatever SetFocus logged is dropped here, so the empty log checked below proves that the move
  // sent no unfocus and focus pair.
  log_.clear();
  parent->PrependChild(a);
  EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"a", "d", "b", "c"}));
  EXPECT_EQ(view.GetFocus(), a);
  EXPECT_TRUE(log_.empty());
  // Moving to another parent takes the child from the first.
  c->AppendChild(a);
  EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"d", "b", "c"}));
  EXPECT_EQ(a->GetParent(), c);
  EXPECT_EQ(a->GetManager(), &view);
}

// The middle display has its own unique_ptr instead of coming from Box, so it can be destroyed
// alone while its parent and its child live on.
TEST_F(DisplayTreeTest, DestroyingADisplayUnlinksButNeverDeletesItsChildren) {
  DisplayManager view;
  StandInBox* root = Box("root", Rect{0, 0, 99, 99});
  auto middle = std::make_unique<StandInBox>("middle", [](const std::string&) {});
  StandInBox* leaf = Box("leaf", Rect{0, 0, 9, 9});
  view.SetContent(root);
  root->AppendChild(middle.get());
  middle->AppendChild(leaf);
  // With the focus on the leaf, losing the middle display must also clean up the manager's pointer
  // to a grandchild, not just the link to the destroyed display.
  view.SetFocus(leaf);
  ASSERT_EQ(leaf->GetManager(), &view);
  middle.reset();
  EXPECT_EQ(root->first_child(), nullptr);
  EXPECT_EQ(leaf->GetParent(), nullptr);
  EXPECT_EQ(leaf->GetManager(), nullptr);
  EXPECT_EQ(view.GetFocus(), nullptr);
  // The leaf survives, so its own focus flag has to go as well; otherwise it would still claim the
  // focus after leaving the view.
  EXPECT_EQ(leaf->flags() & kDisplayFocused, 0);
}

// A fixed display is placed against the view and may lie far outside its ancestors. They therefore
// give up clipping to their bounds, while the fixed display itself still clips its own content.
TEST_F(DisplayTreeTest, FixedDescendantsAreMarkedUpTheChainAndStopClipping) {
  StandInBox* a = Box("a", Rect{0, 0, 99, 99});
  StandInBox* b = Box("b", Rect{0, 0, 49, 49});
  StandInBox* c = Box("c", Rect{0, 0, 9, 9});
  a->AppendChild(b);
  b->AppendChild(c);
  EXPECT_EQ(a->ClipsToBounds(), 1);
  c->SetFixed(true);
  EXPECT_TRUE(b->flags() & kDisplayHasFixedDescendant);
  EXPECT_TRUE(a->flags() & kDisplayHasFixedDescendant);
  EXPECT_EQ(a->ClipsToBounds(), 0);
  EXPECT_EQ(c->ClipsToBounds(), 1);
  // Taking the fixed display away clears the marks again.
  b->RemoveChild(c);
  EXPECT_FALSE(b->flags() & kDisplayHasFixedDescendant);
  EXPECT_FALSE(a->flags() & kDisplayHasFixedDescendant);
  // Linking a fixed display marks its new parents.
  a->AppendChild(c);
  EXPECT_TRUE(a->flags() & kDisplayHasFixedDescendant);
  EXPECT_FALSE(b->flags() & kDisplayHasFixedDescendant);
  // c kept its fixed state through removal and relinking. Here the mark has to go although c stays
  // linked.
  c->SetFixed(false);
  EXPECT_FALSE(a->flags() & kDisplayHasFixedDescendant);
}

// Child rectangles are relative to the parent, and right and bottom edges are inclusive. With the
// page at 10, wide spans 10 - 20 = -10 to 10 + 199 = 209; the fixed box would push the union to
// 1009 if it counted.
TEST_F(DisplayTreeTest, BoundsUniteChildrenButNotFixedOnesAndFollowChanges) {
  StandInBox* page = Box("page", Rect{10, 10, 109, 109});
  StandInBox* wide = Box("wide", Rect{-20, 0, 199, 9});
  StandInBox* fixed = Box("fixed", Rect{0, 0, 999, 999});
  page->AppendChild(wide);
  page->AppendChild(fixed);
  fixed->SetFixed(true);
  Rect bounds;
  page->GetBounds(&bounds);
  EXPECT_TRUE(RectEquals(bounds, Rect{-10, 10, 209, 109}));
  EXPECT_TRUE(page->flags() & kDisplayBoundsCached);
  // A child that grows drops the cached union.
  wide->SetHeight(500);
  // A height of 500 puts the child's bottom at 499, which is 10 + 499 = 509 outside the page.
  page->GetBounds(&bounds);
  EXPECT_TRUE(RectEquals(bounds, Rect{-10, 10, 209, 509}));
  // Moving keeps the size: wide is 199 + 20 + 1 = 220 across, so its right edge is now 10 + 219 =
  // 229.
  wide->MoveTo(0, 0);
  page->GetBounds(&bounds);
  EXPECT_TRUE(RectEquals(bounds, Rect{10, 10, 229, 509}));
}

// A long page has its true bounds, however tall; edges saturate.
TEST_F(DisplayTreeTest, BoundsOfALongPageAreItsTrueExtent) {
  StandInBox* page = Box("page", Rect{0, 0, 239, 99});
  StandInBox* tall = Box("tall", Rect{0, 0, 239, 2000000});
  StandInBox* far = Box("far", Rect{0, INT32_MAX - 5, 9, INT32_MAX});
  page->AppendChild(tall);
  Rect bounds;
  page->GetBounds(&bounds);
  EXPECT_TRUE(RectEquals(bounds, Rect{0, 0, 239, 2000000}));
  // At y 100 the far box would end at INT32_MAX + 100 and start at INT32_MAX + 95, both out of
  // range. The sums must stop at INT32_MAX instead of wrapping to negative edges.
  page->MoveTo(0, 100);
  page->AppendChild(far);
  page->GetBounds(&bounds);
  EXPECT_EQ(bounds.bottom, INT32_MAX);
  EXPECT_EQ(bounds.top, 100);
}

TEST_F(DisplayTreeTest, HitTestingFollowsZOrderFixedPlacementAndClipping) {
  StandInBox* page = Box("page", Rect{0, 0, 199, 999});
  StandInBox* under = Box("under", Rect{0, -10, 199, 49}, -1);
  StandInBox* over = Box("over", Rect{0, 20, 99, 39}, 1);
  StandInBox* panel = Box("panel", Rect{20, 300, 119, 399});
  StandInBox* badge = Box("badge", Rect{10, 10, 39, 29}, 1);
  StandInBox* clipped = Box("clipped", Rect{90, 90, 149, 149});
  StandInBox* inner = Box("inner", Rect{20, 20, 39, 39});
  page->InsertByZ(under);
  page->InsertByZ(over);
  page->InsertByZ(panel);
  // The badge is a child of the panel but will be fixed, so its rectangle 10,10 to 39,29 counts
  // from the view's corner and not from the panel's.
  panel->InsertByZ(badge);
  badge->SetFixed(true);
  page->InsertByZ(clipped);
  clipped->AppendChild(inner);
  struct Case {
    int32_t x, y, view_top;
    const char* expected;
  };
  // The badge follows the view: y 15 hits it with the view's top at 0, and y 315 with the top at
  // 300, where it covers 310 to 329. At x 15 that point is left of the panel, so the parent's
  // rectangle does not limit the hit. The inner box covers 110 to 129, so 95 finds only its
  // parent.
  const Case cases[] = {
      {5, 5, 0, "page"},      // the display itself before a child of negative z
      {5, 25, 0, "over"},
      {15, 15, 0, "badge"},   // against the view, far from its parent
      {15, 315, 300, "badge"},
      {60, 350, 300, "panel"},
      {95, 95, 0, "clipped"},
      {115, 115, 0, "inner"},
      {500, 5, 0, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(NameOf(page->HitTest(c.x, c.y, 0, c.view_top)), c.expected);
  }
  // Where the page itself does not reach, its child of negative z answers.
  page->SetRect(Rect{0, 10, 199, 999});
  // The child starts 10 above the page's top, so with the page at 10 it covers y 0 to 59, and y 5
  // misses the page alone.
  EXPECT_EQ(NameOf(page->HitTest(5, 5, 0, 0)), "under");
}

TEST_F(DisplayTreeTest, DrawingGoesByZOrderAndSkipsWhatMissesTheClip) {
  HeadlessPort port;
  ASSERT_NE(port.port, nullptr);
  RenderContext* context = new RenderContext(port.port);
  context->AddRef();
  StandInBox* page = Box("page", Rect{0, 0, 199, 199});
  StandInBox* under = Box("under", Rect{0, 0, 49, 49}, -1);
  StandInBox* over = Box("over", Rect{100, 100, 149, 149}, 1);
  StandInBox* fixed = Box("fixed", Rect{5, 5, 9, 9}, 2);
  StandInBox* far = Box("far", Rect{300, 300, 309, 309});
  StandInBox* far_under = Box("far_under", Rect{0, 0, 5, 5}, -1);
  page->InsertByZ(over);
  page->InsertByZ(under);
  over->InsertByZ(fixed);
  fixed->SetFixed(true);
  page->InsertByZ(far);
  far->InsertByZ(far_under);
  context->SetClip(Rect{0, 0, 239, 319});
  // The first pair is the page's own origin, the second the view's. The over box lands at 10 +
  // 100, 20 + 100, but the fixed box at 100 + 5, 200 + 5. The far box would start at 310, right of
  // the clip, and takes its child with it.
  page->Draw(10, 20, 100, 200, context);
  EXPECT_EQ(log_, (std::vector<std::string>{"draw under 10 20", "draw page 10 20",
                                            "draw over 110 120", "draw fixed 105 205"}));
  // Nothing of a display whose bounds miss the clip is drawn, not even a
  // child of negative z.
  log_.clear();
  context->SetClip(Rect{60, 60, 70, 70});
  // Draw takes the display's own origin, so the box's place at 300,300 plays no part. At 60 it
  // meets the clip; at 80 it lies past the clip's edge of 70.
  far->Draw(60, 60, 0, 0, context);
  far->Draw(80, 80, 0, 0, context);
  EXPECT_EQ(log_, (std::vector<std::string>{"draw far_under 60 60", "draw far 60 60"}));
  Rect clip;
  // Draws must hand the clip back as they found it, or whatever is drawn next would be cut by it.
  context->GetClip(&clip);
  EXPECT_TRUE(RectEquals(clip, Rect{60, 60, 70, 70}));
  context->Release();
  context->Destroy();
}

TEST_F(DisplayTreeTest, ADisplayWithoutAManagerIgnoresInvalidation) {
  StandInBox* page = Box("page", Rect{0, 0, 99, 99});
  StandInBox* child = Box("child", Rect{0, 0, 9, 9});
  page->AppendChild(child);
  child->Invalidate();
  page->Invalidate();
  // The view is made after the calls, so a count of 0 also shows that nothing was held over for a
  // later manager.
  DisplayManager view;
  EXPECT_EQ(view.DirtyRectCount(), 0);
}

TEST_F(DisplayTreeTest, ChildOriginsAreInContentCoordinates) {
  DisplayManager view;
  view.SetRect(Rect{0, 0, 99, 99});
  StandInBox* page = Box("page", Rect{5, 7, 199, 999});
  StandInBox* child = Box("child", Rect{10, 20, 19, 29});
  StandInBox* grandchild = Box("grandchild", Rect{1, 2, 3, 4});
  StandInBox* fixed = Box("fixed", Rect{30, 40, 39, 49});
  view.SetContent(page);
  page->AppendChild(child);
  child->AppendChild(grandchild);
  page->AppendChild(fixed);
  fixed->SetFixed(true);
  // The page reaches far below 199, so the view can scroll to 100 without being pulled back. That
  // offset moves only the fixed box.
  view.SetViewRect(Rect{0, 100, 99, 199});
  int32_t x, y;
  child->GetChildOrigin(grandchild, &x, &y);
  EXPECT_EQ(x, 5 + 10 + 1);
  EXPECT_EQ(y, 7 + 20 + 2);
  page->GetChildOrigin(fixed, &x, &y);
  EXPECT_EQ(x, 0 + 30);
  EXPECT_EQ(y, 100 + 40);
  Rect at;
  view.GetDisplayRectInContent(&at, grandchild);
  EXPECT_TRUE(RectEquals(at, Rect{16, 29, 18, 31}));
  // A display outside the view's tree yields an all-zero rectangle. The variable still holds the
  // grandchild's place, so this also proves that the output is written.
  StandInBox* stranger = Box("stranger", Rect{1, 1, 2, 2});
  view.GetDisplayRectInContent(&at, stranger);
  EXPECT_TRUE(RectEquals(at, Rect{0, 0, 0, 0}));
}

}  // namespace
