/*
 * Gives scripts their global window object: property accessors, natives and a resolver for names
 * the object does not hold yet. RegisterWindowClass hands the tables and hooks to the class
 * support code. Accessors and most natives find their window through ContextOf and act on its
 * document or browser, while timer natives take the running script's context instead. A timer
 * carries a ScriptFunction from AddWindowTimer through WindowTimerFire to WindowTimerDestroy, with
 * g_live_timers counting the live ones. Missing contexts, documents or browsers mostly make a call
 * do nothing rather than throw.
 */
#include "script/window_class.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertySpec.h>

#include "browser/host_browser.h"
#include "document/engine_event.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "platform/timer_manager.h"
#include "platform/wide_string.h"
#include "script/class_support.h"
#include "script/collection_class.h"
#include "script/document_script_context.h"
#include "script/form_operations.h"
#include "script/script.h"
#include "script/script_classes.h"
#include "script/script_runtime.h"

namespace {

// --- where a call stands -------------------------------------------------------

// The context of the window a property or native belongs to: `this` when it
// is a window, else the window of the running realm.
DocumentScriptContext* ContextOf(JSContext* cx, const JS::CallArgs& args) {
  // In a call such as frames[0].scrollTo(0, 0) the target is the other window, so `this` is tried
  // before the running realm. An object that is no window falls through to the realm's global.
  if (args.thisv().isObject()) {
    if (DocumentScriptContext* context = DocumentScriptContext::FromWindow(&args.thisv().toObject())) {
      return context;
    }
  }
  return DocumentScriptContext::FromWindow(JS::CurrentGlobalOrNull(cx));
}

// Passes null through, so callers can chain it onto ContextOf or RunningContext and test the
// document once.
HTMLDocument* DocumentOf(DocumentScriptContext* context) { return context ? context->GetDocument() : nullptr; }

// The running script's context: window timers belong to it.
DocumentScriptContext* RunningContext() {
  // Each step may be missing: no pool, nothing executing, or an entry without a script. The result
  // is then null, and the timer natives do nothing.
  ScriptContextPool* pool = GetScriptContextPool();
  ExecContext* exec = pool ? pool->GetInnermost() : nullptr;
  Script* script = exec ? exec->script : nullptr;
  return script ? script->GetContext() : nullptr;
}

// The window object of another document (its context made on demand).
JSObject* WindowOfDocument(HTMLDocument* document) {
  DocumentScriptContext* context = document ? document->GetScriptContext() : nullptr;
  return context ? context->GetWindow() : nullptr;
}

// --- properties ------------------------------------------------------------------

enum WindowProperty : int {
  // The numbers serve as template arguments and switch labels, so they must stay distinct, but
  // gaps between them do no harm.
  kClosed = -1,
  kDefaultStatus = -2,
  kFrameElement = -8,
  kLength = -9,
  kName = -10,
  kOffScreenBuffering = -11,
  kOnload = -12,
  kOpener = -13,
  kParent = -14,
  kScreenLeft = -16,
  kScreenTop = -17,
  kSelf = -18,
  kStatus = -19,
  kTop = -20,
  kWindow = -21,
};

// Values the page stored: kept in the window's own reserved slots.
enum StoredSlot : uint32_t { kOnloadSlot = 1, kScreenLeftSlot = 2, kScreenTopSlot = 3 };

// Works in two passes: the first switch answers what needs no document, the second what does. The
// result starts as undefined, which is what the script sees when the second pass has no document
// to ask. False is returned when a string cannot be made, leaving the engine's exception to reach
// the script.
bool GetWindowProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  DocumentScriptContext* context = ContextOf(cx, args);
  HTMLDocument* document = DocumentOf(context);
  JS::MutableHandleValue out = args.rval();
  out.setUndefined();
  JSObject* self = context ? context->GetWindow() : nullptr;
  switch (id) {
    case kClosed:
      out.setBoolean(false);
      return true;
    case kDefaultStatus:
    case kOpener:
      out.setNull();
      return true;
    case kOffScreenBuffering:
      out.setBoolean(true);
      return true;
    case kSelf:
    case kWindow:
      SetObjectOrNull(out, self);
      return true;
    default:
      break;
  }
  if (!document) return true;
  HTMLElement* frame = document->GetFrameElement();
  switch (id) {
    case kFrameElement: {
      // A quarantined document gets null here, so its scripts cannot reach the element that holds
      // them in the outer page.
      ScriptObject* object = frame && !document->IsQuarantined() ? frame->GetScriptObject() : nullptr;
      SetObjectOrNull(out, object ? object->value.Get() : nullptr);
      return true;
    }
    case kLength: {
      // The count is taken afresh by walking the document on each read, so it follows FRAME
      // elements that come and go.
      TypeCounter counter(kElementFrame);
      document->Walk(&counter, nullptr);
      out.setInt32(counter.GetCount());
      return true;
    }
    case kName: {
      // In a frame the name lives on the frame element, otherwise on the document.
      // SetWindowProperty makes the same choice, so a name that was set can be read back.
      const char16_t* name = frame ? frame->GetName() : document->GetWindowName();
      if (!name) {
        out.setNull();
        return true;
      }
      JSString* string = JS_NewUCStringCopyZ(cx, name);
      if (!string) return false;
      out.setString(string);
      return true;
    }
    case kParent: {
      // A quarantined document and one without a parent both answer with their own window, so a
      // script that climbs until parent equals the window itself comes to an end.
      HTMLDocument* parent = document->IsQuarantined() ? nullptr : document->GetParentDocument();
      SetObjectOrNull(out, parent ? WindowOfDocument(parent) : self);
      return true;
    }
    case kTop:
      SetObjectOrNull(out, WindowOfDocument(ClimbToTop(document)));
      return true;
    case kStatus: {
      const char16_t* status = document->GetWindowStatus();
      // Without a status the script gets an empty string, not null, unlike the name above.
      JSString* string = JS_NewUCStringCopyZ(cx, status ? status : u"");
      if (!string) return false;
      out.setString(string);
      return true;
    }
    default:
      break;
  }
  if (self && (id == kOnload || id == kScreenLeft || id == kScreenTop)) {
    // These three return whatever SetWindowProperty stored. A slot that was not written yet reads
    // as undefined.
    uint32_t slot = id == kOnload ? kOnloadSlot : id == kScreenLeft ? kScreenLeftSlot : kScreenTopSlot;
    out.set(JS::GetReservedSlot(self, slot));
  }
  return true;
}

