/*
 * Supplies the script-visible members of the location, navigator, history and event objects:
 * tables of properties and functions, and the natives behind them, handed over by
 * RegisterLocationClasses. A property goes through CallAccessor with a numeric id, which most
 * accessors switch on. Location natives take their HTMLDocument from the private of `this`,
 * navigator answers are constants, and history steps are passed to functions of the window. Event
 * members work only while the object's private is still the current event of its context. Where
 * the document, window or event is not found, the result is undefined rather than an exception.
 */
#include "script/location_class.h"

#include <cstring>
#include <string>

#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertySpec.h>

#include "document/browser.h"
#include "document/engine_event.h"
#include "platform/sys.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "platform/wide_string.h"
#include "url/protocol_table.h"
#include "url/url.h"
#include "script/class_support.h"
#include "script/document_script_context.h"
#include "script/script_classes.h"
#include "script/script_runtime.h"

namespace {

// --- Location ------------------------------------------------------------------

enum LocationProperty : int {
  // The ids are only switch keys, fixed into each table entry as a template argument. The property
  // enums here are unscoped and share one namespace, so an enumerator name must be unique across
  // them all.
  kHash = -1,
  kHost = -2,
  kHostname = -3,
  kHref = -4,
  kPathname = -5,
  kPort = -6,
  kProtocol = -7,
};

// Taking the document from `this` rather than from the running context makes a location object act
// on its own document even when another window's script uses it. Callers must handle null.
HTMLDocument* LocationDocument(const JS::CallArgs& args) {
  return static_cast<HTMLDocument*>(ThisPrivate(args, kClassLocation));
}

struct SchemeName {
  int32_t scheme;
  const char* name;
};
// Used in both directions: the protocol getter looks up a name by scheme, the setter a scheme by
// name. Names carry no colon; the getter adds it and the setter strips it. A scheme without an
// entry reads as "none" and cannot be assigned.
const SchemeName kLocationSchemes[] = {
    {kSchemeHttp, "http"},   {kSchemeFtp, "ftp"},       {kSchemeTelnet, "telnet"}, {kSchemeFile, "file"},
    {kSchemeHttps, "https"}, {kSchemeLocal, "local"},   {kSchemeLocals, "locals"}, {kSchemeCache, "cache"},
};

// ToNewString hands over a string that must go back through Url::FreeString, and only after the
// result has been set from it. A null string gives an empty result.
bool SetUrlText(JSContext* cx, JS::MutableHandleValue out, const Url* url) {
  char16_t* text = url->ToNewString();
  bool ok = SetScriptText(cx, out, text ? text : u"");
  Url::FreeString(text);
  return ok;
}

bool GetLocationProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  HTMLDocument* document = LocationDocument(args);
  JS::MutableHandleValue out = args.rval();
  // Storing undefined first gives every early return a defined result. The return slot is separate
  // from `this`, so the order against the document lookup does not matter.
  out.setUndefined();
  if (!document) return true;
  const Url* url = document->GetURL();
  switch (id) {
    case kHash: {
      // "#" and the fragment when there is one, as pages expect.
      const char16_t* fragment = url->GetFragment();
      // A fragment "top" reads as "#top"; for a null or empty fragment the text stays empty, so a
      // bare "#" is never returned.
      std::u16string text;
      if (fragment && fragment[0]) text = u"#" + std::u16string(fragment);
      return SetScriptText(cx, out, text.c_str());
    }
    // Both names give the same text, and a missing host reads as an empty string, not null.
    case kHost:
    case kHostname:
      return SetScriptText(cx, out, url->GetHost() ? url->GetHost() : u"");
    case kHref:
      return SetUrlText(cx, out, url);
    case kPathname:
      return SetScriptText(cx, out, url->GetPath() ? url->GetPath() : u"");
    case kPort:
      out.setInt32(url->GetPort());
      return true;
    case kProtocol:
      // A matched scheme is returned with its colon, as in "https:", while the fallback "none" has
      // no colon.
      for (const SchemeName& entry : kLocationSchemes) {
        if (entry.scheme == url->GetScheme()) return SetScriptNarrowText(cx, out, (std::string(entry.name) + ":").c_str());
      }
      return SetScriptNarrowText(cx, out, "none");
    default:
      return true;
  }
}

