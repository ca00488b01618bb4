// Focus through the two proxies of a view: who holds the focus, the unfocus
// and focus events each change sends, blurring, and an element destroyed
// while a proxy holds it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/engine_event.h"
#include "document/html_document.h"
#include "layout/display_manager.h"
#include "layout/element_proxy_box.h"
#include "tests/document/document_fixture.h"

namespace {

std::vector<std::string> g_events;

// An element that logs the focus events reaching it.
class LoggingElement : public TestElement {
 public:
  // Takes a name because both events are logged as text, so one vector comparison checks which
  // element was reached and in what order.
  LoggingElement(HTMLDocument* document, std::string name) : TestElement(document), name_(std::move(name)) {}
  int DefaultEventAction(EngineEvent* event) override {
    if (event->type == kEventFocus) g_events.push_back("focus " + name_);
    if (event->type == kEventUnfocus) g_events.push_back("unfocus " + name_);
    return kEventNotHandled;
  }
  std::string name_;
};

class ProxyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The log is shared by the whole file, so entries left by an earlier test would break the
    // exact comparisons below.
    g_events.clear();
  }
  HTMLDocument document_;
  DisplayManager view_storage_;
  DisplayManager* view_ = &view_storage_;
};

TEST_F(ProxyTest, TwoLinksInTurnAreHeldByAThenBThenA) {
  BodyFocusProxies proxies(view_);
  LoggingElement one(&document_, "one"), two(&document_, "two");
  proxies.FocusElement(&one);
  EXPECT_EQ(view_->GetFocus(), proxies.GetProxy(0));
  proxies.FocusElement(&two);
  EXPECT_EQ(view_->GetFocus(), proxies.GetProxy(1));
  // The proxy that lost the focus also lets go of its element, which leaves it free to take the
  // next one. That is why the third change lands on proxy 0 again.
  EXPECT_EQ(proxies.GetProxy(0)->GetElement(), nullptr);
  proxies.FocusElement(&one);
  EXPECT_EQ(view_->GetFocus(), proxies.GetProxy(0));
  // Focusing the element that already has the focus changes nothing.
  proxies.FocusElement(&one);
  EXPECT_EQ(g_events, (std::vector<std::string>{"focus one", "unfocus one", "focus two", "unfocus two",
                                                "focus one"}));
}

TEST_F(ProxyTest, BlurringOnlyReachesTheElementAProxyHolds) {
  BodyFocusProxies proxies(view_);
  LoggingElement one(&document_, "one"), other(&document_, "other");
  proxies.FocusElement(&one);
  // No proxy holds this element, so the call must leave both the focus and the log untouched.
  proxies.BlurElement(&other);
  EXPECT_EQ(view_->GetFocus(), proxies.GetProxy(0));
  proxies.BlurElement(&one);
  EXPECT_EQ(view_->GetFocus(), nullptr);
  EXPECT_EQ(proxies.GetProxy(0)->GetElement(), nullptr);
  EXPECT_EQ(g_events, (std::vector<std::string>{"focus one", "unfocus one"}));
}

TEST_F(ProxyTest, AForgottenElementIsNeverReachedAgain) {
  BodyFocusProxies proxies(view_);
  auto* doomed = new LoggingElement(&document_, "doomed");
  proxies.FocusElement(doomed);
  // The proxy has to drop its pointer before the delete. The final log holds no "unfocus doomed",
  // so forgetting clears the focus without sending an event to the dying element.
  proxies.ForgetElement(doomed);
  delete doomed;
  EXPECT_EQ(view_->GetFocus(), nullptr);
  // A key for the focus now reaches nothing.
  EngineEvent key;
  key.type = kEventKeyDown;
  key.x = 13;
  // With no element behind it, the proxy reports the key as not handled.
  EXPECT_EQ(proxies.GetProxy(0)->HandleEvent(&key), kEventNotHandled);
  LoggingElement next(&document_, "next");
  proxies.FocusElement(&next);
  EXPECT_EQ(g_events, (std::vector<std::string>{"focus doomed", "focus next"}));
}

TEST_F(ProxyTest, OutsideAViewNothingTakesTheFocus) {
  // Built without a view, so there is no focus to hand out: the request is ignored, proxy 0 stays
  // empty and no event is sent.
  BodyFocusProxies proxies;
  LoggingElement one(&document_, "one");
  EXPECT_EQ(proxies.AcceptsFocusChanges(), 0);
  proxies.FocusElement(&one);
  EXPECT_EQ(proxies.GetProxy(0)->GetElement(), nullptr);
  EXPECT_TRUE(g_events.empty());
}

}  // namespace
