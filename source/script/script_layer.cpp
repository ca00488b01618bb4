#include "script/script_layer.h"

#include <js/Object.h>

#include "document/browser.h"
#include "document/html_document.h"
#include "document/html_elements.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "document/script_operations.h"
#include "script/document_script_context.h"
#include "net/page_load_job.h"
#include "platform/speech_words.h"
#include "net/script_load_job.h"
#include "script/script.h"
#include "script/collection_class.h"
#include "script/document_class.h"
#include "script/element_class.h"
#include "script/element_kinds.h"
#include "script/form_operations.h"
#include "script/location_class.h"
#include "script/style_sheet_class.h"
#include "script/window_class.h"

namespace {

DocumentScriptContext* MakeContext(HTMLDocument* document) {
  ScriptContextPool* pool = GetScriptContextPool();
  if (!pool || !pool->IsUsable()) return nullptr;
  return new DocumentScriptContext(pool, document);
}

void DetachContext(DocumentScriptContext* context) { context->Detach(); }

ScriptObject* MakeElementObject(DocumentScriptContext* context, HTMLElement* element) {
  int32_t tag = element->GetTagId();
  int32_t type = tag >= 0 && tag < kTagCount ? TagTypeTable[tag] : element->GetElementType();
  JSObject* object = context->NewElementObject(type);
  if (!object) return nullptr;
  JS::SetReservedSlot(object, 0, JS::PrivateValue(element));
  return new ScriptObject(object);
}

void ReleaseObject(ScriptObject* object) {
  object->value.SetPrivate(nullptr);
  delete object;
}

EventHandlerScript* MakeHandler(DocumentScriptContext* context, ScriptObject* scope, const char* name,
                                const char16_t* text, int32_t length) {
  return new EventHandlerScript(context, scope->value.Get(), name, text, length);
}

EventHandlerScript* MakeHandlerFromFunction(DocumentScriptContext* context, ScriptObject* scope,
                                            const char* name, JSObject* function) {
  return EventHandlerScript::FromFunction(context, scope->value.Get(), name, function);
}

void ReplaceHandlerText(EventHandlerScript* handler, const char16_t* text, int32_t length) {
  handler->SetText(text, length);
}

void ReplaceHandlerFunction(EventHandlerScript* handler, JSObject* function) {
  handler->BindFunctionObject(function);
}

// window.back() and forward() walk the browser's history lists; the flag a
// read-aloud request sets turns the next plain back() into two steps.
int32_t GoInHistory(Browser* browser, int32_t steps) { return browser->GoHistory(steps); }
bool TakeBackTwo(Browser*) { return TakeBackTwoFlag(); }

int RunHandler(EventHandlerScript* handler, EngineEvent* event) { return handler->HandleEvent(event); }

// A handler released while it runs goes when its run returns.
void ReleaseHandler(EventHandlerScript* handler) { handler->Abort(); }

// A function a script stored as the element's handler property runs once,
// without being bound anywhere.
int RunPropertyHandler(DocumentScriptContext* context, ScriptObject* object, const char* name,
                       EngineEvent* event) {
  ExecContext* exec = context->AcquireExecContext();
  if (!exec) return 1;
  JSContext* cx = exec->cx;
  JS::RootedObject scope(cx, object->value.Get());
  JS::RootedValue value(cx);
  bool found = scope && JS_GetProperty(cx, scope, name, &value);
  JS_ClearPendingException(cx);
  JSObject* function = found && value.isObject() && JS_ObjectIsFunction(&value.toObject()) ? &value.toObject() : nullptr;
  context->ReleaseExecContext(exec);
  if (!function) return 1;
  JS::RootedObject held(cx, function);
  auto* handler = new EventHandlerScript(context, scope, name, nullptr, 0);
  int result = handler->InvokeHandler(held, event);
  // Nobody else knows the temporary handler, so nothing aborted it.
  handler->Abort();
  return result == 2 ? 2 : 1;
}

// --- SCRIPT elements ------------------------------------------------------------

Script* CreateScript(HTMLDocument* document) {
  DocumentScriptContext* context = document->GetScriptContext();
  if (!context || !context->GetWindow()) return nullptr;
  return new Script(context, context->GetWindow(), nullptr, 0);
}

int32_t AppendScriptText(Script* script, const char16_t* text, int32_t length) {
  int32_t taken = script->AppendText(text, length);
  return taken < 0 ? 0 : taken;
}

void CompileScript(Script* script) { script->CompileBuffered(); }

int32_t RunScript(Script* script) {
  ScriptContextPool* pool = GetScriptContextPool();
  if (!pool || !pool->IsUsable()) return 0;
  JS::RootedValue ignored(pool->GetJSContext());
  int result = script->Run(&ignored);
  // A run that ended in an abort has deleted its script.
  if (result == kScriptAborted) return kScriptRunGone;
  return result == kScriptWasStopped ? 1 : 0;
}

void AbortScript(Script* script) { script->Abort(); }

LoadJob* MakeScriptLoadJob(HTMLScriptElement* element, HTMLDocument* document, int32_t charset) {
  return new ScriptLoadJob(element, document, charset);
}

const ScriptElementOperations kScriptElementOperations = {
    CreateScript, AppendScriptText, CompileScript, RunScript, AbortScript, MakeScriptLoadJob,
};

// --- javascript: addresses -------------------------------------------------------

// The address's path is the script; it runs once on the window.
int32_t RunJavascriptUrl(HTMLDocument* document, const char16_t* code) {
  DocumentScriptContext* context = document ? document->GetScriptContext() : nullptr;
  if (!context || !context->GetWindow() || !code) return -1;
  int32_t length = 0;
  while (code[length]) ++length;
  auto* script = new Script(context, context->GetWindow(), code, length);
  if (RunScript(script) != kScriptRunGone) script->Abort();
  return 0;
}

PageLoadHooks g_page_load_hooks = {};

const ScriptOperations kOperations = {
    MakeContext,       DetachContext,      MakeElementObject,      ReleaseObject,
    MakeHandler,       MakeHandlerFromFunction, ReplaceHandlerText, ReplaceHandlerFunction,
    RunHandler,        ReleaseHandler,     RunPropertyHandler,
};

}  // namespace

bool InstallScriptLayer() {
  // Class contents first: every context set up later registers them.
  RegisterWindowClass();
  RegisterDocumentClass();
  RegisterElementClasses();
  RegisterElementKindClasses();
  RegisterLocationClasses();
  RegisterCollectionClass();
  RegisterStyleSheetClasses();
  bool started = StartScriptRuntime();
  SetScriptOperations(&kOperations);
  SetScriptElementOperations(&kScriptElementOperations);
  SetWindowHistory({GoInHistory, TakeBackTwo});
  // Until the form code installs its own, radios are rings of themselves
  // and a script's submit does nothing.
  static const FormControlOperations kNoFormCode{};
  if (!InstalledFormControlOperations()) InstallFormControlOperations(&kNoFormCode);
  // The page load hooks are shared with the view: keep what is installed and
  // add the javascript: runner.
  if (const PageLoadHooks* installed = GetPageLoadHooks()) g_page_load_hooks = *installed;
  g_page_load_hooks.RunJavascriptUrl = RunJavascriptUrl;
  SetPageLoadHooks(&g_page_load_hooks);
  return started;
}
