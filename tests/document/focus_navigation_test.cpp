// Posting nested events, the focus, tab-order and directional key moves,
// and moves across a chain of frame documents.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "document/html_body_element.h"
#include "tests/document/navigation_fixture.h"

namespace {

constexpr intptr_t kUp = 0x10003, kDown = 0x10004, kPrevious = 0x1000B, kNext = 0x1000C, kLeft = 0x1001A,
                   kRight = 0x1001B;

using FocusTest = EngineTest;

// --- posting ------------------------------------------------------------------

// What each element's handler does when its click arrives: posts clicks to
// other elements (recording what each post answered), then may delete itself.
struct Plan {
  std::vector<TestElement*> posts;
  bool delete_self = false;
};
std::map<HTMLElement*, Plan> g_plans;
std::map<HTMLElement*, std::string> g_names;
std::vector<std::string> g_log;

int RunPlan(Browser*, HTMLDocument*, HTMLElement* element, EngineEvent* event, const char*) {
  if (event->type != kEventClick || event->current != event->source) return kEventNotHandled;
  std::string name = g_names[element];
  g_log.push_back("arrive " + name);
  Plan plan = g_plans[element];
  for (TestElement* target : plan.posts) {
    EngineEvent click;
    click.type = kEventClick;
    int result = PostEvent(target, click);
    g_log.push_back("post " + g_names[target] + " " + std::to_string(result));
  }
  if (plan.delete_self) {
    element->GetParent()->RemoveChild(element);
    delete element;
  }
  return kEventNotHandled;
}

TEST_F(FocusTest, NestedPostsAnswerTheirOwnEventsAndQueuedOnesArriveInOrder) {
  NamedHandler handler(u"plan", RunPlan);
  HTMLDocument document;
  TestElement root(&document);
  std::map<std::string, TestElement*> e;
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
    e[name] = new TestElement(&document);
    root.AppendChild(e[name]);
    e[name]->SetNativeHandler(&handler);
    g_names[e[name]] = name;
  }
  // A posts B posts C posts D: four loops run.  D's posts of E and F only
  // queue (they answer 1); D then deletes itself, so its own post must
  // answer 2 although F (queued behind it) is dispatched after it.
  g_plans = {{e["A"], {{e["B"]}}}, {e["B"], {{e["C"]}}}, {e["C"], {{e["D"]}}},
             {e["D"], {{e["E"], e["F"]}, true}}, {e["E"], {{}, true}}};
  g_log.clear();
  EngineEvent click;
  click.type = kEventClick;
  EXPECT_EQ(PostEvent(e["A"], click), kEventNotHandled);
  std::vector<std::string> expected = {
      "arrive A", "arrive B", "arrive C", "arrive D", "post E 1", "post F 1",
      "arrive E", "arrive F", "post D 2", "post C 1", "post B 1"};
  EXPECT_EQ(g_log, expected);
  g_plans.clear();
  g_names.clear();
}

// --- tab order ------------------------------------------------------------------

struct Page {
  explicit Page(int count) {
    for (int i = 0; i < count; ++i) {
      links.push_back(new PlacedElement(&document, Rect{0, i * 30, 100, i * 30 + 20}));
      document.GetBody()->AppendChild(links.back());
    }
  }
  HTMLElement* focus() { return document.GetFocusedElement(); }
  HTMLDocument document;
  std::vector<PlacedElement*> links;
};

