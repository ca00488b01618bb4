/*
 * Carries out the shell's flat calls by turning plain pointers and 8-bit strings into calls on
 * browsers, documents and elements. Incoming text passes through Widened and outgoing text through
 * Narrow, so the caller owns and frees what it gets back. Two file-wide tables, the open browsers
 * and the named handlers, live between EngineInit and the EngineShutdown that brings the count
 * back to 0. Calls that start a load generally run the browser's load queue afterwards, which is
 * where the queued work proceeds. A missing browser, document or element mostly turns a call into
 * a no-op or a neutral answer, so callers can chain lookups without testing each step.
 */
#include "shell/engine_interface.h"

#include <jsapi.h>
#include <js/CallAndConstruct.h>
#include <js/PropertyAndElement.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <new>
#include <vector>

#include "browser/host_browser.h"
#include "document/element_visitor.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "layout/body_box.h"
#include "layout/display_manager.h"
#include "layout/layout_unit.h"
#include "layout/line_builder.h"
#include "layout/style_engine.h"
#include "net/cookie_jar.h"
#include "net/credential_cache.h"
#include "net/engine_services.h"
#include "net/http_connection.h"
#include "net/socket_layer.h"
#include "platform/atom_table.h"
#include "platform/engine_options.h"
#include "platform/graphics_port.h"
#include "script/document_script_context.h"
#include "script/script_layer.h"
#include "script/script_runtime.h"
#include "url/url.h"

namespace {

// Number of EngineInit calls not yet matched by EngineShutdown; it never drops below 0.
int32_t g_init_count = 0;
// Owns its handlers. Slots fill from 0 upwards without gaps and are emptied only at shutdown, so
// the first null slot marks the end of the entries.
NamedHandler* g_named_handlers[kNamedHandlerRegistrySlots] = {};
// Browsers made here and not yet closed: shutdown closes them first.
std::vector<HostBrowser*> g_open_browsers;
// Each element's host word.  Kept beside the elements, which have no slot
// of their own for it.

// The widened text, cut at `limit` characters; null for null.
struct Widened {
  explicit Widened(const char* text, size_t limit = kEngineTextLimit) {
    // Null leaves `units` empty, so get() answers null, while "" yields a lone terminator and a
    // non-null pointer. Callers rely on this to tell "not given" from "empty".
    if (text == nullptr) return;
    size_t length = std::min(std::strlen(text), limit);
    units.resize(length + 1);
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes
    // U+00E9, not U+FFE9.
    for (size_t i = 0; i < length; ++i) units[i] = static_cast<unsigned char>(text[i]);
    units[length] = 0;
  }
  const char16_t* get() const { return units.empty() ? nullptr : units.data(); }
  std::vector<char16_t> units;
};

// A malloc'ed copy of the low byte of each unit; null for null or no memory.
char* Narrow(const char16_t* text) {
  // Lossy above U+00FF: U+20AC comes out as byte 0xAC, and a unit such as U+0100 becomes a zero
  // byte that ends the text early for anyone reading it as a C string.
  if (text == nullptr) return nullptr;
  size_t length = 0;
  while (text[length]) ++length;
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  for (size_t i = 0; i < length; ++i) copy[i] = static_cast<char>(text[i] & 0xFF);
  copy[length] = 0;
  return copy;
}

// Takes the null test for the browser, so the drawing and input calls only need to test the view.
DisplayManager* ViewOf(HostBrowser* browser) {
  return browser ? browser->GetViewManager() : nullptr;
}

// The downcast relies on the document's browser being a HostBrowser.
HostBrowser* BrowserOf(HTMLDocument* document) {
  return document ? static_cast<HostBrowser*>(document->GetBrowser()) : nullptr;
}

void RunQueueOf(HTMLDocument* document) {
  if (HostBrowser* browser = BrowserOf(document)) browser->RunLoadQueue();
}

void RepaintNow(HTMLElement* element) { element->Repaint(1); }

bool EqualsIgnoringAsciiCase(const char* a, const char* b) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (; *a && *b; ++a, ++b)
    if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
  // The loop stops when either text ends, so the texts are equal only if both ended together:
  // "Basic" against "Basics" compares 0 with 's' and fails.
  return *a == *b;
}

}  // namespace

