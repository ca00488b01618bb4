/*
 * Ties the browser's own interface page, the chrome document, to the engine in both directions.
 * Engine events arrive in BrowserStatusCallback and become new values, styles and images on the
 * chrome's elements, while natives defined on that document let its script reach files, drawing,
 * speech and the engine. CreateChromeBrowser must run first: it creates the browser, registers
 * chromeLoadHandler and asks for the start page, and the load event then defines the remaining
 * natives and registers the other handlers. The parts share the current chrome browser, the
 * page-load state and the latch that silences "Ready". CloseChromeBrowser ends the arrangement.
 */
#include "shell/chrome_glue.h"

#include <jsapi.h>
#include <js/CallAndConstruct.h>
#include <js/String.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "browser/host_browser.h"
#include "document/browser.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "layout/display_manager.h"
#include "layout/image_zoom.h"
#include "net/page_load_job.h"
#include "platform/object_lifetimes.h"
#include "platform/service_hook.h"
#include "platform/speech_words.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "script/class_support.h"
#include "shell/engine_interface.h"
#include "shell/page_reader.h"
#include "shell/speech_output.h"
#include "url/url.h"

// JSpeakNative sets this and LoadingFinished takes it with an exchange, so text spoken by the
// chrome's script silences one "Ready" at most, however many times it spoke before that load
// finished. CreateChromeBrowser clears it, so no value carries over from an earlier browser.
std::atomic<int32_t> SkipNextReadyLatch{0};

