// HTMLDocument: one loaded page.  It owns its element tree (a HEAD holder
// for the BASE elements and the BODY), the address it came from, the page's
// write input, and the bookkeeping of pending loads and of the elements that
// wait for resources (images) requested through it.
//
// A Browser owns the top document; a FRAME or IFRAME element owns the
// document shown in it.  Elements, jobs and timers hold documents weakly.
//
// Loading protocol: every job that loads something for the document calls
// BeginLoad when it starts and EndLoad when it is done or aborted; when the
// count falls back to 0 for the first time in a page, BODY gets its load
// event.
#pragma once

#include <cstdint>

#include "url/url.h"
#include "platform/object_lifetimes.h"
#include "platform/record_list.h"

class Browser;
class DisplayManager;
class DocumentScriptContext;
class ElementVisitor;
class HTMLBodyElement;
class HTMLDocument;
class HTMLElement;
class HTMLElementContainer;
class CachedImage;
class ImageCache;
class LoadJob;
class ScriptObject;
class StyleEngine;
class StyleSubject;
class WriteStack;
struct ControlNotice;
struct CssValue;

// Document flags.
enum DocumentFlag : uint16_t {
  kDocumentMakingScriptContext = 1,
  kDocumentCharsetLocked = 2,
  kDocumentStopping = 4,  // set by the browser
  kDocumentScrollPending = 8,
};

// Sources of a charset.
enum CharsetSource : int32_t {
  kCharsetFromMeta = 2,
  kCharsetFromLoadJob = 3,
};

// The document write input, provided by the tree builder and installed at
// start-up (InstallWriteStack; see platform/service_hook.h).  Without these
// operations a document cannot be written (OpenWriteStream answers -1).
struct WriteStackOperations {
  WriteStack* (*Create)(HTMLElement* root);
  int32_t (*Write)(WriteStack* stack, const char16_t* text, int32_t length);
  int32_t (*WriteLine)(WriteStack* stack, const char16_t* text);
  void (*Delete)(WriteStack* stack);
  // Whether a script the input reached still waits (its external source has
  // not arrived): the text behind it is held until it has run.
  bool (*HasWaitingScript)(WriteStack* stack);
};
void SetWriteStackOperations(const WriteStackOperations* operations);
constexpr WriteStackOperations kNoWriteStackOperations = {};

// The load jobs a document makes, provided by the loaders and installed at
// start-up (see platform/service_hook.h).  A job that cannot be made (null)
// is not requested; kNoDocumentJobFactories makes none.
struct DocumentJobFactories {
  // The page load of `url` into the document, with its charset, the scroll
  // position to restore and whether it is a history navigation.
  LoadJob* (*MakePageLoadJob)(HTMLDocument* document, const Url* url, int32_t charset,
                              int32_t scroll_x, int32_t scroll_y, int history);
  // The image load of `url` whose picture goes into the document's image
  // cache under `key`.
  LoadJob* (*MakeImageLoadJob)(const Url* url, const char16_t* key, HTMLDocument* document,
                               Browser* browser);
};
void SetDocumentJobFactories(const DocumentJobFactories* factories);
constexpr DocumentJobFactories kNoDocumentJobFactories = {};

// The document's image cache, provided by the image code (which sits above
// the engine).  Installed at start-up; a program that means to run without
// images installs kNoDocumentImages.  A document made while nothing is
// installed has no cache (and says so once on stderr; debug builds stop).
struct DocumentImageOperations {
  // A cache with a byte budget and the threshold below which finished
  // images are kept without references; null for none.
  ImageCache* (*CreateCache)(uint32_t budget, uint32_t keep_threshold);
  // Unlinks every image; unreferenced ones are deleted.
  void (*DeleteCache)(ImageCache* cache);
  // Deletes unreferenced images until `bytes` are freed; answers the bytes freed.
  uint32_t (*Purge)(ImageCache* cache, uint32_t bytes);
  // The image cached under `key` (letter case ignored) with one more
  // reference, or null.
  CachedImage* (*Find)(ImageCache* cache, const char16_t* key);
  // 0 when the image went into the cache, -1 when it does not fit.
  int32_t (*Insert)(ImageCache* cache, CachedImage* image);
  void (*ReleaseImage)(CachedImage* image);
  // The key an image was requested under (its address), or null.
  const char16_t* (*GetKey)(CachedImage* image);
};
// Documents made without any image code: no cache, nothing found.
extern const DocumentImageOperations kNoDocumentImages;
void SetDocumentImageOperations(const DocumentImageOperations* operations);

