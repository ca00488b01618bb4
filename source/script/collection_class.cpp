#include "script/collection_class.h"

#include <string>

#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>
#include <jsfriendapi.h>

#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_elements.h"
#include "document/html_names.h"
#include "platform/sys.h"
#include "script/class_support.h"
#include "script/document_script_context.h"
#include "script/form_operations.h"
#include "script/script_classes.h"
#include "script/style_sheet_class.h"

namespace {

constexpr uint32_t kRootSlot = 1;
constexpr uint32_t kKindSlot = 2;
// What the collection last counted and found, while the tree has not
// changed: the tree change count they hold for, the member count, and the
// index and object of the member last found by index (a loop over the
// indexes then walks the tree once, not once per index).
constexpr uint32_t kCacheTreeSlot = 3;
constexpr uint32_t kCacheCountSlot = 4;
constexpr uint32_t kCacheIndexSlot = 5;
constexpr uint32_t kCacheMemberSlot = 6;
// A radio ring that never comes back to its start ends after this many steps.
constexpr int32_t kMaxRingSteps = 1 << 16;

HTMLElement* CollectionRoot(JSObject* collection) {
  JS::Value root = JS::GetReservedSlot(collection, kRootSlot);
  return root.isObject() ? static_cast<HTMLElement*>(GetEnginePrivate(&root.toObject())) : nullptr;
}

int CollectionKind(JSObject* collection) {
  JS::Value kind = JS::GetReservedSlot(collection, kKindSlot);
  if (kind.isInt32()) return kind.toInt32();
  return kind.isString() ? kCollectionByName : 0;
}

bool IsRootless(int kind) { return kind == kCollectionRules || kind == kCollectionImports; }

// The element type a kind gathers, or -1 for the kinds that gather by
// another rule.
int32_t TypeOfKind(int kind) {
  switch (kind) {
    case kCollectionImages: return kElementImg;
    case kCollectionForms: return kElementForm;
    case kCollectionAnchors: return kElementAnchor;
    case kCollectionRows: return kElementTableRow;
    case kCollectionCells: return kElementTableCell;
    case kCollectionOptions: return kElementOption;
    case kCollectionFrames: return kElementFrame;
    default: return -1;
  }
}

// One pass over a collection's members in order: it stops at the n-th
// (wanted >= 0) or at the first that a name picks (named); with neither it
// counts them.
struct Walk {
  int kind = 0;
  std::u16string gathered;  // the name a by-name collection gathers
  int32_t wanted = -1;
  const char16_t* named = nullptr;
  HTMLElement* found = nullptr;
  int32_t count = 0;
};

bool IsMember(const Walk& walk, HTMLElement* element) {
  int32_t type = element->GetElementType();
  if (type == kElementTextNode) return walk.kind == kCollectionChildNodes;
  switch (walk.kind) {
    case kCollectionAll:
    case kCollectionChildNodes:
    case kCollectionRadios:
      return true;
    case kCollectionFormControls:
      return element->IsFormControl() != 0;
    case kCollectionByName: {
      const char16_t* own = element->GetName();
      return own && sys_wcsicmp(own, walk.gathered.c_str()) == 0;
    }
    default:
      return type == TypeOfKind(walk.kind);
  }
}

bool NamePicks(const Walk& walk, HTMLElement* element) {
  if (element->GetElementType() == kElementTextNode) return false;
  switch (walk.kind) {
    case kCollectionByName: {
      // The first element of the subtree with that name.
      const char16_t* own = element->GetName();
      return own && sys_wcsicmp(own, walk.named) == 0;
    }
    case kCollectionRadios: {
      // The first radio whose value is empty or is the name.
      const char16_t* value = element->GetValue();
      return !value || !*value || sys_wcsicmp(value, walk.named) == 0;
    }
    default:
      return IsMember(walk, element) && element->MatchesNameOrId(walk.named);
  }
}

// True when the walk has what it wants.
bool Offer(Walk* walk, HTMLElement* element) {
  if (walk->named) {
    if (!NamePicks(*walk, element)) return false;
  } else {
    if (!IsMember(*walk, element)) return false;
    if (walk->count != walk->wanted) {
      ++walk->count;
      return false;
    }
  }
  walk->found = element;
  return true;
}

// The element after `element` in the pre-order of start's subtree, or null.
HTMLElement* NextInSubtree(HTMLElement* element, HTMLElement* start) {
  if (HTMLElement* child = element->GetFirstChild()) return child;
  while (element && element != start && !element->GetNextSibling()) element = element->GetParent();
  if (!element || element == start) return nullptr;
  return element->GetNextSibling();
}

// The start element itself, then its descendants in pre-order; or, from a
// member already passed, the elements after it.
void WalkSubtree(Walk* walk, HTMLElement* start, HTMLElement* after = nullptr) {
  for (HTMLElement* element = after ? NextInSubtree(after, start) : start; element;
       element = NextInSubtree(element, start)) {
    if (Offer(walk, element)) return;
  }
}

// The kinds whose members depend only on the tree's shape, so what was
// found holds until the tree changes.
bool IsCacheable(int kind) {
  switch (kind) {
    case kCollectionImages:
    case kCollectionForms:
    case kCollectionAnchors:
    case kCollectionAll:
    case kCollectionRows:
    case kCollectionCells:
    case kCollectionOptions:
    case kCollectionFrames:
    case kCollectionChildNodes:
      return true;
    default:
      return false;
  }
}

// Where a walk of the kind starts.
HTMLElement* WalkStart(int kind, HTMLElement* root) {
  if (kind != kCollectionForms) return root;
  // Every FORM of the document, wherever the collection was made.
  HTMLDocument* document = root->GetDocument();
  HTMLElement* body = document ? document->GetBody() : nullptr;
  return body ? body : root;
}

// Walks on from a member already found (counted in walk->count).
void WalkMembersAfter(Walk* walk, HTMLElement* root, HTMLElement* after) {
  if (walk->kind == kCollectionChildNodes) {
    for (HTMLElement* child = after->GetNextSibling(); child; child = child->GetNextSibling()) {
      if (Offer(walk, child)) return;
    }
    return;
  }
  WalkSubtree(walk, WalkStart(walk->kind, root), after);
}

void WalkMembers(Walk* walk, HTMLElement* root) {
  switch (walk->kind) {
    case kCollectionFormControls: {
      if (root->GetElementType() != kElementForm) return;
      auto* form = static_cast<HTMLFormElement*>(root);
      for (int32_t i = 0; i < form->GetControlCount(); ++i) {
        HTMLElement* control = form->GetControl(i);
        if (control && Offer(walk, control)) return;
      }
      return;
    }
    case kCollectionChildNodes:
      for (HTMLElement* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (Offer(walk, child)) return;
      }
      return;
    case kCollectionRadios: {
      HTMLElement* radio = root;
      for (int32_t steps = 0; radio && steps < kMaxRingSteps; ++steps) {
        if (Offer(walk, radio)) return;
        radio = NextRadioOf(radio);
        if (radio == root) return;
      }
      return;
    }
    default:
      WalkSubtree(walk, WalkStart(walk->kind, root));
      return;
  }
}

// Sets up a walk of the collection; false when it has no members to walk.
bool StartWalk(JSContext* cx, JSObject* collection, Walk* walk, HTMLElement** root) {
  walk->kind = CollectionKind(collection);
  *root = CollectionRoot(collection);
  if (!*root) return false;
  JS::Value kind = JS::GetReservedSlot(collection, kKindSlot);
  if (kind.isString()) {
    JS::RootedValue text(cx, kind);
    walk->gathered = ScriptValueText(cx, text);
  }
  return true;
}

JSObject* ThisCollection(const JS::CallArgs& args) {
  if (!args.thisv().isObject()) return nullptr;
  JSObject* self = &args.thisv().toObject();
  return ScriptClassIdOf(JS::GetClass(self)) == kClassCollection ? self : nullptr;
}

// Forgets what the collection found once the tree has changed since.
void RefreshCache(JSObject* collection) {
  double now = static_cast<double>(GetTreeChangeCount());
  JS::Value held = JS::GetReservedSlot(collection, kCacheTreeSlot);
  if (held.isNumber() && held.toNumber() == now) return;
  JS::SetReservedSlot(collection, kCacheTreeSlot, JS::NumberValue(now));
  for (uint32_t slot : {kCacheCountSlot, kCacheIndexSlot, kCacheMemberSlot}) {
    JS::SetReservedSlot(collection, slot, JS::UndefinedValue());
  }
}

bool GetLength(JSContext* cx, int, const JS::CallArgs& args) {
  args.rval().setUndefined();
  JS::RootedObject self(cx, ThisCollection(args));
  if (!self) return true;
  Walk walk;
  HTMLElement* root = nullptr;
  bool walkable = StartWalk(cx, self, &walk, &root);
  if (IsRootless(walk.kind) || walk.kind == 0) return true;
  if (walk.kind == kCollectionStyleSheets) {
    args.rval().setInt32(walkable ? 1 : 0);
    return true;
  }
  bool cacheable = walkable && IsCacheable(walk.kind);
  if (cacheable) {
    RefreshCache(self);
    JS::Value counted = JS::GetReservedSlot(self, kCacheCountSlot);
    if (counted.isInt32()) {
      args.rval().set(counted);
      return true;
    }
  }
  if (walkable) WalkMembers(&walk, root);
  if (cacheable) JS::SetReservedSlot(self, kCacheCountSlot, JS::Int32Value(walk.count));
  args.rval().setInt32(walk.count);
  return true;
}

// options.length = n passes the count to the SELECT; every other length
// assignment is ignored.
bool SetLength(JSContext* cx, int, const JS::CallArgs& args) {
  args.rval().setUndefined();
  JS::RootedObject self(cx, ThisCollection(args));
  if (!self || CollectionKind(self) != kCollectionOptions) return true;
  HTMLElement* select = CollectionRoot(self);
  JS::HandleValue value = args.get(0);
  double n = value.isNumber() ? value.toNumber() : 0.5;
  if (!select || select->GetElementType() != kElementSelect || n != static_cast<double>(static_cast<int64_t>(n))) {
    return true;
  }
  if (n > 32767) n = 32767;
  if (n < -32767) n = -32767;
  if (auto set_length = GetFormControlOperations().SetSelectLength) set_length(select, static_cast<int32_t>(n));
  return true;
}

const JSPropertySpec kCollectionProperties[] = {
    JS_PSGS("length", (CallAccessor<GetLength, -1>), (CallAccessor<SetLength, -1>), JSPROP_ENUMERATE),
    JS_PS_END,
};

// The script value of what a walk found: a frame as the window of the
// document it shows, the style sheet for every index, else the element's
// object; null when there is none.
void FoundValue(JSContext* cx, const Walk& walk, HTMLElement* root, JS::MutableHandleValue out) {
  if (walk.kind == kCollectionStyleSheets) {
    SetObjectOrNull(out, DocumentStyleSheet(cx, root->GetDocument()));
    return;
  }
  if (walk.kind == kCollectionFrames) {
    HTMLDocument* shown = walk.found ? walk.found->GetFrameDocument() : nullptr;
    DocumentScriptContext* context = shown ? shown->GetScriptContext() : nullptr;
    SetObjectOrNull(out, context ? context->GetWindow() : nullptr);
    return;
  }
  SetObjectOrNull(out, ElementScriptObject(walk.found));
}

// namedItem(name): the first member the name picks; "toString" in any case
// and a name that picks nothing leave the value as it is (undefined).
void NamedMember(JSContext* cx, JS::HandleObject self, JS::HandleValue key, JS::MutableHandleValue out) {
  out.setUndefined();
  std::u16string name = key.isString() ? ScriptValueText(cx, key) : std::u16string();
  if (name.empty()) {
    out.setNull();
    return;
  }
  if (sys_wcsicmp(name.c_str(), u"tostring") == 0) return;
  Walk walk;
  HTMLElement* root = nullptr;
  if (!StartWalk(cx, self, &walk, &root) || walk.kind == kCollectionStyleSheets) return;
  walk.named = name.c_str();
  WalkMembers(&walk, root);
  if (walk.found) FoundValue(cx, walk, root, out);
}

// item(n) or item(name): the n-th member, or null; a name is namedItem's.
void Member(JSContext* cx, JS::HandleObject self, JS::HandleValue key, JS::MutableHandleValue out) {
  out.setNull();
  int kind = CollectionKind(self);
  if (kind == kCollectionRules) {
    out.setUndefined();
    return;
  }
  if (key.isString()) {
    NamedMember(cx, self, key, out);
    return;
  }
  if (!key.isInt32() || key.toInt32() < 0) return;
  Walk walk;
  HTMLElement* root = nullptr;
  if (!StartWalk(cx, self, &walk, &root)) return;
  if (walk.kind == kCollectionStyleSheets) {
    FoundValue(cx, walk, root, out);
    return;
  }
  walk.wanted = key.toInt32();
  if (!IsCacheable(walk.kind)) {
    WalkMembers(&walk, root);
    FoundValue(cx, walk, root, out);
    return;
  }
  // Go on from the member last found when it lies before the one wanted.
  RefreshCache(self);
  JS::Value counted = JS::GetReservedSlot(self, kCacheCountSlot);
  if (counted.isInt32() && walk.wanted >= counted.toInt32()) return;
  JS::Value last_index = JS::GetReservedSlot(self, kCacheIndexSlot);
  JS::Value last_member = JS::GetReservedSlot(self, kCacheMemberSlot);
  HTMLElement* last = last_member.isObject() ? static_cast<HTMLElement*>(GetEnginePrivate(&last_member.toObject())) : nullptr;
  if (last && last_index.isInt32() && last_index.toInt32() <= walk.wanted) {
    if (last_index.toInt32() == walk.wanted) {
      walk.found = last;
    } else {
      walk.count = last_index.toInt32() + 1;
      WalkMembersAfter(&walk, root, last);
    }
  } else {
    WalkMembers(&walk, root);
  }
  JSObject* found_object = ElementScriptObject(walk.found);
  if (found_object) {
    JS::SetReservedSlot(self, kCacheIndexSlot, JS::Int32Value(walk.wanted));
    JS::SetReservedSlot(self, kCacheMemberSlot, JS::ObjectValue(*found_object));
  }
  FoundValue(cx, walk, root, out);
}

bool ItemNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject self(cx, ThisCollection(args));
  args.rval().setNull();
  if (self && args.length() > 0) Member(cx, self, args[0], args.rval());
  return true;
}

