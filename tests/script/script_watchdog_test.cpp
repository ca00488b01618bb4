// Runs, calls and handlers: the watchdog's time limit on the engine's tick,
// re-entry, aborts from inside a run, thrown errors and handler results.
#include <js/Object.h>

#include "document/engine_event.h"
#include "document/html_body_element.h"
#include "tests/script/script_test_support.h"

namespace {

// Moves the manual clock from inside a script, so a run can use up its time limit without waiting.
// With no argument it advances by 0.
bool Advance(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t ms = 0;
  if (args.length() > 0 && !JS::ToInt32(cx, args[0], &ms)) return false;
  port_clock_advance(static_cast<uint32_t>(ms));
  args.rval().setUndefined();
  return true;
}

// Gives null when nothing runs. The natives below use the result unchecked, which holds because
// they are called from a running script.
Script* Running() {
  ExecContext* exec = GetScriptContextPool()->GetInnermost();
  return exec ? exec->script : nullptr;
}

int g_reentry = 0;
bool Reenter(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedValue ignored(cx);
  // Executes the very script that is calling this native. The code is kept in a global, since the
  // script itself goes on and has its own result.
  g_reentry = Running()->Execute(&ignored);
  args.rval().setUndefined();
  return true;
}

bool StopMe(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // The native still returns true, so the stop takes hold later, in the engine's own running. That
  // is why the scripts calling it go on into an endless loop.
  Running()->Stop();
  args.rval().setUndefined();
  return true;
}

bool AbortSelf(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Running()->Abort();
  args.rval().setUndefined();
  return true;
}

class WatchdogTest : public ScriptTest {
 protected:
  // Every test has a fresh document, so the natives are defined again on its window. The clock
  // turns manual last, and the base TearDown turns it back to real time.
  void SetUp() override {
    ScriptTest::SetUp();
    ExecContext* exec = context_->AcquireExecContext();
    JS::RootedObject window(cx_, context_->GetWindow());
    JS_DefineFunction(cx_, window, "advance", Advance, 1, 0);
    JS_DefineFunction(cx_, window, "reenter", Reenter, 0, 0);
    JS_DefineFunction(cx_, window, "abortSelf", AbortSelf, 0, 0);
    JS_DefineFunction(cx_, window, "stopMe", StopMe, 0, 0);
    context_->ReleaseExecContext(exec);
    port_clock_set_manual(true);
    port_clock_set(5000);
  }
};

// A bounded loop long enough for several interrupt requests to arrive.
constexpr const char* kLoop = "for (var i = 0; i < 3e7; i++) {}";

// The limit is inclusive and counted from each run's own start. The first run goes from 5000 to
// 15000, which is 10000 and allowed; the second from 15000 to 25001, which is 10001 and stopped.
TEST_F(WatchdogTest, TenThousandMillisecondsRunOnTenThousandAndOneStop) {
  JS::RootedValue value(cx_);
  // Advancing the clock stops nothing by itself. The loop gives the engine time to check the
  // limit, and 'done' is reached only if that check lets the run go on.
  EXPECT_EQ(Run(std::string("advance(10000);") + kLoop + "; 'done'", &value), kScriptDone);
  EXPECT_EQ(Run(std::string("advance(10001);") + kLoop + "; 'done'", &value), kScriptWasStopped);
  // The stop belonged to that run: the next one starts afresh.
  EXPECT_EQ(Run("1 + 1", &value), kScriptDone);
  EXPECT_EQ(value.toInt32(), 2);
  EXPECT_TRUE(errors().empty()) << errors()[0];
}

TEST_F(WatchdogTest, EndlessLoopsStopAndTryDoesNotCatchTheStop) {
  // The jump of 20000 puts each run past its limit before the loop starts, so it ends at a coming
  // check and not after ten real seconds. If the catch block could see the stop, the third text
  // would end as kScriptDone with 'caught'. The last one shows the stop passing through a function
  // call.
  for (const char* text : {"advance(20000); for(;;){}", "advance(20000); while(1){}",
                           "advance(20000); try { for(;;){} } catch (e) { 'caught' }",
                           "function f() { advance(20000); for(;;){} } f()"}) {
    JS::RootedValue value(cx_);
    EXPECT_EQ(Run(text, &value), kScriptWasStopped) << text;
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(WatchdogTest, AnInnerHandlerStopsAndTheOuterScriptGoesOn) {
  // The BODY's onclick runs from a script; the handler is stopped in its
  // loop, and the script that fired it finishes.
  document_->GetBody()->SetEventHandlerScript(kEventClick, "onclick", u"stopMe(); for(;;){}", 19, document_);
  // The lambda must be captureless to serve as a native, so it reaches the body through a static.
  // The assignment stands apart because a static's initializer runs just once.
  static HTMLElement* body;
  body = document_->GetBody();
  auto fire = [](JSContext*, unsigned argc, JS::Value* vp) -> bool {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    EngineEvent event{};
    event.type = kEventClick;
    args.rval().setInt32(body->RunScriptHandler(&event));
    return true;
  };
  ExecContext* exec = context_->AcquireExecContext();
  JS::RootedObject window(cx_, context_->GetWindow());
  JS_DefineFunction(cx_, window, "fire", fire, 0, 0);
  context_->ReleaseExecContext(exec);
  JS::RootedValue value(cx_);
  // after is assigned without var and so becomes a property of the window, where the later Eval
  // finds it. It is set only if the outer script goes on past the stopped handler.
  EXPECT_EQ(Run("var r = fire(); after = 'went on'; r", &value), kScriptDone);
  EXPECT_EQ(value.toInt32(), 2);  // the handler was stopped
  EXPECT_EQ(Eval("after"), "went on");
}

TEST_F(WatchdogTest, ResultsOfRunsAndCalls) {
  JS::RootedValue value(cx_);
  g_reentry = 0;
  // The inner Execute is refused with a code and the outer run is not disturbed: it still ends
  // with its value 3.
  EXPECT_EQ(Run("reenter(); 3", &value), kScriptDone);
  EXPECT_EQ(g_reentry, kScriptAlreadyRunning);
  EXPECT_EQ(value.toInt32(), 3);

  // Built without text and not compiled, so Execute has nothing to run and says so by its code.
  Script nothing(context_, context_->GetWindow(), nullptr, 0);
  EXPECT_EQ(nothing.Execute(&value), kScriptNothingCompiled);

  EXPECT_EQ(Run("abortSelf(); for(;;){}", &value), kScriptAborted);
  // An uncaught error still counts as kScriptDone, so the result code does not tell success from
  // failure; the error shows up in the reporter's list.
  EXPECT_EQ(Run("throw new TypeError('thrown')", &value), kScriptDone);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0], "vjscript:168 TypeError: thrown");
  errors().clear();
  EXPECT_EQ(Run("\n\nnull.x", &value), kScriptDone);
  ASSERT_EQ(errors().size(), 1u);
  // Line numbers start at 168, so the two newlines before null.x give 168 + 2 = 170.
  EXPECT_EQ(errors()[0], "vjscript:170 TypeError: null has no properties");
}

TEST_F(WatchdogTest, RealTimeLimitIsAboutTenSeconds) {
  // SetUp left the clock manual, and with a clock that stands still the limit would not be
  // reached.
  port_clock_set_manual(false);
  uint32_t start = port_tick_ms();
  JS::RootedValue value(cx_);
  EXPECT_EQ(Run("for(;;){}", &value), kScriptWasStopped);
  // Unsigned subtraction gives the right difference even if the tick wraps between the two
  // readings.
  uint32_t elapsed = port_tick_ms() - start;
  EXPECT_GE(elapsed, 10000u);
  // The extra second allows for the time between passing the limit and the check that notices it.
  EXPECT_LT(elapsed, 11000u);
}

// --- handlers -----------------------------------------------------------------

class HandlerTest : public WatchdogTest {
 protected:
  // Binds TEXT as the BODY's handler for the event and fires it: the
  // handler's answer and whether the default was prevented.
  std::pair<int, bool> Fire(int32_t type, const char* name, const std::string& text) {
    HTMLElement* body = document_->GetBody();
    std::u16string source = U16(text);
    body->SetEventHandlerScript(type, name, source.c_str(), static_cast<int32_t>(source.size()), document_);
    // The event starts zeroed, so a set kEventDefaultPrevented flag can only come from this run of
    // the handler.
    EngineEvent event{};
    event.type = type;
    int result = body->RunScriptHandler(&event);
    return {result, (event.flags & kEventDefaultPrevented) != 0};
  }

