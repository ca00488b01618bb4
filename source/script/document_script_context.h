// The script context of one document: its realm with the window as global,
// the fixed objects document, event, location, navigator and history, a copy
// of the event being handled, a hidden BODY that adopts elements made by
// scripts, and the main Script that stands for the document's scripts while
// no particular script runs.  Every compile, run or call of the document's
// scripts borrows an execution record through it.
//
// Made by the document on first need; the document holds one reference,
// every lent record, every Script made on it (but the main one) and every
// pending window timer hold one more.  Detach is the document letting go.
#pragma once

#include <cstdint>

#include <jsapi.h>

#include "platform/object_lifetimes.h"
#include "platform/record_list.h"
#include "document/engine_event.h"
#include "script/script_classes.h"
#include "script/script_runtime.h"

class HTMLBodyElement;
class HTMLDocument;
class HTMLElement;
class Script;
class ScriptFunction;

class DocumentScriptContext : public RefCounted {
 public:
  DocumentScriptContext(ScriptContextPool* pool, HTMLDocument* document);
  ~DocumentScriptContext() override;
  void DeleteThis() override { delete this; }

  // A record for one compile, run or call, inside the document's realm; null
  // when the context could not be set up.
  ExecContext* AcquireExecContext();
  void ReleaseExecContext(ExecContext* context);

  // A new object of the element type's class with the realm's prototype.
  JSObject* NewElementObject(int32_t type);
  // An object of one of our classes in this realm.
  JSObject* NewObject(ScriptClassId id);
  // Puts a script-made element under the placeholder BODY; false (the
  // caller deletes it) without one, or once the page's scripts have put
  // kMaxAdoptedElements there: elements made in a loop end bounded.
  static constexpr int32_t kMaxAdoptedElements = 10000;
  bool AdoptElement(HTMLElement* element);
  // The event a handler sees: a copy whose elements are held weakly (the
  // copy's element fields stay null; GetEventElement answers them).  Saved
  // holds what was there before, for RestoreCurrentEvent when the handler
  // returns; the copy's cancel-bubble flag then goes back to the event.
  struct SavedEvent {
    EngineEvent event{};
    WeakRef* current = nullptr;
    WeakRef* source = nullptr;
  };
  void SetCurrentEvent(const EngineEvent* event);
  void EnterCurrentEvent(const EngineEvent* event, SavedEvent* saved);
  void RestoreCurrentEvent(EngineEvent* dispatched, SavedEvent* saved);
  EngineEvent* GetCurrentEvent() { return &current_event_; }
  // The current (false) or source (true) element of the event copy, or null
  // once it has gone.
  HTMLElement* GetEventElement(bool source) const;
  // Cancels the document's window timers (the browser's timer manager).
  void CancelTimers();
  // The document lets go: timers cancelled, its reference released.
  void Detach();

  JSObject* GetWindow() const { return window_.Get(); }
  JSObject* GetLocationObject() const { return location_object_.Get(); }
  JSObject* GetPrototype(ScriptClassId id) const;
  HTMLDocument* GetDocument() const;
  Script* GetMainScript() const { return main_script_; }
  HTMLBodyElement* GetPlaceholderBody() const { return placeholder_body_; }
  ScriptContextPool* GetPool() const { return pool_; }
  bool IsReady() const { return ready_; }

  // The context whose window is the global object, or null.
  static DocumentScriptContext* FromWindow(JSObject* window);

 private:
  void Setup(HTMLDocument* document);
  void Teardown();
  bool DefineLocation(HTMLDocument* document);
  JSObject* DefineFixedObject(const char* name, ScriptClassId id, void* engine_object,
                              RootedValue* slot);

  RecordList object_records_;
  Script* main_script_ = nullptr;
  HTMLBodyElement* placeholder_body_ = nullptr;
  int32_t adopted_count_ = 0;
  EngineEvent current_event_{};
  WeakRef* event_current_ = nullptr;
  WeakRef* event_source_ = nullptr;
  RootedValue event_object_;
  RootedValue location_object_;
  RootedValue navigator_object_;
  RootedValue history_object_;
  RootedValue window_;
  RootedValue prototypes_[kScriptClassCount];
  WeakRef* document_ = nullptr;
  ScriptContextPool* pool_ = nullptr;
  bool ready_ = false;
  bool torn_down_ = false;
};

// Functions run on every new window once its context is set up, in the
// order added: natives that the host (or a test) gives every page.
using WindowDefiner = void (*)(DocumentScriptContext* context, JSContext* cx, JS::HandleObject window);
void AddWindowDefiner(WindowDefiner definer);
void RemoveWindowDefiner(WindowDefiner definer);

// The window's location accessor pair (the window class's); without it
// location is a plain property.
void SetLocationAccessors(JSNative getter, JSNative setter);

// How a context's window timers are cancelled: installed by the window
// timers; until then a context has none.
void SetWindowTimerCanceller(void (*cancel)(DocumentScriptContext* context));