// A value of the wrong type is ignored without an exception. The cases that leave the switch with
// break end in ScriptMayContinue, whose answer becomes the setter's result: false ends the calling
// script.
bool SetWindowProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  DocumentScriptContext* context = ContextOf(cx, args);
  HTMLDocument* document = DocumentOf(context);
  args.rval().setUndefined();
  JS::HandleValue value = args.get(0);
  if (!document) return ScriptMayContinue(cx);
  Browser* browser = document->GetBrowser();
  switch (id) {
    case kDefaultStatus:
    case kStatus:
      if (!value.isString()) break;
      if (browser) browser->SetStatusText(ScriptValueText(cx, value).c_str());
      return true;
    case kName: {
      if (!value.isString()) break;
      std::u16string name = ScriptValueText(cx, value);
      if (HTMLElement* frame = document->GetFrameElement()) frame->SetName(name.c_str());
      else document->SetWindowName(name.c_str());
      return true;
    }
    case kScreenLeft:
    case kScreenTop:
      // Integers alone are kept: 40 is stored, while 40.5 or the text "40" changes nothing.
      // Storing the value does not move any window here.
      if (!value.isInt32()) break;
      if (JSObject* self = context->GetWindow()) {
        JS::SetReservedSlot(self, id == kScreenLeft ? kScreenLeftSlot : kScreenTopSlot, value);
      }
      return true;
    case kOnload: {
      // The slot takes any value, so reading onload gives back what was assigned. A function is
      // also attached to the BODY as its load handler, provided the BODY already exists.
      if (JSObject* self = context->GetWindow()) JS::SetReservedSlot(self, kOnloadSlot, value);
      JSObject* function = value.isObject() && JS_ObjectIsFunction(&value.toObject()) ? &value.toObject() : nullptr;
      if (function && document->GetBody()) {
        document->GetBody()->AttachEvent(kEventLoad, "onload", function, document);
      }
      break;
    }
    default:
      break;
  }
  return ScriptMayContinue(cx);
}