bool NamedItemNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject self(cx, ThisCollection(args));
  args.rval().setNull();
  if (self) NamedMember(cx, self, args.get(0), args.rval());
  return true;
}

bool ToStringNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return SetScriptNarrowText(cx, args.rval(), "[object HTMLCollection]");
}

const JSFunctionSpec kCollectionFunctions[] = {
    JS_FN("item", ItemNative, 1, 0),
    JS_FN("namedItem", NamedItemNative, 1, 0),
    JS_FN("toString", ToStringNative, 1, 0),
    JS_FS_END,
};

// The i-th OPTION of a SELECT, or null.
HTMLElement* NthOption(HTMLElement* select, int32_t index) {
  Walk walk;
  walk.kind = kCollectionOptions;
  walk.wanted = index;
  WalkSubtree(&walk, select);
  return walk.found;
}

// options[i] = option puts that option in the i-th place (the option there
// goes), or first when there is no i-th one; options[i] = anything else
// takes the i-th option out, into the elements scripts hold.
void AssignOption(JS::HandleObject self, int32_t index, JS::HandleValue value) {
  HTMLElement* select = CollectionRoot(self);
  if (!select || select->GetElementType() != kElementSelect || index < 0) return;
  HTMLElement* option = nullptr;
  if (value.isObject() && ScriptClassIdOf(JS::GetClass(&value.toObject())) == kClassOption) {
    auto* element = static_cast<HTMLElement*>(GetEnginePrivate(&value.toObject()));
    if (element && element->GetElementType() == kElementOption) option = element;
  }
  HTMLElement* current = NthOption(select, index);
  if (!option) {
    HTMLElement* parent = current ? current->GetParent() : nullptr;
    if (!parent) return;
    parent->RemoveChild(current);
    HTMLDocument* document = select->GetDocument();
    DocumentScriptContext* context = document ? document->GetScriptContext() : nullptr;
    if (!context || !context->AdoptElement(current)) delete current;
    return;
  }
  if (option == current || option->GetDocument() != select->GetDocument()) return;
  // An option that holds the SELECT cannot go into it.
  for (HTMLElement* up = select; up; up = up->GetParent()) {
    if (up == option) return;
  }
  if (HTMLElement* parent = option->GetParent()) parent->RemoveChild(option);
  current = NthOption(select, index);
  HTMLElement* parent = current ? current->GetParent() : nullptr;
  if (!parent) {
    select->PrependChild(option);
    return;
  }
  parent->InsertChildBefore(option, current);
  parent->RemoveChild(current);
  delete current;
}

