/*
 * Holds one page together: its HEAD and BODY trees, style engine, script context, image cache,
 * address and the elements that wait for pictures. LoadPendingURL resolves an address and passes
 * it to Load, which has a job made and hands it to the browser; text enters through the write
 * stream, and EndLoad posts the load event when the last pending load ends. Unload empties the
 * trees but keeps the HEAD and BODY objects for the next page. Write input, load jobs and images
 * are reached through tables installed from outside, so their entries are tested before use. Event
 * handlers can destroy the document, which is why several methods hold a DocumentWatch across a
 * call.
 */
#include "document/html_document.h"

#include "document/html_elements.h"

#include "document/script_operations.h"

#include "document/browser.h"
#include "document/element_visitor.h"
#include "document/engine_event.h"
#include "document/html_body_element.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "layout/control_notice.h"
#include "layout/style_engine.h"
#include "platform/service_hook.h"
#include "platform/sys.h"
#include "platform/wide_string.h"

namespace {

// Shared by all documents and filled by the setters below. Get() gives a reference that is used
// directly, while Installed() can give null and is tested by those who call it.
ServiceHook<WriteStackOperations> g_write_operations("document write input");
ServiceHook<DocumentJobFactories> g_job_factories("document job factories");
ServiceHook<DocumentImageOperations> g_image_operations("document image cache");

// The write input of a document that already has a write stack.
const WriteStackOperations* WriteInput() { return g_write_operations.Installed(); }

char16_t* Copy(const char16_t* text) { return text ? DupWideString(text) : nullptr; }

void Replace(char16_t** field, const char16_t* text) {
  // The copy is made before the old text is freed, so text may be the very string the field holds.
  // Null empties the field.
  char16_t* copy = Copy(text);
  FreeWideString(*field);
  *field = copy;
}

using DocumentWatch = LifeWatch;

// A natives record: {function, argument count, 8-bit name}.
struct NativeRecord {
  void* function;
  int32_t argument_count;
  // Kept inside the record, so the list can copy and drop records without freeing a name: 63
  // characters and the closing zero.
  char name[64];
};

}  // namespace

void SetWriteStackOperations(const WriteStackOperations* operations) {
  g_write_operations.Install(operations);
}

void SetDocumentJobFactories(const DocumentJobFactories* factories) {
  g_job_factories.Install(factories);
}

void SetDocumentImageOperations(const DocumentImageOperations* operations) {
  g_image_operations.Install(operations);
}

// A table without operations: a document that uses it makes no image cache, and the code below
// tests image_cache_ before it calls an operation on it.
const DocumentImageOperations kNoDocumentImages = {};

void HostEvent::Init(int32_t event_code, const char16_t* text, HTMLDocument* document) {
  code = event_code;
  sys_memset(payload, 0, sizeof payload);
  object = nullptr;
  source = document;
  char16_t* units = reinterpret_cast<char16_t*>(payload);
  // One unit is kept back for the closing zero, which the memset has already written: 512 bytes
  // would hold 255 units of text. Longer text is cut and null gives an empty string. As the text
  // is copied, the caller may free its own at once, as SetURL does.
  const int capacity = kPayloadBytes / 2 - 1;
  for (int i = 0; text && i < capacity && text[i]; ++i) units[i] = text[i];
}

const char16_t* HostEvent::GetText() const { return reinterpret_cast<const char16_t*>(payload); }

// ---------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------

HTMLDocument::HTMLDocument(Browser* browser) : browser_(browser) {
  resource_waiters_.Init(sizeof(ResourceWaiters));
  natives_.Init(sizeof(NativeRecord));
  static_assert(sizeof(NativeRecord::name) == kMaxNativeName + 1, "a native's name holds 63 bytes");
  style_engine_ = new StyleEngine(this);
  image_operations_ = &g_image_operations.Get();
  if (image_operations_->CreateCache) image_cache_ = image_operations_->CreateCache(0xFFFFFFFFu, 0x100000u);
  head_ = new HTMLElementContainer(nullptr, this);
  // While the BODY is being constructed body_ is still null, so anything its constructor reaches
  // in the document must cope with that, as Walk does.
  body_ = new HTMLBodyElement(this);
}

