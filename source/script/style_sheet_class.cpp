/*
 * Gives scripts a style sheet object with fixed answers, a rule object whose properties read
 * undefined, and the live text of a title. RegisterStyleSheetClasses hands the property tables to
 * the class registry. DocumentStyleSheet makes the sheet on first request and caches it on the
 * document's script object, so later requests get the same one. Its two collections are created
 * only when a script first names them, through ResolveSheet.
 */
#include "script/style_sheet_class.h"

#include <string>

#include <js/Object.h>
#include <js/PropertySpec.h>

#include "document/html_document.h"
#include "script/class_support.h"
#include "script/collection_class.h"
#include "script/document_script_context.h"
#include "script/script_classes.h"

namespace {

// Kept on the document's object under a name pages do not write.
constexpr char16_t kSheetKey[] = u"\u0001styleSheet";

// The values only select a case in GetSheetProperty; they reach it as template arguments of
// CallAccessor.
enum SheetProperty : int {
  kCanHaveHtml = -2,
  kDisabled = -3,
  kHref = -4,
  kIsContentEditable = -6,
  kIsDisabled = -7,
  kParentStyleSheet = -9,
  kReadOnly = -10,
  kType = -12,
  kTextAutospace = -18,
};

bool GetSheetProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  JS::MutableHandleValue out = args.rval();
  // Set first, so an id without a case reads as undefined.
  out.setUndefined();
  switch (id) {
    case kCanHaveHtml:
    case kDisabled:
    case kIsContentEditable:
    case kIsDisabled:
    case kReadOnly:
      out.setBoolean(false);
      return true;
    case kHref:
    case kParentStyleSheet:
      out.setNull();
      return true;
    case kType:
      return SetScriptNarrowText(cx, out, "text/css");
    case kTextAutospace:
      return SetScriptNarrowText(cx, out, "none");
    default:
      return true;
  }
}

// As a setter it accepts any value and drops it, so assigning to a sheet property raises no error
// even in strict mode. The rule table uses it as a getter that answers undefined.
bool IgnoreSet(JSContext*, int, const JS::CallArgs& args) {
  args.rval().setUndefined();
  return true;
}

// The parentheses around each CallAccessor keep the comma in its template arguments from splitting
// the macro argument.
#define SHEET_PROPERTY(name, id) \
  JS_PSGS(name, (CallAccessor<GetSheetProperty, id>), (CallAccessor<IgnoreSet, id>), JSPROP_ENUMERATE)
const JSPropertySpec kSheetProperties[] = {
    SHEET_PROPERTY("canHaveHTML", kCanHaveHtml),
    SHEET_PROPERTY("disabled", kDisabled),
    SHEET_PROPERTY("href", kHref),
    SHEET_PROPERTY("isContentEditable", kIsContentEditable),
    SHEET_PROPERTY("isDisabled", kIsDisabled),
    SHEET_PROPERTY("parentStyleSheet", kParentStyleSheet),
    SHEET_PROPERTY("readOnly", kReadOnly),
    SHEET_PROPERTY("type", kType),
    SHEET_PROPERTY("textAutospace", kTextAutospace),
    JS_PS_END,
};
#undef SHEET_PROPERTY

// "rules" and "imports": collections with no root, so without members.
bool ResolveSheet(JSContext* cx, JS::HandleObject object, JS::HandleId id, bool* resolved) {
  *resolved = false;
  // Symbols and integer ids are not strings, and toString must not be called on them. Returning
  // true with resolved false means the name is not provided here, while returning false signals an
  // error.
  if (!id.isString()) return true;
  bool rules = false;
  bool imports = false;
  if (!JS_StringEqualsAscii(cx, id.toString(), "rules", &rules) ||
      !JS_StringEqualsAscii(cx, id.toString(), "imports", &imports)) {
    return false;
  }
  if (!rules && !imports) return true;
  JSObject* made = RootlessCollection(cx, object, rules ? kCollectionRules : kCollectionImports);
  if (!made) return true;
  JS::RootedValue value(cx, JS::ObjectValue(*made));
  // Once defined, the property is found on the object itself, so the hook is not asked again and
  // scripts see the same collection each time.
  if (!JS_DefinePropertyById(cx, object, id, value, JSPROP_READONLY | JSPROP_ENUMERATE)) return false;
  *resolved = true;
  return true;
}