TEST_F(FocusTest, TabOrderFollowsTabIndexesAndWraps) {
  Page page(5);
  // Tab indexes 0, 2, 1, 0, -1: the order is 1, 2, then the zeros in
  // document order; -1 is never focused.
  int32_t indexes[] = {0, 2, 1, 0, -1};
  for (int i = 0; i < 5; ++i) page.links[i]->tab_index_ = indexes[i];
  page.links[0]->SetFocus(nullptr, 0);
  std::vector<int> order;
  for (int step = 0; step < 5; ++step) {
    EngineEvent tab = KeyDown(kNext);
    ASSERT_EQ(page.focus()->HandleNavigationKey(&tab), kEventHandled);
    for (int i = 0; i < 5; ++i) {
      if (page.focus() == page.links[i]) order.push_back(i);
    }
  }
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0, 3}));
  std::vector<int> back;
  for (int step = 0; step < 4; ++step) {
    EngineEvent shift_tab = KeyDown(kPrevious);
    ASSERT_EQ(page.focus()->HandleNavigationKey(&shift_tab), kEventHandled);
    for (int i = 0; i < 5; ++i) {
      if (page.focus() == page.links[i]) back.push_back(i);
    }
  }
  EXPECT_EQ(back, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(FocusTest, ArrowsNeedTheControlFlagAndOtherKeysAreNotTaken) {
  Page page(2);
  struct Case {
    intptr_t key;
    uint8_t flags;
    int32_t type;
    int answer;
  } cases[] = {
      {kUp, 0, kEventKeyDown, kEventNotHandled},        {kDown, 0, kEventKeyDown, kEventNotHandled},
      {kLeft, 0, kEventKeyDown, kEventNotHandled},      {kRight, 0, kEventKeyDown, kEventNotHandled},
      {'a', kEventControlKey, kEventKeyDown, kEventNotHandled},
      {kNext, 0, kEventKeyUp, kEventNotHandled},        {kDown, kEventControlKey, kEventKeyDown, kEventHandled},
      {kNext, 0, kEventKeyDown, kEventHandled},
  };
  for (const Case& c : cases) {
    EngineEvent event = KeyDown(c.key, c.flags);
    event.type = c.type;
    EXPECT_EQ(page.links[0]->HandleNavigationKey(&event), c.answer) << std::hex << c.key;
  }
}

TEST_F(FocusTest, NextFromAnElementScrolledAwayGoesToTheFirstInView) {
  Page page(6);
  // The view shows links 3 and 4; the focus (link 0) has scrolled away.
  for (int i = 0; i < 6; ++i) page.links[i]->in_view_ = (i == 3 || i == 4);
  page.links[0]->SetFocus(nullptr, 0);
  EngineEvent tab = KeyDown(kNext);
  ASSERT_EQ(page.links[0]->HandleNavigationKey(&tab), kEventHandled);
  EXPECT_EQ(page.focus(), page.links[3]);
  EngineEvent shift_tab = KeyDown(kPrevious);
  page.links[5]->SetFocus(nullptr, 0);
  ASSERT_EQ(page.links[5]->HandleNavigationKey(&shift_tab), kEventHandled);
  EXPECT_EQ(page.focus(), page.links[4]);
}

TEST_F(FocusTest, MovesEndWhenNothingCanComeIntoView) {
  // Nothing is in view (a document without a view): the move ends after one
  // pass, one step on from where it started.
  Page page(4);
  for (PlacedElement* link : page.links) link->in_view_ = 0;
  page.links[1]->in_view_ = 0;
  EngineEvent tab = KeyDown(kNext);
  ASSERT_EQ(page.links[1]->HandleNavigationKey(&tab), kEventHandled);
  EXPECT_EQ(page.focus(), page.links[2]);
}

TEST_F(FocusTest, APageWithNothingFocusableKeepsTheFocusOnItsBody) {
  Page page(0);
  HTMLElement* body = page.document.GetBody();
  EngineEvent tab = KeyDown(kNext);
  EXPECT_EQ(body->HandleNavigationKey(&tab), kEventHandled);
  EXPECT_EQ(page.focus(), body);
  EngineEvent up = KeyDown(kUp, kEventControlKey);
  EXPECT_EQ(body->HandleNavigationKey(&up), kEventHandled);
}

// --- directional moves ------------------------------------------------------------

TEST_F(FocusTest, DirectionalMovesOnAGridOfLinks) {
  HTMLDocument document;
  PlacedElement* grid[3][3];
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      grid[row][col] = new PlacedElement(&document, Rect{col * 80, row * 40, col * 80 + 40, row * 40 + 20});
      document.GetBody()->AppendChild(grid[row][col]);
    }
  }
  struct Case {
    int from_row, from_col;
    intptr_t key;
    int to_row, to_col;
  } cases[] = {
      {1, 1, kUp, 0, 1},    {1, 1, kDown, 2, 1},  {1, 1, kLeft, 1, 0},  {1, 1, kRight, 1, 2},
      {0, 0, kLeft, 0, 0},  {0, 0, kUp, 0, 0},    {2, 2, kRight, 2, 2}, {2, 2, kDown, 2, 2},
      {0, 2, kDown, 1, 2},  {2, 0, kRight, 2, 1},
  };
  for (const Case& c : cases) {
    HTMLElement* from = grid[c.from_row][c.from_col];
    from->SetFocus(nullptr, 0);
    EngineEvent key = KeyDown(c.key, kEventControlKey);
    ASSERT_EQ(from->HandleNavigationKey(&key), kEventHandled);
    EXPECT_EQ(document.GetFocusedElement(), grid[c.to_row][c.to_col])
        << c.from_row << "," << c.from_col << " key " << std::hex << c.key;
    // The winner remembers its rectangle as where the next move starts.
    EXPECT_EQ(document.GetFocusedElement()->GetFocusSubTarget() != nullptr || from == grid[c.to_row][c.to_col],
              true);
  }
}

