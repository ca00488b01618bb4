/*
 * Gives page scripts their document object through a table of accessors, a table of natives and a
 * resolve hook for further names. A property access arrives through CallAccessor with a negative
 * id, and GetDocumentProperty or SetDocumentProperty serves it from the HTMLDocument or hands it
 * to the BODY's script object under the same name. The document is looked up from the this value
 * on each call, so nothing about a page is held here; collections made on demand are kept as
 * properties of the document object itself. In the accessors a false return means that an engine
 * call failed or that ScriptMayContinue said no, while a missing document is a quiet success.
 * RegisterDocumentClass hands the tables and the hook to the class registry.
 */
#include "script/document_class.h"

#include <string>
#include <vector>

#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertySpec.h>

#include "document/browser.h"
#include "document/element_visitor.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "document/html_values.h"
#include "layout/control_notice.h"
#include "net/cookie_jar.h"
#include "platform/wide_string.h"
#include "url/protocol_table.h"
#include "url/url.h"
#include "script/class_support.h"
#include "script/collection_class.h"
#include "script/document_script_context.h"
#include "script/script_classes.h"
#include "script/script_runtime.h"

namespace {

// Null when the this value yields no document, so callers test it first; WriteNative takes the
// null as its cue to try the this value as a window.
HTMLDocument* ThisDocument(const JS::CallArgs& args) {
  return static_cast<HTMLDocument*>(ThisPrivate(args, kClassHTMLDocument));
}

// Null both for a null document and for one that has no script object yet, which SetObjectOrNull
// then turns into a script null.
JSObject* DocumentObject(HTMLDocument* document) {
  ScriptObject* object = document ? document->GetScriptObject() : nullptr;
  return object ? object->value.Get() : nullptr;
}

// Ids run downwards from -1 and travel as template arguments. The range from kFirstPassOn (-11) to
// -37 belongs to kPassOnNames, one id per name, which is why the next separate id is -38.
enum DocumentProperty : int {
  kTitle = -1,
  kReferrer = -2,
  kDomain = -3,
  kUrl = -4,
  kBody = -5,
  kCookie = -6,
  kWindow = -7,
  kProtocol = -8,
  kUniqueId = -9,
  kDocumentElement = -10,
  kFirstPassOn = -11,
  kFgColor = -38,
  kLocation = -39,
};

// Properties the BODY's own object answers, under the same name.
const char* const kPassOnNames[] = {
    "aLink",       "background",  "bgColor",     "link",        "text",        "vLink",       "clientWidth",
    "clientHeight", "linkColor",  "vlinkColor",  "alinkColor",  "onclick",     "ondblclick",  "onkeydown",
    "onkeypress",  "onkeyup",     "onmousedown", "onmousemove", "onmouseout",  "onmouseover", "onmouseup",
    "onfocus",     "onunfocus",   "onload",      "onunload",    "onsubmit",    "onchange",
};
constexpr int kPassOnCount = sizeof kPassOnNames / sizeof kPassOnNames[0];
// The table's size is tied to the ids: 27 names use -11 to -37, and a 28th would take -38, which
// is kFgColor. A new name therefore needs kFgColor and kLocation moved down, and a
// DOCUMENT_PASS_ON entry of its own.
static_assert(kPassOnCount == 27, "the BODY's properties");

// Turns an id back into its table name: -13 gives index 2, "bgColor". Ids on either side fall out
// of range and give null: -5 gives index -6, and -38 gives index 27.
const char* PassOnName(int id) {
  int index = kFirstPassOn - id;
  return index >= 0 && index < kPassOnCount ? kPassOnNames[index] : nullptr;
}

// Keeps the low byte of each unit, so U+00E9 stays 0xE9 but U+0141 turns into 0x41, "A". A null
// text gives an empty string.
std::string Narrow(const char16_t* text) {
  std::string narrow;
  for (const char16_t* p = text; p && *p; ++p) narrow += static_cast<char>(*p & 0xFF);
  return narrow;
}

bool GetCookie(JSContext* cx, JS::MutableHandleValue out, HTMLDocument* document) {
  const Url* url = document->GetURL();
  std::string host = Narrow(url->GetHost());
  std::string path = Narrow(url->GetPath());
  bool secure = url->GetScheme() == kSchemeHttps;
  // The first call has no buffer and serves to learn the length; the second, with the same
  // arguments, fills the text in.
  int32_t length = CookieJar::BuildCookieHeader(nullptr, host.c_str(), path.c_str(), secure);
  // One byte more than the length, all zero, so the text has room for its end and reads as empty
  // when the length is zero or negative.
  std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  if (length > 0) CookieJar::BuildCookieHeader(buffer.data(), host.c_str(), path.c_str(), secure);
  return SetScriptNarrowText(cx, out, buffer.data());
}

// The result is set to undefined before anything else, so a case that finds nothing to report can
// simply return true.
bool GetDocumentProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  HTMLDocument* document = ThisDocument(args);
  JS::MutableHandleValue out = args.rval();
  out.setUndefined();
  if (!document) return true;
  DocumentScriptContext* context = document->GetScriptContext();
  // Pass-on ids are taken out before the switch, which has no cases for them.
  if (const char* name = PassOnName(id)) {
    JS::RootedObject body(cx, ElementScriptObject(document->GetBody()));
    // A failed read leaves its exception to the calling script. Without a BODY object the property
    // reads as undefined.
    if (body && !JS_GetProperty(cx, body, name, out)) return false;
    return true;
  }
  switch (id) {
    case kTitle:
      return SetScriptText(cx, out, document->GetTitle() ? document->GetTitle() : u"");
    case kReferrer: {
      Browser* browser = document->GetBrowser();
      const char16_t* referrer = browser ? browser->GetReferrer(document) : nullptr;
      // With a browser but no referrer the script sees an empty string; without a browser the
      // property stays undefined.
      if (browser) return SetScriptText(cx, out, referrer ? referrer : u"");
      return true;
    }
    case kUrl: {
      // The text is this function's to free, and that has to wait until the script value has been
      // made from it.
      char16_t* text = document->GetURL()->ToNewString();
      bool ok = SetScriptText(cx, out, text ? text : u"");
      Url::FreeString(text);
      return ok;
    }
    case kBody:
      SetObjectOrNull(out, ElementScriptObject(document->GetBody()));
      return true;
    case kCookie:
      return GetCookie(cx, out, document);
    case kWindow:
      SetObjectOrNull(out, context ? context->GetWindow() : nullptr);
      return true;
    case kProtocol: {
      // The names carry their colon, but the fallback for a scheme not listed is plain "none".
      switch (document->GetURL()->GetScheme()) {
        case kSchemeHttp: return SetScriptNarrowText(cx, out, "http:");
        case kSchemeFtp: return SetScriptNarrowText(cx, out, "ftp:");
        case kSchemeTelnet: return SetScriptNarrowText(cx, out, "telnet:");
        case kSchemeFile: return SetScriptNarrowText(cx, out, "file:");
        case kSchemeHttps: return SetScriptNarrowText(cx, out, "https:");
        case kSchemeLocal: return SetScriptNarrowText(cx, out, "vrel:");
        case kSchemeLocals: return SetScriptNarrowText(cx, out, "vrels:");
        case kSchemeCache: return SetScriptNarrowText(cx, out, "cache:");
        default: return SetScriptNarrowText(cx, out, "none");
      }
    }
    case kUniqueId: {
      // The name is made anew on each read and is not stored on the document, so a script that
      // needs to keep it must hold on to the value.
      char name[32];
      MakeNamelessName(name, sizeof name);
      return SetScriptNarrowText(cx, out, name);
    }
    case kDocumentElement:
      // The climb stops at a quarantined frame, as "_top" does: a framed
      // page never reaches the chrome's document.
      SetObjectOrNull(out, DocumentObject(ClimbToTop(document)));
      return true;
    case kFgColor:
      // The BODY's text colour as a number 0x00RRGGBB.
      if (auto* body = document->GetBody()) out.setNumber(static_cast<double>(body->GetTextColor()));
      return true;
    case kLocation:
      SetObjectOrNull(out, context ? context->GetLocationObject() : nullptr);
      return true;
    default:
      return true;
  }
}