// The engine does not tell a native accessor which property it serves, so the id is compiled in:
// each property gets its own instantiation, which forwards to the shared switch.
template <int Id>
bool WindowGetter(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return GetWindowProperty(cx, Id, args);
}

// The setter's counterpart of WindowGetter; the assigned value arrives as the first argument.
template <int Id>
bool WindowSetter(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return SetWindowProperty(cx, Id, args);
}

// A property without a setter ignores assignment in sloppy code and throws a TypeError in strict
// code.
#define WINDOW_READ_ONLY(name, id, flags) JS_PSG(name, WindowGetter<id>, flags)
#define WINDOW_READ_WRITE(name, id, flags) JS_PSGS(name, WindowGetter<id>, WindowSetter<id>, flags)

// JS_PS_END must stay last, since the engine reads up to it. "window" has no enumerate flag, so a
// for-in loop over the window does not list this reference to itself.
const JSPropertySpec kWindowProperties[] = {
    WINDOW_READ_ONLY("closed", kClosed, JSPROP_ENUMERATE),
    WINDOW_READ_WRITE("defaultStatus", kDefaultStatus, JSPROP_ENUMERATE),
    WINDOW_READ_ONLY("frameElement", kFrameElement, JSPROP_ENUMERATE),
    WINDOW_READ_ONLY("length", kLength, JSPROP_ENUMERATE),
    WINDOW_READ_WRITE("name", kName, JSPROP_ENUMERATE),
    WINDOW_READ_ONLY("offScreenBuffering", kOffScreenBuffering, JSPROP_ENUMERATE),
    WINDOW_READ_WRITE("onload", kOnload, JSPROP_ENUMERATE),
    WINDOW_READ_ONLY("opener", kOpener, JSPROP_ENUMERATE),
    WINDOW_READ_ONLY("parent", kParent, JSPROP_ENUMERATE),
    WINDOW_READ_WRITE("screenLeft", kScreenLeft, JSPROP_ENUMERATE),
    WINDOW_READ_WRITE("screenTop", kScreenTop, JSPROP_ENUMERATE),
    WINDOW_READ_ONLY("self", kSelf, JSPROP_ENUMERATE),
    WINDOW_READ_WRITE("status", kStatus, JSPROP_ENUMERATE),
    WINDOW_READ_ONLY("top", kTop, JSPROP_ENUMERATE),
    WINDOW_READ_ONLY("window", kWindow, 0),
    JS_PS_END,
};

// --- window timers ------------------------------------------------------------------

uint32_t g_timer_names = 0;
// Shared by all pages of the process, so one page's timers count against the limit of another.
// AddWindowTimer raises it and WindowTimerDestroy lowers it.
int32_t g_live_timers = 0;

// Carries two values through the single void pointer of a matcher. It lives on the stack of
// ClearTimerNative for the length of the cancel call.
struct TimerMatch {
  DocumentScriptContext* context;
  int32_t id;
};

int32_t MatchesWindowTimer(const TimerRecord* timer, void* argument) {
  auto* match = static_cast<TimerMatch*>(argument);
  // The ownership test comes first, so an id that belongs to another context's timer does not
  // match. The script's number is cut to sixteen bits before the comparison: 5 and 65541 both name
  // timer 5.
  return WindowTimerMatches(timer, match->context) && timer->id == static_cast<uint16_t>(match->id);
}