namespace {

// An entry of the host may be null, so each use in the code below tests the entry before calling
// it; for SetCredentials the engine's own function takes over.
ServiceHook<ChromeHost> g_chrome_host("the chrome's host (SetChromeHost)");
// Null until EngineCreateBrowser has returned, and null again as soon as closing begins. The
// natives and handlers compare against it, so in those periods they treat nobody as the chrome.
HostBrowser* g_chrome_browser = nullptr;
std::string g_default_url = kChromeHomeUrl;
// Read when the chrome's load event arrives; a handler set later than that is not registered until
// another such event.
NamedHandlerCallback g_calculator_handler = nullptr;
// Told of a write only when the element exists, and just before the engine is asked to make the
// change.
ChromeWriteObserver g_write_observer = nullptr;
// Called ahead of the switch in BrowserStatusCallback, so it sees the event as the engine sent it,
// before an open-window event is given its target.
ChromeEventObserver g_event_observer = nullptr;

// Page loads between a loading-started and a loading-finished event: the
// throbber, the save icon, "Ready" and the skip latch follow them, not the
// runs of the load queue that only fetch the chrome's own images.
struct PageLoadState {
  bool run_open = false;       // between host events 6 and 5
  int32_t page_requests = 0;   // page loads asked for since the last 5
  bool started_shown = false;  // the loading-started update was made
};
// Cleared as a whole by each loading-finished event and by CreateChromeBrowser, so the three
// fields must only be read together as the state of one run.
PageLoadState g_loads;

// The sign-in request kept on the dialog's OK button until it is answered.
// The page that asked is held weakly: it may be gone by then.
struct AuthenticationRecord {
  WeakRef* source = nullptr;
  // A copy, because the answer comes in a later click event. chromeAuthHandler hands it to the
  // credentials function and reads its first 256 bytes as the address to load again.
  uint8_t payload[HostEvent::kPayloadBytes] = {};
};

// Takes null so that callers can pass whatever the button's user data held. The record owns its
// weak reference, which must be released here and nowhere else.
void FreeAuthenticationRecord(AuthenticationRecord* record) {
  if (record == nullptr) return;
  ReleaseWeakRef(record->source);
  delete record;
}

// ---------------------------------------------------------------- texts

std::string Utf8Of(const char16_t* text) {
  return text ? WideToUtf8(text, sys_wcslen(text)) : std::string();
}

// Folds only A to Z; all other bytes must match exactly. The loop ends at the first difference or
// at the end of the shorter text, so the last comparison is true only when both have ended: "ab"
// against "abc" compares NUL with 'c' and gives false.
bool EqualsIgnoringAsciiCase(const char* a, const char* b) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (; *a && *b; ++a, ++b)
    if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// The argument as UTF-8 (file names).
std::string Utf8Argument(JSContext* cx, JS::HandleValue value) {
  std::u16string units = ScriptValueText(cx, value);
  return WideToUtf8(units.data(), units.size());
}

// ---------------------------------------------------------------- the chrome's elements

HTMLDocument* ChromeDocumentOf(Browser* browser) {
  return browser != nullptr ? browser->GetTopDocument() : nullptr;
}

// The chrome's element with the id: the chrome document only, never a
// document shown in one of its frames (a content page carrying the chrome's
// ids must not take its texts).
HTMLElement* ChromeElement(HTMLDocument* chrome, const char* id) {
  return chrome != nullptr ? EngineFindElement(chrome, id, nullptr, -2, 0) : nullptr;
}

// Looked up on each call and never stored, so callers get the document the frame holds at that
// moment. It can be null, for instance when there is no chrome document.
HTMLDocument* ContentDocumentOf(HTMLDocument* chrome) {
  return EngineGetFrameDocument(ChromeElement(chrome, "contentFrame"));
}

void Observe(const char* id, const char* what, const std::string& text) {
  if (g_write_observer != nullptr) g_write_observer(id, what, text);
}

// A missing element makes this a silent no-op that the observer does not hear of, so a chrome page
// may leave out any of these ids. Null text is written as the empty string. WriteStyle and
// WriteSrc treat a missing element the same way.
void WriteValue(HTMLDocument* chrome, const char* id, const char16_t* text, int32_t repaint) {
  HTMLElement* element = ChromeElement(chrome, id);
  if (element == nullptr) return;
  Observe(id, "value", Utf8Of(text));
  EngineSetElementValueW(element, text ? text : u"", repaint);
}

void WriteStyle(HTMLDocument* chrome, const char* id, const char* declarations, int32_t repaint) {
  HTMLElement* element = ChromeElement(chrome, id);
  if (element == nullptr) return;
  Observe(id, "style", declarations);
  EngineSetElementStyle(element, declarations, repaint);
}

void WriteSrc(HTMLDocument* chrome, const char* id, const char* source, int32_t repaint) {
  HTMLElement* element = ChromeElement(chrome, id);
  if (element == nullptr) return;
  Observe(id, "src", source);
  EngineSetElementSrc(element, source, repaint);
}

// The element's value as UTF-16 ("" when it has none).
std::u16string ValueOf(HTMLElement* element) {
  char16_t* value = element != nullptr ? EngineGetElementValueW(element) : nullptr;
  std::u16string text = value != nullptr ? std::u16string(value) : std::u16string();
  // The engine's string is given back only after it has been copied into text; callers own the
  // copy and have nothing to free.
  EngineFreeString(value);
  return text;
}

// ---------------------------------------------------------------- host events

void Speak(const char* text) {
  if (auto speak = g_chrome_host.Get().Speak) speak(text);
}

// The bar has two states told apart by weight: a status text in normal type, or the page title in
// bold. With an empty status and a documentTitle value of "Home" it shows "Home" in bold; with no
// title either, "untitled document".
void StatusUpdate(HTMLDocument* chrome, const char16_t* text) {
  if (text != nullptr && text[0] != 0) {
    WriteValue(chrome, "statusBar", text, 1);
    WriteStyle(chrome, "statusBar", "font-weight: normal", 1);
    return;
  }
  // No status: the bar names the page instead.
  std::u16string title = ValueOf(ChromeElement(chrome, "documentTitle"));
  WriteValue(chrome, "statusBar", title.empty() ? u"untitled document" : title.c_str(), 1);
  WriteStyle(chrome, "statusBar", "font-weight: bold", 1);
}

void LoadingStartedUpdate(HTMLDocument* chrome) {
  WriteStyle(chrome, "throbber", "visibility: show", 1);
  WriteSrc(chrome, "saveToArchiveIcon", "savetoarchive_disabled.png", 1);
  // Keeps further page requests in the same run from making these writes again;
  // BrowserStatusCallback tests it.
  g_loads.started_shown = true;
}

// Every finished page load hides the throbber and enables the save icon. The rest runs only when
// EnableOnlineStatusRestoreNative has left a saved online status in the browser's user data; then
// that status is restored and the icons are changed to match.
void LoadingFinishedUpdate(HostBrowser* browser, HTMLDocument* chrome) {
  WriteStyle(chrome, "throbber", "visibility: hide", 1);
  WriteSrc(chrome, "saveToArchiveIcon", "savetoarchive.png", 1);
  auto* status = static_cast<int32_t*>(EngineGetUserData(browser));
  if (status == nullptr) return;
  // Detached before the restore, so the word is used once and a later finished load does not find
  // a pointer that is freed below.
  EngineSetUserData(browser, nullptr);
  EngineRestoreOnlineStatus(*status);
  // Overrides the enabled icon written above: after a restore the save icon stays disabled until
  // another page load finishes.
  WriteSrc(chrome, "saveToArchiveIcon", "savetoarchive_disabled.png", 1);
  if (HTMLElement* icon = ChromeElement(chrome, "onlineStatusIcon")) {
    char* source = EngineGetElementSrc(icon);
    if (source != nullptr) {
      // The icon's current image decides the new one: "online_disabled.png" becomes "online.png",
      // and any other source becomes "offline.png".
      WriteSrc(chrome, "onlineStatusIcon",
               EqualsIgnoringAsciiCase(source, "online_disabled.png") ? "online.png" : "offline.png",
               1);
    }
    EngineFreeString(source);
  }
  // Pairs with the malloc in EnableOnlineStatusRestoreNative; ownership passed to this function
  // when the user data was cleared.
  std::free(status);
}

void LoadingFinished(HostBrowser* browser, HTMLDocument* chrome) {
  // The exchange stands first so that it runs on every finished page load and clears the latch
  // even when one of the other two flags is what keeps "Ready" quiet. Those two are only read
  // here. With the latch at 1 the exchange yields 1 and nothing is said; at the next load it
  // yields 0 and the other flags decide.
  if (SkipNextReadyLatch.exchange(0) == 0 && SpeakPageRequestFlag.load() == 0 &&
      ReadySuppressionLatch.load() == 0) {
    Speak("Ready");
  }
  LoadingFinishedUpdate(browser, chrome);
}

// Shows the sign-in dialog and hands a record of the request to its OK button. Until the button
// takes it, this function owns the record and must free it on each early return; afterwards
// chromeAuthHandler frees it, on a click or when the button is destroyed.
void AuthenticationRequired(HTMLDocument* chrome, HostEvent* event) {
  auto* record = new (std::nothrow) AuthenticationRecord;
  if (record == nullptr) return;
  record->source = event->source != nullptr ? event->source->GetWeakRef() : nullptr;
  std::memcpy(record->payload, event->payload, sizeof record->payload);
  HTMLElement* dialog = ChromeElement(chrome, "authDialog");
  if (dialog != nullptr) WriteStyle(chrome, "authDialog", "visibility: visible;", 1);
  // Looked up after the repaint, which may run the page's code.
  HTMLElement* button = ChromeElement(chrome, "authOkButton");
  if (dialog == nullptr || button == nullptr) {
    FreeAuthenticationRecord(record);
    return;
  }
  // A request still unanswered on the button is dropped for the new one, so the dialog holds one
  // request at a time and the latest wins.
  FreeAuthenticationRecord(static_cast<AuthenticationRecord*>(EngineGetElementUserData(button)));
  EngineSetElementUserData(button, record);
}

// ---------------------------------------------------------------- natives

// The chrome browser, for a native the chrome's own document calls; null
// for any other caller.
HostBrowser* ChromeCaller(JSContext* cx) {
  HTMLDocument* document = EngineGetScriptDocument(cx);
  if (document == nullptr || g_chrome_browser == nullptr ||
      document != g_chrome_browser->GetDocument()) {
    return nullptr;
  }
  return g_chrome_browser;
}

// The result is set to null before any test, so a native may return early at any point and the
// script receives null.
JS::CallArgs Arguments(unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNull();
  return args;
}

// The natives whose result is left as it is answer undefined (the return
// slot holds the callee until a native sets it).
JS::CallArgs ArgumentsUndefined(unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  return args;
}

// The engine operation is a template argument, so each instance is a plain function that can be
// passed as a native without any data of its own. A caller other than the chrome gets null and
// nothing is drawn or suspended.
template <void (*Operation)(HostBrowser*)>
bool DrawingNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  Arguments(argc, vp);
  if (HostBrowser* browser = ChromeCaller(cx)) Operation(browser);
  return true;
}

