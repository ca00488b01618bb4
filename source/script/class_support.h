// Small pieces the DOM script classes share: strings both ways, the running
// script's context, an element's script object, and the accessor templates
// that turn one getter and setter per class into a pair per property.
#pragma once

#include <cstdint>
#include <string>

#include <jsapi.h>

class DocumentScriptContext;
class HTMLDocument;
class HTMLElement;

// The value as text ("" when it has none).
std::u16string ScriptValueText(JSContext* cx, JS::HandleValue value);
// Calls the named native of the document's BODY script object (its event
// natives) with the call's arguments; nothing without a BODY.
bool CallBodyNative(JSContext* cx, const JS::CallArgs& args, HTMLDocument* document, const char* name);
// A string of the text (null becomes the null value); false only when out of memory.
bool SetScriptText(JSContext* cx, JS::MutableHandleValue out, const char16_t* text);
bool SetScriptNarrowText(JSContext* cx, JS::MutableHandleValue out, const char* text);
void SetObjectOrNull(JS::MutableHandleValue out, JSObject* object);
// The script object of an element (made on demand), or null.
JSObject* ElementScriptObject(HTMLElement* element);
// The context of the running script, or of the current realm's window.
DocumentScriptContext* CurrentScriptContext(JSContext* cx);
// The engine object behind `this` when it is of the class, else null.
void* ThisPrivate(const JS::CallArgs& args, int class_id);

// Up the frame chain as the "_top" target climbs: never past a quarantined
// frame, so a framed page never reaches the chrome above it.
HTMLDocument* ClimbToTop(HTMLDocument* document);

// Accessor pairs: Get(cx, id, args) and Set(cx, id, args) of a class.
using ClassAccessor = bool (*)(JSContext* cx, int id, const JS::CallArgs& args);
template <ClassAccessor Accessor, int Id>
bool CallAccessor(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return Accessor(cx, Id, args);
}
