// The window of a loaded page: its fixed values and natives, names it
// resolves, and window timers on the browser's timer manager as page time
// passes.
#include <gtest/gtest.h>

#include <string>

#include "document/element_visitor.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_elements.h"
#include "document/html_names.h"
#include "platform/speech_words.h"
#include "platform/sys.h"
#include "platform/timer_manager.h"
#include "platform/wide_string.h"
#include "script/window_class.h"
#include "tests/port/temp_dir.h"
#include "tests/script/script_test_support.h"
#include "tools/headless_browser.h"
#include "url/url.h"

namespace {

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallEngineServices();
    ASSERT_TRUE(InstallScriptLayer());
  }

  void Load(const std::string& name, const std::string& page) {
    dir_.Write(name, page);
    ASSERT_EQ(browser_.LoadAndWait(U16(dir_.FileUrl(name)).c_str()), 0);
  }

  // Page time passes as the host's 50 ms tick passes it.
  void Pass(int32_t ms) {
    for (int32_t passed = 0; passed < ms; passed += 50) {
      port_clock_skip(50);
      browser_.browser()->GetTimerManager()->Dispatch();
      browser_.browser()->RunLoadQueue();
    }
  }

  std::string Eval(const std::string& expression) { return EvalIn(browser_.document(), expression); }

  TempDir dir_{"window"};
  headless::HeadlessBrowser browser_;
};

