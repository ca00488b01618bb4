/*
 * Builds, lends out and takes down the script side of one document. Setup makes the window and its
 * realm, then the prototypes, then the fixed objects, and sets ready_ only when these exist;
 * AcquireExecContext and NewObject refuse before that. Each borrowed record holds a reference on
 * the context, so a script that makes its own document go away still has a context to return to.
 * The event object looks at one copy of the event, which EnterCurrentEvent and RestoreCurrentEvent
 * swap around a handler in strictly nested pairs. Detach lets the document go, and Teardown runs
 * once, from the destructor.
 */
#include "script/document_script_context.h"

#include <cstring>

#include <js/GlobalObject.h>
#include <js/Object.h>
#include <js/Realm.h>

#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "script/script.h"

namespace {

void (*g_cancel_window_timers)(DocumentScriptContext* context) = nullptr;

// Shared by all contexts and read while a window is being set up, so a change affects later
// windows and leaves existing ones as they are.
JSNative g_location_getter = nullptr;
JSNative g_location_setter = nullptr;

constexpr int kMaxWindowDefiners = 8;
// A null entry is a free slot, and Setup skips it.
WindowDefiner g_window_definers[kMaxWindowDefiners] = {};

}  // namespace

// The search ends at the same definer or at the first free slot, whichever comes first; when all
// eight slots hold others, the call has no effect.
void AddWindowDefiner(WindowDefiner definer) {
  for (auto& slot : g_window_definers) {
    if (slot == definer) return;
    if (!slot) {
      slot = definer;
      return;
    }
  }
}

// The slot is emptied without moving the others up. Windows already set up keep what the definer
// gave them.
void RemoveWindowDefiner(WindowDefiner definer) {
  for (auto& slot : g_window_definers) {
    if (slot == definer) slot = nullptr;
  }
}

void SetLocationAccessors(JSNative getter, JSNative setter) {
  g_location_getter = getter;
  g_location_setter = setter;
}

void SetWindowTimerCanceller(void (*cancel)(DocumentScriptContext* context)) {
  g_cancel_window_timers = cancel;
}

DocumentScriptContext::DocumentScriptContext(ScriptContextPool* pool, HTMLDocument* document)
    : pool_(pool) {
  // The list is made ready before Setup, which hands this object to the document while the
  // constructor is still running.
  object_records_.InitPointerList();
  Setup(document);
}

DocumentScriptContext::~DocumentScriptContext() {
  // Timers go first, because CancelTimers reaches the browser through document_, which is released
  // further down.
  CancelTimers();
  Teardown();
  ReleaseWeakRef(event_current_);
  ReleaseWeakRef(event_source_);
  event_current_ = event_source_ = nullptr;
  ReleaseWeakRef(document_);
  document_ = nullptr;
  window_.Clear();
  history_object_.Clear();
  navigator_object_.Clear();
  location_object_.Clear();
  event_object_.Clear();
  for (auto& prototype : prototypes_) prototype.Clear();
}

HTMLDocument* DocumentScriptContext::GetDocument() const {
  return document_ ? static_cast<HTMLDocument*>(document_->Get()) : nullptr;
}

JSObject* DocumentScriptContext::GetPrototype(ScriptClassId id) const {
  return id >= 0 && id < kScriptClassCount ? prototypes_[id].Get() : nullptr;
}

// The class is checked before the slot is read, since slot 0 of our other classes holds a
// different kind of pointer. A window whose slot is not yet filled gives null.
DocumentScriptContext* DocumentScriptContext::FromWindow(JSObject* window) {
  if (!window || JS::GetClass(window) != GetScriptClass(kClassWindow)) return nullptr;
  return JS::GetMaybePtrFromReservedSlot<DocumentScriptContext>(window, 0);
}

// Must run inside the window's realm, which Setup has entered, and after the prototypes exist. A
// failure clears the exception, because no script is there to receive it. Slot may be null when
// something else keeps the object, as the document's ScriptObject does.
JSObject* DocumentScriptContext::DefineFixedObject(const char* name, ScriptClassId id, void* engine_object,
                                                   RootedValue* slot) {
  JSContext* cx = pool_->GetJSContext();
  JS::RootedObject window(cx, window_.Get());
  JS::RootedObject prototype(cx, GetPrototype(id));
  JS::RootedObject object(cx, JS_NewObjectWithGivenProto(cx, GetScriptClass(id), prototype));
  if (!object || !JS_DefineProperty(cx, window, name, object, 0)) {
    JS_ClearPendingException(cx);
    return nullptr;
  }
  JS::SetReservedSlot(object, 0, JS::PrivateValue(engine_object));
  if (slot) slot->Set(object);
  return object;
}

