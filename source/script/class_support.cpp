/*
 * Carries values between the engine's objects and script for the DOM script classes. Text is
 * copied both ways, `this` yields an engine pointer only after a class check, and event natives
 * are forwarded to BODY. Functions returning bool follow the script engine's convention: false
 * means an exception is pending and the calling native must return false too. ScriptValueText
 * instead swallows failures.
 */
#include "script/class_support.h"

#include <js/Conversions.h>
#include <js/Object.h>

#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "script/document_script_context.h"
#include "script/script.h"
#include "script/script_classes.h"
#include "script/script_runtime.h"

std::u16string ScriptValueText(JSContext* cx, JS::HandleValue value) {
  JS::RootedString string(cx, JS::ToString(cx, value));
  if (!string) {
    // ToString can run script and throw, as it does for a symbol; clearing the exception lets the
    // caller carry on, but it cannot tell this from a real empty string.
    JS_ClearPendingException(cx);
    return std::u16string();
  }
  std::u16string units(JS_GetStringLength(string), u'\0');
  if (!JS_CopyStringChars(cx, mozilla::Range<char16_t>(units.data(), units.size()), string)) {
    JS_ClearPendingException(cx);
    return std::u16string();
  }
  return units;
}

bool SetScriptText(JSContext* cx, JS::MutableHandleValue out, const char16_t* text) {
  if (!text) {
    out.setNull();
    return true;
  }
  JSString* string = JS_NewUCStringCopyZ(cx, text);
  if (!string) return false;
  out.setString(string);
  return true;
}

bool SetScriptNarrowText(JSContext* cx, JS::MutableHandleValue out, const char* text) {
  // Unlike SetScriptText, null gives an empty string here, not the null value.
  JSString* string = JS_NewStringCopyZ(cx, text ? text : "");
  if (!string) return false;
  out.setString(string);
  return true;
}

void SetObjectOrNull(JS::MutableHandleValue out, JSObject* object) {
  if (object) out.setObject(*object);
  else out.setNull();
}

JSObject* ElementScriptObject(HTMLElement* element) {
  ScriptObject* object = element ? element->GetScriptObject() : nullptr;
  return object ? object->value.Get() : nullptr;
}

DocumentScriptContext* CurrentScriptContext(JSContext* cx) {
  ScriptContextPool* pool = GetScriptContextPool();
  ExecContext* exec = pool ? pool->GetInnermost() : nullptr;
  if (exec && exec->script && exec->script->GetContext()) return exec->script->GetContext();
  return DocumentScriptContext::FromWindow(JS::CurrentGlobalOrNull(cx));
}

void* ThisPrivate(const JS::CallArgs& args, int class_id) {
  if (!args.thisv().isObject()) return nullptr;
  JSObject* self = &args.thisv().toObject();
  // The private pointer is untyped, so the class id must match before a caller may cast it.
  if (ScriptClassIdOf(JS::GetClass(self)) != class_id) return nullptr;
  return GetEnginePrivate(self);
}

HTMLDocument* ClimbToTop(HTMLDocument* document) {
  // The step limit ends the climb even if the parent chain loops.
  for (int steps = 0; document && steps <= HTMLDocument::kMaxFrameDepth; ++steps) {
    if (document->IsQuarantined()) return document;
    HTMLDocument* parent = document->GetParentDocument();
    if (!parent) return document;
    document = parent;
  }
  return document;
}

bool CallBodyNative(JSContext* cx, const JS::CallArgs& args, HTMLDocument* document, const char* name) {
  args.rval().setUndefined();
  JS::RootedObject body(cx, document ? ElementScriptObject(document->GetBody()) : nullptr);
  if (!body) return true;
  JS::RootedValue function(cx);
  // A missing property reads as undefined without failing; the call below then throws a TypeError.
  if (!JS_GetProperty(cx, body, name, &function)) return false;
  JS::RootedValueVector values(cx);
  for (unsigned i = 0; i < args.length(); ++i) {
    if (!values.append(args[i])) return false;
  }
  return JS_CallFunctionValue(cx, body, function, values, args.rval());
}