// An index or a name read as a property: an accessor per id, defined on
// first use, that finds the member again on every read and, on an options
// collection, takes assignments to indexes.
bool MemberGetter(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedValue key(cx, js::GetFunctionNativeReserved(&args.callee(), 0));
  JS::RootedObject self(cx, ThisCollection(args));
  args.rval().setUndefined();
  if (self) Member(cx, self, key, args.rval());
  return true;
}

bool MemberSetter(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::Value key = js::GetFunctionNativeReserved(&args.callee(), 0);
  JS::RootedObject self(cx, ThisCollection(args));
  args.rval().setUndefined();
  if (self && key.isInt32() && CollectionKind(self) == kCollectionOptions) {
    AssignOption(self, key.toInt32(), args.get(0));
  }
  return true;
}

JSObject* KeyedFunction(JSContext* cx, JSNative native, unsigned args, const char* name, JS::HandleValue key) {
  JSFunction* function = js::NewFunctionWithReserved(cx, native, args, 0, name);
  if (!function) return nullptr;
  JSObject* object = JS_GetFunctionObject(function);
  js::SetFunctionNativeReserved(object, 0, key);
  return object;
}

bool ResolveCollection(JSContext* cx, JS::HandleObject object, JS::HandleId id, bool* resolved) {
  *resolved = false;
  int kind = CollectionKind(object);
  if (kind == 0 || kind == kCollectionRules) return true;
  JS::RootedValue key(cx);
  if (id.isInt()) {
    key.setInt32(id.toInt());
  } else if (id.isString()) {
    // "length" is the collection's; "toString" in any case stays the
    // method; any other name is a member's only while one answers to it.
    if (kind == kCollectionImports) return true;
    key.setString(id.toString());
    std::u16string name = ScriptValueText(cx, key);
    if (name == u"length" || sys_wcsicmp(name.c_str(), u"tostring") == 0) return true;
    JS::RootedValue member(cx);
    NamedMember(cx, object, key, &member);
    if (!member.isObject()) return true;
  } else {
    return true;
  }
  JS::RootedObject getter(cx, KeyedFunction(cx, MemberGetter, 0, "item", key));
  JS::RootedObject setter(cx, getter ? KeyedFunction(cx, MemberSetter, 1, "item", key) : nullptr);
  if (!setter) return false;
  if (!JS_DefinePropertyById(cx, object, id, getter, setter, JSPROP_ENUMERATE)) return false;
  *resolved = true;
  return true;
}

}  // namespace

