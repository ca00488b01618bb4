// The frame chain, natives, link targets, the remembered focus and
// scrolling of documents (without a browser: nothing is loaded).

#include <gtest/gtest.h>

#include <string>

#include "layout/display_manager.h"
#include "tests/document/navigation_fixture.h"

namespace {

using DocumentNavigationTest = EngineTest;

int g_native_a, g_native_b;

// top: frame "main" (M), frame "side" (S, holding frame "inner", I), and a
// quarantined frame "jail" (Q, holding frame "cell", C).
struct FramedPage {
  FramedPage() {
    main = new TestFrame(&top, "main");
    side = new TestFrame(&top, "side");
    jail = new TestFrame(&top, "jail");
    jail->SetFlags(kFlagQuarantine);
    for (TestFrame* frame : {main, side, jail}) top.GetBody()->AppendChild(frame);
    inner = new TestFrame(side->inner(), "inner");
    side->inner()->GetBody()->AppendChild(inner);
    cell = new TestFrame(jail->inner(), "cell");
    jail->inner()->GetBody()->AppendChild(cell);
  }
  HTMLDocument top;
  TestFrame* main;
  TestFrame* side;
  TestFrame* jail;
  TestFrame* inner;
  TestFrame* cell;
};

TEST_F(DocumentNavigationTest, FrameChain) {
  FramedPage page;
  HTMLDocument* i = page.inner->inner();
  EXPECT_EQ(page.top.GetParentDocument(), nullptr);
  EXPECT_EQ(page.top.GetTopDocument(), &page.top);
  EXPECT_EQ(i->GetParentDocument(), page.side->inner());
  EXPECT_EQ(i->GetTopDocument(), &page.top);
  EXPECT_EQ(i->GetFrameDepth(), 2);
  EXPECT_TRUE(i->HasAncestor(&page.top));
  EXPECT_FALSE(i->HasAncestor(i));
  EXPECT_TRUE(page.top.IsAncestorOf(i));
  EXPECT_FALSE(page.main->inner()->IsAncestorOf(i));
  EXPECT_EQ(page.top.CountFrameDocuments(100), 5);
  EXPECT_EQ(page.top.CountFrameDocuments(2), 3);  // stops once past the limit
  EXPECT_TRUE(page.jail->inner()->IsQuarantined());
}

TEST_F(DocumentNavigationTest, NativesOfParentsAreFoundUnlessQuarantined) {
  FramedPage page;
  EXPECT_EQ(page.top.DefineNativeFunction(&g_native_a, 0, "getDefaultUrl"), 1);
  EXPECT_EQ(page.top.DefineNativeFunction(&g_native_b, 2, "getDefaultUrl"), 0);  // the first stays
  void* function = nullptr;
  int32_t count = -1;
  HTMLDocument* i = page.inner->inner();
  EXPECT_EQ(i->FindNativeFunction(&function, &count, "getDefaultUrl", 1), 1);
  EXPECT_EQ(function, &g_native_a);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(i->FindNativeFunction(&function, &count, "getDefaultUrl", 0), 0);
  EXPECT_EQ(i->FindNativeFunction(&function, &count, "getdefaulturl", 1), 0);  // exact names
  EXPECT_EQ(i->FindNativeFunctionW(&function, &count, u"getDefaultUrl", 1), 1);
  EXPECT_EQ(page.cell->inner()->FindNativeFunction(&function, &count, "getDefaultUrl", 1), 0);
  EXPECT_EQ(page.jail->inner()->FindNativeFunctionW(&function, &count, u"getDefaultUrl", 1), 0);
  // Names are their first 63 bytes: two that differ only later are one.
  std::string long_name(63, 'n');
  EXPECT_EQ(page.top.DefineNativeFunction(&g_native_a, 1, (long_name + "1").c_str()), 1);
  EXPECT_EQ(page.top.DefineNativeFunction(&g_native_b, 1, (long_name + "2").c_str()), 0);
  EXPECT_EQ(page.top.FindNativeFunction(&function, &count, long_name.c_str(), 0), 1);
  EXPECT_EQ(page.top.FindNativeFunctionW(&function, &count, u"getDefaultUr\u0100", 0), 0);
}

TEST_F(DocumentNavigationTest, LinkTargets) {
  FramedPage page;
  HTMLDocument* s = page.side->inner();
  HTMLDocument* i = page.inner->inner();
  HTMLDocument* q = page.jail->inner();
  HTMLDocument* c = page.cell->inner();
  TestElement* in_inner = new TestElement(i);
  i->GetBody()->AppendChild(in_inner);
  TestElement* in_cell = new TestElement(c);
  c->GetBody()->AppendChild(in_cell);
  struct Case {
    HTMLElement* element;
    const char16_t* target;
    HTMLDocument* expected;
  } cases[] = {
      {in_inner, nullptr, i},      {in_inner, u"_self", i},    {in_inner, u"_parent", s},
      {in_inner, u"_TOP", &page.top}, {in_inner, u"main", page.main->inner()},
      {in_inner, u"inner", i},     {in_inner, u"nowhere", &page.top},
      {in_inner, u"_blank", i},  // no browser: no new window
      // Inside the quarantined frame the climb stops at its page.
      {in_cell, u"_top", q},       {in_cell, u"_parent", q},   {in_cell, u"main", q},
      {in_cell, u"cell", c},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(test.element->ResolveTargetDocument(test.target), test.expected)
        << (test.target ? Narrow(test.target) : "(none)");
  }
}

TEST_F(DocumentNavigationTest, FocusIsRememberedUntilThePageIsLaidOut) {
  HTMLDocument document;
  PlacedElement* link = new PlacedElement(&document, Rect{0, 0, 10, 10});
  document.GetBody()->AppendChild(link);
  link->SetFocus(nullptr, 0);
  EXPECT_EQ(document.GetFocusedElement(), link);
  EXPECT_EQ(document.IsAutoFocusEnabled(), 0);
  // The element goes: nothing is restored and the reference is gone.
  document.GetBody()->RemoveChild(link);
  delete link;
  document.RestoreFocus();
  EXPECT_EQ(document.GetFocusedElement(), nullptr);
}

TEST_F(DocumentNavigationTest, ScrollingWithAndWithoutAView) {
  HTMLDocument document;
  document.ScrollTo(10, 20);
  document.ScrollBy(5, 5);
  EXPECT_EQ(document.GetScrollX(), 0);
  EXPECT_EQ(document.GetScrollY(), 0);
  DisplayManager view;
  view.SetViewRect(Rect{0, 0, 240, 268});
  document.SetView(&view);
  // The view shows the body's box; a page larger than the view scrolls.
  ASSERT_NE(view.GetContent(), nullptr);
  view.GetContent()->SetRect(Rect{0, 0, 999, 999});
  document.ScrollTo(10, 20);
  document.ScrollBy(5, -5);
  EXPECT_EQ(document.GetScrollX(), 15);
  EXPECT_EQ(document.GetScrollY(), 15);
  document.SetScrollY(40);
  EXPECT_EQ(document.GetScrollX(), 15);
  EXPECT_EQ(view.GetViewRect().bottom - view.GetViewRect().top, 268);
  document.SetView(nullptr);
}

TEST_F(DocumentNavigationTest, AnAnchorBeforeLayoutWaitsForTheLoadsEnd) {
  HTMLDocument document;
  EXPECT_EQ(document.ScrollToAnchor(u"part2"), 0);
  ASSERT_NE(document.GetPendingAnchor(), nullptr);
  EXPECT_EQ(Narrow(document.GetPendingAnchor()), "part2");
  document.BeginLoad();
  document.EndLoad();
  // Without a laid-out page the end of the load cannot scroll: the name
  // waits for the first layout, which scrolls to it (or forgets it).
  ASSERT_NE(document.GetPendingAnchor(), nullptr);
  EXPECT_EQ(Narrow(document.GetPendingAnchor()), "part2");
}

}  // namespace