// A text or a number 0x00RRGGBB becomes the BODY's text colour.
bool SetForegroundColor(JSContext* cx, HTMLDocument* document, JS::HandleValue value) {
  HTMLBodyElement* body = document->GetBody();
  // Values of other types, such as true or an object, leave the colour as it was and raise no
  // error.
  if (!body || !(value.isString() || value.isNumber())) return ScriptMayContinue(cx);
  std::u16string text;
  if (value.isNumber()) {
    char16_t colour[kHtmlFormatBufferSize];
    // ToUint32 wraps and the mask drops the top byte, so -1 becomes 0xFFFFFF and 0x1FF0000 becomes
    // 0xFF0000. The number then goes the same way as a text, as an attribute value.
    FormatHtmlColor(JS::ToUint32(value.toNumber()) & 0xFFFFFF, colour);
    text = colour;
  } else {
    text = ScriptValueText(cx, value);
  }
  // The colour is stored as the BODY's text attribute, and StyleChanged follows so that the new
  // value is taken up.
  body->SetAttribute(kAttrText, text.c_str(), nullptr, 1);
  body->StyleChanged(kChangeStyle);
  return ScriptMayContinue(cx);
}

// Ids without a case here are ignored, as is any write without a document. The other paths end in
// ScriptMayContinue, whose false stops the running script.
bool SetDocumentProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  HTMLDocument* document = ThisDocument(args);
  args.rval().setUndefined();
  JS::HandleValue value = args.get(0);
  if (!document) return true;
  if (id == kFgColor) return SetForegroundColor(cx, document, value);
  if (const char* name = PassOnName(id)) {
    JS::RootedObject body(cx, ElementScriptObject(document->GetBody()));
    // The write goes through the BODY object's own property, so whatever setter it has there runs
    // just as if the script had written to document.body.
    if (body && !JS_SetProperty(cx, body, name, value)) return false;
    return ScriptMayContinue(cx);
  }
  switch (id) {
    case kTitle:
      document->SetTitle(ScriptValueText(cx, value).c_str());
      break;
    case kCookie: {
      const Url* url = document->GetURL();
      // The cookie is filed under the document's own host and path; a missing host counts as empty
      // and a missing path as "/".
      CookieJar::SetCookieWide(ScriptValueText(cx, value).c_str(), url->GetHost() ? url->GetHost() : u"",
                               url->GetPath() ? url->GetPath() : u"/");
      break;
    }
    case kLocation:
      // Just a string starts a load; assigning a number or an object does nothing.
      if (value.isString()) LoadDocumentLocation(document, ScriptValueText(cx, value).c_str());
      break;
    default:
      break;
  }
  return ScriptMayContinue(cx);
}