// The pointer must be a DocumentScriptContext, as CancelContextTimers passes it; matching leaves
// out the id and so takes in all window timers of that context.
int32_t MatchesContextTimer(const TimerRecord* timer, void* context) {
  return WindowTimerMatches(timer, static_cast<DocumentScriptContext*>(context));
}

// Null when the document, its browser or the browser's manager is missing, which callers treat as
// having no timers.
TimerManager* TimersOf(HTMLDocument* document) {
  Browser* browser = document ? document->GetBrowser() : nullptr;
  return browser ? browser->GetTimerManager() : nullptr;
}

// setTimeout and setInterval: (code, delay).
bool AddWindowTimer(JSContext* cx, const JS::CallArgs& args, int32_t repeat) {
  args.rval().setUndefined();
  DocumentScriptContext* context = RunningContext();
  HTMLDocument* document = DocumentOf(context);
  TimerManager* timers = TimersOf(document);
  // Checked before anything is allocated. At the limit, outside a script or with fewer than two
  // arguments the script gets undefined, so setTimeout(f) without a delay starts no timer.
  if (g_live_timers >= kMaxWindowTimers || !context || !timers || args.length() < 2) return true;
  JS::HandleValue delay_value = args[1];
  // Only an integer delay is taken: a fraction or undefined makes nothing.
  bool integral = delay_value.isInt32() ||
                  (delay_value.isDouble() && delay_value.toDouble() == static_cast<double>(static_cast<int64_t>(delay_value.toDouble())));
  if (!integral) return true;
  int32_t delay = 0;
  // The value is already a number here, so the conversion cannot run page code.
  if (!JS::ToInt32(cx, delay_value, &delay)) {
    JS_ClearPendingException(cx);
    args.rval().setInt32(-1);
    return true;
  }
  char name[32];
  // The counter gives each timer script its own name. Eight fixed characters, at most ten digits
  // and the terminator need 19 bytes, which fits the buffer.
  std::snprintf(name, sizeof name, "_t1m30ut%u", g_timer_names++);
  JSObject* window = context->GetWindow();
  ScriptFunction* script = nullptr;
  // A string is kept as source text to run later, while other values must convert to a function.
  // When that fails the exception is cleared, so the script sees the no-timer id and carries on.
  if (!args[0].isString()) {
    JS::RootedValue code(cx, args[0]);
    JSFunction* function = JS_ValueToFunction(cx, code);
    if (!function) {
      JS_ClearPendingException(cx);
      args.rval().setInt32(TimerManager::kNoTimer);
      return true;
    }
    script = new ScriptFunction(context, window, name, JS_GetFunctionObject(function));
  } else {
    std::u16string text = ScriptValueText(cx, args[0]);
    script = new ScriptFunction(context, window, name, 0, nullptr, text.c_str(), static_cast<int32_t>(text.size()));
  }
  // The manager receives the script as the context of both callbacks: the first runs it and the
  // second gives it up.
  uint16_t id = timers->Add(WindowTimerFire, WindowTimerDestroy, script, delay, repeat);
  if (id == TimerManager::kNoTimer) {
    // No timer holds the script in this case, so it is aborted here. The count stays as it was,
    // because it is raised only for a timer that was really added.
    script->Abort();
  } else {
    ++g_live_timers;
  }
  args.rval().setInt32(id);
  return true;
}

// A repeat of 0 makes the timer fire once, where setInterval passes the manager's endless value.
bool SetTimeoutNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  return AddWindowTimer(cx, JS::CallArgsFromVp(argc, vp), 0);
}

bool SetIntervalNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  return AddWindowTimer(cx, JS::CallArgsFromVp(argc, vp), TimerManager::kRepeatForever);
}