HTMLDocument::~HTMLDocument() {
  // The write stack goes first because it was made on body_, whose children Unload deletes.
  if (write_stack_ && WriteInput()) WriteInput()->Delete(write_stack_);
  write_stack_ = nullptr;
  Unload();
  // Comes after Unload, so that handlers of the unload event still find the script context.
  ReleaseScriptContext();
  PurgeImages();
  // Load jobs were given a pointer to this document, so they are cancelled before the trees, the
  // natives and the image cache go.
  if (browser_) browser_->CancelJobsForDocument(this, 0);
  delete head_;
  head_ = nullptr;
  delete body_;
  body_ = nullptr;
  natives_.Clear();
  // A style-sheet job still feeding the engine deletes it when it lets go.
  if (style_engine_) style_engine_->Release();
  style_engine_ = nullptr;
  if (image_cache_) image_operations_->DeleteCache(image_cache_);
  image_cache_ = nullptr;
  FreeWideString(pending_url_);
  pending_url_ = nullptr;
  if (browser_) browser_->ForgetDocumentHistory(this);
  FreeWideString(title_);
  FreeWideString(pending_anchor_);
  FreeWideString(window_name_);
  FreeWideString(base_target_);
  FreeResourceWaiters();
  script_object_ = nullptr;
  ReleaseWeakRef(focused_element_);
  focused_element_ = nullptr;
}

const char16_t* HTMLDocument::GetWindowStatus() const {
  return browser_ ? browser_->GetStatusText() : nullptr;
}

void HTMLDocument::SetWindowName(const char16_t* name) { Replace(&window_name_, name); }

HTMLDocument* HTMLDocument::GetParentDocument() const {
  return frame_element_ ? frame_element_->GetDocument() : nullptr;
}

// A top document has depth 0 and a frame in it depth 1. A chain that loops gives kMaxFrameDepth +
// 1, which LoadPendingURL refuses like any depth at the limit.
int32_t HTMLDocument::GetFrameDepth() const {
  int32_t depth = 0;
  // Bounded, so a frame chain that loops back cannot hang the count.
  for (const HTMLDocument* document = GetParentDocument(); document && depth <= kMaxFrameDepth;
       document = document->GetParentDocument()) {
    ++depth;
  }
  return depth;
}

HTMLDocument* HTMLDocument::GetTopDocument() {
  HTMLDocument* top = this;
  // Bounded like the depth, so a chain that loops back cannot hang.
  for (int32_t steps = 0; steps <= kMaxFrameDepth; ++steps) {
    HTMLDocument* parent = top->GetParentDocument();
    if (!parent) break;
    top = parent;
  }
  return top;
}

bool HTMLDocument::HasAncestor(const HTMLDocument* other) const {
  if (!other) return false;
  int32_t steps = 0;
  // The search starts at the parent, so in a plain chain a document is not its own ancestor.
  for (const HTMLDocument* document = GetParentDocument(); document && steps <= kMaxFrameDepth;
       document = document->GetParentDocument(), ++steps) {
    if (document == other) return true;
  }
  return false;
}

bool HTMLDocument::IsAncestorOf(const HTMLDocument* other) const { return other && other->HasAncestor(this); }

bool HTMLDocument::IsQuarantined() const {
  // Only the document's own frame element is asked. FindNative repeats the question at each level
  // it climbs, so one quarantined frame on the way ends the search there.
  return frame_element_ && (frame_element_->GetFlags() & kFlagQuarantine);
}

// ---------------------------------------------------------------------------
// Natives
// ---------------------------------------------------------------------------

namespace {

// Compares a lookup name (its first 63 units) with a stored name exactly.
template <class Unit>
bool NativeNameEquals(const char* stored, const Unit* name) {
  int32_t i = 0;
  // Stops after 63 units just as DefineNativeFunction does when it stores a name, so a name of 80
  // characters still finds its cut record.
  for (; i < HTMLDocument::kMaxNativeName && name[i]; ++i) {
    if (static_cast<uint32_t>(name[i]) != static_cast<unsigned char>(stored[i])) return false;
  }
  // The stored name has to end here too; without this test a lookup of "ale" would find "alert".
  return stored[i] == 0;
}

template <class Unit>
int FindNative(HTMLDocument* document, RecordList* (*natives_of)(HTMLDocument*), void** function,
               int32_t* argument_count, const Unit* name, int search_parents) {
  // The nearest document wins: a page's own natives are searched before those of its parents, and
  // the first match ends the search. Either result pointer may be null when the caller only asks
  // whether the name exists.
  if (!name) return 0;
  for (int32_t level = 0; document && level <= HTMLDocument::kMaxFrameDepth; ++level) {
    RecordList* natives = natives_of(document);
    RecordListIter iter;
    for (void* record = natives->First(&iter); record; record = natives->Next(&iter)) {
      NativeRecord* native = static_cast<NativeRecord*>(record);
      if (!NativeNameEquals(native->name, name)) continue;
      if (function) *function = native->function;
      if (argument_count) *argument_count = native->argument_count;
      return 1;
    }
    // A quarantined frame's page sees none of the natives around it.
    if (document->IsQuarantined() || !search_parents) return 0;
    document = document->GetParentDocument();
  }
  return 0;
}

}  // namespace