bool GetDefaultUrlNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = Arguments(argc, vp);
  if (ChromeCaller(cx) == nullptr) return true;
  JSString* url = JS_AtomizeStringN(cx, g_default_url.data(), g_default_url.size());
  if (url == nullptr) {
    // The native returns true, which tells the script engine that it succeeded, so no exception
    // may be left pending. The script sees null instead.
    JS_ClearPendingException(cx);
    return true;
  }
  args.rval().setString(url);
  return true;
}

// Appends the text's low bytes to the file.
bool DebugLogNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = ArgumentsUndefined(argc, vp);
  if (args.length() < 2 || ChromeCaller(cx) == nullptr) return true;
  std::string path = Utf8Argument(cx, args[0]);
  std::u16string text = ScriptValueText(cx, args[1]);
  FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return true;
  std::string bytes;
  // Only the low byte of a unit is kept: U+0041 is written as 41, and U+0141 also becomes 41. Text
  // beyond Latin-1 therefore does not survive in the log.
  for (char16_t unit : text) bytes += static_cast<char>(unit & 0xFF);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return true;
}

// The text as two little-endian bytes a unit, no byte-order mark, written
// as binary so line ends are kept as they are.
bool WriteFileNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = ArgumentsUndefined(argc, vp);
  if (args.length() < 2 || ChromeCaller(cx) == nullptr) return true;
  std::string path = Utf8Argument(cx, args[0]);
  std::u16string text = ScriptValueText(cx, args[1]);
  // Opening in this mode empties an existing file, so the new text replaces the old contents. A
  // file that cannot be opened is passed over without telling the script.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return true;
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    // Low byte first, whatever the machine's own byte order: U+20AC is written as AC 20.
    // ReadFileNative joins the bytes in the same order.
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  // An empty text writes nothing, yet the file has already been created or emptied by the open.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return true;
}