// The key of a resource: "HTTP://", "FILE://" or "LOCAL://" by scheme
// (nothing for the others), the host as the Url reports it, ":" + the port
// when it is not the scheme's default, and the path.  Writes the terminated
// key when buffer is not null; answers the key length + 1 either way.
int32_t FormatResourceKey(char16_t* buffer, const Url* url);

class HTMLDocument : public Referable {
 public:
  static constexpr int32_t kMaxFrameDepth = 10;

  explicit HTMLDocument(Browser* browser = nullptr);
  ~HTMLDocument() override;

  HTMLElementContainer* GetHead() const { return head_; }
  HTMLBodyElement* GetBody() const { return body_; }
  const Url* GetURL() const { return &url_; }
  StyleEngine* GetStyleEngine() const { return style_engine_; }
  ImageCache* GetImageCache() const { return image_cache_; }
  const char16_t* GetTitle() const { return title_; }
  int32_t GetCharset() const { return charset_; }
  uint16_t GetFlags() const { return flags_; }
  void SetFlags(uint16_t bits) { flags_ |= bits; }
  void ClearFlags(uint16_t bits) { flags_ &= static_cast<uint16_t>(~bits); }
  Browser* GetBrowser() const { return browser_; }
  void SetBrowser(Browser* browser) { browser_ = browser; }
  // The browser's status text; null without a browser.
  const char16_t* GetWindowStatus() const;
  void SetWindowName(const char16_t* name);
  const char16_t* GetWindowName() const { return window_name_; }
  int32_t GetPendingLoadCount() const { return pending_loads_; }
  const char16_t* GetPendingURL() const { return pending_url_; }
  DisplayManager* GetView() const { return view_; }
  // The old view loses its content; the new one (when given) shows BODY's
  // display.
  void SetView(DisplayManager* view);
  HTMLElement* GetFrameElement() const { return frame_element_; }
  void SetFrameElement(HTMLElement* frame) { frame_element_ = frame; }
  // The document of the frame element that holds this one, or null.
  HTMLDocument* GetParentDocument() const;
  // The document at the top of the frame chain (this one for a top document).
  HTMLDocument* GetTopDocument();
  // How many frame documents lie above this one.
  int32_t GetFrameDepth() const;
  // Whether `other` is one of the documents above this one (not itself).
  bool HasAncestor(const HTMLDocument* other) const;
  // Whether `other` is shown in a frame below this document, at any depth.
  bool IsAncestorOf(const HTMLDocument* other) const;
  // Whether the frame element holding this document has the quarantine flag.
  bool IsQuarantined() const;

  // Natives: functions the host defines on the document for its scripts.
  // Names are compared exactly, as their first 63 bytes.  Define answers 1
  // when added, 0 when the name exists or cannot be stored (the first
  // definition stays).  Find answers 1 when found; with `search_parents` the
  // parent documents are searched too, but not past a quarantined frame.
  static constexpr int32_t kMaxNativeName = 63;
  int DefineNativeFunction(void* function, int32_t argument_count, const char* name);
  int FindNativeFunction(void** function, int32_t* argument_count, const char* name,
                         int search_parents);
  int FindNativeFunctionW(void** function, int32_t* argument_count, const char16_t* name,
                          int search_parents);