TEST_F(WindowTest, FixedValuesAndNatives) {
  Load("page.html", "<body><p>x</p></body>");
  struct {
    const char* expression;
    const char* value;
  } cases[] = {
      {"closed", "false"},          {"opener", "null"},          {"defaultStatus", "null"},
      {"offScreenBuffering", "true"}, {"self === window", "true"}, {"top === window", "true"},
      {"parent === window", "true"}, {"frameElement", "null"},    {"length", "0"},
      {"typeof screen", "object"},  {"screen === screen", "true"},
      {"setTimeout.length", "0"},   {"setInterval.length", "0"}, {"clearTimeout.length", "0"},
      {"back.length", "1"},         {"forward.length", "1"},     {"navigate.length", "1"},
      {"scroll.length", "2"},       {"scrollBy.length", "2"},    {"scrollTo.length", "2"},
      {"home.length", "0"},         {"stop.length", "0"},        {"focus.length", "0"},
      {"blur.length", "0"},         {"attachEvent.length", "0"}, {"detachEvent.length", "0"},
      {"clearInterval.length", "0"},
      {"name = 'main'; name", "main"},
      {"status = 'reading'; status", "reading"},
      {"defaultStatus = 'ready'; [defaultStatus, status].join()", ",ready"},
      {"Object.keys(screen).length", "0"},
      {"window.propertyIsEnumerable('window') || !window.propertyIsEnumerable('top')", "false"},
      {"closed = true; closed", "false"},
      {"screenLeft = 7; screenLeft", "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
}

TEST_F(WindowTest, NamesResolveToElementsFormsAndNativesFirst) {
  Load("page.html",
       "<body><p id=\"para\">x</p><form name=\"search\"><input name=\"query\"></form>"
       "<p id=\"later\">y</p></body>");
  EXPECT_EQ(Eval("typeof para"), "object");
  EXPECT_EQ(Eval("typeof search"), "object");
  // A control inside a form is not a window name.
  EXPECT_EQ(Eval("typeof query"), "undefined");
  EXPECT_EQ(Eval("typeof nothing_here"), "undefined");
  EXPECT_EQ(Eval("para === para"), "true");
}

// An element parsed after a script first looked its name up is found later.
TEST_F(WindowTest, AnElementParsedAfterItsFirstLookupResolvesThen) {
  Load("page.html", "<body><script>var before = typeof later;</script><p id=\"later\">y</p></body>");
  EXPECT_EQ(Eval("before"), "undefined");
  EXPECT_EQ(Eval("typeof later + ' ' + later.id"), "object later");
}

// A loop over every index of a large page's collections walks the tree
// about once, not once per index: it ends long before the watchdog.
TEST_F(WindowTest, LoopsOverTheCollectionsOfALargePageStayLinear) {
  std::string page = "<body><div id=\"d\">";
  for (int i = 0; i < 50000; ++i) page += "<b>x</b>";
  page += "</div></body>";
  Load("page.html", page);
  EXPECT_EQ(Eval("var n = 0; for (var i = 0; i < document.all.length; i++) if (document.all[i].nodeName == 'B') n++; n"),
            "50000");
  EXPECT_EQ(Eval("var kids = d.childNodes, t = 0; for (var i = 0; i < kids.length; i++) t += kids[i].nodeType; t"),
            "50000");
  // Backwards, and after the tree changed, the answers are still the tree's.
  EXPECT_EQ(Eval("kids[49999].nodeName + kids[0].nodeName + kids.length"), "BB50000");
  EXPECT_EQ(Eval("d.innerHTML = '<i>1</i><u>2</u>'; kids.length + kids[1].nodeName + document.all[2].nodeName"),
            "2UI");
}

// An image a script makes asks for its picture as soon as it has a source,
// though it is not in the page.
TEST_F(WindowTest, ANewImageLoadsItsSourceOutsideThePage) {
  Load("page.html", "<body><script>var made = new Image();</script></body>");
  DocumentScriptContext* context = browser_.document()->GetScriptContext();
  ASSERT_NE(context, nullptr);
  HTMLElement* made = context->GetPlaceholderBody()->GetFirstChild();
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->GetElementType(), kElementImg);
  auto asked = [&] {
    auto* image = static_cast<HTMLImageElement*>(made);
    return (image->GetFlags() & HTMLImageElement::kFlagRequestInFlight) != 0 || image->GetImage() != nullptr;
  };
  EXPECT_FALSE(asked());
  EXPECT_EQ(Eval("made.src = 'pic.png'; made.parentNode === document.body"), "false");
  EXPECT_TRUE(asked());
}

bool Widget(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgsFromVp(argc, vp).rval().setInt32(42);
  return true;
}

// The document a frame at index n of the page shows.
HTMLDocument* FrameDocument(HTMLDocument* page, int32_t n) {
  NthOfTypeFinder finder(kElementFrame, n);
  HTMLElement* frame = page->Walk(&finder, nullptr);
  return frame ? frame->GetFrameDocument() : nullptr;
}

// A native defined on the page above wins over an element of the frame's
// page that has the same id.
TEST_F(WindowTest, AParentsNativeWinsOverAnElementOfTheSameName) {
  dir_.Write("left.html", "<body><p id=\"Widget\">left</p><p id=\"own\">own</p></body>");
  Load("page.html", "<html><frameset cols=\"100%\"><frame name=\"left\" src=\"left.html\"></frameset></html>");
  ASSERT_GE(browser_.document()->DefineNativeFunction(reinterpret_cast<void*>(Widget), 0, "Widget"), 0);
  HTMLDocument* left = FrameDocument(browser_.document(), 0);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(EvalIn(left, "typeof Widget + ' ' + Widget()"), "function 42");
  EXPECT_EQ(EvalIn(left, "own.nodeName + ' ' + (frameElement.name) + ' ' + (parent === top)"), "P left true");
}

TEST_F(WindowTest, FramesAreTheFrameDocumentsWindows) {
  dir_.Write("left.html", "<body><p id=\"inner\">left</p></body>");
  dir_.Write("right.html", "<body><p>right</p></body>");
  Load("page.html",
       "<html><frameset cols=\"50%,50%\"><frame name=\"left\" src=\"left.html\">"
       "<frame name=\"right\" src=\"right.html\"></frameset></html>");
  struct {
    const char* expression;
    const char* value;
  } cases[] = {
      {"frames.length", "2"},
      {"length", "2"},
      {"frames[0] === frames.left", "true"},
      {"frames.item(1) === frames.namedItem('right')", "true"},
      {"frames[1].name", "right"},
      {"frames[0].parent === window && frames[0].top === window", "true"},
      {"typeof frames[0].inner", "object"},
      {"frames[2]", "null"},
      {"frames === frames", "true"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
}

TEST_F(WindowTest, TimersFireInOrderAndClearOnlyTheirOwn) {
  Load("page.html",
       "<body><script>var order = [];"
       "setTimeout(function () { order.push('late') }, 300);"
       "setTimeout(\"order.push('soon')\", 100);"
       "var dropped = setTimeout(function () { order.push('dropped') }, 50);"
       "clearTimeout(dropped); clearTimeout(dropped); clearTimeout(undefined); clearTimeout(null);"
       "var n = 0; var every = setInterval(function () { if (++n == 3) clearInterval(every) }, 10);"
       "function tick() { return 'page tick' } setTimeout(tick, 10);"
       "</script></body>");
  Pass(1000);
  EXPECT_EQ(Eval("order.join()"), "soon,late");
  EXPECT_EQ(Eval("n"), "3");
  // The fired timer's binding is gone; the page's function is the page's.
  EXPECT_EQ(Eval("tick()"), "page tick");
  EXPECT_EQ(Eval("Object.getOwnPropertyNames(window).filter(function (k) { return k.indexOf('_t1m30ut') == 0 }).length"),
            "0");
  EXPECT_EQ(GetLiveWindowTimerCount(), 0);
}

// clearTimeout of undefined or null is not clearTimeout(0): the page's
// first timer, which has id 0 on a new browser, still fires.
TEST_F(WindowTest, UndefinedAndNullCancelNothing) {
  Load("page.html",
       "<body><script>var hit = 0; var first = setTimeout(function () { hit = 1 }, 100); var t;"
       "clearTimeout(t); clearTimeout(null); clearInterval(undefined); clearTimeout();</script></body>");
  EXPECT_EQ(Eval("first"), "0");
  Pass(300);
  EXPECT_EQ(Eval("hit"), "1");
}

// A page that re-arms one timer for a minute of page time keeps one live
// timer and does not grow the script heap.
TEST_F(WindowTest, ATimerReArmedForAMinuteDoesNotGrowTheHeap) {
  Load("page.html",
       "<body><script>var n = 0; function tick() { n++; setTimeout(tick, 10); } tick();</script></body>");
  JSContext* cx = GetScriptContextPool()->GetJSContext();
  auto heap = [&] {
    JS_GC(cx);
    return JS_GetGCParameter(cx, JSGC_BYTES);
  };
  Pass(5000);
  uint32_t warm = heap();
  Pass(60000);
  uint32_t after = heap();
  EXPECT_GT(std::stoi(Eval("n")), 1000);
  EXPECT_EQ(GetLiveWindowTimerCount(), 1);
  EXPECT_LT(after, warm + warm / 4 + 256 * 1024) << "heap " << warm << " -> " << after;
}

TEST_F(WindowTest, RefusedTimersAndTheHundredthLimit) {
  Load("page.html", "<body></body>");
  EXPECT_EQ(Eval("typeof setTimeout('x')"), "undefined");
  EXPECT_EQ(Eval("typeof setTimeout('x', 1.5)"), "undefined");
  EXPECT_EQ(Eval("typeof setTimeout('x', undefined)"), "undefined");
  EXPECT_EQ(Eval("setTimeout(5, 10)"), "65535");
  EXPECT_EQ(Eval("var ids = []; for (var i = 0; i < 100; i++) ids.push(setTimeout('1', 100000)); typeof setTimeout('1', 1)"),
            "undefined");
  EXPECT_EQ(GetLiveWindowTimerCount(), kMaxWindowTimers);
  EXPECT_EQ(Eval("clearTimeout(ids[0]); typeof setTimeout('1', 1)"), "number");
  EXPECT_EQ(Eval("for (var i = 0; i < ids.length; i++) clearTimeout(ids[i]); 1"), "1");
}

TEST_F(WindowTest, ARefreshSurvivesAPageClearingEveryId) {
  dir_.Write("next.html", "<body><p id=\"next\">next</p></body>");
  Load("page.html",
       "<html><head><meta http-equiv=\"Refresh\" content=\"1; url=next.html\"></head><body>"
       "<script>for (var i = 0; i < 70000; i++) clearTimeout(i);</script></body></html>");
  Pass(1500);
  EXPECT_EQ(Eval("typeof next"), "object");
}

int g_foreign_fired = 0;
void ForeignTimer(void*, int32_t) { ++g_foreign_fired; }

// The browser's own timers (a deferred navigation, a connection check, a
// widget's repeat) and another frame's window timers share the manager's
// ids with the page: clearing those ids leaves them alone.
TEST_F(WindowTest, ClearingIdsLeavesTheBrowsersAndOtherFramesTimers) {
  dir_.Write("left.html", "<body><script>var fired = 0; var id = setTimeout(function () { fired = 1 }, 300);</script></body>");
  dir_.Write("right.html", "<body><p>right</p></body>");
  Load("page.html",
       "<html><frameset cols=\"50%,50%\"><frame src=\"left.html\"><frame src=\"right.html\"></frameset></html>");
  TimerManager* timers = browser_.browser()->GetTimerManager();
  g_foreign_fired = 0;
  uint16_t foreign = timers->Add(ForeignTimer, nullptr, nullptr, 200, 0);
  ASSERT_NE(foreign, TimerManager::kNoTimer);
  HTMLDocument* left = FrameDocument(browser_.document(), 0);
  HTMLDocument* right = FrameDocument(browser_.document(), 1);
  ASSERT_TRUE(left && right);
  std::string left_id = EvalIn(left, "id");
  for (const std::string& id : {left_id, std::to_string(foreign)}) {
    EXPECT_EQ(EvalIn(right, "clearTimeout(" + id + "); clearInterval(" + id + "); 1"), "1");
    EXPECT_EQ(Eval("clearTimeout(" + id + "); 1"), "1");
  }
  Pass(500);
  EXPECT_EQ(g_foreign_fired, 1);
  EXPECT_EQ(EvalIn(left, "fired"), "1");
  // The page's own id still cancels its own timer.
  EXPECT_EQ(EvalIn(left, "fired = 0; id = setTimeout(function () { fired = 2 }, 100); clearTimeout(id); 1"), "1");
  Pass(300);
  EXPECT_EQ(EvalIn(left, "fired"), "0");
}

TEST_F(WindowTest, TimersOfAPageLeftBehindNeverFire) {
  dir_.Write("next.html", "<body><script>var fired = 'no';</script></body>");
  Load("page.html", "<body><script>setTimeout(function () { fired = 'yes' }, 200);</script></body>");
  ASSERT_EQ(browser_.LoadAndWait(U16(dir_.FileUrl("next.html")).c_str()), 0);
  Pass(500);
  EXPECT_EQ(Eval("fired"), "no");
  EXPECT_EQ(GetLiveWindowTimerCount(), 0);
}

TEST_F(WindowTest, ALoopInATimerStopsAndTheNextTimerStillFires) {
  Load("page.html",
       "<body><script>var k = 0; setTimeout(function () { for (;;) {} }, 10);"
       "setTimeout(function () { k = 1 }, 20);</script></body>");
  Pass(200);
  EXPECT_EQ(Eval("k"), "1");
}

// back() and forward() walk the browser's history; after a read-aloud
// request the next back() without an argument goes back two pages, once.
TEST_F(WindowTest, BackAndForwardWalkTheHistoryAndAReadAloudRequestMakesBackTwo) {
  for (const char* name : {"a.html", "b.html", "c.html", "d.html"}) dir_.Write(name, "<body><p>x</p></body>");
  ASSERT_EQ(browser_.LoadAndWait(U16(dir_.FileUrl("a.html")).c_str()), 0);
  for (const char* name : {"b.html", "c.html", "d.html"}) {
    browser_.browser()->LoadUrl(U16(dir_.FileUrl(name)).c_str(), 1);
    browser_.browser()->RunLoadQueue();
  }
  auto shown = [&] {
    char16_t* text = browser_.document()->GetURL()->ToNewString();
    std::string url = WideToUtf8(text, sys_wcslen(text));
    Url::FreeString(text);
    return url.substr(url.rfind('/') + 1);
  };
  auto run = [&](const std::string& script) {
    Eval(script);
    browser_.browser()->RunLoadQueue();
    return shown();
  };
  EXPECT_EQ(browser_.browser()->GetHistoryLength(), 4);
  EXPECT_EQ(Eval("history.length"), "4");
  EXPECT_EQ(run("back()"), "c.html");
  EXPECT_EQ(run("forward()"), "d.html");
  ReadPageAloud();
  SpeakPageRequestFlag = 0;
  EXPECT_EQ(run("back()"), "b.html");  // two steps, once
  EXPECT_EQ(run("back()"), "a.html");
  ReadPageAloud();
  SpeakPageRequestFlag = 0;
  EXPECT_EQ(run("forward(1)"), "b.html");
  EXPECT_EQ(run("back(1)"), "a.html");  // a count is taken as given
  // The smallest integer is clamped before it is negated: nothing that far back.
  EXPECT_EQ(run("forward(2); back(-2147483648)"), "c.html");
  EXPECT_EQ(run("back(-2147483647.5); forward(-1e300)"), "c.html");
  EXPECT_TRUE(TakeBackTwoFlag());
  FreePageTextBuffer();
}

}  // namespace
