#include "script/script_classes.h"

#include <js/Class.h>
#include <js/GlobalObject.h>
#include <js/Object.h>

#include "document/html_names.h"

namespace {

WindowResolver g_window_resolver = nullptr;

// Window resolves the standard classes lazily first, then the names the
// window class knows (its document's natives and elements).
bool ResolveWindow(JSContext* cx, JS::HandleObject object, JS::HandleId id, bool* resolved) {
  // What a window defines on itself belongs to its own realm, whoever asks:
  // a page never receives an object (and through it the Function and the
  // global) of the realm of a script that looked into it first.
  JSAutoRealm realm(cx, object);
  if (!JS_ResolveStandardClass(cx, object, id, resolved)) return false;
  if (*resolved || !g_window_resolver) return true;
  return g_window_resolver(cx, object, id, resolved);
}

// Any string may name a native or an element.
bool MayResolveWindow(const JSAtomState& names, jsid id, JSObject* object) {
  return id.isString() || JS_MayResolveStandardClass(names, id, object);
}

const JSClassOps kWindowOps = {
    nullptr,  // addProperty
    nullptr,  // delProperty
    nullptr,  // enumerate
    JS_NewEnumerateStandardClasses,
    ResolveWindow,
    MayResolveWindow,
    nullptr,  // finalize
    nullptr,  // call
    nullptr,  // construct
    JS_GlobalObjectTraceHook,
};

// Every DOM class shares the do-nothing hooks (the collector never frees an
// engine object, which the engine unlinks itself) and one resolve step that
// asks the class's own, when it has one.
bool ResolveDomObject(JSContext* cx, JS::HandleObject object, JS::HandleId id, bool* resolved);

const JSClassOps kDefaultOps = {
    nullptr,  // addProperty
    nullptr,  // delProperty
    nullptr,  // enumerate
    nullptr,  // newEnumerate
    ResolveDomObject,
    nullptr,  // mayResolve
    nullptr,  // finalize
    nullptr,  // call
    nullptr,  // construct
    nullptr,  // trace
};

// Slot 0: the engine object; slot 1: a script value the object keeps (the
// element object a style or collection reads through); slot 2: what a
// collection gathers; slots 3 to 6: what a collection last found.
constexpr uint32_t kObjectFlags = JSCLASS_HAS_RESERVED_SLOTS(7);

#define DOM_CLASS(name) {name, kObjectFlags, &kDefaultOps, nullptr, nullptr, nullptr}
const JSClass kClasses[kScriptClassCount] = {
    {"Window", JSCLASS_GLOBAL_FLAGS, &kWindowOps, nullptr, nullptr, nullptr},
    DOM_CLASS("Style"),
    DOM_CLASS("HTMLElement"),
    DOM_CLASS("HTMLAnchorElement"),
    DOM_CLASS("Body"),
    DOM_CLASS("HTMLFlowElement"),
    DOM_CLASS("HTMLFormElement"),
    DOM_CLASS("HTMLFrameElement"),
    DOM_CLASS("InlineFrame"),
    DOM_CLASS("HTMLFrameSetElement"),
    DOM_CLASS("Image"),
    DOM_CLASS("HTMLTableElement"),
    DOM_CLASS("HTMLTableRowElement"),
    DOM_CLASS("HTMLTableCellElement"),
    DOM_CLASS("HTMLTitleElement"),
    DOM_CLASS("Input"),
    DOM_CLASS("Select"),
    DOM_CLASS("HTMLTextAreaElement"),
    DOM_CLASS("Option"),
    DOM_CLASS("HTMLDocument"),
    DOM_CLASS("Location"),
    DOM_CLASS("Navigator"),
    DOM_CLASS("StyleSheet"),
    DOM_CLASS("Rule"),
    DOM_CLASS("History"),
    DOM_CLASS("Event"),
    DOM_CLASS("Collection"),
};
#undef DOM_CLASS

ScriptClassContents g_contents[kScriptClassCount];

// A constructor that makes a plain object of its class, for the classes
// whose own constructor is not there.
template <int Id>
bool ConstructPlain(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JSObject* object = JS_NewObjectForConstructor(cx, &kClasses[Id], args);
  if (!object) return false;
  args.rval().setObject(*object);
  return true;
}

template <int... Ids>
struct PlainConstructorTable {
  static constexpr JSNative table[sizeof...(Ids)] = {ConstructPlain<Ids>...};
};

template <int N, int... Ids>
struct MakePlainTable : MakePlainTable<N - 1, N - 1, Ids...> {};
template <int... Ids>
struct MakePlainTable<0, Ids...> : PlainConstructorTable<Ids...> {};

using PlainTable = MakePlainTable<kScriptClassCount>;

// Registration order and prototype parent: -1 none, else the class whose
// prototype is the parent.
const struct {
  ScriptClassId id;
  int parent;
} kRegistration[] = {
    {kClassStyle, -1},
    {kClassHTMLElement, -1},
    {kClassHTMLAnchorElement, kClassHTMLElement},
    {kClassBody, kClassHTMLElement},
    {kClassHTMLFlowElement, kClassHTMLElement},
    {kClassHTMLFormElement, kClassHTMLElement},
    {kClassHTMLFrameElement, kClassHTMLElement},
    {kClassInlineFrame, kClassHTMLElement},
    {kClassHTMLFrameSetElement, kClassHTMLElement},
    {kClassImage, kClassHTMLElement},
    {kClassHTMLTableElement, kClassHTMLElement},
    {kClassHTMLTableRowElement, kClassHTMLElement},
    {kClassHTMLTableCellElement, kClassHTMLElement},
    {kClassHTMLTitleElement, kClassHTMLElement},
    {kClassInput, kClassHTMLElement},
    {kClassSelect, kClassInput},
    {kClassHTMLTextAreaElement, kClassInput},
    {kClassOption, kClassInput},
    {kClassHTMLDocument, -1},
    {kClassLocation, -1},
    {kClassNavigator, -1},
    {kClassStyleSheet, -1},
    {kClassRule, -1},
    {kClassHistory, -1},
    {kClassEvent, -1},
    {kClassCollection, -1},
};

}  // namespace