constexpr size_t kReadFileUnits = 65535;

// At most 65535 units of two little-endian bytes; a last odd byte is not a
// unit.  Every unit read is kept, a NUL among them too.
bool ReadFileNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = Arguments(argc, vp);
  if (args.length() < 1 || ChromeCaller(cx) == nullptr) return true;
  std::string path = Utf8Argument(cx, args[0]);
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return true;
  // The 128 KB buffer: the units and their terminator.
  std::vector<unsigned char> bytes((kReadFileUnits + 1) * 2);
  // Asks for at most 131070 bytes, two short of the buffer. Anything beyond that in the file is
  // left unread, and the script is not told.
  size_t read = std::fread(bytes.data(), 1, kReadFileUnits * 2, file);
  std::fclose(file);
  // Integer division drops a last odd byte: 5 bytes read give 2 units.
  size_t count = read / 2;
  // One unit more than needed, so the vector is never empty and its data pointer stays valid for
  // an empty file, which gives the script an empty string. Null is kept for a file that cannot be
  // opened or a string that cannot be made.
  std::vector<char16_t> units(count + 1, 0);
  for (size_t i = 0; i < count; ++i)
    units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  JSString* text = JS_AtomizeUCStringN(cx, units.data(), count);
  if (text == nullptr) {
    JS_ClearPendingException(cx);
    return true;
  }
  args.rval().setString(text);
  return true;
}

constexpr size_t kJDebugUnits = 63;