TEST_F(FocusTest, DirectionalMovesOverLongDistancesDoNotOverflow) {
  // Moving left from far right on a long page: the near candidate's squared
  // value is about 1.06e9, the far one's 4.65e9, which wraps to 0.36e9 in
  // 32 bits and would win.
  HTMLDocument document;
  PlacedElement* origin = new PlacedElement(&document, Rect{100000, 0, 100050, 20});
  PlacedElement* near_link = new PlacedElement(&document, Rect{37950, 10020, 38000, 10040});
  PlacedElement* far_link = new PlacedElement(&document, Rect{38950, 61020, 39000, 61040});
  for (PlacedElement* link : {origin, near_link, far_link}) document.GetBody()->AppendChild(link);
  origin->SetFocus(nullptr, 0);
  EngineEvent left = KeyDown(kLeft, kEventControlKey);
  ASSERT_EQ(origin->HandleNavigationKey(&left), kEventHandled);
  EXPECT_EQ(document.GetFocusedElement(), near_link);
}

TEST_F(FocusTest, DirectionalMovesKeepToFortyFiveDegrees) {
  HTMLDocument document;
  PlacedElement* origin = new PlacedElement(&document, Rect{200, 200, 240, 220});
  // 100 to the left but 150 below: outside 45 degrees.
  PlacedElement* steep = new PlacedElement(&document, Rect{60, 370, 100, 390});
  document.GetBody()->AppendChild(origin);
  document.GetBody()->AppendChild(steep);
  origin->SetFocus(nullptr, 0);
  EngineEvent left = KeyDown(kLeft, kEventControlKey);
  ASSERT_EQ(origin->HandleNavigationKey(&left), kEventHandled);
  EXPECT_EQ(document.GetFocusedElement(), origin);
}

// --- frames ------------------------------------------------------------------

TEST_F(FocusTest, NextAndPreviousCrossAHandBuiltFrameChain) {
  // top: link T, frame F1 (links a1, a2), frame F2 (link b1).
  HTMLDocument top;
  PlacedElement* t = new PlacedElement(&top, Rect{0, 0, 10, 10});
  TestFrame* f1 = new TestFrame(&top, "one");
  TestFrame* f2 = new TestFrame(&top, "two");
  for (HTMLElement* element : {static_cast<HTMLElement*>(t), static_cast<HTMLElement*>(f1),
                               static_cast<HTMLElement*>(f2)}) {
    top.GetBody()->AppendChild(element);
  }
  PlacedElement* a1 = new PlacedElement(f1->inner(), Rect{0, 0, 10, 10});
  PlacedElement* a2 = new PlacedElement(f1->inner(), Rect{0, 20, 10, 30});
  PlacedElement* b1 = new PlacedElement(f2->inner(), Rect{0, 0, 10, 10});
  f1->inner()->GetBody()->AppendChild(a1);
  f1->inner()->GetBody()->AppendChild(a2);
  f2->inner()->GetBody()->AppendChild(b1);

  EXPECT_EQ(t->FindNextFocusable(1, 1), a1);
  EXPECT_EQ(a1->FindNextFocusable(1, 1), a2);
  EXPECT_EQ(a2->FindNextFocusable(1, 1), b1);
  EXPECT_EQ(b1->FindNextFocusable(1, 1), t);
  EXPECT_EQ(b1->FindNextFocusable(0, 1), b1);
  EXPECT_EQ(b1->FindNextFocusable(0, 0), nullptr);
  EXPECT_EQ(b1->FindPreviousFocusable(1, 1), a2);
  EXPECT_EQ(a1->FindPreviousFocusable(1, 1), t);
  EXPECT_EQ(t->FindPreviousFocusable(1, 1), b1);
  // A frame that is not shown is passed over.
  f2->display_kind_ = kDisplayNone;
  EXPECT_EQ(a2->FindNextFocusable(1, 1), t);
  // A frame whose page has nothing focusable gives its BODY.
  f2->display_kind_ = -1;
  f2->inner()->GetBody()->RemoveChild(b1);
  delete b1;
  EXPECT_EQ(a2->FindNextFocusable(1, 1), f2->inner()->GetBody());

  // The key moves into the next frame's document.
  a2->SetFocus(nullptr, 0);
  EngineEvent tab = KeyDown(kNext);
  ASSERT_EQ(a2->HandleNavigationKey(&tab), kEventHandled);
  EXPECT_EQ(f2->inner()->GetFocusedElement(), f2->inner()->GetBody());
}

}  // namespace