void SetWindowResolver(WindowResolver resolver) { g_window_resolver = resolver; }

namespace {

bool ResolveDomObject(JSContext* cx, JS::HandleObject object, JS::HandleId id, bool* resolved) {
  *resolved = false;
  int class_id = ScriptClassIdOf(JS::GetClass(object));
  if (class_id < 0 || !g_contents[class_id].resolve) return true;
  // As for windows: what an object defines on first use is of its own realm.
  JSAutoRealm realm(cx, object);
  return g_contents[class_id].resolve(cx, object, id, resolved);
}

}  // namespace

const ScriptClassContents& GetScriptClassContents(ScriptClassId id) { return g_contents[id]; }

void SetScriptClassContents(ScriptClassId id, const ScriptClassContents& contents) {
  if (id >= 0 && id < kScriptClassCount) g_contents[id] = contents;
}

const JSClass* GetScriptClass(ScriptClassId id) {
  return id >= 0 && id < kScriptClassCount ? &kClasses[id] : nullptr;
}

int ScriptClassIdOf(const JSClass* clasp) {
  if (clasp < &kClasses[0] || clasp >= &kClasses[kScriptClassCount]) return -1;
  return static_cast<int>(clasp - &kClasses[0]);
}

ScriptClassId ScriptClassForElementType(int32_t type) {
  switch (type) {
    case kElementAddress:
    case kElementDiv:
    case kElementHeading:
    case kElementParagraph:
      return kClassHTMLFlowElement;
    case kElementAnchor:
      return kClassHTMLAnchorElement;
    case kElementBody:
      return kClassBody;
    case kElementTextArea:
      return kClassHTMLTextAreaElement;
    case kElementForm:
      return kClassHTMLFormElement;
    case kElementFrame:
      return kClassHTMLFrameElement;
    case kElementFrameSet:
      return kClassHTMLFrameSetElement;
    case kElementIFrame:
      return kClassInlineFrame;
    case kElementImg:
      return kClassImage;
    case kElementButtonInput:  // the INPUT tag, whatever its type
      return kClassInput;
    case kElementOption:
      return kClassOption;
    case kElementSelect:
      return kClassSelect;
    case kElementStyle:
      return kClassStyle;
    case kElementTable:
      return kClassHTMLTableElement;
    case kElementTableCell:
      return kClassHTMLTableCellElement;
    case kElementTableRow:
      return kClassHTMLTableRowElement;
    default:
      return kClassHTMLElement;
  }
}

bool InitScriptClasses(JSContext* cx, JS::HandleObject global, RootedValue* prototypes) {
  for (const auto& entry : kRegistration) {
    const ScriptClassContents& contents = g_contents[entry.id];
    JS::RootedObject parent(cx, entry.parent >= 0 ? prototypes[entry.parent].Get() : nullptr);
    JSNative constructor = contents.constructor ? contents.constructor : PlainTable::table[entry.id];
    JSObject* prototype =
        JS_InitClass(cx, global, parent, &kClasses[entry.id], constructor, contents.constructor_args,
                     contents.properties, contents.functions, contents.static_properties,
                     contents.static_functions);
    if (!prototype) return false;
    prototypes[entry.id].Set(prototype);
  }
  return true;
}

void* GetEnginePrivate(JSObject* object) {
  if (!object || ScriptClassIdOf(JS::GetClass(object)) < 0) return nullptr;
  return JS::GetMaybePtrFromReservedSlot<void>(object, 0);
}