bool JDebugNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = Arguments(argc, vp);
  if (args.length() < 1 || ChromeCaller(cx) == nullptr) return true;
  std::u16string text = ScriptValueText(cx, args[0]);
  // A text of exactly 63 units passes whole. Take 70 units with a surrogate pair at indexes 62 and
  // 63: the cut keeps index 62, the first half, which is then removed, leaving 62 units. Without
  // that step the conversion to UTF-8 would be given half a character.
  if (text.size() > kJDebugUnits) {
    text.resize(kJDebugUnits);
    // A pair cut in two loses its first half as well.
    if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  }
  if (auto show = g_chrome_host.Get().ShowMessage)
    show("JDebug", WideToUtf8(text.data(), text.size()).c_str());
  return true;
}

bool SaveContentForOfflineNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  Arguments(argc, vp);
  HostBrowser* browser = ChromeCaller(cx);
  // Saves the page in the content frame, not the chrome that called; without such a page the call
  // does nothing.
  if (HTMLDocument* content = browser ? ContentDocumentOf(browser->GetDocument()) : nullptr)
    EngineSaveForOffline(content);
  return true;
}

// Notes the present online status so that the next finished page load can put it back, in
// LoadingFinishedUpdate. The chrome's script has to call this before it changes the status itself.
bool EnableOnlineStatusRestoreNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  ArgumentsUndefined(argc, vp);
  HostBrowser* browser = ChromeCaller(cx);
  if (browser == nullptr) return true;
  auto* status = static_cast<int32_t*>(EngineGetUserData(browser));
  if (status == nullptr) {
    // Allocated with malloc because LoadingFinishedUpdate and CloseChromeBrowser release it with
    // free. A second call before the load finishes reuses the same word, so the later status is
    // the one restored.
    status = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
    if (status == nullptr) return true;
    EngineSetUserData(browser, status);
  }
  *status = EngineSaveOnlineStatus();
  return true;
}

// 4, 2, 1, then 4 again; any other level stays.
bool ZoomIncrementNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  Arguments(argc, vp);
  if (ChromeCaller(cx) == nullptr) return true;
  int32_t level = GetImageZoomLevel();
  if (level == 4 || level == 2 || level == 1) CycleImageZoomLevel();
  return true;
}

bool JSpeakNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = Arguments(argc, vp);
  if (args.length() < 1 || ChromeCaller(cx) == nullptr) return true;
  std::u16string text = ScriptValueText(cx, args[0]);
  char* bytes = SpeechTextDup(text.data(), static_cast<int32_t>(text.size()));
  if (bytes != nullptr) Speak(bytes);
  std::free(bytes);
  // Set even when there was no text to speak, so a call to JSpeak silences the next "Ready" either
  // way.
  SkipNextReadyLatch.store(1);
  return true;
}

bool ToggleSpeechNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  Arguments(argc, vp);
  HostBrowser* browser = ChromeCaller(cx);
  if (browser == nullptr) return true;
  // Comes first so that the content page already carries the reader mark when speech is switched.
  MarkChromeContentReader();
  ToggleSpeech(browser);
  return true;
}

bool DoRecognizeNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  Arguments(argc, vp);
  if (ChromeCaller(cx) == nullptr) return true;
  // Voice input belongs to the host; with no entry for it the button has no effect.
  if (auto start = g_chrome_host.Get().StartVoiceInput) start();
  return true;
}

bool StopReadyNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  Arguments(argc, vp);
  if (ChromeCaller(cx) == nullptr) return true;
  StopReady();
  return true;
}

// The content pages' alert: the chrome's alert bar shows the message.
bool AlertNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  // Unlike the other natives this one serves content pages, so the test is that the calling
  // document belongs to the chrome browser, not that it is the chrome itself. It returns at once
  // without waiting for the user, and a second alert replaces the text of the first.
  JS::CallArgs args = Arguments(argc, vp);
  if (args.length() < 1 || g_chrome_browser == nullptr) return true;
  HTMLDocument* document = EngineGetScriptDocument(cx);
  if (document == nullptr || EngineGetBrowser(document) != g_chrome_browser) return true;
  HTMLDocument* chrome = g_chrome_browser->GetDocument();
  std::u16string message = ScriptValueText(cx, args[0]);
  WriteStyle(chrome, "alertBar", "visibility: visible", 0);
  WriteValue(chrome, "alertMessage", message.c_str(), 0);
  return true;
}

