// The glue between the chrome page and the shell.
//
// The browser's user interface is an HTML page compiled into the program:
// "local://loadChrome.html" defines the natives and hands over to
// "local://chrome.html", a toolbar, an address field and the content frame
// that shows web pages.  This file makes the one browser that shows it, fills
// the chrome's elements from the browser's host events (title, address,
// status, throbber, sign-in dialog, save and online icons), and backs the
// JavaScript functions the chrome's scripts call (drawing, files, zoom,
// speech, voice).  The natives live on the chrome's own document, where the
// pages shown in the quarantined content frame cannot reach them; the content
// frame's document gets `alert` only.
//
// Everything runs on the UI thread inside engine calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "document/engine_event.h"
#include "platform/host_services.h"

class Browser;
class HostBrowser;
class HTMLDocument;
class HTMLElement;
struct HostEvent;

// What the chrome asks of the application it runs in.  Installed at start-up;
// kNoChromeHost says on purpose that there is none (every entry null: nothing
// is spoken, shown or started, and credentials go to the engine's cache).
struct ChromeHost {
  // Speaks an 8-bit text (the application's SpeakText).
  void (*Speak)(const char* text);
  // Shows a message to the user without blocking the caller (UTF-8 texts).
  void (*ShowMessage)(const char* caption, const char* text);
  // Starts voice input (the voice button).
  void (*StartVoiceInput)();
  // Hands the user's answer to a sign-in request to the credential cache;
  // null means EngineSetCredentials.
  int32_t (*SetCredentials)(const uint8_t* payload, const char* user, const char* password,
                            int32_t lifetime_seconds);
};
constexpr ChromeHost kNoChromeHost = {};
void SetChromeHost(const ChromeHost* host);

// How long the credentials typed into the sign-in dialog are kept (seconds).
constexpr int32_t kChromeCredentialLifetime = 1800;

// The address the content frame shows first (getDefaultUrl answers it);
// "local://home.html" until the application sets another.
constexpr char kChromeHomeUrl[] = "local://home.html";
void SetChromeDefaultUrl(const char* url);
const char* GetChromeDefaultUrl();

// The chrome's start page, loaded into the browser's top document.
constexpr char kChromeStartPage[] = "local://loadChrome.html";

// Makes the chrome browser on the host record (its event callback becomes
// BrowserStatusCallback and its user data null), registers
// chromeLoadHandler, defines DebugLog and getDefaultUrl on the top document
// and loads the chrome's start page.  Null when the browser cannot be made.
HostBrowser* CreateChromeBrowser(BrowserHostRecord* host);
// Closes the chrome browser (EngineCloseBrowser), after which the glue knows
// no chrome browser.
void CloseChromeBrowser();
// The browser CreateChromeBrowser made last (null before and after
// CloseChromeBrowser).
HostBrowser* GetChromeBrowser();
// The chrome's document (the chrome browser's top document), and the
// document shown in its content frame; null when missing.
HTMLDocument* GetChromeDocument();
HTMLDocument* GetChromeContentDocument();

// Marks the content frame's view (when it has one) as the view whose page
// is read aloud, so a read-aloud request reads the content page rather than
// the chrome around it.
void MarkChromeContentReader();

// The chrome browser's host event callback; answers 1 for every code, so
// every navigation is accepted.
int32_t BrowserStatusCallback(Browser* browser, HostEvent* event);

// The named handlers.  Each acts only for the chrome browser's own document.
// chromeLoadHandler (BODY of loadChrome.html, load): defines the chrome's
// natives, then registers the other handlers; 1.
int chromeLoadHandler(Browser* browser, HTMLDocument* document, HTMLElement* element,
                      EngineEvent* event, const char* argument);
// chromeLoadHandler2 (BODY of chrome.html, load): defines `alert` on the
// content frame's document; 1.
int chromeLoadHandler2(Browser* browser, HTMLDocument* document, HTMLElement* element,
                       EngineEvent* event, const char* argument);
// chromeAuthHandler (the sign-in dialog's OK button): on a click hides the
// dialog and hands the typed user name and password to the credential cache,
// then requests the page again; 2 after a click that found the dialog, else
// 1.  When the button goes, the request it kept is freed.
int chromeAuthHandler(Browser* browser, HTMLDocument* document, HTMLElement* element,
                      EngineEvent* event, const char* argument);

// The calculator page's handler, registered by chromeLoadHandler as
// "CalculatorDemo" once its owner has set it here (until then the page's own
// script calculates).
void SetCalculatorHandler(NamedHandlerCallback handler);

// Set by JSpeak: the next load-finished event does not say "Ready".
extern std::atomic<int32_t> SkipNextReadyLatch;

// What the glue writes into the chrome's elements, for tools that print it:
// the element's id, "value", "style" or "src", and the text (UTF-8).
using ChromeWriteObserver = void (*)(const char* id, const char* what, const std::string& text);
void SetChromeWriteObserver(ChromeWriteObserver observer);
// Every host event the chrome browser sends, before the glue acts on it.
using ChromeEventObserver = void (*)(Browser* browser, HostEvent* event);
void SetChromeEventObserver(ChromeEventObserver observer);

// Whether the navigation request (host event 9) asks for a page: a page
// load job for an address other than javascript:.
bool IsPageLoadRequest(const HostEvent* event);