// Cancels only a window timer of the running script's context with the id:
// never a deferred navigation, the keep-alive check or another page's timer.
bool ClearTimerNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  // Pages often clear a variable that never received an id. Without this test null would convert
  // to 0 and be looked up as a timer id.
  if (args.length() < 1 || args[0].isNullOrUndefined()) return true;
  DocumentScriptContext* context = RunningContext();
  TimerManager* timers = TimersOf(DocumentOf(context));
  int32_t id = 0;
  // The conversion may run a page's valueOf and throw. The exception is dropped, so a bad id
  // cancels nothing and the script continues.
  if (!timers || !JS::ToInt32(cx, args[0], &id)) {
    JS_ClearPendingException(cx);
    return true;
  }
  TimerMatch match = {context, id};
  timers->CancelMatching(MatchesWindowTimer, &match, 0);
  return true;
}

// Installed by RegisterWindowClass as the canceller, so a context's timers can be dropped together
// without the script code knowing the timer manager.
void CancelContextTimers(DocumentScriptContext* context) {
  if (TimerManager* timers = TimersOf(DocumentOf(context))) timers->CancelMatching(MatchesContextTimer, context, 1);
}

// --- the other natives -------------------------------------------------------------------

HostBrowser* HostBrowserOf(HTMLDocument* document) {
  // The cast gives null for a browser of another kind, and home() then does nothing.
  return document ? dynamic_cast<HostBrowser*>(document->GetBrowser()) : nullptr;
}

// Loads a text address and ignores anything else. ScriptMayContinue is asked after the load, so a
// script that the load has ended does not run on.
bool NavigateNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = DocumentOf(ContextOf(cx, args));
  if (!document || args.length() < 1 || !args[0].isString()) return true;
  LoadDocumentLocation(document, ScriptValueText(cx, args[0]).c_str());
  return ScriptMayContinue(cx);
}

// Stops the loads of this window's document, not those of the whole browser.
bool StopNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = DocumentOf(ContextOf(cx, args));
  if (document && document->GetBrowser()) document->GetBrowser()->StopDocumentLoads(document);
  return true;
}

bool HomeNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  if (HostBrowser* browser = HostBrowserOf(DocumentOf(ContextOf(cx, args)))) browser->GoHome();
  return ScriptMayContinue(cx);
}

bool FocusNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = DocumentOf(ContextOf(cx, args));
  if (document && document->GetBody()) document->GetBody()->SetFocus(0, 0);
  return true;
}

bool BlurNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = DocumentOf(ContextOf(cx, args));
  if (document && document->GetBody()) {
    // The braces zero the event, so the fields not set here hold no leftover stack values.
    EngineEvent event{};
    event.type = kEventUnfocus;
    PostEvent(document->GetBody(), event);
  }
  return true;
}

// scrollTo, scroll, scrollBy: two integers.
template <bool kBy>
bool ScrollNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = DocumentOf(ContextOf(cx, args));
  int32_t x = 0;
  int32_t y = 0;
  // Numbers are required, so texts such as "10" scroll nothing. ToInt32 drops fractions:
  // scrollTo(10.9, 20) goes to 10, 20.
  if (!document || args.length() < 2 || !args[0].isNumber() || !args[1].isNumber()) return true;
  if (!JS::ToInt32(cx, args[0], &x) || !JS::ToInt32(cx, args[1], &y)) return true;
  if (kBy) document->ScrollBy(x, y);
  else document->ScrollTo(x, y);
  return true;
}

// attachEvent and detachEvent are the BODY's own.
bool AttachEventNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  // The document may be null here; CallBodyNative receives it together with the script's arguments
  // and the name of the BODY method to call.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return CallBodyNative(cx, args, DocumentOf(ContextOf(cx, args)), "attachEvent");
}
bool DetachEventNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return CallBodyNative(cx, args, DocumentOf(ContextOf(cx, args)), "detachEvent");
}