// ---------------------------------------------------------------- engine

int32_t EngineInit() {
  // Later calls only raise the count. With two callers, the first EngineShutdown takes it from 2
  // to 1 and leaves the engine running for the other.
  if (++g_init_count != 1) return 0;
  EngineOptions::SetDefaults();
  CreatePostedEventQueue();
  CreateBoundaryUnits();
  CreateAtomTable(AtomTable::kGlobalBuckets);
  // The loaders' hooks, then the script layer over them: pages run their
  // scripts.
  InstallEngineServices();
  InstallScriptLayer();
  return 0;
}

int32_t EngineShutdown() {
  // An unmatched call stops here; otherwise the count would go negative and the next EngineInit
  // would not see 1 and would build nothing.
  if (g_init_count < 1) return 0;
  if (--g_init_count != 0) return 0;
  // The documents of an open browser hold script contexts whose roots the
  // script pool's destruction must not find alive.
  while (!g_open_browsers.empty()) EngineCloseBrowser(g_open_browsers.back());
  for (NamedHandler*& handler : g_named_handlers) {
    delete handler;
    // A null slot lets registration after a later EngineInit start again from slot 0.
    handler = nullptr;
  }
  HttpClientShutdown();
  FreeLineNodePool();
  CookieJar::Clear();
  FreeClassIteratorCache();
  DestroyAtomTable();
  NetCleanup();
  ClearNamedHandlers();
  DestroyBoundaryUnits();
  DestroyPostedEventQueue();
  StopScriptRuntime();
  return 0;
}

int32_t EngineInitCount() { return g_init_count; }

HostBrowser* EngineCreateBrowser(const BrowserHostRecord* host, const char* home_url) {
  Widened home(home_url);
  // A null home address is passed on as empty text, so the constructor gets a valid pointer either
  // way.
  HostBrowser* browser = new (std::nothrow) HostBrowser(host, home.get() ? home.get() : u"");
  if (browser == nullptr) return nullptr;
  // Listed before the queue runs, so a browser is already known as open while its first load is
  // worked off.
  g_open_browsers.push_back(browser);
  browser->RunLoadQueue();
  return browser;
}

void EngineCloseBrowser(HostBrowser* browser) {
  // Looks the pointer up without dereferencing it, so null or a browser that has already been
  // closed is ignored.
  auto it = std::find(g_open_browsers.begin(), g_open_browsers.end(), browser);
  if (it == g_open_browsers.end()) return;
  // Taken off the list before Close, so a nested call for the same browser returns at the check
  // above, and the loop in EngineShutdown gets shorter on each pass and ends.
  g_open_browsers.erase(it);
  // The creator's hold is the last: letting go of it deletes the browser
  // unless its queue is running, which then deletes it on its way out.
  browser->Close(0);
  browser->Unlock();
}

int32_t EngineOpenBrowserCount() { return static_cast<int32_t>(g_open_browsers.size()); }

int32_t EngineLoadUrl(HostBrowser* browser, const char* url) {
  Widened text(url);
  // A null address also gives -1; an empty one goes on to LoadUrl.
  if (browser == nullptr || text.get() == nullptr) return -1;
  // Typed text, as the address bar hands it over (typed-address rules).
  int32_t result = browser->LoadUrl(text.get(), 1);
  browser->RunLoadQueue();
  // This is LoadUrl's own answer, taken before the queue ran, so it says nothing about how the
  // load went.
  return result;
}

void EngineSetUserData(HostBrowser* browser, void* data) {
  if (browser) browser->SetHostUserData(data);
}

void* EngineGetUserData(HostBrowser* browser) {
  return browser ? browser->GetHostUserData() : nullptr;
}

HTMLDocument* EngineGetDocument(HostBrowser* browser) {
  return browser ? browser->GetDocument() : nullptr;
}