// Lets the handlers tell the chrome's own events from those of pages in its frames, which the same
// browser also delivers. False for everything while no chrome browser is set.
bool IsChromeDocument(Browser* browser, HTMLDocument* document) {
  return g_chrome_browser != nullptr && document != nullptr && browser == g_chrome_browser &&
         document == g_chrome_browser->GetDocument();
}

}  // namespace

// ---------------------------------------------------------------- set-up

void SetChromeHost(const ChromeHost* host) { g_chrome_host.Install(host); }
// Null is stored as an empty address. The pointer returned by GetChromeDefaultUrl is only good
// until the next call of this function.
void SetChromeDefaultUrl(const char* url) { g_default_url = url ? url : ""; }
const char* GetChromeDefaultUrl() { return g_default_url.c_str(); }
void SetCalculatorHandler(NamedHandlerCallback handler) { g_calculator_handler = handler; }
void SetChromeWriteObserver(ChromeWriteObserver observer) { g_write_observer = observer; }
void SetChromeEventObserver(ChromeEventObserver observer) { g_event_observer = observer; }

HostBrowser* GetChromeBrowser() { return g_chrome_browser; }

void MarkChromeContentReader() {
  // The page shown in the content frame is what is read, not the chrome.
  if (HTMLDocument* content = GetChromeContentDocument())
    if (DisplayManager* view = content->GetView()) view->SetPageReader(true);
}

// The global is cleared before the engine closes the browser, so natives and handlers that run
// during the close no longer take it for the chrome. The user data must be freed before the close
// too, since it is reached through the browser. A second call does nothing.
void CloseChromeBrowser() {
  HostBrowser* browser = g_chrome_browser;
  g_chrome_browser = nullptr;
  if (browser == nullptr) return;
  // An online-status word still waiting for a finished load goes too.
  std::free(EngineGetUserData(browser));
  EngineSetUserData(browser, nullptr);
  EngineCloseBrowser(browser);
}
HTMLDocument* GetChromeDocument() { return g_chrome_browser ? g_chrome_browser->GetDocument() : nullptr; }
HTMLDocument* GetChromeContentDocument() { return ContentDocumentOf(GetChromeDocument()); }

// Fills in the callback and user data of the caller's record, overwriting what was there. Returns
// null for a null record or when the engine cannot create the browser, and g_chrome_browser is
// then null as well.
HostBrowser* CreateChromeBrowser(BrowserHostRecord* host) {
  if (host == nullptr) return nullptr;
  host->event_callback = BrowserStatusCallback;
  host->user_data = nullptr;
  g_loads = PageLoadState{};
  SkipNextReadyLatch.store(0);
  g_chrome_browser = nullptr;
  HostBrowser* browser = EngineCreateBrowser(host, "");
  if (browser == nullptr) return nullptr;
  g_chrome_browser = browser;
  // Registered before the start page is requested, so the name is already known when that page
  // refers to it. DebugLog and getDefaultUrl are likewise defined ahead of the request, while the
  // other natives wait for the load event.
  EngineRegisterNamedHandler(chromeLoadHandler, "chromeLoadHandler");
  HTMLDocument* top = EngineGetDocument(browser);
  EngineDefineNative(top, "DebugLog", DebugLogNative, 2);
  EngineDefineNative(top, "getDefaultUrl", GetDefaultUrlNative, 0);
  EngineLoadUrl(browser, kChromeStartPage);
  return browser;
}

bool IsPageLoadRequest(const HostEvent* event) {
  if (event == nullptr || event->code != kHostEventNavigationRequest) return false;
  NavigationRequestPayload payload;
  // The payload is raw bytes with no promise of alignment for the structure, so it is copied out,
  // not cast.
  std::memcpy(&payload, event->payload, sizeof payload);
  // The cast separates page loads from other jobs, such as those fetching images. A javascript:
  // address is excluded because it runs a script and does not itself load a page.
  auto* page = dynamic_cast<PageLoadJob*>(payload.job);
  return page != nullptr && page->GetUrl()->GetScheme() != kSchemeJavascript;
}