// Loads without touching the history. An address that comes out null or empty is not loaded, and
// the string is freed only after the load has read it.
void LoadUrl(HTMLDocument* document, const Url& url) {
  char16_t* text = url.ToNewString();
  if (text && text[0]) LoadDocumentLocation(document, text);
  Url::FreeString(text);
}

// Changing one component means loading a whole address with that component replaced. A value of
// the wrong type is ignored without an error or a load: port needs an int32, so the string "8080"
// does nothing, and the others need a string. The result of ScriptMayContinue is returned in every
// case, and a false one ends the calling script.
bool SetLocationProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  HTMLDocument* document = LocationDocument(args);
  args.rval().setUndefined();
  JS::HandleValue value = args.get(0);
  if (!document) return ScriptMayContinue(cx);
  // The setters edit this copy, so the document's own address is not altered by the assignment
  // itself.
  Url copy(*document->GetURL());
  switch (id) {
    case kProtocol: {
      if (!value.isString()) break;
      std::u16string text = ScriptValueText(cx, value);
      // One trailing colon is how pages write a scheme; an unknown scheme
      // changes nothing rather than loading an empty address.
      if (!text.empty() && text.back() == u':') text.pop_back();
      for (const SchemeName& entry : kLocationSchemes) {
        std::u16string name(entry.name, entry.name + std::strlen(entry.name));
        // The comparison ignores case: "HTTPS:" loses its colon above, matches "https" and loads
        // the same address under kSchemeHttps.
        if (sys_wcsicmp(name.c_str(), text.c_str()) == 0) {
          copy.SetScheme(entry.scheme);
          LoadUrl(document, copy);
          // Leaves only the loop; the break after it leaves the switch.
          break;
        }
      }
      break;
    }
    case kPort:
      if (!value.isInt32()) break;
      copy.SetPort(static_cast<uint32_t>(value.toInt32()));
      LoadUrl(document, copy);
      break;
    case kPathname:
      if (!value.isString()) break;
      copy.SetPath(ScriptValueText(cx, value).c_str());
      LoadUrl(document, copy);
      break;
    case kHref:
      if (!value.isString()) break;
      // The page being left must be recorded before the load begins. This is the one setter that
      // calls PushHistory; the component setters go through LoadUrl, which does not.
      document->PushHistory();
      LoadDocumentLocation(document, ScriptValueText(cx, value).c_str());
      break;
    case kHost:
    case kHostname:
      if (!value.isString()) break;
      copy.SetHost(ScriptValueText(cx, value).c_str());
      LoadUrl(document, copy);
      break;
    default:
      break;
  }
  return ScriptMayContinue(cx);
}

// The parentheses around each CallAccessor are needed, because the preprocessor would otherwise
// split the macro arguments at the template's comma.
#define LOCATION_PROPERTY(name, id)                                                                    \
  JS_PSGS(name, (CallAccessor<GetLocationProperty, id>), (CallAccessor<SetLocationProperty, id>), \
          JSPROP_ENUMERATE)
// hash has a getter but no setter, so assigning to it has no effect in ordinary code and throws a
// TypeError in strict mode.
const JSPropertySpec kLocationProperties[] = {
    JS_PSG("hash", (CallAccessor<GetLocationProperty, kHash>), JSPROP_ENUMERATE),
    LOCATION_PROPERTY("host", kHost),
    LOCATION_PROPERTY("hostname", kHostname),
    LOCATION_PROPERTY("href", kHref),
    LOCATION_PROPERTY("pathname", kPathname),
    LOCATION_PROPERTY("port", kPort),
    LOCATION_PROPERTY("protocol", kProtocol),
    JS_PS_END,
};
#undef LOCATION_PROPERTY

// assign records the page left in history; replace records nothing, so back
// from the page it loads skips the page that replaced itself.
template <bool kRecord>
bool LocationLoadNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = LocationDocument(args);
  // get(0) gives undefined when the argument is missing, so past this check args[0] is known to
  // exist and to be a string. Anything else is ignored without touching the history.
  if (!document || !args.get(0).isString()) return ScriptMayContinue(cx);
  std::u16string text = ScriptValueText(cx, args[0]);
  if (kRecord) document->PushHistory();
  LoadDocumentLocation(document, text.c_str());
  return ScriptMayContinue(cx);
}