JSObject* ElementCollection(JSContext* cx, HTMLElement* root, int kind, JS::HandleString name) {
  JSObject* root_object = ElementScriptObject(root);
  // The collection is of the root's own document, whichever script asked.
  HTMLDocument* document = root ? root->GetDocument() : nullptr;
  DocumentScriptContext* context = document ? document->GetScriptContext() : nullptr;
  if (!root_object || !context) return nullptr;
  JS::RootedObject held_root(cx, root_object);
  JSObject* made = context->NewObject(kClassCollection);
  if (!made) return nullptr;
  JS::SetReservedSlot(made, kRootSlot, JS::ObjectValue(*held_root));
  if (kind == kCollectionByName && name) JS::SetReservedSlot(made, kKindSlot, JS::StringValue(name));
  else JS::SetReservedSlot(made, kKindSlot, JS::Int32Value(kind));
  return made;
}

JSObject* RootlessCollection(JSContext*, JSObject* near, int kind) {
  DocumentScriptContext* context = DocumentScriptContext::FromWindow(JS::GetNonCCWObjectGlobal(near));
  JSObject* made = context ? context->NewObject(kClassCollection) : nullptr;
  if (made) JS::SetReservedSlot(made, kKindSlot, JS::Int32Value(kind));
  return made;
}

void RegisterCollectionClass() {
  ScriptClassContents contents;
  contents.properties = kCollectionProperties;
  contents.functions = kCollectionFunctions;
  contents.resolve = ResolveCollection;
  SetScriptClassContents(kClassCollection, contents);
}