// There are no setters here, so an assignment is ignored in sloppy code and throws a TypeError in
// strict code. Flag 0 keeps the names out of enumeration.
const JSPropertySpec kRuleProperties[] = {
    JS_PSG("selectorText", (CallAccessor<IgnoreSet, -1>), 0),
    JS_PSG("readonly", (CallAccessor<IgnoreSet, -2>), 0),
    JS_PSG("style", (CallAccessor<IgnoreSet, -3>), 0),
    JS_PS_END,
};

// A TITLE object holds its document; one made with `new` holds nothing.
bool GetTitleText(JSContext* cx, int, const JS::CallArgs& args) {
  auto* document = static_cast<HTMLDocument*>(ThisPrivate(args, kClassHTMLTitleElement));
  args.rval().setUndefined();
  if (!document) return true;
  // A document with no title reads as an empty string, whereas an object without a document reads
  // as undefined.
  return SetScriptText(cx, args.rval(), document->GetTitle() ? document->GetTitle() : u"");
}

bool SetTitleText(JSContext* cx, int, const JS::CallArgs& args) {
  auto* document = static_cast<HTMLDocument*>(ThisPrivate(args, kClassHTMLTitleElement));
  args.rval().setUndefined();
  if (document) document->SetTitle(ScriptValueText(cx, args.get(0)).c_str());
  return true;
}

const JSPropertySpec kTitleProperties[] = {
    JS_PSGS("text", (CallAccessor<GetTitleText, -1>), (CallAccessor<SetTitleText, -1>), JSPROP_ENUMERATE),
    JS_PS_END,
};

}  // namespace

// Answers null when the document has no context or script object, or when a step fails. Exceptions
// from the property calls are cleared, so they don't surface in the calling script.
JSObject* DocumentStyleSheet(JSContext* cx, HTMLDocument* document) {
  DocumentScriptContext* context = document ? document->GetScriptContext() : nullptr;
  ScriptObject* holder = document ? document->GetScriptObject() : nullptr;
  if (!context || !holder || !holder->value.Get()) return nullptr;
  JS::RootedObject document_object(cx, holder->value.Get());
  JS::RootedValue cached(cx);
  // The length leaves out the terminating zero: 12 array elements give 11 characters, the control
  // character and ten letters.
  if (!JS_GetUCProperty(cx, document_object, kSheetKey, sizeof kSheetKey / sizeof kSheetKey[0] - 1, &cached)) {
    JS_ClearPendingException(cx);
    return nullptr;
  }
  if (cached.isObject()) return &cached.toObject();
  JSObject* made = context->NewObject(kClassStyleSheet);
  if (!made) return nullptr;
  JS::RootedValue value(cx, JS::ObjectValue(*made));
  // Defined without the enumerate flag, so the key does not show up when a script loops over the
  // document's properties.
  if (!JS_DefineUCProperty(cx, document_object, kSheetKey, sizeof kSheetKey / sizeof kSheetKey[0] - 1, value,
                           JSPROP_READONLY)) {
    JS_ClearPendingException(cx);
    return nullptr;
  }
  // Defining the property may trigger a collection that moves the object. The rooted value is
  // updated then, but the raw pointer in made is not.
  return &value.toObject();
}

void RegisterStyleSheetClasses() {
  ScriptClassContents sheet;
  sheet.properties = kSheetProperties;
  sheet.resolve = ResolveSheet;
  SetScriptClassContents(kClassStyleSheet, sheet);
  ScriptClassContents rule;
  rule.properties = kRuleProperties;
  SetScriptClassContents(kClassRule, rule);
  // Starts from what is already registered for the title class, so only its properties are
  // replaced. Registering that class's other contents after this call would drop the text property
  // unless they are merged the same way.
  ScriptClassContents title = GetScriptClassContents(kClassHTMLTitleElement);
  title.properties = kTitleProperties;
  SetScriptClassContents(kClassHTMLTitleElement, title);
}
