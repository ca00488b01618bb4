// What documents and elements ask of the script layer, which sits above the
// engine and installs these operations at start-up (see
// platform/service_hook.h).  An engine that runs without scripts installs
// NoScriptOperations(); documents then have no script context.
#pragma once

#include <cstdint>

class DocumentScriptContext;
class EventHandlerScript;
class HTMLDocument;
class HTMLElement;
class JSObject;
class ScriptObject;
struct EngineEvent;

struct ScriptOperations {
  // The document's script context, made on its first need; null when no
  // script can run for it.
  DocumentScriptContext* (*MakeContext)(HTMLDocument* document);
  // The document lets go of its context: it is being cleared or destroyed.
  void (*DetachContext)(DocumentScriptContext* context);
  // An element's script object, made in its document's context.
  ScriptObject* (*MakeElementObject)(DocumentScriptContext* context, HTMLElement* element);
  // An engine object lets go of its script object: the object forgets the
  // engine object and is no longer kept alive for it.
  void (*ReleaseObject)(ScriptObject* object);

  // Event handlers.  A handler made from source text compiles at its first
  // event; one made from a function object runs that function.
  EventHandlerScript* (*MakeHandler)(DocumentScriptContext* context, ScriptObject* scope,
                                     const char* name, const char16_t* text, int32_t length);
  EventHandlerScript* (*MakeHandlerFromFunction)(DocumentScriptContext* context,
                                                 ScriptObject* scope, const char* name,
                                                 JSObject* function);
  void (*ReplaceHandlerText)(EventHandlerScript* handler, const char16_t* text, int32_t length);
  void (*ReplaceHandlerFunction)(EventHandlerScript* handler, JSObject* function);
  // Runs the handler for the event: 0 handled, 2 stopped or aborted (dispatch
  // stops as for a destroyed element).
  int (*RunHandler)(EventHandlerScript* handler, EngineEvent* event);
  void (*ReleaseHandler)(EventHandlerScript* handler);
  // With no bound handler: the function a script stored as the object's
  // property NAME runs for the event.  Answers 1 when there was none.
  int (*RunPropertyHandler)(DocumentScriptContext* context, ScriptObject* object,
                            const char* name, EngineEvent* event);
};

void SetScriptOperations(const ScriptOperations* operations);
// The installed operations; the empty table, reported, when none were.
const ScriptOperations* GetScriptOperations();
bool ScriptOperationsInstalled();
// Operations that make nothing: documents have no script context.
const ScriptOperations* NoScriptOperations();