// reload loads the document's own address, never another page's.
bool LocationReloadNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = LocationDocument(args);
  // GetReloadURL supplies the address here, not the GetURL that the properties read. Going through
  // LoadUrl means no history entry is pushed.
  if (document) LoadUrl(document, *document->GetReloadURL());
  return ScriptMayContinue(cx);
}

// Stops the loads of this document only, through its browser; a document without a browser is left
// as it is.
bool LocationStopNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = LocationDocument(args);
  if (document && document->GetBrowser()) document->GetBrowser()->StopDocumentLoads(document);
  return ScriptMayContinue(cx);
}

// Gives the same text as href, so joining a location object to a string yields its address.
bool LocationToStringNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = LocationDocument(args);
  if (!document) return true;
  return SetUrlText(cx, args.rval(), document->GetURL());
}

const JSFunctionSpec kLocationFunctions[] = {
    JS_FN("assign", LocationLoadNative<true>, 1, 0),
    JS_FN("reload", LocationReloadNative, 0, 0),
    JS_FN("replace", LocationLoadNative<false>, 1, 0),
    JS_FN("stop", LocationStopNative, 0, 0),
    JS_FN("toString", LocationToStringNative, 0, 0),
    JS_FS_END,
};

// --- Navigator -------------------------------------------------------------------

constexpr const char* kAppVersion = "4.0 (compatible; MSIE 6.0; Windows 98; COM+ 1.0.2204)";

// The trailing underscore in kAppVersion_ keeps the id apart from the kAppVersion text in the same
// namespace.
enum NavigatorProperty : int {
  kAppCodeName = -1,
  kAppMinorVersion = -2,
  kAppName = -3,
  kAppVersion_ = -4,
  kBrowserLanguage = -5,
  kCookieEnabled = -6,
  kCpuClass = -7,
  kOnline = -8,
  kPlatform = -9,
  kSystemLanguage = -10,
  kUserAgent = -11,
  kUserLanguage = -12,
};

// Every answer is fixed, so `this` is never examined and no document or browser is needed. The
// three language properties share one value and cannot differ.
bool GetNavigatorProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  JS::MutableHandleValue out = args.rval();
  switch (id) {
    case kAppCodeName:
      return SetScriptNarrowText(cx, out, "Mozilla");
    case kAppMinorVersion:
      return SetScriptNarrowText(cx, out, "0");
    case kAppName:
      return SetScriptNarrowText(cx, out, "Microsoft Internet Explorer");
    case kAppVersion_:
      return SetScriptNarrowText(cx, out, kAppVersion);
    case kBrowserLanguage:
    case kSystemLanguage:
    case kUserLanguage:
      return SetScriptNarrowText(cx, out, "en-us");
    case kCookieEnabled:
    case kOnline:
      out.setBoolean(true);
      return true;
    case kCpuClass:
      return SetScriptNarrowText(cx, out, "ARMV4");
    case kPlatform:
      return SetScriptNarrowText(cx, out, "WinCE");
    case kUserAgent:
      // Built from kAppVersion so that userAgent is always "Mozilla/" followed by exactly what
      // appVersion returns. A change to the constant changes both.
      return SetScriptNarrowText(cx, out, (std::string("Mozilla/") + kAppVersion).c_str());
    default:
      out.setUndefined();
      return true;
  }
}

// A setter that drops the value. With no setter at all, an assignment in strict mode would throw;
// with this one it passes quietly and the property keeps its answer.
bool IgnoreAssignment(JSContext*, int, const JS::CallArgs& args) {
  args.rval().setUndefined();
  return true;
}

#define NAVIGATOR_PROPERTY(name, id) \
  JS_PSG(name, (CallAccessor<GetNavigatorProperty, id>), JSPROP_ENUMERATE)