void EngineSuspendDraw(HostBrowser* browser) {
  if (DisplayManager* view = ViewOf(browser)) view->LockDraw();
}

void EngineResumeDraw(HostBrowser* browser) {
  if (DisplayManager* view = ViewOf(browser)) view->UnlockDraw();
}

void EngineInvalidate(HostBrowser* browser) {
  if (DisplayManager* view = ViewOf(browser)) view->Invalidate();
}

void EngineDraw(HostBrowser* browser) {
  if (DisplayManager* view = ViewOf(browser)) view->PaintDirtyRects();
}

int32_t EngineDispatchEvent(HostBrowser* browser, EngineEvent* event) {
  DisplayManager* view = ViewOf(browser);
  // Answers 1 for a null event too, the same as for a missing view.
  if (view == nullptr || event == nullptr) return 1;
  return view->DispatchEvent(event);
}

int32_t EngineRunLoadQueue(HostBrowser* browser) { return browser ? browser->RunLoadQueue() : 0; }

void EngineRunTimers(HostBrowser* browser) {
  if (browser) browser->GetTimerManager()->Dispatch();
}

void EngineResizeView(HostBrowser* browser, int32_t width, int32_t height) {
  // A size below 1 leaves the port and the views at their last size, as when a minimised window
  // reports 0 by 0.
  if (browser == nullptr || width < 1 || height < 1) return;
  BrowserHostRecord record{};
  browser->GetHostRecord(&record);
  // The port is resized before the views, so the repaint asked for below finds a buffer of the new
  // size.
  ResizeGraphicsPort(record.port, width, height);
  if (DisplayManager* view = ViewOf(browser)) {
    // The right and bottom edges are inclusive: a width of 800 covers columns 0 to 799.
    view->SetRect(Rect{0, 0, width - 1, height - 1});
    view->SetViewRect(Rect{0, 0, width - 1, height - 1});
    view->Invalidate();
  }
}

int32_t EngineFocusIsPassword(HostBrowser* browser) {
  HTMLDocument* document = browser ? browser->GetDocument() : nullptr;
  // A focused frame hands the question to its own document; the depth is
  // bounded so a frame cycle cannot hold the key handling.
  for (int depth = 0; document != nullptr && depth < 32; ++depth) {
    HTMLElement* focus = GetFocusedElementOf(document);
    if (focus == nullptr) return 0;
    if (focus->GetElementType() == kElementPasswordInput) return 1;
    // Null for a focused element that is not a frame, which ends the loop with the answer 0.
    document = EngineGetFrameDocument(focus);
  }
  return 0;
}

// ---------------------------------------------------------------- documents

HTMLElement* EngineFindElement(HTMLDocument* document, const char* id, const char* name,
                               int32_t type, int32_t n) {
  if (document == nullptr) return nullptr;
  // A null id or name stays null and so does not narrow the search. The widened texts are locals
  // here because the finder is given bare pointers that must stay valid until Walk returns.
  Widened wide_id(id);
  Widened wide_name(name);
  ElementFinder finder(n, wide_id.get(), wide_name.get(), type);
  return document->Walk(&finder, nullptr);
}

void EngineLoadUrlInDocument(HTMLDocument* document, const char* url, int32_t run) {
  if (document == nullptr) return;
  Widened text(url);
  document->SetPendingURL(text.get() ? text.get() : u"", nullptr);
  document->LoadPendingURL(1);
  // With `run` 0 the load waits until someone runs the browser's queue.
  if (run) RunQueueOf(document);
}

void EngineLoadPendingUrl(HTMLDocument* document) {
  if (document == nullptr) return;
  // Uses the address already pending on the document, so that has to be set beforehand.
  document->LoadPendingURL(1);
  RunQueueOf(document);
}

HostBrowser* EngineGetBrowser(HTMLDocument* document) { return BrowserOf(document); }

