// What documents and elements ask of the browser that shows them.  The
// browser of the shell implements this interface; a document without a
// browser (null) loads nothing, sends no host events and binds no per-tag
// handlers.
#pragma once

#include <cstdint>

class HTMLDocument;
class LoadJob;
class NamedHandler;
class ObjectReference;
class TimerManager;
class Url;
struct CssValue;

// Host event codes.
enum HostEventCode : int32_t {
  kHostEventOpenWindow = 0,
  kHostEventTitleChanged = 1,
  kHostEventUrlChanged = 2,
  kHostEventAuthenticate = 3,
  kHostEventLoadingFinished = 5,
  kHostEventLoadingStarted = 6,
  kHostEventStatusText = 7,
  kHostEventUnsupportedContent = 8,
  kHostEventNavigationRequest = 9,
};

// The record the browser passes to the host's event callback.
struct HostEvent {
  static constexpr int kPayloadBytes = 336;
  int32_t code;
  uint8_t payload[kPayloadBytes];
  void* object;  // what the host may hand back
  HTMLDocument* source;

  // A record of the code whose payload holds the text as UTF-16 (cut to
  // fit, always terminated).
  void Init(int32_t event_code, const char16_t* text, HTMLDocument* document);
  const char16_t* GetText() const;
};

// The payload of a navigation request (host event 9): the texts are valid
// during the event.
struct NavigationRequestPayload {
  const char16_t* url;   // the address asked for, as text
  const char16_t* base;  // the requesting document's base address, as text
  LoadJob* job;
};

class Browser {
 public:
  virtual ~Browser() = default;
  // The native handler bound to every element of a tag, or null (no table,
  // or a tag id outside 0-91).
  virtual NamedHandler* GetTagHandler(int32_t tag_id) = 0;
  // The host callback's answer; 1 when there is no callback.
  virtual int32_t SendHostEvent(HostEvent* record) = 0;
  // The top document's title changed.
  virtual void OnTitleChanged(const char16_t* title) = 0;
  virtual HTMLDocument* GetTopDocument() = 0;
  // The status text shown for the browser, or null.
  virtual const char16_t* GetStatusText() = 0;
  // Load queue: 0 or -1 (a refused job is deleted by the browser).
  virtual int32_t RequestNavigation(LoadJob* job, const Url* url, const Url* base,
                                    HTMLDocument* document, int32_t run_now) = 0;
  virtual int32_t StopDocumentLoads(HTMLDocument* document) = 0;
  virtual void CancelJobsForDocument(HTMLDocument* document, int32_t script_only) = 0;
  virtual void CancelScriptJobsForDocument(HTMLDocument* document) = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // The history drops its entries of a dying document.
  virtual void ForgetDocumentHistory(HTMLDocument* document) = 0;
  // The history records a page being left: its printed URL, the scroll
  // position and the document.  A browser without a history keeps nothing.
  virtual void PushHistory(const char16_t* url, int32_t x, int32_t y, HTMLDocument* document) {
    (void)url;
    (void)x;
    (void)y;
    (void)document;
  }
  // The address of the newest back entry of the document (of any document
  // when null), owned by the history; null when there is none.
  virtual const char16_t* GetReferrer(HTMLDocument* document) {
    (void)document;
    return nullptr;
  }
  // The pages scripts see in history.length: the page shown and every page
  // before and after it in the lists.
  virtual int32_t GetHistoryLength() { return 1; }
  // Lets the host handle one pending window message while a load waits on
  // the network: 1 when one was handled, 0 when none was pending, negative
  // when the host is quitting.  A browser without a host has none.
  virtual int32_t PumpHostMessages(int32_t wait) {
    (void)wait;
    return 0;
  }
  // Progress texts of the loads ("Connecting..."); a browser without a host
  // shows none.
  virtual void SetStatusText(const char16_t* text) { (void)text; }
  // A hover text that overrides the status line until its owner clears it.
  virtual void SetTransientStatus(const char16_t* text, int32_t owner) {
    (void)text;
    (void)owner;
  }
  virtual void ClearTransientStatus(int32_t owner) { (void)owner; }
  // The browser commands of the BODY's keys.  Walks n entries through the
  // history (negative back): 0, or -1 when it cannot (a browser without a
  // history refuses every walk); the others answer -1 from a browser
  // without loads.
  virtual int32_t GoHistory(int32_t n) { return n == 0 ? 0 : -1; }
  int32_t GoBack() { return GoHistory(-1); }
  int32_t GoForward() { return GoHistory(1); }
  virtual int32_t Reload() { return -1; }
  virtual int32_t GoHome() { return -1; }
  virtual int32_t Stop() { return -1; }
  // The timers of window scripts, deferred navigations and widgets; null for
  // a browser without timers.
  virtual TimerManager* GetTimerManager() { return nullptr; }
  // The cached font of a font word (layout/font_cache.h), its target a
  // FontRecord, made on first use; null when it cannot be made or the
  // browser has no fonts.
  virtual ObjectReference* GetFont(uint16_t font_word) {
    (void)font_word;
    return nullptr;
  }
  virtual ObjectReference* GetDefaultFont() { return nullptr; }
  // The font word of computed font values over a base word
  // (layout/font_word.h); a browser without fonts answers the base.
  virtual uint16_t ComposeFontWord(const CssValue* family, const CssValue* size,
                                   const CssValue* style, const CssValue* weight, uint16_t base) {
    (void)family;
    (void)size;
    (void)style;
    (void)weight;
    return base;
  }
  // A font word as the value of one of the four font properties: 0, or -1.
  virtual int32_t FontWordToCssValue(uint16_t font_word, int32_t property, CssValue* out) {
    (void)font_word;
    (void)property;
    (void)out;
    return -1;
  }
};