const JSPropertySpec kNavigatorProperties[] = {
    NAVIGATOR_PROPERTY("appCodeName", kAppCodeName),
    NAVIGATOR_PROPERTY("appMinorVersion", kAppMinorVersion),
    NAVIGATOR_PROPERTY("appName", kAppName),
    NAVIGATOR_PROPERTY("appVersion", kAppVersion_),
    NAVIGATOR_PROPERTY("browserLanguage", kBrowserLanguage),
    NAVIGATOR_PROPERTY("cookieEnabled", kCookieEnabled),
    NAVIGATOR_PROPERTY("cpuClass", kCpuClass),
    JS_PSGS("online", (CallAccessor<GetNavigatorProperty, kOnline>), (CallAccessor<IgnoreAssignment, kOnline>),
            JSPROP_ENUMERATE),
    NAVIGATOR_PROPERTY("platform", kPlatform),
    NAVIGATOR_PROPERTY("systemLanguage", kSystemLanguage),
    NAVIGATOR_PROPERTY("userAgent", kUserAgent),
    NAVIGATOR_PROPERTY("userLanguage", kUserLanguage),
    JS_PS_END,
};
#undef NAVIGATOR_PROPERTY

bool ReturnFalse(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgsFromVp(argc, vp).rval().setBoolean(false);
  return true;
}

const JSFunctionSpec kNavigatorFunctions[] = {
    JS_FN("javaEnabled", ReturnFalse, 0, 0),
    JS_FN("taintEnabled", ReturnFalse, 0, 0),
    JS_FS_END,
};

// --- History -------------------------------------------------------------------------

// The steps go through the window's own back and forward, which move through
// the browser's history (and clamp the count).
bool CallWindowNative(JSContext* cx, const char* name, JS::HandleValue steps) {
  DocumentScriptContext* context = CurrentScriptContext(cx);
  // The window is that of the running script's context, not of the history object the call was
  // made on. Without a context there is no window, and the step is quietly skipped.
  JS::RootedObject window(cx, context ? context->GetWindow() : nullptr);
  if (!window) return true;
  JS::RootedValue function(cx);
  JS::RootedValue ignored(cx);
  // The lookup and the call can both trigger garbage collection, so the argument, the function and
  // the unused result are all held in roots.
  JS::RootedValueArray<1> argv(cx);
  argv[0].set(steps);
  // A failed lookup may leave an exception pending. It has to be cleared before returning true, or
  // the engine would be told of success with an error still set.
  if (!JS_GetProperty(cx, window, name, &function) || !function.isObject()) {
    JS_ClearPendingException(cx);
    return true;
  }
  // Undefined steps become an empty argument list, so the window's function sees no argument
  // rather than an undefined one. An exception from the call itself is not cleared but reaches the
  // script.
  return JS_CallFunctionValue(cx, window, function, steps.isUndefined() ? JS::HandleValueArray::empty()
                                                                         : JS::HandleValueArray(argv),
                              &ignored);
}

// Only a number is passed on. Any other argument is treated as if none had been given, so
// back("2") calls the window's function with no count. forward works the same way.
bool HistoryBackNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  JS::RootedValue steps(cx, args.get(0).isNumber() ? args[0] : JS::UndefinedValue());
  return CallWindowNative(cx, "back", steps);
}

bool HistoryForwardNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  JS::RootedValue steps(cx, args.get(0).isNumber() ? args[0] : JS::UndefinedValue());
  return CallWindowNative(cx, "forward", steps);
}

// go(n): back for a negative count, forward for a positive one; nothing
// without an integer.
bool HistoryGoNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  if (!args.get(0).isNumber()) return true;
  double n = args[0].toNumber();
  // n != n holds only for NaN. Both NaN and zero leave the history alone.
  if (n != n || n == 0) return true;
  // The direction moves into the function name and the count turns positive: go(-2) becomes
  // back(2), and go(3) becomes forward(3).
  JS::RootedValue steps(cx, JS::NumberValue(n < 0 ? -n : n));
  return CallWindowNative(cx, n < 0 ? "back" : "forward", steps);
}

// The number of pages in the browser's history (of the window the object
// belongs to); unchanged without a browser.
bool GetHistoryLength(JSContext*, int, const JS::CallArgs& args) {
  args.rval().setUndefined();
  if (!args.thisv().isObject()) return true;
  // The window is found through the global of `this`, so a history object taken from another frame
  // reports the browser of its own document. GetNonCCWObjectGlobal must not be given a
  // cross-compartment wrapper.
  DocumentScriptContext* context =
      DocumentScriptContext::FromWindow(JS::GetNonCCWObjectGlobal(&args.thisv().toObject()));
  HTMLDocument* document = context ? context->GetDocument() : nullptr;
  Browser* browser = document ? document->GetBrowser() : nullptr;
  if (browser) args.rval().setInt32(browser->GetHistoryLength());
  return true;
}