// The window's location: an accessor when the window class gives one (its
// setter loads the address), else a plain property.
bool DocumentScriptContext::DefineLocation(HTMLDocument* document) {
  if (!g_location_getter) return DefineFixedObject("location", kClassLocation, document, &location_object_);
  JSContext* cx = pool_->GetJSContext();
  JS::RootedObject window(cx, window_.Get());
  JS::RootedObject prototype(cx, GetPrototype(kClassLocation));
  JS::RootedObject object(cx, JS_NewObjectWithGivenProto(cx, GetScriptClass(kClassLocation), prototype));
  if (!object) {
    JS_ClearPendingException(cx);
    return false;
  }
  JS::SetReservedSlot(object, 0, JS::PrivateValue(document));
  // The object is kept here and not as the property's value, so document.location has it even when
  // the window answers through the accessor.
  location_object_.Set(object);
  if (!JS_DefineProperty(cx, window, "location", g_location_getter, g_location_setter, JSPROP_ENUMERATE)) {
    JS_ClearPendingException(cx);
    return false;
  }
  return true;
}

// Set-up stops quietly at the first step that fails: the context stays, and
// every later operation finds the missing piece and does nothing.
void DocumentScriptContext::Setup(HTMLDocument* document) {
  if (!document) return;
  // Held weakly because the document holds a reference on this context; a strong one back would
  // keep both alive for good.
  document_ = document->GetWeakRef();
  // The document finds its context from here on, while set-up makes objects
  // for its elements.
  document->SetScriptContext(this);
  // The placeholder and the main script are made before the pool is checked, so they exist even
  // when no realm can be made.
  placeholder_body_ = new HTMLBodyElement(document);
  main_script_ = new Script(this);
  if (!pool_ || !pool_->IsUsable()) return;
  JSContext* cx = pool_->GetJSContext();

  JS::RealmOptions options;
  // All windows share one compartment, so objects can pass between the pages of different frames
  // without cross-compartment wrappers.
  options.creationOptions().setExistingCompartment(pool_->GetCompartmentAnchor());
  JS::RootedObject window(cx, JS_NewGlobalObject(cx, GetScriptClass(kClassWindow), nullptr,
                                                 JS::FireOnNewGlobalHook, options));
  if (!window) return;
  JSAutoRealm realm(cx, window);
  if (!JS::InitRealmStandardClasses(cx)) {
    JS_ClearPendingException(cx);
    return;
  }
  window_.Set(window);
  JS::SetReservedSlot(window, 0, JS::PrivateValue(this));
  const ScriptClassContents& window_contents = GetScriptClassContents(kClassWindow);
  if ((window_contents.properties && !JS_DefineProperties(cx, window, window_contents.properties)) ||
      (window_contents.functions && !JS_DefineFunctions(cx, window, window_contents.functions))) {
    JS_ClearPendingException(cx);
    return;
  }

  // The prototypes have to come before the fixed objects, which are created with them.
  if (!InitScriptClasses(cx, window, prototypes_)) {
    JS_ClearPendingException(cx);
    return;
  }

  JSObject* document_object = DefineFixedObject("document", kClassHTMLDocument, document, nullptr);
  if (!document_object) return;
  document->SetScriptObject(new ScriptObject(document_object));
  // The event object points at the member current_event_ itself. Each new event is copied into
  // that member, so the one object shows whichever event is current.
  if (!DefineFixedObject("event", kClassEvent, &current_event_, &event_object_)) return;
  if (!DefineLocation(document)) return;
  if (!DefineFixedObject("navigator", kClassNavigator, nullptr, &navigator_object_)) return;
  if (!DefineFixedObject("history", kClassHistory, document->GetBrowser(), &history_object_)) return;
  // Set before the loop below, since NewElementObject gives null until the context is ready.
  ready_ = true;

  for (HTMLElement* body : {static_cast<HTMLElement*>(document->GetBody()),
                            static_cast<HTMLElement*>(placeholder_body_)}) {
    // The document may have no BODY yet; the placeholder gets its object all the same.
    if (!body) continue;
    if (JSObject* object = NewElementObject(kElementBody)) {
      JS::SetReservedSlot(object, 0, JS::PrivateValue(body));
      body->SetScriptObject(new ScriptObject(object));
    }
  }
  for (WindowDefiner definer : g_window_definers) {
    if (definer) definer(this, cx, window);
  }
  // Drops whatever exception a definer left behind, so that it does not surface in the first
  // script of the page.
  JS_ClearPendingException(cx);
}

// A non-null record must go back through ReleaseExecContext once. The realm that was current is
// saved in the record before the window's is entered, so calls into other documents can nest.
ExecContext* DocumentScriptContext::AcquireExecContext() {
  if (!ready_ || !pool_ || !main_script_ || torn_down_) return nullptr;
  JSObject* window = window_.Get();
  if (!window) return nullptr;
  ExecContext* exec = pool_->Get();
  if (!exec) return nullptr;
  exec->previous_realm = JS::EnterRealm(exec->cx, window);
  exec->entered = true;
  exec->script = main_script_;
  pool_->Lend(exec);
  AddRef();
  return exec;
}