RecordList* HTMLDocument::NativesOf(HTMLDocument* document) { return &document->natives_; }

int HTMLDocument::DefineNativeFunction(void* function, int32_t argument_count, const char* name) {
  // Only this document is searched, so a frame may define a name that its parent also has. Names
  // that share their first 63 characters count as the same, and the second is refused with 0.
  if (!name || FindNativeFunction(nullptr, nullptr, name, 0)) return 0;
  NativeRecord record = {function, argument_count, {0}};
  int32_t n = 0;
  for (; n < kMaxNativeName && name[n]; ++n) record.name[n] = name[n];
  record.name[n] = 0;
  return natives_.PushBack(&record) == 0 ? 1 : 0;
}

int HTMLDocument::FindNativeFunction(void** function, int32_t* argument_count, const char* name,
                                     int search_parents) {
  return FindNative(this, NativesOf, function, argument_count, name, search_parents);
}

int HTMLDocument::FindNativeFunctionW(void** function, int32_t* argument_count, const char16_t* name,
                                      int search_parents) {
  return FindNative(this, NativesOf, function, argument_count, name, search_parents);
}

HTMLElement* HTMLDocument::Walk(ElementVisitor* visitor, void* argument) {
  // Covers the BODY's tree only. Elements in the HEAD are not visited, so FirstBase goes through
  // the HEAD's children itself.
  return body_ ? body_->FindInSubtree(visitor, argument) : nullptr;
}

// The style engine keeps the rules of the page's style sheets; a document
// without one has no rule for anything.
int HTMLDocument::LookupStyleProperty(StyleSubject* subject, int32_t property, CssValue* value) {
  return style_engine_ ? style_engine_->LookupValue(subject, property, value) : -1;
}

void HTMLDocument::SetInlineStyle(HTMLElement* element, const char16_t* declarations) {
  if (style_engine_ && element) style_engine_->SetInlineStyle(element, declarations, GetURL());
}

// ---------------------------------------------------------------------------
// Write input
// ---------------------------------------------------------------------------

int HTMLDocument::OpenWriteStream() {
  // An open stream is kept, and opening it again also returns 0; -1 means that no write stack
  // could be made.
  if (!write_stack_ && body_) {
    const WriteStackOperations& input = g_write_operations.Get();
    if (input.Create) write_stack_ = input.Create(body_);
  }
  return write_stack_ ? 0 : -1;
}

void HTMLDocument::CloseWriteStream() {
  if (write_stack_ && WriteInput()) WriteInput()->Delete(write_stack_);
  // Cleared before RestyleAll, which could otherwise take the page as still being written and put
  // the restyle off once more.
  write_stack_ = nullptr;
  if (restyle_pending_) RestyleAll();
  if (close_when_scripts_ran_) {
    // The close the page's end put off has happened: its load ends with it.
    close_when_scripts_ran_ = false;
    // Has to stay last: EndLoad posts events whose handlers may destroy the document, so no member
    // may be read after it.
    EndLoad();
  }
}

bool HTMLDocument::HasWaitingScript() const {
  const WriteStackOperations* input = write_stack_ ? WriteInput() : nullptr;
  return input && input->HasWaitingScript && input->HasWaitingScript(write_stack_);
}

void HTMLDocument::CloseWriteStreamWhenScriptsRan() {
  if (!HasWaitingScript()) {
    CloseWriteStream();
    return;
  }
  // A second call must not begin another load, because CloseWriteStream ends just one for the
  // close that was put off.
  if (close_when_scripts_ran_) return;
  close_when_scripts_ran_ = true;
  BeginLoad();
}

void HTMLDocument::ResumeInput() {
  if (!write_stack_) return;
  DocumentWatch watch(this);
  WriteText(nullptr, 0);
  // The write can run scripts that destroy the document, so the watch is asked before a member is
  // read again.
  if (!watch.Alive()) return;
  if (close_when_scripts_ran_ && !HasWaitingScript()) CloseWriteStream();
}

int32_t HTMLDocument::WriteText(const char16_t* text, int32_t length) {
  if (!write_stack_ || !WriteInput()) return -1;
  return WriteInput()->Write(write_stack_, text, length);
}