// The id is a template argument, so each entry gets a native of its own and no id has to be looked
// up from the name at run time. The parentheses keep the comma inside one macro argument.
#define DOCUMENT_READ_ONLY(name, id) JS_PSG(name, (CallAccessor<GetDocumentProperty, id>), JSPROP_ENUMERATE)
#define DOCUMENT_READ_WRITE(name, id)                                                                  \
  JS_PSGS(name, (CallAccessor<GetDocumentProperty, id>), (CallAccessor<SetDocumentProperty, id>), \
          JSPROP_ENUMERATE)
// Name and id come from the same index, so PassOnName gives back the very name the script used:
// index 26 is "onchange" with id -37, and -11 - (-37) is 26 again.
#define DOCUMENT_PASS_ON(index) DOCUMENT_READ_WRITE(kPassOnNames[index], kFirstPassOn - (index))
const JSPropertySpec kDocumentProperties[] = {
    DOCUMENT_READ_WRITE("title", kTitle),
    DOCUMENT_READ_ONLY("referrer", kReferrer),
    DOCUMENT_READ_WRITE("domain", kDomain),
    DOCUMENT_READ_ONLY("URL", kUrl),
    DOCUMENT_READ_ONLY("url", kUrl),
    DOCUMENT_READ_ONLY("body", kBody),
    DOCUMENT_READ_WRITE("cookie", kCookie),
    DOCUMENT_READ_ONLY("parentWindow", kWindow),
    DOCUMENT_READ_ONLY("window", kWindow),
    DOCUMENT_READ_ONLY("protocol", kProtocol),
    DOCUMENT_READ_ONLY("uniqueId", kUniqueId),
    DOCUMENT_READ_ONLY("documentElement", kDocumentElement),
    DOCUMENT_PASS_ON(0),  DOCUMENT_PASS_ON(1),  DOCUMENT_PASS_ON(2),  DOCUMENT_PASS_ON(3),
    DOCUMENT_PASS_ON(4),  DOCUMENT_PASS_ON(5),  DOCUMENT_PASS_ON(6),  DOCUMENT_PASS_ON(7),
    DOCUMENT_PASS_ON(8),  DOCUMENT_PASS_ON(9),  DOCUMENT_PASS_ON(10), DOCUMENT_PASS_ON(11),
    DOCUMENT_PASS_ON(12), DOCUMENT_PASS_ON(13), DOCUMENT_PASS_ON(14), DOCUMENT_PASS_ON(15),
    DOCUMENT_PASS_ON(16), DOCUMENT_PASS_ON(17), DOCUMENT_PASS_ON(18), DOCUMENT_PASS_ON(19),
    DOCUMENT_PASS_ON(20), DOCUMENT_PASS_ON(21), DOCUMENT_PASS_ON(22), DOCUMENT_PASS_ON(23),
    DOCUMENT_PASS_ON(24), DOCUMENT_PASS_ON(25), DOCUMENT_PASS_ON(26),
    DOCUMENT_READ_WRITE("fgColor", kFgColor),
    DOCUMENT_READ_WRITE("location", kLocation),
    JS_PS_END,
};
#undef DOCUMENT_PASS_ON
#undef DOCUMENT_READ_ONLY
#undef DOCUMENT_READ_WRITE