// back(n) and forward(n) move through the browser's history, which the
// history lists answer; without them nothing happens.
int32_t ClampedSteps(JSContext* cx, JS::HandleValue value, int32_t fallback, bool* given) {
  *given = false;
  // Tells the caller through `given` whether a usable number came in, because back() treats a
  // missing count differently from a count of 1.
  if (!value.isNumber()) return fallback;
  double n = value.toNumber();
  // NaN is the one number that differs from itself. It counts as not given, and it must not reach
  // the integer cast, which has no defined result for it.
  if (n != n) return fallback;
  *given = true;
  // -abs(n) of the smallest integer would overflow: the count is clamped.
  if (n > 2147483647.0) n = 2147483647.0;
  // The lower limit is one above the smallest integer, so BackNative can take the absolute value
  // and negate it. Fractions are cut towards zero: 2.7 becomes 2.
  if (n < -2147483647.0) n = -2147483647.0;
  (void)cx;
  return static_cast<int32_t>(n);
}

// Starts with null pointers, so back and forward do nothing until SetWindowHistory has supplied
// Go.
WindowHistory g_history = {};

bool BackNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = DocumentOf(ContextOf(cx, args));
  Browser* browser = document ? document->GetBrowser() : nullptr;
  if (!browser || !g_history.Go) return true;
  bool given = false;
  int32_t n = ClampedSteps(cx, args.get(0), 1, &given);
  // Asking clears the flag, so it is asked only when the script gave no count; back(1) leaves it
  // for a later plain back().
  bool back_two = !given && g_history.TakeBackTwo && g_history.TakeBackTwo(browser);
  // The sign of a given count does not matter: back(3) and back(-3) both go -3. Without a count
  // the step is -2 if the flag was set, otherwise -1.
  g_history.Go(browser, given ? -std::abs(n) : (back_two ? -2 : -1));
  return ScriptMayContinue(cx);
}

bool ForwardNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = DocumentOf(ContextOf(cx, args));
  Browser* browser = document ? document->GetBrowser() : nullptr;
  if (!browser || !g_history.Go) return true;
  bool given = false;
  int32_t n = ClampedSteps(cx, args.get(0), 1, &given);
  // Unlike back, the sign is kept, so forward(-2) passes -2 and asks for a move backwards.
  g_history.Go(browser, given ? n : 1);
  return ScriptMayContinue(cx);
}

// The number after each native is the length scripts see, not a check, so the natives test their
// arguments themselves. Names that share a native, such as clearTimeout and clearInterval, are
// interchangeable: either clears both kinds of timer.
const JSFunctionSpec kWindowFunctions[] = {
    JS_FN("attachEvent", AttachEventNative, 0, 0),
    JS_FN("back", BackNative, 1, 0),
    JS_FN("blur", BlurNative, 0, 0),
    JS_FN("clearInterval", ClearTimerNative, 0, 0),
    JS_FN("clearTimeout", ClearTimerNative, 0, 0),
    JS_FN("detachEvent", DetachEventNative, 0, 0),
    JS_FN("focus", FocusNative, 0, 0),
    JS_FN("forward", ForwardNative, 1, 0),
    JS_FN("home", HomeNative, 0, 0),
    JS_FN("navigate", NavigateNative, 1, 0),
    JS_FN("scroll", ScrollNative<false>, 2, 0),
    JS_FN("scrollBy", ScrollNative<true>, 2, 0),
    JS_FN("scrollTo", ScrollNative<false>, 2, 0),
    JS_FN("setInterval", SetIntervalNative, 0, 0),
    JS_FN("setTimeout", SetTimeoutNative, 0, 0),
    JS_FN("stop", StopNative, 0, 0),
    JS_FS_END,
};

// --- name resolution ---------------------------------------------------------------------

bool DefineElement(JSContext* cx, JS::HandleObject window, JS::HandleId id, HTMLElement* element) {
  // False covers both an element without a live script object and a failed definition. The caller
  // clears any exception and leaves the name unresolved.
  ScriptObject* object = element ? element->GetScriptObject() : nullptr;
  if (!object || !object->value.Get()) return false;
  JS::RootedValue value(cx, JS::ObjectValue(*object->value.Get()));
  return JS_DefinePropertyById(cx, window, id, value, JSPROP_READONLY | JSPROP_ENUMERATE);
}

