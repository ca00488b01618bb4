#include "script/collection_class.h"

#include "document/html_document.h"

#include <string>

#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>
#include <jsfriendapi.h>

#include "document/html_element.h"
#include "document/html_elements.h"
#include "document/html_names.h"
#include "platform/sys.h"
#include "script/class_support.h"
#include "script/document_script_context.h"
#include "script/script_classes.h"
#include "script/style_sheet_class.h"

namespace {

constexpr uint32_t kRootSlot = 1;
constexpr uint32_t kKindSlot = 2;

HTMLElement* CollectionRoot(JSObject* collection) {
  JS::Value root = JS::GetReservedSlot(collection, kRootSlot);
  return root.isObject() ? static_cast<HTMLElement*>(GetEnginePrivate(&root.toObject())) : nullptr;
}

bool Matches(HTMLElement* element, int kind, const char16_t* name) {
  int32_t type = element->GetElementType();
  if (type == kElementTextNode) return kind == kCollectionChildNodes;
  switch (kind) {
    case kCollectionImages:
      return type == kElementImg;
    case kCollectionForms:
      return type == kElementForm;
    case kCollectionAnchors:
      return type == kElementAnchor;
    case kCollectionFrames:
      return type == kElementFrame;
    case kCollectionAll:
    case kCollectionFormControls:
    case kCollectionChildNodes:
      return true;
    case kCollectionByName: {
      const char16_t* own = element->GetName();
      return own && name && sys_wcsicmp(own, name) == 0;
    }
    default:
      return false;
  }
}

// Walks the members in document order; stops at the n-th (n >= 0) or at
// the first whose name or id is the text; answers the count otherwise.
struct Walk {
  JSContext* cx;
  JSObject* collection;
  int32_t wanted = -1;
  const char16_t* named = nullptr;
  HTMLElement* found = nullptr;
  JSObject* sheet = nullptr;
  int32_t count = 0;
  int kind = 0;
};

void WalkMembers(Walk* walk) {
  JSObject* collection = walk->collection;
  HTMLElement* root = CollectionRoot(collection);
  if (!root) return;
  JS::Value kind_value = JS::GetReservedSlot(collection, kKindSlot);
  int kind = kind_value.isInt32() ? kind_value.toInt32() : kCollectionByName;
  walk->kind = kind;
  // The page has one style sheet, which stands for every index.
  if (kind == kCollectionStyleSheets) {
    walk->count = 1;
    if (!walk->named && walk->wanted >= 0) walk->sheet = DocumentStyleSheet(walk->cx, root->GetDocument());
    return;
  }
  std::u16string name;
  if (kind_value.isString()) {
    JS::RootedValue text(walk->cx, kind_value);
    name = ScriptValueText(walk->cx, text);
  }
  auto visit = [&](HTMLElement* element) {
    if (!Matches(element, kind, name.c_str())) return false;
    if (walk->named ? element->MatchesNameOrId(walk->named) : walk->count == walk->wanted) {
      walk->found = element;
      return true;
    }
    ++walk->count;
    return false;
  };
  if (kind == kCollectionFormControls) {
    if (root->GetElementType() != kElementForm) return;
    auto* form = static_cast<HTMLFormElement*>(root);
    for (int32_t i = 0; i < form->GetControlCount(); ++i) {
      HTMLElement* control = form->GetControl(i);
      if (control && visit(control)) return;
    }
    return;
  }
  if (kind == kCollectionChildNodes) {
    for (HTMLElement* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (visit(child)) return;
    }
    return;
  }
  // Pre-order below the root, never above it.
  HTMLElement* element = root->GetFirstChild();
  while (element) {
    if (visit(element)) return;
    if (HTMLElement* child = element->GetFirstChild()) {
      element = child;
      continue;
    }
    while (element && element != root && !element->GetNextSibling()) element = element->GetParent();
    if (!element || element == root) return;
    element = element->GetNextSibling();
  }
}

JSObject* ThisCollection(const JS::CallArgs& args) {
  if (!args.thisv().isObject()) return nullptr;
  JSObject* self = &args.thisv().toObject();
  return ScriptClassIdOf(JS::GetClass(self)) == kClassCollection ? self : nullptr;
}

bool GetLength(JSContext* cx, int, const JS::CallArgs& args) {
  JSObject* self = ThisCollection(args);
  if (!self) {
    args.rval().setInt32(0);
    return true;
  }
  Walk walk{cx, self};
  WalkMembers(&walk);
  args.rval().setInt32(walk.count);
  return true;
}

bool IgnoreLength(JSContext*, int, const JS::CallArgs& args) {
  args.rval().setUndefined();
  return true;
}

const JSPropertySpec kCollectionProperties[] = {
    JS_PSGS("length", (CallAccessor<GetLength, 0>), (CallAccessor<IgnoreLength, 0>), 0),
    JS_PS_END,
};

// item(n) or item(name), namedItem(name): the member, or null.
bool Member(JSContext* cx, const JS::CallArgs& args, JSObject* self, JS::HandleValue key, bool by_name_only) {
  args.rval().setNull();
  if (!self) return true;
  Walk walk{cx, self};
  std::u16string name;
  if (!by_name_only && key.isInt32()) {
    if (key.toInt32() < 0) return true;
    walk.wanted = key.toInt32();
  } else if (key.isString()) {
    name = ScriptValueText(cx, key);
    walk.named = name.c_str();
  } else {
    return true;
  }
  WalkMembers(&walk);
  if (walk.kind == kCollectionFrames) {
    // A frame is given as the window of the document it shows.
    HTMLDocument* shown = walk.found ? walk.found->GetFrameDocument() : nullptr;
    DocumentScriptContext* context = shown ? shown->GetScriptContext() : nullptr;
    SetObjectOrNull(args.rval(), context ? context->GetWindow() : nullptr);
    return true;
  }
  SetObjectOrNull(args.rval(), walk.sheet ? walk.sheet : ElementScriptObject(walk.found));
  return true;
}

bool ItemNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return Member(cx, args, ThisCollection(args), args.get(0), false);
}