// Stands behind document.open: no stream is opened here, since WriteNative opens one itself when
// the document has none.
bool NothingNative(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgsFromVp(argc, vp).rval().setUndefined();
  return true;
}

// close ends a write stream that a write after the load opened.
bool CloseNative(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = ThisDocument(args);
  // While loads are pending the stream is left open, so a close called from a script in the middle
  // of a load does not cut the page short.
  if (document && document->HasWriteStream() && !document->GetPendingLoadCount()) document->CloseWriteStream();
  return true;
}

bool GetElementByIdNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNull();
  HTMLDocument* document = ThisDocument(args);
  // A non-string argument is not converted: getElementById(5) gives null even if an element has
  // the id "5".
  if (!document || !args.get(0).isString()) return true;
  std::u16string id = ScriptValueText(cx, args[0]);
  IdFinder finder(id.c_str());
  SetObjectOrNull(args.rval(), ElementScriptObject(document->Walk(&finder, nullptr)));
  return true;
}

// One collection per name, whatever its letter case: kept on the document
// object under the name in lower case behind a prefix pages do not write.
bool GetElementsByNameNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNull();
  HTMLDocument* document = ThisDocument(args);
  // A BODY is required because the collection is rooted there; without one the answer is null and
  // nothing is cached, so a later call can still succeed.
  if (!document || !args.get(0).isString() || !document->GetBody()) return true;
  std::u16string name = ScriptValueText(cx, args[0]);
  std::u16string key = u"\u0001byname:";
  // Folds A to Z and nothing else: "Foo" and "FOO" share the key ending in "byname:foo", while
  // accented letters keep their case and get separate entries.
  for (char16_t c : name) key += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
  JS::RootedObject self(cx, &args.thisv().toObject());
  JS::RootedValue cached(cx);
  if (!JS_GetUCProperty(cx, self, key.data(), key.size(), &cached)) return false;
  // A hit returns the same object as before, so scripts can compare collections or keep properties
  // on them. As the collection is live, it does not go stale.
  if (cached.isObject()) {
    args.rval().set(cached);
    return true;
  }
  // The collection gets the name as first written, not the folded key, and matches it in any case.
  JS::RootedString text(cx, args[0].toString());
  JSObject* made = ElementCollection(cx, document->GetBody(), kCollectionByName, text);
  if (!made) return true;
  JS::RootedValue value(cx, JS::ObjectValue(*made));
  // Defined without JSPROP_ENUMERATE, so a for-in loop over the document does not show the cache
  // entry.
  if (!JS_DefineUCProperty(cx, self, key.data(), key.size(), value, JSPROP_READONLY)) return false;
  args.rval().set(value);
  return true;
}

bool LoadNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = ThisDocument(args);
  if (document && args.get(0).isString()) document->NavigateToUserText(ScriptValueText(cx, args[0]).c_str(), 1);
  return ScriptMayContinue(cx);
}

// write and writeln: during the parse the text goes in at the script's
// place; afterwards it replaces the page, and the written text is parsed to
// its end before the call returns.
template <bool kLine>
bool WriteNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLDocument* document = ThisDocument(args);
  // Lets write and writeln work with a window as the this value: the document is then the one of
  // that window's context.
  if (!document && args.thisv().isObject()) {
    if (DocumentScriptContext* context = DocumentScriptContext::FromWindow(&args.thisv().toObject())) {
      document = context->GetDocument();
    }
  }
  if (!document || !CurrentScriptContext(cx) || args.length() == 0) return true;
  std::vector<std::u16string> texts;
  // Arguments are turned into text before the old page is touched, since the conversion may run
  // script code and the values belong to that page.
  for (unsigned i = 0; i < args.length(); ++i) texts.push_back(ScriptValueText(cx, args[i]));
  // Read after the conversions, so it reflects the stream as they left it. No stream means that
  // the load is over and this call replaces the page.
  bool replacing = !document->HasWriteStream();
  if (replacing) {
    document->Unload();
    // If the stream cannot be opened the texts are dropped without an error, but the old page has
    // already been unloaded.
    if (document->OpenWriteStream() != 0) return true;
  }
  for (const std::u16string& text : texts) {
    if (kLine) document->WriteLine(text.c_str());
    else document->Write(text.c_str());
  }
  // Closes just the stream opened above. One that was there before the call belongs to the running
  // parse or an earlier opener, and later text still has to go into it.
  if (replacing && document->HasWriteStream()) document->CloseWriteStream();
  return ScriptMayContinue(cx);
}