  // Navigation requested for later (META refresh): the URL text (null
  // reloads the page) is loaded after the delay on the browser's timers; a
  // delay of 0 loads a text at once.  Earlier requests are cancelled.
  void NavigateLater(const char16_t* url_text, int32_t delay_ms);
  void CancelDeferredNavigation();
  // The timer callbacks of a deferred navigation (its context the record).
  static void RunDeferredNavigation(void* record, int32_t lateness_ms);
  static void FreeDeferredNavigation(void* record);
  // An address the user typed or spoke, by the typed-address rules.
  void NavigateToUserText(const char16_t* text, int push_history);
  // The browser records the page being left with its scroll position.
  void PushHistory();
  // A new page never focuses its BODY by itself.
  int IsAutoFocusEnabled() const { return 0; }

  // Scrolling: the corner of the view's visible rectangle.  Nothing happens
  // (and the getters answer 0) without a view.
  void ScrollTo(int32_t x, int32_t y);
  void ScrollBy(int32_t dx, int32_t dy);
  void SetScrollX(int32_t x);
  void SetScrollY(int32_t y);
  int32_t GetScrollX() const;
  int32_t GetScrollY() const;
  // 1 when the view scrolled to the anchor; 0 when there is no such anchor,
  // or the page is not laid out yet (then the name waits for the load's end).
  int ScrollToAnchor(const char16_t* name);
  const char16_t* GetPendingAnchor() const { return pending_anchor_; }
  // A page load ends: the pending anchor, else the saved position.
  void ApplyPendingScroll();
  // The frame documents below this document (stops counting past `limit`).
  int32_t CountFrameDocuments(int32_t limit);
  // At most this many frame documents live below one top document.
  static constexpr int32_t kMaxFrameDocuments = 100;

  // FindInSubtree from BODY; null without BODY.
  HTMLElement* Walk(ElementVisitor* visitor, void* argument);
  // The style engine's answer for a subject; -1 without a style engine.
  int LookupStyleProperty(StyleSubject* subject, int32_t property, CssValue* value);
  // Hands an element's inline declarations to the style engine.
  void SetInlineStyle(HTMLElement* element, const char16_t* declarations);

  // Write input: 0 when one exists or was made over BODY, else -1.
  int OpenWriteStream();
  void CloseWriteStream();
  // Whether the write input holds text behind a script that still waits.
  bool HasWaitingScript() const;
  // The page's end came while a script waits: the input stays open, and the
  // page's load with it, until ResumeInput finds no script waiting.
  void CloseWriteStreamWhenScriptsRan();
  // A waiting script's source arrived: a write of nothing runs it and parses
  // the text held behind it; a close put off by the page's end happens now
  // when no script waits any more.
  void ResumeInput();
  bool HasWriteStream() const { return write_stack_ != nullptr; }
  // Each -1 when no write input is open.
  int32_t Write(const char16_t* text);
  int32_t WriteLine(const char16_t* text);
  int32_t WriteText(const char16_t* text, int32_t length);

  // URL := base URL := copies of url; the browser hears of the new address.
  void SetURL(const Url* url);
  // The base URL: the href of the first BASE element (resolved against the
  // URL), else the URL; while the result has no scheme, the parent
  // documents' up the frame chain.
  const Url* GetBaseURL();
  // The target of the first BASE element, or null.
  const char16_t* GetBaseTarget();
  // The address location.reload loads: the document's own URL.
  const Url* GetReloadURL() const { return &url_; }
  // Source 3 (the page load job) sets and locks the charset; any other
  // source is ignored while it is locked; -1 is ignored.
  void SetCharset(int32_t charset, int32_t source);
  void SetTitle(const char16_t* text);

  // Script context (made on first use by the script layer) and object.
  DocumentScriptContext* GetScriptContext();
  // The context being made stores itself early, so that its set-up can reach
  // it through the document.
  void SetScriptContext(DocumentScriptContext* context);
  // Unlinks the document's script object, then lets go of the context.
  void ReleaseScriptContext();
  ScriptObject* GetScriptObject() const { return script_object_; }
  void SetScriptObject(ScriptObject* object) { script_object_ = object; }