// Runs when a lookup misses on the window. Returning true with `resolved` false lets the lookup go
// on as if the name were unknown. A name that is found becomes a real property, so later lookups
// do not come here while it exists. The order decides who wins: "frames", "screen", natives, then
// elements.
bool ResolveWindowName(JSContext* cx, JS::HandleObject window, JS::HandleId id, bool* resolved) {
  *resolved = false;
  // Array indexes and symbols are not names of anything here.
  if (!id.isString()) return true;
  DocumentScriptContext* context = DocumentScriptContext::FromWindow(window);
  HTMLDocument* document = DocumentOf(context);
  if (!document) return true;
  JS::RootedString name_string(cx, id.toString());
  std::u16string name(JS_GetStringLength(name_string), u'\0');
  if (!JS_CopyStringChars(cx, mozilla::Range<char16_t>(name.data(), name.size()), name_string)) {
    JS_ClearPendingException(cx);
    return true;
  }
  if (name == u"frames") {
    // The page's FRAME elements, as their documents' windows.
    HTMLElement* body = document->GetBody();
    JS::RootedObject frames(cx, body ? ElementCollection(cx, body, kCollectionFrames, nullptr) : nullptr);
    if (frames && JS_DefinePropertyById(cx, window, id, frames, JSPROP_READONLY)) *resolved = true;
    JS_ClearPendingException(cx);
    return true;
  }
  if (name == u"screen") {
    JS::RootedObject screen(cx, JS_NewPlainObject(cx));
    if (screen && JS_DefinePropertyById(cx, window, id, screen, 0)) *resolved = true;
    return true;
  }
  // While the document's script context is still being made, natives and elements are not looked
  // up; the two fixed names above are still answered.
  if (document->GetFlags() & kDocumentMakingScriptContext) return true;
  // A native of the document, or of those above it: natives win over elements.
  void* function = nullptr;
  int32_t argument_count = 0;
  if (document->FindNativeFunctionW(&function, &argument_count, name.c_str(), 1)) {
    std::string narrow(name.begin(), name.end());
    if (JS_DefineFunction(cx, window, narrow.c_str(), reinterpret_cast<JSNative>(function),
                          static_cast<unsigned>(argument_count), 0)) {
      *resolved = true;
    }
    return true;
  }
  // Elements by name or id: outside forms first, then forms, then the
  // elements scripts made.
  HTMLElement* found = nullptr;
  if (HTMLElement* body = document->GetBody()) {
    NameOrIdMatcher named(name.c_str());
    InFormMatcher in_form;
    NodeFilterNot outside_forms(&in_form);
    // The name test stands first, so the form test runs only for elements whose name or id already
    // fits.
    NodeFilterAnd wanted(&named, &outside_forms);
    found = body->FindInSubtree(&wanted, nullptr);
    if (!found) {
      TypeMatcher forms(kElementForm);
      NodeFilterAnd named_form(&forms, &named);
      found = body->FindInSubtree(&named_form, nullptr);
    }
  }
  if (!found && context->GetPlaceholderBody()) {
    NameOrIdMatcher named(name.c_str());
    // Reached only when the BODY gave no match, so an element in the page hides a script-made one
    // with the same name.
    found = context->GetPlaceholderBody()->FindInSubtree(&named, nullptr);
  }
  if (!found) return true;
  // A radio that shares its name (which is the name looked up) with others
  // stands for its whole group.
  const char16_t* radio_name = found->GetElementType() == kElementRadioInput ? found->GetName() : nullptr;
  // The match may have come from the id, so the name is compared again. A radio with id "a" and
  // name "b", looked up as "a", stands for itself. So does a radio whose next in the group is
  // itself.
  if (radio_name && *radio_name && name == radio_name && NextRadioOf(found) != found) {
    JS::RootedObject group(cx, ElementCollection(cx, found, kCollectionRadios, nullptr));
    if (group && JS_DefinePropertyById(cx, window, id, group, JSPROP_READONLY | JSPROP_ENUMERATE)) *resolved = true;
    JS_ClearPendingException(cx);
    return true;
  }
  if (DefineElement(cx, window, id, found)) *resolved = true;
  JS_ClearPendingException(cx);
  return true;
}