  // The BODY's own script object, until document.body exists for scripts:
  // NAME set to a number, or to the window's function FUNCTION.
  void SetBodyProperty(const char* name, int32_t number, const char* function = nullptr) {
    ExecContext* exec = context_->AcquireExecContext();
    JS::RootedObject body(cx_, document_->GetBody()->GetScriptObject()->value.Get());
    JS::RootedObject window(cx_, context_->GetWindow());
    JS::RootedValue value(cx_, JS::Int32Value(number));
    // With a function name given, the window's function replaces the number, which then has no
    // effect.
    if (function) JS_GetProperty(cx_, window, function, &value);
    JS_SetProperty(cx_, body, name, value);
    context_->ReleaseExecContext(exec);
  }
  std::string BodyPropertyType(const char* name) {
    ExecContext* exec = context_->AcquireExecContext();
    JS::RootedObject body(cx_, document_->GetBody()->GetScriptObject()->value.Get());
    JS::RootedValue value(cx_);
    JS_GetProperty(cx_, body, name, &value);
    // The function test comes first, and whatever is neither a function nor undefined is lumped
    // together as "other".
    std::string type = JS_TypeOfValue(cx_, value) == JSTYPE_FUNCTION ? "function"
                       : value.isUndefined()                         ? "undefined"
                                                                     : "other";
    context_->ReleaseExecContext(exec);
    return type;
  }
};

// The answer that prevents the default depends on the event: false for onclick and onsubmit, but
// true for onmouseover. It must be a real boolean, as 0 does not count as false, and an empty
// handler prevents nothing.
TEST_F(HandlerTest, ResultsDecideTheDefaultAction) {
  struct {
    int32_t type;
    const char* name;
    const char* text;
    bool prevented;
  } cases[] = {
      {kEventClick, "onclick", "return false", true},
      {kEventClick, "onclick", "return true", false},
      {kEventClick, "onclick", "return 0", false},
      {kEventClick, "onclick", "", false},
      {kEventPointerOver, "onmouseover", "return true", true},
      {kEventPointerOver, "onmouseover", "return false", false},
      {kEventSubmit, "onsubmit", "return false", true},
  };
  for (const auto& c : cases) {
    auto [result, prevented] = Fire(c.type, c.name, c.text);
    // The result says that the handler was run, not what it answered; that is in the flag.
    EXPECT_EQ(result, kEventHandled) << c.text;
    EXPECT_EQ(prevented, c.prevented) << c.name << ": " << c.text;
  }
}

TEST_F(HandlerTest, ASyntaxErrorDoesNothingOnEveryEvent) {
  // The second round checks that a handler which failed to compile behaves the same when the event
  // comes again.
  for (int i = 0; i < 2; ++i) {
    auto [result, prevented] = Fire(kEventClick, "onclick", "return (");
    EXPECT_EQ(result, kEventHandled);
    EXPECT_FALSE(prevented);
  }
  EXPECT_FALSE(errors().empty());
}

TEST_F(HandlerTest, ElementPropertiesAndTheEventAreFreeNames) {
  SetBodyProperty("answer", 41);
  // Both names are undeclared, so the assignments land on the window and Eval can read them.
  // answer is found on the BODY's object, and 41 + 1 gives "42".
  Fire(kEventKeyDown, "onkeydown", "seen = answer + 1; kind = event ? 'event' : 'none'");
  EXPECT_EQ(Eval("seen"), "42");
  EXPECT_EQ(Eval("kind"), "event");
}

TEST_F(HandlerTest, AHandlerStoredAsAPropertyRuns) {
  // A function declaration has no value of its own, so the trailing 1 gives Eval something to
  // return.
  EXPECT_EQ(Eval("function clicked() { ran = 'yes'; return false; } 1"), "1");
  SetBodyProperty("onclick", 0, "clicked");
  EngineEvent event{};
  event.type = kEventClick;
  // The function ran and its false prevented the default, yet the result is kEventNotHandled. A
  // caller must therefore look at the event's flags as well as at the result.
  EXPECT_EQ(document_->GetBody()->RunScriptHandler(&event), kEventNotHandled);
  EXPECT_EQ(Eval("ran"), "yes");
  EXPECT_TRUE(event.flags & kEventDefaultPrevented);
  // Running it bound nothing: the page's property is as the page left it.
  EXPECT_EQ(BodyPropertyType("onclick"), "function");
}

TEST_F(HandlerTest, ReleasingAFunctionTakesOnlyItsOwnBinding) {
  EXPECT_EQ(Eval("function tick() { return 'tock'; } 1"), "1");
  JS::RootedValue tick(cx_);
  {
    ExecContext* exec = context_->AcquireExecContext();
    JS::RootedObject window(cx_, context_->GetWindow());
    ASSERT_TRUE(JS_GetProperty(cx_, window, "tick", &tick));
    context_->ReleaseExecContext(exec);
  }
  // The constructor binds the function on the window under the given name, and deleting the object
  // takes that name away. The function lives on, because the window's own tick still refers to it.
  auto* timer = new ScriptFunction(context_, context_->GetWindow(), "__timer1", &tick.toObject());
  EXPECT_EQ(Eval("typeof __timer1"), "function");
  delete timer;
  EXPECT_EQ(Eval("typeof __timer1"), "undefined");
  EXPECT_EQ(Eval("tick()"), "tock");

  // The same rule on the BODY: attaching sets the onclick property, and detaching removes it
  // without touching the function.
  document_->GetBody()->AttachEvent(kEventClick, "onclick", &tick.toObject(), document_);
  EXPECT_EQ(BodyPropertyType("onclick"), "function");
  document_->GetBody()->DetachEvent(kEventClick);
  EXPECT_EQ(BodyPropertyType("onclick"), "undefined");
  EXPECT_EQ(Eval("tick()"), "tock");
}

TEST_F(HandlerTest, ScriptMadeElementsWithHandlersDoNotKeepTheContextAlive) {
  auto* made = new HTMLBodyElement(document_);
  ASSERT_TRUE(context_->AdoptElement(made));
  // 8 is the length of the text in char16_t units.
  made->SetEventHandlerScript(kEventClick, "onclick", u"return 1", 8, document_);
  EngineEvent event{};
  event.type = kEventClick;
  made->RunScriptHandler(&event);  // compiles: the handler holds the context
  RootedValue window;
  // The window is rooted on its own so that it can still be asked for its context after the
  // document is deleted.
  window.Set(context_->GetWindow());
  delete document_;
  document_ = nullptr;
  // The context is gone with its document: its window no longer finds it.
  EXPECT_EQ(DocumentScriptContext::FromWindow(window.Get()), nullptr);
  document_ = new HTMLDocument();
}

}  // namespace