  // Loading.
  void BeginLoad() { ++pending_loads_; }
  void EndLoad();
  // -1 for a Url without scheme, a load that cannot be requested, or a load
  // that replaced the document (the caller must not touch it again).
  int Load(const Url* url, int stop_first);
  void SetPendingURL(const char16_t* text, const Url* base);
  void SetPendingURLAndScroll(const char16_t* text, const Url* base, int32_t x, int32_t y);
  int LoadPendingURL(int stop_first);
  void Unload();
  void Clear();
  void RefreshView();
  // StyleChanged (19) on every element.  While a page that nothing can look
  // at (no view, no script context) is being written, the restyle waits for
  // the end of the writing, so a page of many style sheets is restyled once.
  void RestyleAll();
  // Whether a RestyleAll waits for the end of the writing.
  bool IsRestylePending() const { return restyle_pending_; }
  // The element to focus when loading ends (held weakly; null clears it).
  void SetFocusedElement(HTMLElement* element);
  HTMLElement* GetFocusedElement() const;
  // The remembered element, when it still exists, gets the focus; the
  // reference goes in any case.
  void RestoreFocus();
  int32_t GetPendingScrollX() const { return pending_scroll_x_; }
  int32_t GetPendingScrollY() const { return pending_scroll_y_; }

  // Resources.  The element waits in at most one list, for the resource it
  // asked for last.  Nothing happens without a browser.
  void RequestResource(const char16_t* url_text, HTMLElement* element);
  // The listener operation: an image is ready (IsImageReadyNotice).
  void OnResourceLoaded(void* source, const ControlNotice* notice);
  // Notifies every element waiting for the key with the source and notice.
  void NotifyResourceWaiters(const char16_t* key, void* source, const ControlNotice* notice);
  void CancelResourceWait(HTMLElement* element);
  void DropResourceWaiters(const char16_t* key);
  // The elements waiting for a key (for inspection), -1 when there is no
  // record of it.
  int32_t CountResourceWaiters(const char16_t* key);

 private:
  struct ResourceWaiters {
    char16_t* key;
    RecordList* elements;
  };
  ResourceWaiters* FindWaiters(const char16_t* key);
  HTMLElement* FindFirstOfType(int32_t type);
  void PostToBodyAndFrameset(int32_t type, bool* destroyed);
  void FreeResourceWaiters();
  static RecordList* NativesOf(HTMLDocument* document);
  // Drops every image of the cache that nothing holds.
  void PurgeImages();

  // Fields in the order of the document record.
  HTMLElementContainer* head_ = nullptr;
  HTMLBodyElement* body_ = nullptr;
  WriteStack* write_stack_ = nullptr;
  ImageCache* image_cache_ = nullptr;
  const DocumentImageOperations* image_operations_ = nullptr;  // those that made the cache
  char16_t* window_name_ = nullptr;
  char16_t* pending_url_ = nullptr;
  int32_t pending_loads_ = 0;
  int32_t charset_ = 0;
  uint16_t flags_ = 0;
  DisplayManager* view_ = nullptr;
  int32_t pending_scroll_x_ = 0;
  int32_t pending_scroll_y_ = 0;
  char16_t* title_ = nullptr;
  RecordList resource_waiters_;  // ResourceWaiters records
  WeakRef* focused_element_ = nullptr;
  char16_t* pending_anchor_ = nullptr;
  DocumentScriptContext* script_context_ = nullptr;
  bool close_when_scripts_ran_ = false;
  bool restyle_pending_ = false;  // RestyleAll put off to the end of the writing
  ScriptObject* script_object_ = nullptr;
  RecordList natives_;
  StyleEngine* style_engine_ = nullptr;
  HTMLElement* frame_element_ = nullptr;
  Url base_url_;
  Url url_;
  Browser* browser_ = nullptr;
  char16_t* base_target_ = nullptr;
};