int32_t HTMLDocument::Write(const char16_t* text) {
  if (!write_stack_) return -1;
  // Null text becomes a write of length 0, the same call that ResumeInput makes.
  return WriteText(text, text ? static_cast<int32_t>(sys_wcslen(text)) : 0);
}

int32_t HTMLDocument::WriteLine(const char16_t* text) {
  if (!write_stack_ || !WriteInput()) return -1;
  return WriteInput()->WriteLine(write_stack_, text);
}

// ---------------------------------------------------------------------------
// Address, base, charset, title
// ---------------------------------------------------------------------------

void HTMLDocument::SetURL(const Url* url) {
  if (!url) return;
  url_.Assign(*url);
  // The base falls back to the page's own address; GetBaseURL applies a BASE element again when it
  // is next asked.
  base_url_.Assign(*url);
  if (!browser_) return;
  char16_t* text = url_.ToNewString();
  HostEvent event;
  event.Init(kHostEventUrlChanged, text, this);
  Url::FreeString(text);
  browser_->SendHostEvent(&event);
}

namespace {

// The first BASE element of the HEAD holder.
HTMLElement* FirstBase(HTMLElementContainer* head) {
  if (!head) return nullptr;
  for (HTMLElement* child = head->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetElementType() == kElementBase) return child;
  }
  return nullptr;
}

// The BASE's href or target: what the element holds (set by its tag or
// later), else what its tag carried.
char16_t* CopyBaseText(HTMLElement* base, int32_t attribute) {
  // Either way the result is a new string for the caller to free, or null.
  if (auto* element = dynamic_cast<HTMLBaseElement*>(base)) {
    const char16_t* text = attribute == kAttrHref ? element->GetHref() : element->GetTarget();
    return text ? DupWideString(text) : nullptr;
  }
  return base->CopyBlockAttribute(attribute);
}

}  // namespace

const Url* HTMLDocument::GetBaseURL() {
  HTMLDocument* document = this;
  const Url* result = &base_url_;
  for (int32_t level = 0; document && level <= kMaxFrameDepth; ++level) {
    if (HTMLElement* base = FirstBase(document->head_)) {
      if (char16_t* href = CopyBaseText(base, kAttrHref)) {
        document->base_url_.Parse(href, &document->url_);
        FreeWideString(href);
      }
    }
    result = &document->base_url_;
    if (result->GetScheme() != kSchemeNone) break;
    document = document->GetParentDocument();
  }
  return result;
}

const char16_t* HTMLDocument::GetBaseTarget() {
  // The document owns the returned text, which lasts until the next call frees it.
  FreeWideString(base_target_);
  base_target_ = nullptr;
  if (HTMLElement* base = FirstBase(head_)) base_target_ = CopyBaseText(base, kAttrTarget);
  return base_target_;
}

void HTMLDocument::SetCharset(int32_t charset, int32_t source) {
  if (charset == -1) return;
  // A charset from the load job locks the choice: other sources are ignored from then on, while a
  // later one from the load job still replaces it. SetPendingURL lifts the lock for the next page.
  if (source == kCharsetFromLoadJob) {
    charset_ = charset;
    flags_ |= kDocumentCharsetLocked;
  } else if (!(flags_ & kDocumentCharsetLocked)) {
    charset_ = charset;
  }
}

void HTMLDocument::SetTitle(const char16_t* text) {
  if (browser_) {
    // Only the top document's title is passed on here; the host event below goes out for framed
    // documents too and names its document as the source.
    if (browser_->GetTopDocument() == this) browser_->OnTitleChanged(text);
    HostEvent event;
    event.Init(kHostEventTitleChanged, text, this);
    browser_->SendHostEvent(&event);
  }
  Replace(&title_, text);
}

// ---------------------------------------------------------------------------
// Script context: made by the script layer on first use; a document whose
// engine has no script layer has none.
// ---------------------------------------------------------------------------

DocumentScriptContext* HTMLDocument::GetScriptContext() {
  // A call made while the context is being set up gets whatever is stored so far, which may be
  // null.
  if (script_context_ || (flags_ & kDocumentMakingScriptContext)) return script_context_;
  const ScriptOperations* scripts = GetScriptOperations();
  if (!scripts->MakeContext) return nullptr;
  // Making the context runs set-up that may ask for it again: the flag keeps
  // a second one from starting meanwhile.
  flags_ |= kDocumentMakingScriptContext;
  DocumentScriptContext* context = scripts->MakeContext(this);
  flags_ &= static_cast<uint16_t>(~kDocumentMakingScriptContext);
  if (script_context_ && context && script_context_ != context) {
    // The set-up has stored a context of its own through SetScriptContext; that one stays, and the
    // different one returned here is let go.
    if (scripts->DetachContext) scripts->DetachContext(context);
  } else if (!script_context_) {
    script_context_ = context;
  }
  return script_context_;
}

