// The script classes of the engine: Window (the global object of each
// document's scripts) and the 26 DOM classes every document context
// registers, in registration order.  Every object of them keeps the engine
// object it wraps in reserved slot 0 and never owns it.  A class's
// properties, functions and constructor are filled in by the file that
// implements it (SetScriptClassContents); until then its constructor makes a
// plain object of the class.
#pragma once

#include <cstdint>

#include <jsapi.h>

#include "script/script_runtime.h"

enum ScriptClassId : int {
  kClassWindow,
  kClassStyle,
  kClassHTMLElement,
  kClassHTMLAnchorElement,
  kClassBody,
  kClassHTMLFlowElement,
  kClassHTMLFormElement,
  kClassHTMLFrameElement,
  kClassInlineFrame,
  kClassHTMLFrameSetElement,
  kClassImage,
  kClassHTMLTableElement,
  kClassHTMLTableRowElement,
  kClassHTMLTableCellElement,
  kClassHTMLTitleElement,
  kClassInput,
  kClassSelect,
  kClassHTMLTextAreaElement,
  kClassOption,
  kClassHTMLDocument,
  kClassLocation,
  kClassNavigator,
  kClassStyleSheet,
  kClassRule,
  kClassHistory,
  kClassEvent,
  kClassCollection,
  kScriptClassCount
};

// What a class shows scripts.  Null entries are empty.
struct ScriptClassContents {
  const JSPropertySpec* properties = nullptr;
  const JSFunctionSpec* functions = nullptr;
  const JSPropertySpec* static_properties = nullptr;
  const JSFunctionSpec* static_functions = nullptr;
  JSNative constructor = nullptr;  // null: makes a plain object of the class
  unsigned constructor_args = 0;
  // Names the class defines on first use (collections, named elements).
  JSResolveOp resolve = nullptr;
};
void SetScriptClassContents(ScriptClassId id, const ScriptClassContents& contents);
const ScriptClassContents& GetScriptClassContents(ScriptClassId id);

// The window's own name resolution, after the standard classes'.
using WindowResolver = bool (*)(JSContext* cx, JS::HandleObject window, JS::HandleId id, bool* resolved);
void SetWindowResolver(WindowResolver resolver);

const JSClass* GetScriptClass(ScriptClassId id);
// The class that wraps an element, by the ElementType of its tag.
ScriptClassId ScriptClassForElementType(int32_t type);
// The id of a class, or -1 for a class that is not one of ours.
int ScriptClassIdOf(const JSClass* clasp);

// Registers the 26 DOM classes on the global (which must be the current
// realm's) with their prototype parents, storing each prototype.  False at
// the first failure.
bool InitScriptClasses(JSContext* cx, JS::HandleObject global, RootedValue* prototypes);

// The engine object behind a script object of ours (its slot 0), or null for
// an unlinked object or one of another class.
void* GetEnginePrivate(JSObject* object);