// Applies each engine event to the chrome and returns 1 in every case, for a null event and
// unknown codes too. The chrome document is found from the browser passed in, not from
// g_chrome_browser, which is still unset while the browser is being created.
int32_t BrowserStatusCallback(Browser* browser, HostEvent* event) {
  if (event == nullptr) return 1;
  if (g_event_observer != nullptr) g_event_observer(browser, event);
  auto* host = dynamic_cast<HostBrowser*>(browser);
  HTMLDocument* chrome = ChromeDocumentOf(browser);
  switch (event->code) {
    case kHostEventOpenWindow:
      // "_blank" opens in the content frame.
      event->object = ContentDocumentOf(chrome);
      break;
    case kHostEventTitleChanged: {
      HTMLDocument* content = ContentDocumentOf(chrome);
      // Only the document directly in the content frame may name the page; titles from the chrome
      // itself or from frames inside the page are ignored. The address bar follows the same rule
      // below.
      if (content != nullptr && event->source == content)
        WriteValue(chrome, "documentTitle", event->GetText(), 1);
      break;
    }
    case kHostEventUrlChanged: {
      HTMLDocument* content = ContentDocumentOf(chrome);
      if (content != nullptr && event->source == content)
        WriteValue(chrome, "urlBar", event->GetText(), 1);
      break;
    }
    // Both of these neighbouring codes carry a sign-in request and are treated alike.
    case kHostEventAuthenticate:
    case kHostEventAuthenticate + 1:
      AuthenticationRequired(chrome, event);
      break;
    case kHostEventLoadingFinished: {
      // Read before the state is cleared. The clearing in turn comes before the update, whose
      // repaints may run page code: a page asked for from there counts towards the next run and is
      // not wiped out.
      bool pages = g_loads.page_requests > 0;
      g_loads = PageLoadState{};
      if (pages) LoadingFinished(host, chrome);
      break;
    }
    case kHostEventLoadingStarted:
      g_loads.run_open = true;
      if (g_loads.page_requests > 0) LoadingStartedUpdate(chrome);
      break;
    case kHostEventStatusText:
      StatusUpdate(chrome, event->GetText());
      break;
    case kHostEventNavigationRequest:
      if (IsPageLoadRequest(event)) {
        // A request made before a run only raises the count to 1, and the loading-started event
        // then shows the throbber. A request made inside a run that began with a count of 0 shows
        // it here; a second one finds started_shown true and only raises the count to 2.
        ++g_loads.page_requests;
        // A page asked for by a job of the running pass (a script, a
        // javascript: address) starts loading now.
        if (g_loads.run_open && !g_loads.started_shown) LoadingStartedUpdate(chrome);
      }
      break;
    default:
      break;
  }
  return 1;
}

// ---------------------------------------------------------------- handlers

int chromeLoadHandler(Browser* browser, HTMLDocument* document, HTMLElement*, EngineEvent* event,
                      const char*) {
  // Content pages also raise load events, so anything but the chrome's own is turned away before
  // natives are defined. The result stays "not handled" even after the work is done.
  if (event == nullptr || event->type != kEventLoad || !IsChromeDocument(browser, document))
    return kEventNotHandled;
  EngineDefineNative(document, "WriteFile", WriteFileNative, 2);
  EngineDefineNative(document, "ReadFile", ReadFileNative, 1);
  EngineDefineNative(document, "suspendDraw", DrawingNative<EngineSuspendDraw>, 0);
  EngineDefineNative(document, "resumeDraw", DrawingNative<EngineResumeDraw>, 0);
  EngineDefineNative(document, "invalidate", DrawingNative<EngineInvalidate>, 0);
  EngineDefineNative(document, "draw", DrawingNative<EngineDraw>, 0);
  EngineDefineNative(document, "SaveContentForOffline", SaveContentForOfflineNative, 0);
  EngineDefineNative(document, "EnableOnlineStatusRestore", EnableOnlineStatusRestoreNative, 0);
  EngineDefineNative(document, "ZoomIncrement", ZoomIncrementNative, 0);
  EngineDefineNative(document, "JSpeak", JSpeakNative, 1);
  EngineDefineNative(document, "ToggleSpeech", ToggleSpeechNative, 0);
  EngineDefineNative(document, "DoRecognize", DoRecognizeNative, 0);
  EngineDefineNative(document, "StopReady", StopReadyNative, 0);
  EngineDefineNative(document, "JDebug", JDebugNative, 1);
  // These names become known only at this point, so the chrome's elements can rely on them for
  // events that come after its load event, not before.
  EngineRegisterNamedHandler(chromeLoadHandler2, "chromeLoadHandler2");
  EngineRegisterNamedHandler(chromeAuthHandler, "chromeAuthHandler");
  if (g_calculator_handler != nullptr) EngineRegisterNamedHandler(g_calculator_handler, "CalculatorDemo");
  return kEventNotHandled;
}