// The window's location is an accessor: assigning a text loads it.
bool GetLocation(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  DocumentScriptContext* context = ContextOf(cx, args);
  SetObjectOrNull(args.rval(), context ? context->GetLocationObject() : nullptr);
  return true;
}

bool SetLocation(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = DocumentOf(ContextOf(cx, args));
  // Assigning something other than a text leaves the page where it is.
  if (!document || !args.get(0).isString()) return ScriptMayContinue(cx);
  LoadDocumentLocation(document, ScriptValueText(cx, args[0]).c_str());
  return ScriptMayContinue(cx);
}


}  // namespace

// Called by the timer manager when the delay has passed. The pool is tested first because the
// rooted value needs its JSContext; when the scripts' pool is no longer usable the timer passes
// without running. The function's result is thrown away.
void WindowTimerFire(void* context, int32_t) {
  auto* script = static_cast<ScriptFunction*>(context);
  ScriptContextPool* pool = GetScriptContextPool();
  if (!script || !pool || !pool->IsUsable()) return;
  JS::RootedValue ignored(pool->GetJSContext());
  script->CallBuffered(&ignored, 0, nullptr);
}

// Balances AddWindowTimer: gives up the script and returns its place under the limit. The pointer
// is read as a Script here and as a ScriptFunction in WindowTimerFire, so both types must share
// one address.
void WindowTimerDestroy(void* context) {
  if (auto* script = static_cast<Script*>(context)) script->Abort();
  if (g_live_timers > 0) --g_live_timers;
}

// The callback is compared before the context is read, since the manager also holds timers whose
// context is not a Script and the cast would be wrong for them.
bool WindowTimerMatches(const TimerRecord* timer, DocumentScriptContext* context) {
  return timer && timer->callback == WindowTimerFire && timer->context &&
         static_cast<Script*>(timer->context)->GetContext() == context;
}

int32_t GetLiveWindowTimerCount() { return g_live_timers; }

// Copies the two function pointers, so the caller's structure need not outlive the call.
void SetWindowHistory(const WindowHistory& history) { g_history = history; }

int NodeFilterAnd::Match(HTMLElement* element, void* argument) {
  // The second visitor is not asked when the first refuses. Neither is owned, so both must outlive
  // the filter, as the locals in ResolveWindowName do.
  return a_->Match(element, argument) && b_->Match(element, argument);
}

int NodeFilterNot::Match(HTMLElement* element, void* argument) { return !inner_->Match(element, argument); }

int NameOrIdMatcher::Match(HTMLElement* element, void*) {
  // Text nodes are passed over, and a null text matches nothing. The text is not copied, so it
  // must stay alive during the search.
  return element && text_ && element->GetElementType() != kElementTextNode && element->MatchesNameOrId(text_);
}

int InFormMatcher::Match(HTMLElement* element, void*) {
  HTMLElement* form = element ? element->GetForm() : nullptr;
  // An element without a form leaves the remembered one in place, so GetForm gives the form of the
  // latest match.
  if (form) form_ = form;
  return form != nullptr;
}

void RegisterWindowClass() {
  // The structure is local, but the tables it points to are static and stay valid after the
  // return.
  ScriptClassContents contents;
  contents.properties = kWindowProperties;
  contents.functions = kWindowFunctions;
  SetScriptClassContents(kClassWindow, contents);
  SetWindowResolver(ResolveWindowName);
  SetWindowTimerCanceller(CancelContextTimers);
  SetLocationAccessors(GetLocation, SetLocation);
}