// The reference is given up last, because it may be the final one and delete this context.
void DocumentScriptContext::ReleaseExecContext(ExecContext* exec) {
  if (!exec) return;
  if (pool_) {
    pool_->Unlend(exec);
    pool_->Put(exec);
  }
  Release();
}

// The object comes back unrooted and with its slots unfilled, so the caller must root or store it
// before anything else can allocate.
JSObject* DocumentScriptContext::NewObject(ScriptClassId id) {
  if (!ready_ || !pool_) return nullptr;
  JSContext* cx = pool_->GetJSContext();
  JS::RootedObject window(cx, window_.Get());
  if (!window) return nullptr;
  JSAutoRealm realm(cx, window);
  JS::RootedObject prototype(cx, GetPrototype(id));
  JSObject* object = JS_NewObjectWithGivenProto(cx, GetScriptClass(id), prototype);
  if (!object) JS_ClearPendingException(cx);
  return object;
}

JSObject* DocumentScriptContext::NewElementObject(int32_t type) { return NewObject(ScriptClassForElementType(type)); }

bool DocumentScriptContext::AdoptElement(HTMLElement* element) {
  // The count goes up with each adoption and does not fall when an element moves elsewhere: the
  // 10,000th is accepted and the next refused until Detach resets it.
  if (!placeholder_body_ || !element || adopted_count_ >= kMaxAdoptedElements) return false;
  ++adopted_count_;
  placeholder_body_->AppendChild(element);
  return true;
}

void DocumentScriptContext::SetCurrentEvent(const EngineEvent* event) {
  if (!event) return;
  current_event_ = *event;
  // The plain pointers are cleared because a handler may delete the elements; the weak references
  // below stand in for them.
  current_event_.current = nullptr;
  current_event_.source = nullptr;
  ReleaseWeakRef(event_current_);
  ReleaseWeakRef(event_source_);
  event_current_ = event->current ? event->current->GetWeakRef() : nullptr;
  event_source_ = event->source ? event->source->GetWeakRef() : nullptr;
}

void DocumentScriptContext::EnterCurrentEvent(const EngineEvent* event, SavedEvent* saved) {
  saved->event = current_event_;
  saved->current = event_current_;
  saved->source = event_source_;
  // The references have moved into saved, so the members are nulled first; otherwise
  // SetCurrentEvent would release them. A null event leaves an empty one in place.
  event_current_ = nullptr;
  event_source_ = nullptr;
  current_event_ = EngineEvent{};
  SetCurrentEvent(event);
}

void DocumentScriptContext::RestoreCurrentEvent(EngineEvent* dispatched, SavedEvent* saved) {
  if (dispatched) {
    // Takes over the cancel-bubble bit alone, set or cleared as the handler left it, and keeps the
    // event's other flags. It has to happen before the copy is overwritten below.
    dispatched->flags = static_cast<uint8_t>((dispatched->flags & ~kEventCancelBubble) |
                                             (current_event_.flags & kEventCancelBubble));
  }
  ReleaseWeakRef(event_current_);
  ReleaseWeakRef(event_source_);
  current_event_ = saved->event;
  event_current_ = saved->current;
  event_source_ = saved->source;
  saved->current = nullptr;
  saved->source = nullptr;
}

HTMLElement* DocumentScriptContext::GetEventElement(bool source) const {
  WeakRef* ref = source ? event_source_ : event_current_;
  return ref ? static_cast<HTMLElement*>(ref->Get()) : nullptr;
}

void DocumentScriptContext::CancelTimers() {
  HTMLDocument* document = GetDocument();
  if (document && document->GetBrowser() && g_cancel_window_timers) g_cancel_window_timers(this);
}

// Elements that scripts made and left under the placeholder go now: a handler
// of theirs holds a reference on this context, which would otherwise never
// reach its end.
void DocumentScriptContext::Detach() {
  CancelTimers();
  if (placeholder_body_) placeholder_body_->DeleteAllChildren();
  adopted_count_ = 0;
  // May delete this context, so no member may be touched afterwards. If records are still lent,
  // the context lives on until the last is returned.
  Release();
}

void DocumentScriptContext::Teardown() {
  if (torn_down_) return;
  torn_down_ = true;
  HTMLBodyElement* placeholder = placeholder_body_;
  // The member is nulled before the delete, so code run by the deletion finds no placeholder and
  // AdoptElement refuses. The main script below is handled in the same way.
  placeholder_body_ = nullptr;
  delete placeholder;
  // Scripts elsewhere may still hold these objects, so their engine pointers are nulled before the
  // things they point at are gone.
  for (RootedValue* slot : {&event_object_, &location_object_, &navigator_object_, &history_object_, &window_}) {
    slot->SetPrivate(nullptr);
  }
  Script* main = main_script_;
  main_script_ = nullptr;
  delete main;
  object_records_.Clear();
  CancelTimers();
}