// Flags of 0 leave length out of for-in loops, unlike the enumerable properties of the other
// tables. The id -1 is a filler, since neither accessor reads it.
const JSPropertySpec kHistoryProperties[] = {
    JS_PSGS("length", (CallAccessor<GetHistoryLength, -1>), (CallAccessor<IgnoreAssignment, -1>), 0),
    JS_PS_END,
};

const JSFunctionSpec kHistoryFunctions[] = {
    JS_FN("back", HistoryBackNative, 1, 0),
    JS_FN("forward", HistoryForwardNative, 1, 0),
    JS_FN("go", HistoryGoNative, 1, 0),
    JS_FS_END,
};

// --- Event ------------------------------------------------------------------------------

enum EventProperty : int {
  kButton = -3,
  kCancelBubble = -4,
  kClientX = -5,
  kClientY = -6,
  kFromElement = -11,
  kKeyCode = -12,
  kOffsetX = -14,
  kOffsetY = -15,
  kRepeat = -20,
  kScreenX = -23,
  kScreenY = -24,
  kSrcElement = -27,
  kType = -31,
  kX = -33,
  kY = -34,
};

// Returns the context whose current event is the one held by `this`, or null. A script that keeps
// an event object after that event stops being current gets null here, so its reads give undefined
// and its writes do nothing.
DocumentScriptContext* EventContext(JSContext* cx, const JS::CallArgs& args) {
  if (!ThisPrivate(args, kClassEvent)) return nullptr;
  DocumentScriptContext* context = CurrentScriptContext(cx);
  // The object belongs to one context: find it by the object's private copy.
  if (context && context->GetCurrentEvent() == ThisPrivate(args, kClassEvent)) return context;
  // The running script may belong to another window than the event object, so the second try uses
  // the context of the object's own global. The same identity test applies there.
  JSObject* global = JS::GetNonCCWObjectGlobal(&args.thisv().toObject());
  context = DocumentScriptContext::FromWindow(global);
  return context && context->GetCurrentEvent() == ThisPrivate(args, kClassEvent) ? context : nullptr;
}

bool GetEventProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  DocumentScriptContext* context = EventContext(cx, args);
  JS::MutableHandleValue out = args.rval();
  out.setUndefined();
  if (!context) return true;
  // Cannot be null: EventContext matched it against a private it had already found to be non-null.
  const EngineEvent* event = context->GetCurrentEvent();
  HTMLElement* current = context->GetEventElement(false);
  HTMLElement* source = context->GetEventElement(true);
  int32_t x = static_cast<int32_t>(event->x);
  int32_t y = static_cast<int32_t>(event->y);
  HTMLDocument* document = current ? current->GetDocument() : nullptr;
  switch (id) {
    case kButton:
      // Other event types leave button undefined rather than 0.
      if (event->type == kEventClick || event->type == kEventDoubleClick) out.setInt32(1);
      return true;
    case kCancelBubble:
      out.setBoolean((event->flags & kEventCancelBubble) != 0);
      return true;
    case kClientX:
    case kX:
      // The event position includes the scrolled distance, which is taken off here: x 250 in a
      // document scrolled by 200 gives 50. With no current element there is no document to ask,
      // and x is returned unchanged.
      out.setInt32(document ? x - document->GetScrollX() : x);
      return true;
    case kClientY:
    case kY:
      out.setInt32(document ? y - document->GetScrollY() : y);
      return true;
    case kFromElement:
      SetObjectOrNull(out, context->GetWindow());
      return true;
    case kKeyCode:
      // Key events carry their key code in the x field, so the same field is a position or a key
      // depending on the type. The test relies on the key event codes lying together between
      // kEventKeyDown and kEventKeyUp.
      out.setInt32(event->type >= kEventKeyDown && event->type <= kEventKeyUp ? x : 0);
      return true;
    case kOffsetX:
    case kOffsetY:
    case kScreenX:
    case kScreenY: {
      // Against the source element's place in its parent box; the screen
      // position adds where that element stands in the outermost view.
      int32_t offset_x = 0;
      int32_t offset_y = 0;
      int32_t view_x = 0;
      int32_t view_y = 0;
      if (source) {
        GetElementOffset(source, &offset_x, &offset_y);
        if (id == kScreenX || id == kScreenY) GetElementViewPosition(source, &view_x, &view_y);
      }
      // With x 120, an element offset of 100 and a view position of 40, offsetX is 20 and screenX
      // is 60. Without a source element all the adjustments stay 0 and the raw position is
      // returned.
      bool horizontal = id == kOffsetX || id == kScreenX;
      out.setInt32(horizontal ? x - offset_x + view_x : y - offset_y + view_y);
      return true;
    }
    case kRepeat:
      out.setBoolean(event->type == kEventKeyDown);
      return true;
    case kSrcElement:
      SetObjectOrNull(out, ElementScriptObject(source));
      return true;
    case kType: {
      // The type is the handler attribute's name without its prefix: "onclick" gives "click". Type
      // 0, an unknown code or a name not beginning with "on" gives null, so the + 2 below always
      // skips exactly those two letters.
      const char* name = event->type ? EventCodeToAttributeName(event->type) : nullptr;
      if (!name || std::strncmp(name, "on", 2) != 0) {
        out.setNull();
        return true;
      }
      return SetScriptNarrowText(cx, out, name + 2);
    }
    default:
      return true;
  }
}