HTMLDocument* EngineGetScriptDocument(JSContext* cx) {
  if (cx == nullptr) return nullptr;
  // The document is found from the global of the realm `cx` is in, by way of the script context
  // belonging to that window. Each step may come up empty, and then the answer is null.
  JSObject* global = JS::CurrentGlobalOrNull(cx);
  if (global == nullptr) return nullptr;
  DocumentScriptContext* context = DocumentScriptContext::FromWindow(global);
  return context ? context->GetDocument() : nullptr;
}

int32_t EngineDefineNative(HTMLDocument* document, const char* name, EngineNative native,
                           int32_t argument_count) {
  // A null argument gives the same 0 as a name already defined, so callers cannot tell the two
  // apart.
  if (document == nullptr || name == nullptr || native == nullptr) return 0;
  // Kept with the document, so the natives outlive the pages it shows; its
  // window (and the windows of frames below it) find them by name.
  return document->DefineNativeFunction(reinterpret_cast<void*>(native), argument_count, name);
}

void EngineSaveForOffline(HTMLDocument*) {}
int32_t EngineSaveOnlineStatus() { return 1; }
void EngineRestoreOnlineStatus(int32_t) {}

// ---------------------------------------------------------------- elements

HTMLDocument* EngineGetFrameDocument(HTMLElement* element) {
  if (element == nullptr) return nullptr;
  int32_t type = element->GetElementType();
  // Other element types are turned away before GetFrameDocument is asked. EngineFocusIsPassword
  // depends on this null to stop its descent.
  if (type != kElementFrame && type != kElementIFrame) return nullptr;
  return element->GetFrameDocument();
}

void EngineSetElementValueW(HTMLElement* element, const char16_t* text, int32_t repaint) {
  if (element == nullptr) return;
  // The text goes to SetValue as it is, uncut and possibly null; the 8-bit variant below replaces
  // null with empty text first.
  element->SetValue(text);
  if (repaint) {
    element->FinishElement();
    RepaintNow(element);
  }
}

void EngineSetElementValue(HTMLElement* element, const char* text, int32_t repaint) {
  Widened wide(text);
  EngineSetElementValueW(element, wide.get() ? wide.get() : u"", repaint);
}

void EngineSetElementSrc(HTMLElement* element, const char* text, int32_t repaint) {
  if (element == nullptr) return;
  Widened wide(text);
  element->SetSrc(wide.get() ? wide.get() : u"");
  if (repaint) {
    element->FinishElement();
    // The queue runs between finishing and repainting, so loads queued for the new address get
    // their turn before the element is drawn.
    RunQueueOf(element->GetDocument());
    RepaintNow(element);
  }
}

void EngineSetElementStyle(HTMLElement* element, const char* declarations, int32_t repaint) {
  HTMLDocument* document = element ? element->GetDocument() : nullptr;
  if (document == nullptr || document->GetStyleEngine() == nullptr) return;
  Widened wide(declarations);
  document->GetStyleEngine()->SetInlineStyle(element, wide.get() ? wide.get() : u"",
                                             document->GetURL());
  // Done whatever the repaint flag says, so the new style is taken up even when nothing is redrawn
  // yet.
  element->StyleChangedDeep(19, 14);
  // Stricter than the value and src setters, which take any non-zero flag: 2 repaints there but
  // not here.
  if (repaint == 1) {
    RepaintNow(element);
    RunQueueOf(document);
  }
}

char* EngineGetElementId(HTMLElement* element) { return element ? Narrow(element->GetId()) : nullptr; }

char* EngineGetElementValue(HTMLElement* element) {
  // Null can mean no element, no value or no memory.
  return element ? Narrow(element->GetValue()) : nullptr;
}

char16_t* EngineGetElementValueW(HTMLElement* element) {
  const char16_t* value = element ? element->GetValue() : nullptr;
  if (value == nullptr) return nullptr;
  size_t length = 0;
  while (value[length]) ++length;
  // The terminator is counted in: "ab" takes 3 units, 6 bytes. Unlike the 8-bit getter, this copy
  // keeps every unit whole.
  auto* copy = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, value, (length + 1) * sizeof(char16_t));
  return copy;
}