bool NamedItemNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return Member(cx, args, ThisCollection(args), args.get(0), true);
}

bool ToStringNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return SetScriptNarrowText(cx, args.rval(), "[object Collection]");
}

const JSFunctionSpec kCollectionFunctions[] = {
    JS_FN("item", ItemNative, 1, 0),
    JS_FN("namedItem", NamedItemNative, 1, 0),
    JS_FN("toString", ToStringNative, 0, 0),
    JS_FS_END,
};

// An index or a name read as a property: an accessor per id, defined on
// first use, that finds the member again on every read.
bool MemberGetter(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedValue key(cx, js::GetFunctionNativeReserved(&args.callee(), 0));
  return Member(cx, args, ThisCollection(args), key, false);
}

bool ResolveCollection(JSContext* cx, JS::HandleObject object, JS::HandleId id, bool* resolved) {
  *resolved = false;
  if (!JS::GetReservedSlot(object, kRootSlot).isObject()) return true;
  JS::RootedValue key(cx);
  if (id.isInt()) {
    key.setInt32(id.toInt());
  } else if (id.isString()) {
    bool special = false;
    for (const char* name : {"length", "item", "namedItem", "toString", "valueOf", "constructor"}) {
      bool match = false;
      if (JS_StringEqualsAscii(cx, id.toString(), name, &match) && match) special = true;
    }
    // "toString" in any case stays the function's.
    JS::RootedValue text(cx, JS::StringValue(id.toString()));
    if (special || sys_wcsicmp(ScriptValueText(cx, text).c_str(), u"tostring") == 0) return true;
    key.setString(id.toString());
  } else {
    return true;
  }
  JSFunction* function = js::NewFunctionWithReserved(cx, MemberGetter, 0, 0, "item");
  if (!function) return false;
  JS::RootedObject getter(cx, JS_GetFunctionObject(function));
  js::SetFunctionNativeReserved(getter, 0, key);
  if (!JS_DefinePropertyById(cx, object, id, getter, nullptr, JSPROP_ENUMERATE)) return false;
  *resolved = true;
  return true;
}

}  // namespace

JSObject* ElementCollection(JSContext* cx, HTMLElement* root, int kind, JS::HandleString name) {
  JSObject* root_object = ElementScriptObject(root);
  DocumentScriptContext* context = root ? CurrentScriptContext(cx) : nullptr;
  if (!root_object || !context) return nullptr;
  JS::RootedObject held_root(cx, root_object);
  JSObject* made = context->NewObject(kClassCollection);
  if (!made) return nullptr;
  JS::SetReservedSlot(made, kRootSlot, JS::ObjectValue(*held_root));
  if (kind == kCollectionByName && name) JS::SetReservedSlot(made, kKindSlot, JS::StringValue(name));
  else JS::SetReservedSlot(made, kKindSlot, JS::Int32Value(kind));
  return made;
}

void RegisterCollectionClass() {
  ScriptClassContents contents;
  contents.properties = kCollectionProperties;
  contents.functions = kCollectionFunctions;
  contents.resolve = ResolveCollection;
  SetScriptClassContents(kClassCollection, contents);
}