// The flag is changed on the context's current event itself, so later reads of cancelBubble see
// it. Any value is accepted and converted by truthiness: 1 sets the flag, while 0, "" or null
// clears it, and the other flag bits are kept.
bool SetEventProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  args.rval().setUndefined();
  DocumentScriptContext* context = EventContext(cx, args);
  if (!context || id != kCancelBubble) return true;
  EngineEvent* event = context->GetCurrentEvent();
  if (JS::ToBoolean(args.get(0))) event->flags |= kEventCancelBubble;
  else event->flags &= static_cast<uint8_t>(~kEventCancelBubble);
  return true;
}

#define EVENT_PROPERTY(name, id) JS_PSG(name, (CallAccessor<GetEventProperty, id>), JSPROP_ENUMERATE)
const JSPropertySpec kEventProperties[] = {
    EVENT_PROPERTY("button", kButton),
    // Pages write "cancelBubble"; the old misspelling answers the same flag.
    JS_PSGS("cancelBubble", (CallAccessor<GetEventProperty, kCancelBubble>),
            (CallAccessor<SetEventProperty, kCancelBubble>), JSPROP_ENUMERATE),
    JS_PSGS("cancleBubble", (CallAccessor<GetEventProperty, kCancelBubble>),
            (CallAccessor<SetEventProperty, kCancelBubble>), JSPROP_ENUMERATE),
    EVENT_PROPERTY("clientX", kClientX),
    EVENT_PROPERTY("clientY", kClientY),
    EVENT_PROPERTY("fromElement", kFromElement),
    EVENT_PROPERTY("keyCode", kKeyCode),
    EVENT_PROPERTY("offsetX", kOffsetX),
    EVENT_PROPERTY("offsetY", kOffsetY),
    EVENT_PROPERTY("repeat", kRepeat),
    EVENT_PROPERTY("screenX", kScreenX),
    EVENT_PROPERTY("screenY", kScreenY),
    EVENT_PROPERTY("srcElement", kSrcElement),
    EVENT_PROPERTY("type", kType),
    EVENT_PROPERTY("x", kX),
    EVENT_PROPERTY("y", kY),
    JS_PS_END,
};
#undef EVENT_PROPERTY

}  // namespace

// The tables are static arrays ending in JS_PS_END or JS_FS_END, so the pointers stay valid after
// the local contents objects are gone. Event objects have properties only, and their functions
// field keeps its default.
void RegisterLocationClasses() {
  ScriptClassContents location;
  location.properties = kLocationProperties;
  location.functions = kLocationFunctions;
  SetScriptClassContents(kClassLocation, location);
  ScriptClassContents navigator;
  navigator.properties = kNavigatorProperties;
  navigator.functions = kNavigatorFunctions;
  SetScriptClassContents(kClassNavigator, navigator);
  ScriptClassContents history;
  history.properties = kHistoryProperties;
  history.functions = kHistoryFunctions;
  SetScriptClassContents(kClassHistory, history);
  ScriptClassContents event;
  event.properties = kEventProperties;
  SetScriptClassContents(kClassEvent, event);
}
