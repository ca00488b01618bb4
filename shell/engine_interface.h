// The flat interface the shell drives the engine through: engine start and
// stop, the browser made on the window, page loads, drawing, input, timers,
// element lookup and element properties by 8-bit strings, natives for
// scripts, credentials and the native event handlers registered by name.
// The shell reaches the engine only through these functions.
//
// 8-bit texts handed in are widened byte by byte (Latin-1) and cut at 255
// characters unless said otherwise; 8-bit texts handed out are new copies of
// the low byte of each UTF-16 unit, freed with EngineFreeString.  Everything
// runs on the engine's thread.
#pragma once

#include <cstdint>

#include "document/engine_event.h"
#include "platform/host_services.h"

class HostBrowser;
class HTMLDocument;
class HTMLElement;
struct JSContext;
namespace JS {
class Value;
}

// The longest 8-bit text the interface widens.
constexpr int32_t kEngineTextLimit = 255;
// The size of the registry of native handlers registered by name.
constexpr int32_t kNamedHandlerRegistrySlots = 20;

// ---- engine and browser
// Counted: only the first call builds the engine-wide state (option
// defaults, the posted-event queue, the two break units, the atom table, the
// engine's services and the script runtime with its pool); 0.
int32_t EngineInit();
// Counted: only the call that brings the count to 0 tears down, after
// closing every browser still open (whose documents hold script contexts
// the script pool must not outlive).  Nothing without a matching EngineInit.
int32_t EngineShutdown();
int32_t EngineInitCount();

// A browser on the host record with the home address; its load queue is run
// once.  Null when it cannot be made.
HostBrowser* EngineCreateBrowser(const BrowserHostRecord* host, const char* home_url);
// Closes a browser made by EngineCreateBrowser (now, or when its running
// queue lets go).
void EngineCloseBrowser(HostBrowser* browser);
// Browsers made by EngineCreateBrowser and not closed yet.
int32_t EngineOpenBrowserCount();
// Loads the typed text into the top document as the address bar does (the
// typed-address rules) and runs the load queue; 0 (-1 without a browser).
int32_t EngineLoadUrl(HostBrowser* browser, const char* url);
void EngineSetUserData(HostBrowser* browser, void* data);
void* EngineGetUserData(HostBrowser* browser);
HTMLDocument* EngineGetDocument(HostBrowser* browser);
void EngineSuspendDraw(HostBrowser* browser);
void EngineResumeDraw(HostBrowser* browser);
void EngineInvalidate(HostBrowser* browser);
void EngineDraw(HostBrowser* browser);
// The view manager's answer, or 1 without a view.
int32_t EngineDispatchEvent(HostBrowser* browser, EngineEvent* event);
int32_t EngineRunLoadQueue(HostBrowser* browser);
void EngineRunTimers(HostBrowser* browser);
// The window's client area changed size: the port's back buffer and the
// views follow, and the whole view is set for repaint.
void EngineResizeView(HostBrowser* browser, int32_t width, int32_t height);
// 1 while the focus, in the top document or any document nested in it, is a
// password field (whose typed characters must not be spoken), else 0.
int32_t EngineFocusIsPassword(HostBrowser* browser);

// ---- documents
// The n-th element (from 0) in document order whose id (when given) and
// name (when given) equal those given ignoring ASCII case and whose type is
// `type` (-2 for any); null when there is none.
HTMLElement* EngineFindElement(HTMLDocument* document, const char* id, const char* name,
                               int32_t type, int32_t n);
void EngineLoadUrlInDocument(HTMLDocument* document, const char* url, int32_t run);
void EngineLoadPendingUrl(HTMLDocument* document);
HostBrowser* EngineGetBrowser(HTMLDocument* document);
HTMLDocument* EngineGetScriptDocument(JSContext* cx);
using EngineNative = bool (*)(JSContext* cx, unsigned argc, JS::Value* vp);
// Defines the native on the document (names of at most 63 bytes; a name
// already there is left alone): the document's scripts, and those of frames
// below it that are not quarantined, find it by name.  1 when added, 0 when
// the name is there already or cannot be stored.
int32_t EngineDefineNative(HTMLDocument* document, const char* name, EngineNative native,
                           int32_t argument_count);
void EngineSaveForOffline(HTMLDocument* document);
int32_t EngineSaveOnlineStatus();
void EngineRestoreOnlineStatus(int32_t status);

// ---- elements
HTMLDocument* EngineGetFrameDocument(HTMLElement* element);
void EngineSetElementValue(HTMLElement* element, const char* text, int32_t repaint);
void EngineSetElementValueW(HTMLElement* element, const char16_t* text, int32_t repaint);
void EngineSetElementSrc(HTMLElement* element, const char* text, int32_t repaint);
// Repaints (and runs the load queue) only for a flag of exactly 1.
void EngineSetElementStyle(HTMLElement* element, const char* declarations, int32_t repaint);
char* EngineGetElementId(HTMLElement* element);
char* EngineGetElementValue(HTMLElement* element);
char16_t* EngineGetElementValueW(HTMLElement* element);
char* EngineGetElementSrc(HTMLElement* element);
void EngineSetElementUserData(HTMLElement* element, void* data);
void* EngineGetElementUserData(HTMLElement* element);
void EngineFreeString(void* text);

// ---- credentials and named handlers
// The payload of an authentication request (an 8-bit URL in its first 256
// bytes, the realm at 256, the scheme name at 320).
int32_t EngineSetCredentials(const uint8_t* payload, const char* user, const char* password,
                             int32_t lifetime_seconds);
// 0 registered or updated; -1 when the registry is full or out of memory.
int32_t EngineRegisterNamedHandler(NamedHandlerCallback callback, const char* name);
// The registry's slot (null when empty).
NamedHandler* EngineNamedHandlerAt(int32_t slot);