// The template argument picks the BODY's native by its place in kNames: 0 attaches, 1 detaches, 2
// fires. The arguments are handed on unchanged.
template <int kWhich>
bool BodyEventNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  static const char* const kNames[] = {"attachEvent", "detachEvent", "fireEvent"};
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return CallBodyNative(cx, args, ThisDocument(args), kNames[kWhich]);
}

const JSFunctionSpec kDocumentFunctions[] = {
    JS_FN("close", CloseNative, 0, 0),
    JS_FN("getElementById", GetElementByIdNative, 1, 0),
    JS_FN("getElementByID", GetElementByIdNative, 1, 0),
    JS_FN("getElementsByName", GetElementsByNameNative, 1, 0),
    JS_FN("load", LoadNative, 1, 0),
    JS_FN("open", NothingNative, 0, 0),
    JS_FN("write", WriteNative<false>, 0, 0),
    JS_FN("writeln", WriteNative<true>, 1, 0),
    JS_FN("attachEvent", BodyEventNative<0>, 2, 0),
    JS_FN("detachEvent", BodyEventNative<1>, 2, 0),
    JS_FN("fireEvent", BodyEventNative<2>, 2, 0),
    JS_FS_END,
};

// Named elements become read-only properties of the document.
bool ResolveDocument(JSContext* cx, JS::HandleObject object, JS::HandleId id, bool* resolved) {
  *resolved = false;
  auto* document = static_cast<HTMLDocument*>(GetEnginePrivate(object));
  // While the flag says that the script context is being made, names do not resolve, so set-up can
  // define properties on the document without a walk through the elements.
  if (!document || !id.isString() || (document->GetFlags() & kDocumentMakingScriptContext)) return true;
  JS::RootedString name_string(cx, id.toString());
  JS::RootedValue name_value(cx, JS::StringValue(name_string));
  std::u16string name = ScriptValueText(cx, name_value);
  // The classic collections, by their exact names.
  static const struct {
    const char16_t* name;
    int kind;
  } kCollections[] = {{u"images", kCollectionImages}, {u"forms", kCollectionForms},
                      {u"anchors", kCollectionAnchors}, {u"links", kCollectionAnchors},
                      {u"all", kCollectionAll}, {u"styleSheets", kCollectionStyleSheets}};
  // These come before the named elements, so an image named "forms" does not hide the forms
  // collection. The match is exact: "Images" falls through to the element search.
  for (const auto& entry : kCollections) {
    if (name != entry.name) continue;
    JSObject* made = ElementCollection(cx, document->GetBody(), entry.kind, nullptr);
    // Without a collection the name stays unresolved, and the search for a named element is not
    // tried instead.
    if (!made) return true;
    JS::RootedValue value(cx, JS::ObjectValue(*made));
    // Once defined, the property answers directly and the hook is not asked again, so repeated
    // reads give one object. "links" and "anchors" have the same kind but become two separate
    // objects.
    if (!JS_DefinePropertyById(cx, object, id, value, JSPROP_READONLY | JSPROP_ENUMERATE)) return false;
    *resolved = true;
    return true;
  }
  NameFinder finder(name.c_str());
  JSObject* found = ElementScriptObject(document->Walk(&finder, nullptr));
  if (!found) return true;
  JS::RootedValue value(cx, JS::ObjectValue(*found));
  // The name stays bound to the element found first, even if the page later gains another element
  // of that name or this one is renamed.
  if (!JS_DefinePropertyById(cx, object, id, value, JSPROP_READONLY | JSPROP_ENUMERATE)) return false;
  *resolved = true;
  return true;
}

}  // namespace

// The tables are static and outlive the call; the hook goes along with them in the same record.
void RegisterDocumentClass() {
  ScriptClassContents contents;
  contents.properties = kDocumentProperties;
  contents.functions = kDocumentFunctions;
  contents.resolve = ResolveDocument;
  SetScriptClassContents(kClassHTMLDocument, contents);
}