int chromeLoadHandler2(Browser* browser, HTMLDocument* document, HTMLElement*, EngineEvent* event,
                       const char*) {
  // The event must belong to the chrome, but alert is defined on the document its content frame
  // holds at that moment. A page loaded there later needs this handler to run again.
  if (event == nullptr || event->type != kEventLoad || !IsChromeDocument(browser, document))
    return kEventNotHandled;
  if (HTMLDocument* content = ContentDocumentOf(document)) EngineDefineNative(content, "alert", AlertNative, 1);
  return kEventNotHandled;
}

int chromeAuthHandler(Browser* browser, HTMLDocument* document, HTMLElement* element,
                      EngineEvent* event, const char*) {
  if (event == nullptr || element == nullptr) return kEventNotHandled;
  // Handled before the test for the chrome document, because CloseChromeBrowser clears
  // g_chrome_browser first and that test would then fail, leaving an unanswered record unfreed.
  if (event->type == kEventElementDestroyed) {
    FreeAuthenticationRecord(static_cast<AuthenticationRecord*>(EngineGetElementUserData(element)));
    EngineSetElementUserData(element, nullptr);
    return kEventNotHandled;
  }
  if (event->type != kEventClick || !IsChromeDocument(browser, document)) return kEventNotHandled;
  if (ChromeElement(document, "authDialog") == nullptr) return kEventNotHandled;
  WriteStyle(document, "authDialog", "visibility: hidden;", 0);
  // The record is taken off the button before it is used, so this function now owns it. A second
  // click finds null and leaves without storing credentials or loading again.
  auto* record = static_cast<AuthenticationRecord*>(EngineGetElementUserData(element));
  EngineSetElementUserData(element, nullptr);
  if (record == nullptr) return kEventElementGone;
  HTMLElement* user = ChromeElement(document, "authUser");
  HTMLElement* password = ChromeElement(document, "authPass");
  // If either field is missing, no credentials are stored and the page is not asked for again, but
  // the record is still freed below.
  if (user != nullptr && password != nullptr) {
    char* user_text = EngineGetElementValue(user);
    char* password_text = EngineGetElementValue(password);
    auto set = g_chrome_host.Get().SetCredentials;
    (set ? set : EngineSetCredentials)(record->payload, user_text ? user_text : "",
                                       password_text ? password_text : "",
                                       kChromeCredentialLifetime);
    EngineFreeString(user_text);
    EngineFreeString(password_text);
    // The page asks again with the new credentials, unless it has gone.
    auto* source = record->source ? static_cast<HTMLDocument*>(record->source->Get()) : nullptr;
    // The weak reference gives null once the page that asked is gone; the credentials have been
    // stored by then all the same.
    if (source != nullptr) {
      char url[257];
      // The address may fill all 256 bytes without a terminator, so the buffer has one byte more
      // and index 256 is set to NUL.
      std::memcpy(url, record->payload, 256);
      url[256] = 0;
      EngineLoadUrlInDocument(source, url, 1);
    }
  }
  FreeAuthenticationRecord(record);
  return kEventElementGone;
}