void HTMLDocument::SetScriptContext(DocumentScriptContext* context) { script_context_ = context; }

void HTMLDocument::ReleaseScriptContext() {
  // The operations are null only when both fields are, and then neither branch below runs.
  const ScriptOperations* scripts = (script_object_ || script_context_) ? GetScriptOperations() : nullptr;
  if (ScriptObject* object = script_object_) {
    // Each field is cleared before the script layer is called, so a call back into the document
    // meanwhile cannot release the same thing twice.
    script_object_ = nullptr;
    if (scripts->ReleaseObject) scripts->ReleaseObject(object);
  }
  if (DocumentScriptContext* context = script_context_) {
    script_context_ = nullptr;
    if (scripts->DetachContext) scripts->DetachContext(context);
  }
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

HTMLElement* HTMLDocument::FindFirstOfType(int32_t type) {
  // When no FRAMESET is alive the walk could not find one, so the page is not searched.
  if (type == kElementFrameSet && HTMLFrameSetElement::LiveCount() == 0) return nullptr;
  TypeMatcher matcher(type);
  return Walk(&matcher, nullptr);
}

void HTMLDocument::SetFocusedElement(HTMLElement* element) { AssignWeakRef(&focused_element_, element); }

HTMLElement* HTMLDocument::GetFocusedElement() const {
  return focused_element_ ? static_cast<HTMLElement*>(focused_element_->Get()) : nullptr;
}

void HTMLDocument::RefreshView() {}

// With three loads pending, the first two calls only count down to 1; the third does the work that
// belongs to the end of the page.
void HTMLDocument::EndLoad() {
  if (pending_loads_ == 0) return;
  if (pending_loads_ == 1) {
    // The focus and scroll steps see a document with no load pending. The count is 1 again for the
    // load event, so that a load begun by a handler comes on top of it and its end does not start
    // this work anew.
    pending_loads_ = 0;
    RestoreFocus();
    ApplyPendingScroll();
    pending_loads_ = 1;
    if (body_ && !body_->HasHadLoadEvent()) {
      DocumentWatch watch(this);
      EngineEvent event;
      event.type = kEventLoad;
      PostEvent(body_, event);
      // With the document gone the count is gone too, so the method leaves without the decrement
      // at the end.
      if (!watch.Alive()) return;
      body_->SetHadLoadEvent();
      if (HTMLElement* frameset = FindFirstOfType(kElementFrameSet)) {
        PostEvent(frameset, event);
        if (!watch.Alive()) return;
      }
    }
  }
  --pending_loads_;
}

int HTMLDocument::Load(const Url* url, int stop_first) {
  if (!url || url->GetScheme() == kSchemeNone) return -1;
  // Both conditions matter: going from p.html#a to p.html#b only scrolls, while asking for
  // p.html#a again falls through and loads the page anew.
  if (url->Equals(url_) && sys_wcscmp(url->GetFragment(), url_.GetFragment()) != 0) {
    SetURL(url);
    // Only the fragment changed: the view scrolls (to the saved position for
    // an empty fragment, else to the anchor) without a new load.
    if (url_.GetFragment()[0]) {
      ScrollToAnchor(url_.GetFragment());
    } else {
      ScrollTo(pending_scroll_x_, pending_scroll_y_);
    }
    return 0;
  }
  if (!browser_) return -1;
  auto make_page_load_job = g_job_factories.Get().MakePageLoadJob;
  // Tested before StopDocumentLoads, so a request that cannot be served leaves the running loads
  // alone.
  if (!make_page_load_job) return -1;
  if (stop_first) browser_->StopDocumentLoads(this);
  DocumentWatch watch(this);
  browser_->Lock();
  LoadJob* job = make_page_load_job(this, url, charset_, pending_scroll_x_, pending_scroll_y_,
                                    (flags_ & kDocumentScrollPending) ? 1 : 0);
  // The job has been given the saved position; clearing it keeps the next load from using it
  // again.
  pending_scroll_x_ = 0;
  pending_scroll_y_ = 0;
  if (job) browser_->RequestNavigation(job, url, GetBaseURL(), this, 0);
  browser_->Unlock();
  if (!watch.Alive()) return -1;
  if (!job) return -1;
  if (body_) body_->FinishElement();
  RefreshView();
  return 0;
}

void HTMLDocument::SetPendingURL(const char16_t* text, const Url* base) {
  // Only records the address; LoadPendingURL starts the load. The charset and its lock belong to
  // the page before and are cleared with the scroll flag. A null base leaves the present base in
  // place.
  Replace(&pending_url_, text);
  if (base) base_url_.Assign(*base);
  charset_ = 0;
  flags_ &= static_cast<uint16_t>(~(kDocumentCharsetLocked | kDocumentScrollPending));
}

void HTMLDocument::SetPendingURLAndScroll(const char16_t* text, const Url* base, int32_t x, int32_t y) {
  SetPendingURL(text, base);
  pending_scroll_x_ = x;
  pending_scroll_y_ = y;
  // Must follow SetPendingURL, which clears this flag.
  flags_ |= kDocumentScrollPending;
}

int HTMLDocument::LoadPendingURL(int stop_first) {
  if (!pending_url_) return -1;
  // The address is taken out before the checks, so a refused one is not tried again by a later
  // call. From here on this method owns the text and frees it on each path.
  char16_t* text = pending_url_;
  pending_url_ = nullptr;
  // Frames nest at most 10 deep, and one top document holds at most 100
  // frame documents: a page framing itself twice would otherwise make
  // thousands of them.
  if (GetFrameDepth() >= kMaxFrameDepth ||
      (frame_element_ && GetTopDocument()->CountFrameDocuments(kMaxFrameDocuments) > kMaxFrameDocuments)) {
    FreeWideString(text);
    return -1;
  }
  // GetBaseURL climbs to the parent while this document has no address, so the relative address of
  // a new frame resolves against the page that holds it.
  Url url(text, GetBaseURL());
  FreeWideString(text);
  // A page from elsewhere never reaches local files or the chrome's pages
  // through a frame it holds: the frame stays empty.
  if (HTMLDocument* holder = GetParentDocument()) {
    int32_t scheme = url.GetScheme();
    int32_t holder_scheme = holder->GetURL()->GetScheme();
    bool local_target = scheme == kSchemeFile || scheme == kSchemeLocal;
    bool local_holder = holder_scheme == kSchemeFile || holder_scheme == kSchemeLocal;
    // With an http page as the holder a file address ends here with -1; with a file page as the
    // holder it goes on to Load. A top document has no holder and skips the test.
    if (local_target && !local_holder) return -1;
  }
  return Load(&url, stop_first);
}

void HTMLDocument::PostToBodyAndFrameset(int32_t type, bool* destroyed) {
  // The outcome goes through destroyed, which must point outside the document, as the local in
  // Unload does, since the document may be gone by then.
  DocumentWatch watch(this);
  EngineEvent event;
  event.type = type;
  if (body_) PostEvent(body_, event);
  if (!watch.Alive()) {
    *destroyed = true;
    return;
  }
  // Looked up only after the BODY's event, because that event's handlers may have changed the
  // tree.
  if (HTMLElement* frameset = FindFirstOfType(kElementFrameSet)) PostEvent(frameset, event);
  *destroyed = !watch.Alive();
}

void HTMLDocument::Unload() {
  if (browser_) browser_->CancelScriptJobsForDocument(this);
  bool destroyed = false;
  // Posted while the trees and the handlers still stand. The elements go next and the style engine
  // is reset after them, so no element of the old page is left when its rules disappear.
  PostToBodyAndFrameset(kEventUnload, &destroyed);
  if (destroyed) return;
  if (head_) head_->DeleteAllChildren();
  if (body_) body_->DeleteAllChildren();
  if (style_engine_) style_engine_->Reset();
  if (body_) body_->ResetColors();
  FreeWideString(pending_anchor_);
  pending_anchor_ = nullptr;
  CancelDeferredNavigation();
  // Goes through SetTitle rather than just freeing the text, so the browser and the host hear that
  // the title is empty now.
  SetTitle(u"");
  FreeWideString(window_name_);
  window_name_ = nullptr;
}

void HTMLDocument::Clear() {
  // The natives, the style engine and the HEAD and BODY objects stay, so the document can take
  // another page; the next GetScriptContext makes a new context.
  Unload();
  ReleaseScriptContext();
  PurgeImages();
}

void HTMLDocument::PurgeImages() {
  if (image_cache_) image_operations_->Purge(image_cache_, 0x7FFFFFFF);
}

void HTMLDocument::RestyleAll() {
  // Nothing reads the style of a page nobody can look at while it is
  // written: one restyle when the writing ends does for all its sheets.  A
  // page that holds only a few elements yet (a sheet in its head) is
  // restyled at once instead; the elements made after that take their style
  // from the sheet as they are made, and no walk over the whole page is left
  // for the end.
  if (write_stack_ && !view_ && !script_context_ &&
      (restyle_pending_ || !SubtreeHoldsAtMost(body_, kRestyleAtOnceLimit))) {
    // Once a restyle is put off, later calls take this branch without counting the elements again,
    // and CloseWriteStream does a single restyle for them all. A page with a view or a script
    // context does not come here, since its style may be read at any time.
    restyle_pending_ = true;
    return;
  }
  restyle_pending_ = false;
  RestyleVisitor visitor;
  Walk(&visitor, nullptr);
}

// ---------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------

int32_t FormatResourceKey(char16_t* buffer, const Url* url) {
  const char* prefix = "";
  switch (url->GetScheme()) {
    case kSchemeHttp:
      prefix = "HTTP://";
      break;
    case kSchemeFile:
      prefix = "FILE://";
      break;
    case kSchemeLocal:
      prefix = "LOCAL://";
      break;
    default:
      break;
  }
  int32_t n = 0;
  auto put = [&](char16_t unit) {
    // Counting and writing share this one step, so the two passes cannot disagree about the
    // length.
    if (buffer) buffer[n] = unit;
    ++n;
  };
  for (const char* p = prefix; *p; ++p) put(static_cast<unsigned char>(*p));
  for (const char16_t* p = url->GetHost(); *p; ++p) put(*p);
  // h:8080/x.png and h/x.png are different pictures.
  if (url->GetPort() != GetDefaultPort(url->GetScheme())) {
    char digits[12];
    sys_ultoa(url->GetPort(), digits, 10);
    put(u':');
    for (const char* p = digits; *p; ++p) put(static_cast<unsigned char>(*p));
  }
  for (const char16_t* p = url->GetPath(); *p; ++p) put(*p);
  if (buffer) buffer[n] = 0;
  return n + 1;
}

HTMLDocument::ResourceWaiters* HTMLDocument::FindWaiters(const char16_t* key) {
  RecordListIter iter;
  // At most one record stands for a key, since RequestResource adds one only after this search
  // failed. DropResourceWaiters has to compare in the same way, ignoring case, or it would miss a
  // record found here.
  for (void* record = resource_waiters_.First(&iter); record; record = resource_waiters_.Next(&iter)) {
    ResourceWaiters* waiters = static_cast<ResourceWaiters*>(record);
    if (sys_wcsicmp(waiters->key, key) == 0) return waiters;
  }
  return nullptr;
}

int32_t HTMLDocument::CountResourceWaiters(const char16_t* key) {
  ResourceWaiters* waiters = FindWaiters(key);
  // -1 means that there is no record for the key; 0 means that the record is still there but its
  // elements have all left.
  return waiters ? waiters->elements->Count() : -1;
}

void HTMLDocument::RequestResource(const char16_t* url_text, HTMLElement* element) {
  if (!browser_ || !url_text || !element) return;
  Url url(url_text, GetBaseURL());
  int32_t length = FormatResourceKey(nullptr, &url);
  char16_t* key = static_cast<char16_t*>(sys_malloc(length * sizeof(char16_t)));
  if (!key) return;
  FormatResourceKey(key, &url);
  // An element waits for one picture at a time: it leaves its earlier list, so a picture it no
  // longer wants is not delivered to it from there.
  CancelResourceWait(element);
  // A picture already in the document's image cache is handed over at once;
  // otherwise the element waits for the job of its key.
  if (CachedImage* image = image_cache_ ? image_operations_->Find(image_cache_, key) : nullptr) {
    sys_free(key);
    const ControlNotice ready = {kNoticeResource, kResourceImageReady};
    // The element may react in any way, so it is not touched after this. The image found in the
    // cache is held until the notice is over and then released.
    element->Notify(image, &ready);
    image_operations_->ReleaseImage(image);
    return;
  }
  // A waiting element is marked, so that it leaves the list when it dies
  // before its picture comes.
  if (ResourceWaiters* waiters = FindWaiters(key)) {
    // A request for this key is already under way, so the element joins its list and no second job
    // is made. The record has its own key, so this copy is freed.
    if (waiters->elements->PushBackPointer(element) == 0) element->SetFlags(kFlagWaitsForResource);
    sys_free(key);
    return;
  }
  RecordList* elements = new RecordList();
  elements->InitPointerList();
  // Once added, the record owns both the key and the list; they are freed when it is dropped. If
  // adding fails they are freed here and the element is left unmarked.
  ResourceWaiters record = {key, elements};
  if (elements->PushBackPointer(element) != 0 || resource_waiters_.PushBack(&record) != 0) {
    delete elements;
    sys_free(key);
    return;
  }
  element->SetFlags(kFlagWaitsForResource);
  LoadJob* job = nullptr;
  if (auto make_image_load_job = g_job_factories.Get().MakeImageLoadJob) {
    browser_->Lock();
    job = make_image_load_job(&url, key, this, browser_);
    if (job) browser_->RequestNavigation(job, &url, GetBaseURL(), this, 0);
    browser_->Unlock();
  }
  // Without a job nobody would serve this record, and later requests for the same key would join a
  // list that never gets its picture.
  if (!job) DropResourceWaiters(key);
}

// Only the notice {3, 7} (an image is ready) counts; its source is the
// image, which reports the key it was requested under.  The image goes into
// the cache (also when nobody waits for it any more) and every element
// waiting for its key is served; the job drops the waiting record.
void HTMLDocument::OnResourceLoaded(void* source, const ControlNotice* notice) {
  if (!source || !IsImageReadyNotice(notice) || !image_cache_) return;
  CachedImage* image = static_cast<CachedImage*>(source);
  const char16_t* key = image_operations_->GetKey(image);
  if (!key) return;
  // Stored before the notices go out, so an element that asks for the same picture while being
  // notified gets it from the cache.
  image_operations_->Insert(image_cache_, image);
  NotifyResourceWaiters(key, source, notice);
}

void HTMLDocument::NotifyResourceWaiters(const char16_t* key, void* source, const ControlNotice* notice) {
  ResourceWaiters* waiters = key ? FindWaiters(key) : nullptr;
  if (!waiters) return;
  // Notified elements may leave the list (or the document) meanwhile, so the
  // list is copied first and each element is watched.
  int32_t count = waiters->elements->Count();
  // Room for at least one entry is asked for, so an empty list is not mistaken for a failed
  // allocation.
  WeakRef** refs = static_cast<WeakRef**>(sys_calloc(count > 0 ? count : 1, sizeof(WeakRef*)));
  if (!refs) return;
  RecordListIter iter;
  int32_t n = 0;
  for (void* e = waiters->elements->FirstPointer(&iter); e && n < count; e = waiters->elements->NextPointer(&iter)) {
    refs[n++] = static_cast<HTMLElement*>(e)->GetWeakRef();
  }
  for (int32_t i = 0; i < n; ++i) {
    // Asked just before each notice, because an earlier one may have destroyed this element. From
    // the copying on only locals are used, so the loop does not depend on the document or the
    // record either.
    if (refs[i] && refs[i]->Get()) static_cast<HTMLElement*>(refs[i]->Get())->Notify(source, notice);
  }
  for (int32_t i = 0; i < n; ++i) ReleaseWeakRef(refs[i]);
  sys_free(refs);
}

void HTMLDocument::CancelResourceWait(HTMLElement* element) {
  element->ClearFlags(kFlagWaitsForResource);
  RecordListIter iter;
  for (void* record = resource_waiters_.First(&iter); record; record = resource_waiters_.Next(&iter)) {
    // Records whose list becomes empty stay, because the job for their key may still be running;
    // it drops the record when it is done.
    static_cast<ResourceWaiters*>(record)->elements->RemoveValue(element);
  }
}

void HTMLDocument::DropResourceWaiters(const char16_t* key) {
  RecordListIter iter;
  for (void* record = resource_waiters_.First(&iter); record;) {
    ResourceWaiters* waiters = static_cast<ResourceWaiters*>(record);
    if (sys_wcsicmp(waiters->key, key) == 0) {
      delete waiters->elements;
      sys_free(waiters->key);
      resource_waiters_.RemoveCurrent(&iter);
      // The search has to end here: key can be the record's own string, as when RequestResource
      // calls, and it has just been freed.
      return;
    }
    record = resource_waiters_.Next(&iter);
  }
}

void HTMLDocument::FreeResourceWaiters() {
  RecordListIter iter;
  for (void* record = resource_waiters_.First(&iter); record; record = resource_waiters_.Next(&iter)) {
    ResourceWaiters* waiters = static_cast<ResourceWaiters*>(record);
    // The records hold plain pointers, so their lists and keys are freed one by one before Clear
    // drops the records themselves.
    delete waiters->elements;
    sys_free(waiters->key);
  }
  resource_waiters_.Clear();
}