char* EngineGetElementSrc(HTMLElement* element) {
  return element ? Narrow(element->GetSrc()) : nullptr;
}

void EngineSetElementUserData(HTMLElement* element, void* data) {
  if (element) element->SetHostData(data);
}

void* EngineGetElementUserData(HTMLElement* element) {
  return element ? element->GetHostData() : nullptr;
}

// Matches the malloc in Narrow and EngineGetElementValueW, so it takes both 8-bit and 16-bit
// copies; null is allowed.
void EngineFreeString(void* text) { std::free(text); }

// ---------------------------------------------------------------- credentials, handlers

int32_t EngineSetCredentials(const uint8_t* payload, const char* user, const char* password,
                             int32_t lifetime_seconds) {
  if (payload == nullptr) return -1;
  // Each field is cut at its own size, so a payload without terminators
  // cannot be read past.
  char url_text[257];
  char realm[65];
  char scheme_name[17];
  // Each copy takes the whole field whatever it holds, so the payload must have 336 readable
  // bytes: the URL in 0 to 255, the realm in 256 to 319, the scheme in 320 to 335. The arrays are
  // one byte larger to hold the added terminator.
  std::memcpy(url_text, payload, 256);
  url_text[256] = 0;
  std::memcpy(realm, payload + 256, 64);
  realm[64] = 0;
  std::memcpy(scheme_name, payload + 320, 16);
  scheme_name[16] = 0;
  // Case does not matter, so "BASIC" gives 1. A name that is neither still reaches the cache, as
  // scheme 0.
  int32_t scheme = EqualsIgnoringAsciiCase(scheme_name, "Basic")    ? 1
                   : EqualsIgnoringAsciiCase(scheme_name, "Digest") ? 2
                                                                    : 0;
  Url url;
  url.UrlFromNarrow(url_text);
  char* host = Narrow(url.GetHost());
  char* path = Narrow(url.GetPath());
  int32_t result = CredentialCache::SetCredentials(host ? host : "", url.GetPort(),
                                                   path ? path : "", realm, scheme,
                                                   user ? user : "", password ? password : "",
                                                   lifetime_seconds);
  // Freed only after the cache call, which was given these same pointers; free accepts the null
  // that Narrow may have returned.
  std::free(host);
  std::free(path);
  return result;
}

int32_t EngineRegisterNamedHandler(NamedHandlerCallback callback, const char* name) {
  // Names are cut at 63 characters, so two that differ only after that count as one handler. A
  // null name is registered as the empty name.
  Widened wide(name, 63);
  const char16_t* key = wide.get() ? wide.get() : u"";
  int32_t slot = 0;
  for (; slot < kNamedHandlerRegistrySlots && g_named_handlers[slot] != nullptr; ++slot) {
    const char16_t* stored = g_named_handlers[slot]->GetName();
    // Lengths are compared first, so a name that is merely the start of another does not match it.
    if (std::char_traits<char16_t>::length(stored) == std::char_traits<char16_t>::length(key) &&
        std::char_traits<char16_t>::compare(stored, key, std::char_traits<char16_t>::length(key)) == 0) {
      // Swaps the callback inside the existing object, so pointers already held to this handler
      // stay valid and AddNamedHandler is not called a second time.
      g_named_handlers[slot]->SetCallback(callback);
      return 0;
    }
  }
  // Reached only after the search, so a full registry of 20 still accepts a new callback for a
  // name it holds.
  if (slot == kNamedHandlerRegistrySlots) return -1;
  NamedHandler* handler = new (std::nothrow) NamedHandler(key, callback);
  if (handler == nullptr) return -1;
  if (AddNamedHandler(handler) != 0) {
    delete handler;
    return -1;
  }
  // Stored last, so a failed registration leaves the slot null and the table without gaps.
  g_named_handlers[slot] = handler;
  return 0;
}

NamedHandler* EngineNamedHandlerAt(int32_t slot) {
  return slot >= 0 && slot < kNamedHandlerRegistrySlots ? g_named_handlers[slot] : nullptr;
}
