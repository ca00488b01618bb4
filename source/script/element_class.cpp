/*
 * Gives page scripts their view of elements: tree links, geometry, markup and events on the
 * general element class, CSS values through a Style object, and colours and scrolling on Body. The
 * property tables bind a number into a getter and setter through CallAccessor, so one function
 * serves a whole table and picks its work by that number. Each accessor first recovers the engine
 * element from `this` and leaves the result undefined when there is none, so a wrong receiver
 * raises no error. A Style object made on demand keeps the element's script object in reserved
 * slot 1 and goes through it on each access. RegisterElementClasses has to run before
 * RegisterElementKindClasses, which reads back and partly replaces what is set here.
 */
#include "script/element_class.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertySpec.h>

#include "document/engine_event.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "document/html_values.h"
#include "layout/control_notice.h"
#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/css_value.h"
#include "layout/style_engine.h"
#include "platform/text_buffer.h"
#include "platform/wide_string.h"
#include "script/class_support.h"
#include "script/collection_class.h"
#include "script/document_script_context.h"
#include "script/script_classes.h"
#include "script/script_runtime.h"

namespace {

// The element behind `this`, for any element class.
HTMLElement* ThisElement(const JS::CallArgs& args) {
  // The range test relies on the order of ScriptClassId: ids from kClassStyle up to, but not
  // including, kClassHTMLDocument are taken to keep an HTMLElement as their private pointer, and
  // the cast below rests on that. A class added inside the range with another kind of private
  // pointer would break it. The result is also null when the object is of the right class but has
  // no element behind it, so callers need just one null test.
  if (!args.thisv().isObject()) return nullptr;
  JSObject* self = &args.thisv().toObject();
  int id = ScriptClassIdOf(JS::GetClass(self));
  if (id < kClassStyle || id >= kClassHTMLDocument) return nullptr;
  return static_cast<HTMLElement*>(GetEnginePrivate(self));
}

// --- HTMLElement ----------------------------------------------------------------

enum ElementProperty : int {
  // These numbers tie an entry of kElementProperties to its case in the getter and setter
  // switches. They are template arguments, so a new property needs a value here, a case and a
  // table entry.
  kId = -1,
  kFirstChild = -6,
  kLastChild = -7,
  kNextSibling = -8,
  kNodeName = -9,
  kNodeType = -10,
  kNodeValue = -11,
  kDocument = -12,
  kParentElement = -13,
  kParentNode = -14,
  kPreviousSibling = -15,
  kUniqueId = -16,
  kClientHeight = -18,
  kClientWidth = -19,
  kClientLeft = -20,
  kClientTop = -21,
  kInnerHTML = -46,
  kOuterHTML = -47,
  kTagName = -48,
};

// The tag name in upper case, "#text" for text.
std::string NodeName(HTMLElement* element) {
  // Text is tested first because it is named by its element type and not by a tag id.
  if (element->GetElementType() == kElementTextNode) return "#text";
  const char* name = GetTagName(element->GetTagId());
  // A tag id without a name gives an empty string, since building a std::string from a null
  // pointer is undefined.
  std::string upper = name ? name : "";
  for (char& c : upper) {
    // Just the ASCII letters change, whatever the locale: "h1" becomes "H1", with the digit left
    // as it is.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Serialises the element into a growing buffer and copies the result into a script string. The
// length is passed along, so the text need not end in a zero, and a buffer that holds no text at
// all is replaced by an empty literal. False means that the string could not be made, and the
// getter passes that on to the script engine as a failure.
bool SetMarkup(JSContext* cx, JS::MutableHandleValue out, HTMLElement* element, bool outer) {
  TextBuffer buffer(32);
  if (outer) element->WriteOuterHTML(&buffer);
  else element->WriteInnerHTML(&buffer);
  JSString* string = JS_NewUCStringCopyN(cx, buffer.GetText() ? buffer.GetText() : u"", buffer.GetLength());
  if (!string) return false;
  out.setString(string);
  return true;
}

// The result is set to undefined before anything else, so the early exit and the default case can
// simply return true. True means "no error" to the script engine; false comes back here only when
// making a string failed.
bool GetElementProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  HTMLElement* element = ThisElement(args);
  JS::MutableHandleValue out = args.rval();
  out.setUndefined();
  if (!element) return true;
  switch (id) {
    // Both names read the same id text, and an element without an id gives an empty string instead
    // of undefined.
    case kId:
    case kUniqueId:
      return SetScriptText(cx, out, element->GetId() ? element->GetId() : u"");
    // The tree links hand out the neighbour's own script object, through SetObjectOrNull, so the
    // end of a sibling list reads as null and not as undefined.
    case kFirstChild:
      SetObjectOrNull(out, ElementScriptObject(element->GetFirstChild()));
      return true;
    case kLastChild:
      SetObjectOrNull(out, ElementScriptObject(element->GetLastChild()));
      return true;
    case kNextSibling:
      SetObjectOrNull(out, ElementScriptObject(element->GetNextSibling()));
      return true;
    case kPreviousSibling:
      SetObjectOrNull(out, ElementScriptObject(element->GetPreviousSibling()));
      return true;
    case kParentElement:
    case kParentNode:
      SetObjectOrNull(out, ElementScriptObject(element->GetParent()));
      return true;
    case kNodeName:
    case kTagName:
      return SetScriptNarrowText(cx, out, NodeName(element).c_str());
    // 3 and 1 are the DOM's node type numbers for a text node and an element.
    case kNodeType:
      out.setInt32(element->GetElementType() == kElementTextNode ? 3 : 1);
      return true;
    case kNodeValue:
      out.setNull();
      return true;
    // This asks for the document's script object but does not cause one to be made: a document
    // that has none yet reads as null.
    case kDocument: {
      HTMLDocument* document = element->GetDocument();
      ScriptObject* object = document ? document->GetScriptObject() : nullptr;
      SetObjectOrNull(out, object ? object->value.Get() : nullptr);
      return true;
    }
    case kClientHeight:
      out.setInt32(element->GetBoxHeight());
      return true;
    case kClientWidth:
      out.setInt32(element->GetBoxWidth());
      return true;
    case kClientLeft:
      out.setInt32(element->GetBoxLeft());
      return true;
    case kClientTop:
      out.setInt32(element->GetBoxTop());
      return true;
    // One case serves both names; the id decides whether the element's own tag is part of the
    // text.
    case kInnerHTML:
    case kOuterHTML:
      return SetMarkup(cx, out, element, id == kOuterHTML);
    default:
      return true;
  }
}

// Only string values are taken: assigning the number 5 to id leaves the id as it was. The result
// comes from ScriptMayContinue on each path, because a native that returns false with no exception
// pending ends the running script.
bool SetElementProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  HTMLElement* element = ThisElement(args);
  args.rval().setUndefined();
  JS::HandleValue value = args.get(0);
  if (!element || !value.isString()) return ScriptMayContinue(cx);
  std::u16string text = ScriptValueText(cx, value);
  switch (id) {
    case kId:
      element->SetId(text.c_str());
      break;
    case kInnerHTML:
      element->SetInnerHTML(text.c_str());
      break;
    // Writing outer markup can replace the element itself, so nothing after the switch may use the
    // element pointer.
    case kOuterHTML:
      element->SetOuterHTML(text.c_str());
      break;
    default:
      break;
  }
  return ScriptMayContinue(cx);
}

// The parentheses around CallAccessor<...> keep the comma between its template arguments from
// splitting the macro's argument list. An entry made this way has no setter, so an assignment is
// ignored in sloppy script and throws in strict script.
#define ELEMENT_READ_ONLY(name, id) JS_PSG(name, (CallAccessor<GetElementProperty, id>), JSPROP_ENUMERATE)
#define ELEMENT_READ_WRITE(name, id)                                                                 \
  JS_PSGS(name, (CallAccessor<GetElementProperty, id>), (CallAccessor<SetElementProperty, id>), \
          JSPROP_ENUMERATE)
// Several names may share an id, as "document" and "ownerDocument" do. JS_PS_END has to stay last,
// because the engine walks the array until it meets that entry.
const JSPropertySpec kElementProperties[] = {
    ELEMENT_READ_WRITE("id", kId),
    ELEMENT_READ_ONLY("firstChild", kFirstChild),
    ELEMENT_READ_ONLY("lastChild", kLastChild),
    ELEMENT_READ_ONLY("nextSibling", kNextSibling),
    ELEMENT_READ_ONLY("nodeName", kNodeName),
    ELEMENT_READ_ONLY("tagName", kTagName),
    ELEMENT_READ_ONLY("nodeType", kNodeType),
    ELEMENT_READ_ONLY("nodeValue", kNodeValue),
    ELEMENT_READ_ONLY("document", kDocument),
    ELEMENT_READ_ONLY("ownerDocument", kDocument),
    ELEMENT_READ_ONLY("parentElement", kParentElement),
    ELEMENT_READ_ONLY("parentNode", kParentNode),
    ELEMENT_READ_ONLY("previousSibling", kPreviousSibling),
    ELEMENT_READ_ONLY("uniqueId", kUniqueId),
    ELEMENT_READ_ONLY("clientHeight", kClientHeight),
    ELEMENT_READ_ONLY("clientWidth", kClientWidth),
    ELEMENT_READ_ONLY("clientLeft", kClientLeft),
    ELEMENT_READ_ONLY("clientTop", kClientTop),
    ELEMENT_READ_WRITE("innerHTML", kInnerHTML),
    ELEMENT_READ_WRITE("outerHTML", kOuterHTML),
    JS_PS_END,
};
#undef ELEMENT_READ_ONLY
#undef ELEMENT_READ_WRITE

// Turns a script value such as "onclick" into the engine's event code. Event names are plain
// ASCII, so copying each 16-bit unit into a char keeps them whole. The callers take 0 to mean that
// there is no such event.
int32_t EventCodeOf(JSContext* cx, JS::HandleValue value) {
  std::u16string wide = ScriptValueText(cx, value);
  std::string name(wide.begin(), wide.end());
  return EventAttributeNameToCode(name.c_str());
}

// Bad input is ignored without an exception: too few arguments, an unknown event name and a
// handler that is not a function each leave the element untouched and return undefined.
bool AttachEventNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLElement* element = ThisElement(args);
  if (!element || args.length() < 2) return true;
  int32_t code = EventCodeOf(cx, args[0]);
  // The order matters: toObject may be called only on a value that is known to be an object, so
  // isObject comes before the function test.
  if (!code || !args[1].isObject() || !JS_ObjectIsFunction(&args[1].toObject())) return true;
  // The attribute name is derived back from the code, so the element gets the engine's own
  // spelling and not the text the page passed.
  element->AttachEvent(code, EventCodeToAttributeName(code), &args[1].toObject(), nullptr);
  return true;
}

// Only the event code goes to the element. A second argument, the handler, may be given but is not
// looked at or compared.
bool DetachEventNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLElement* element = ThisElement(args);
  if (!element || args.length() < 1) return true;
  if (int32_t code = EventCodeOf(cx, args[0])) element->DetachEvent(code);
  return true;
}

// The event starts out zeroed and gets nothing but its type, so handlers see no mouse or key data
// from the caller. Unlike attachEvent and detachEvent, this ends by asking ScriptMayContinue after
// the event has been posted.
bool FireEventNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLElement* element = ThisElement(args);
  if (!element || args.length() < 1) return true;
  int32_t code = EventCodeOf(cx, args[0]);
  if (!code) return true;
  EngineEvent event{};
  event.type = code;
  PostEvent(element, event);
  return ScriptMayContinue(cx);
}

// The number after each native is the function's "length" as scripts see it. It enforces nothing,
// which is why the natives test args.length() themselves.
const JSFunctionSpec kElementFunctions[] = {
    JS_FN("attachEvent", AttachEventNative, 2, 0),
    JS_FN("detachEvent", DetachEventNative, 2, 0),
    JS_FN("fireEvent", FireEventNative, 1, 0),
    JS_FS_END,
};

// Property ids can also be integers or symbols, and toString is valid only for string ids, so
// those are turned away first. The match flag counts only when the comparison itself succeeded.
bool IdIs(JSContext* cx, JS::HandleId id, const char* name) {
  if (!id.isString()) return false;
  bool match = false;
  return JS_StringEqualsAscii(cx, id.toString(), name, &match) && match;
}

// "style" is made on first use: a Style object that reaches its element
// through the element's own object, so it does nothing once the element has
// gone.
bool ResolveElement(JSContext* cx, JS::HandleObject object, JS::HandleId id, bool* resolved) {
  *resolved = false;
  // Returning true with *resolved still false tells the engine that the name is not here, and its
  // lookup goes on along the prototype chain. An object without an element takes this way out for
  // each name.
  if (!GetEnginePrivate(object)) return true;
  if (IdIs(cx, id, "childNodes")) {
    JSObject* made = ElementCollection(cx, static_cast<HTMLElement*>(GetEnginePrivate(object)),
                                       kCollectionChildNodes, nullptr);
    if (!made) return true;
    JS::RootedValue value(cx, JS::ObjectValue(*made));
    // Defining the property on the object means that later reads find it directly, without coming
    // back to this hook, and so get the same collection. It is not permanent: a script may delete
    // it, and the next read then makes it anew.
    if (!JS_DefinePropertyById(cx, object, id, value, JSPROP_READONLY | JSPROP_ENUMERATE)) return false;
    *resolved = true;
    return true;
  }
  if (!IdIs(cx, id, "style")) return true;
  // The context comes from the element object's own global and not from the running script, so a
  // script in one frame that touches an element of another gets a Style belonging to the element's
  // page.
  DocumentScriptContext* context = DocumentScriptContext::FromWindow(JS::GetNonCCWObjectGlobal(object));
  JSObject* made = context ? context->NewObject(kClassStyle) : nullptr;
  if (!made) return true;
  JS::RootedObject style(cx, made);
  // Slot 1 holds the element's script object, not the engine pointer. The collector traces the
  // slot, so the object stays alive as long as the style does, while the element behind it may go
  // and leave the object empty. StyleElement depends on this slot.
  JS::SetReservedSlot(style, 1, JS::ObjectValue(*object));
  // Unlike "childNodes", this one is also permanent, so a script can't delete it and each read
  // gives the same Style object.
  if (!JS_DefinePropertyById(cx, object, id, style, JSPROP_READONLY | JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
    return false;
  }
  *resolved = true;
  return true;
}

// --- Style --------------------------------------------------------------------------

constexpr int kMappedStyleCount = 71;
// The order carries meaning. The position is the index bound into each accessor and the index into
// the cache of CSS codes, the first two names get special treatment, and the first
// kMappedStyleCount names, "aLink" to "zIndex", are the ones looked up as CSS. A new mapped name
// goes before the divider and raises both counts.
constexpr const char* kStyleNames[] = {
    "aLink", "vLink", "backgroundAttachment", "backgroundColor", "backgroundImage", "backgroundPosition",
    "backgroundPositionx", "backgroundPositiony", "backgroundRepeat", "border", "borderBottom",
    "borderBottomColor", "borderBottomStyle", "borderBottomWidth", "borderColor", "borderLeft",
    "borderLeftColor", "borderLeftStyle", "borderLeftWidth", "borderRight", "borderRightColor",
    "borderRightStyle", "borderRightWidth", "borderStyle", "borderTop", "borderTopColor", "borderTopStyle",
    "borderTopWidth", "borderWidth", "bottom", "clear", "color", "display", "float", "font", "fontFamily",
    "fontSize", "fontStyle", "fontVariant", "fontWeight", "height", "left", "letterSpacing", "lineHeight",
    "listStyle", "listStyleImage", "listStylePosition", "listStyleType", "margin", "marginBottom",
    "marginLeft", "marginRight", "marginTop", "padding", "paddingBottom", "paddingLeft", "paddingRight",
    "paddingTop", "position", "right", "textAlign", "textDecoration", "textIndent", "textTransform", "top",
    "verticalAlign", "visibility", "whiteSpace", "width", "wordSpacing", "zIndex",
    // Names pages use that this engine does not style.
    "onOffBehavior", "behavior", "borderCollapse", "sets", "cursor", "imeMode", "layoutFlow", "layoutGrid",
    "layoutGridChar", "layoutGridLine", "layoutGridMode", "layoutGridType", "textDecorationnone",
    "textDecorationoverLine", "textDecorationunderLine", "rubyAlign", "rubyOverhang", "rubyPosition",
    "scrollbarBaseColor", "scrollbarHighlightColor", "styleFloat", "tableLayout", "clip", "direction",
    "lineBreak", "minHeight", "overFlow", "overFlowx", "overFlowy", "pageBreakAfter", "pageBreakBefore",
    "pixelBottom", "pixelHeight", "pixelLeft", "pixelRight", "pixelTop", "pixelWidth", "posBottom",
    "posHeight", "posLeft", "posRight", "posTop", "posWidth", "textAlignLast", "textAutoSpace",
    "textDecorationBlink", "textDecorationLineThrough", "textJustify", "textKashidaSpace", "textOverflow",
    "textUnderlinePosition", "wordBreak", "wordWrap", "writingMode", "zoom",
};
constexpr int kStyleCount = sizeof kStyleNames / sizeof kStyleNames[0];
// The assert guards the total only. It can't tell whether kMappedStyleCount still ends at
// "zIndex", so that number has to be kept right by hand.
static_assert(kStyleCount == 126, "the style names");

// The CSS property of a mapped name: "aLink" and "vLink" the link pseudo
// classes, else a hyphen before each capital, upper-cased.
int32_t CssPropertyOfStyle(int index) {
  // The first call looks up each mapped name and stores the codes; after that a call is one array
  // read. The callers treat a negative code as a property without a style.
  static int32_t cache[kMappedStyleCount];
  static bool filled = false;
  if (!filled) {
    for (int i = 0; i < kMappedStyleCount; ++i) {
      std::u16string name;
      if (i == 0) name = u"A:LINK";
      else if (i == 1) name = u"A:VISITED";
      else {
        // A capital gets a hyphen in front and stays as it is, while a small letter is raised:
        // "borderTopColor" becomes "BORDER-TOP-COLOR".
        for (const char* p = kStyleNames[i]; *p; ++p) {
          char c = *p;
          if (c >= 'A' && c <= 'Z') name += u'-';
          else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
          name += static_cast<char16_t>(c);
        }
        // "backgroundPositionx" and "...y" end in a lower-case axis letter.
        if (std::strncmp(kStyleNames[i], "backgroundPosition", 18) == 0 && kStyleNames[i][18]) {
          name.insert(name.size() - 1, u"-");
        }
      }
      cache[i] = LookupCssProperty(name.c_str(), static_cast<int32_t>(name.size()));
    }
    filled = true;
  }
  // Indexes from 71 up are the names without a style. They give -1, which makes the getter read
  // undefined and the setter do nothing.
  return index >= 0 && index < kMappedStyleCount ? cache[index] : -1;
}

// What an assignment tells the element: the element's code and the code for
// its children (0: none).
void StyleChangeCodes(const char* name, int32_t* element_code, int32_t* child_code) {
  // The lists share no name, so the order of the tests below does not matter. Worked through:
  // "width" is in none and gives kChangeStyle with 0, "zIndex" gives 6 with 0, "color" gives 6
  // with 13, and "fontSize" gives kChangeStyle with 14.
  static const char* const kRepaintOnly[] = {
      "aLink", "vLink", "backgroundColor", "backgroundImage", "backgroundAttachment", "backgroundPosition",
      "backgroundPositionx", "backgroundPositiony", "borderColor", "borderTopColor", "borderRightColor",
      "borderBottomColor", "borderLeftColor", "zIndex"};
  static const char* const kTextFlow[] = {
      "font", "fontFamily", "fontSize", "fontStyle", "fontVariant", "fontWeight", "letterSpacing",
      "lineHeight", "listStyle", "listStyleImage", "listStylePosition", "listStyleType", "textAlign",
      "textIndent", "textTransform", "verticalAlign", "whiteSpace", "wordSpacing"};
  *element_code = kChangeStyle;
  *child_code = 0;
  for (const char* entry : kRepaintOnly) {
    if (std::strcmp(entry, name) == 0) *element_code = 6;
  }
  // Colour and visibility are inherited in CSS, so the children have to be told as well as the
  // element.
  if (std::strcmp(name, "color") == 0 || std::strcmp(name, "visibility") == 0) {
    *element_code = 6;
    *child_code = 13;
  }
  if (std::strcmp(name, "textDecoration") == 0) *child_code = 13;
  for (const char* entry : kTextFlow) {
    if (std::strcmp(entry, name) == 0) *child_code = 14;
  }
}

// A STYLE element's own object reads that element; every other style object
// reaches its element through the element's object, whose engine pointer the
// element clears when it goes.
HTMLElement* StyleElement(const JS::CallArgs& args) {
  if (!args.thisv().isObject()) return nullptr;
  JSObject* self = &args.thisv().toObject();
  if (ScriptClassIdOf(JS::GetClass(self)) != kClassStyle) return nullptr;
  // The pointer is fetched again on each access and not stored in the style, which is what lets a
  // style outlive its element: once the element's object has been cleared, the result is null.
  if (void* own = GetEnginePrivate(self)) return static_cast<HTMLElement*>(own);
  JS::Value owner = JS::GetReservedSlot(self, 1);
  return owner.isObject() ? static_cast<HTMLElement*>(GetEnginePrivate(&owner.toObject())) : nullptr;
}

// LookupStyleRule has three outcomes here: 0 means that a value was found, 1 reads as the word
// "inherit", and anything else leaves the result undefined.
bool GetStyleProperty(JSContext* cx, int index, const JS::CallArgs& args) {
  HTMLElement* element = StyleElement(args);
  JS::MutableHandleValue out = args.rval();
  out.setUndefined();
  int32_t property = CssPropertyOfStyle(index);
  if (!element || property < 0) return true;
  CssValue value{};
  int found = element->LookupStyleRule(property, &value);
  // z-index is the one property that reads as a number. It gives 0 both when no rule sets it and
  // when it is inherited, so it has to be handled before the tests for text.
  if (property == kCssZIndex) {
    out.setInt32(found == 0 ? static_cast<int32_t>(value.words[0]) : 0);
    return true;
  }
  if (found == 1) return SetScriptNarrowText(cx, out, "inherit");
  if (found != 0) return true;
  char16_t buffer[64];
  int32_t length = FormatCssValue(buffer, property, value, 64);
  // The text and its terminating zero must fit in 64 units, so 63 is the longest length let
  // through. A negative or longer result reads as undefined and is not cut short.
  if (length < 0 || length >= 64) return true;
  buffer[length] = 0;
  return SetScriptText(cx, out, buffer);
}

// Assigning to a name the engine does not style, such as "zoom", is accepted and dropped without
// an error. The same happens for an element that has no document or whose document has no style
// engine.
bool SetStyleProperty(JSContext* cx, int index, const JS::CallArgs& args) {
  HTMLElement* element = StyleElement(args);
  args.rval().setUndefined();
  int32_t property = CssPropertyOfStyle(index);
  HTMLDocument* document = element ? element->GetDocument() : nullptr;
  if (!document || property < 0 || !document->GetStyleEngine()) return true;
  std::u16string text = ScriptValueText(cx, args.get(0));
  // The value is stored before the element is told of the change, so whatever the notice sets off
  // can already see the new value.
  document->GetStyleEngine()->SetInlineProperty(element, property, text.c_str(), document->GetURL());
  int32_t element_code = 0;
  int32_t child_code = 0;
  StyleChangeCodes(kStyleNames[index], &element_code, &child_code);
  // Only properties with a child code take the deep notice: "fontSize" goes to StyleChangedDeep,
  // "width" to StyleChanged.
  if (child_code) element->StyleChangedDeep(element_code, child_code);
  else element->StyleChanged(element_code);
  return true;
}

// A native accessor is a bare function pointer with no room for extra data, so each style name
// needs a getter and setter of its own with the index compiled in. The pack expansion writes them
// out: for index 31, "color", the entry holds CallAccessor<GetStyleProperty, 31> and its setter.
// The extra array element is the end marker.
template <size_t... I>
constexpr std::array<JSPropertySpec, sizeof...(I) + 1> MakeStyleProperties(std::index_sequence<I...>) {
  return {{JS_PSGS(kStyleNames[I], (CallAccessor<GetStyleProperty, static_cast<int>(I)>),
                   (CallAccessor<SetStyleProperty, static_cast<int>(I)>), JSPROP_ENUMERATE)...,
           JS_PS_END}};
}
const std::array<JSPropertySpec, kStyleCount + 1> kStyleProperties =
    MakeStyleProperties(std::make_index_sequence<kStyleCount>());

// --- Body -------------------------------------------------------------------------------

enum BodyProperty : int {
  kALink = -1,
  kBackground = -3,
  kBgColor = -4,
  kLink = -5,
  kScrollLeft = -7,
  kScrollTop = -8,
  kText = -9,
  kVLink = -10,
};

// The two scroll ids have no attribute and give -1. SetBodyProperty deals with them before it
// calls this, so the -1 does not reach SetAttribute.
int32_t BodyAttribute(int id) {
  switch (id) {
    case kALink:
      return kAttrAlink;
    case kBackground:
      return kAttrBackground;
    case kBgColor:
      return kAttrBgcolor;
    case kLink:
      return kAttrLink;
    case kText:
      return kAttrText;
    case kVLink:
      return kAttrVlink;
    default:
      return -1;
  }
}

// The class test alone says nothing about the C++ type, so the element type is checked too before
// the pointer is cast down to HTMLBodyElement.
HTMLBodyElement* ThisBody(const JS::CallArgs& args) {
  auto* element = static_cast<HTMLElement*>(ThisPrivate(args, kClassBody));
  return element && element->GetElementType() == kElementBody ? static_cast<HTMLBodyElement*>(element) : nullptr;
}

uint32_t BodyColor(HTMLBodyElement* body, int id) {
  switch (id) {
    case kALink: return body->GetActiveLinkColor();
    case kBgColor: return body->GetBgColor();
    case kLink: return body->GetLinkColor();
    case kText: return body->GetTextColor();
    case kVLink: return body->GetVisitedLinkColor();
    default: return 0;
  }
}

// Colours read as the BODY holds them, so a colour a script wrote reads
// back; a colour of 0 leaves the value.
bool GetBodyProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  HTMLBodyElement* body = ThisBody(args);
  JS::MutableHandleValue out = args.rval();
  out.setUndefined();
  if (!body) return true;
  HTMLDocument* document = body->GetDocument();
  // Scrolling belongs to the document and not to the BODY's attributes, so these ids leave before
  // the colour code.
  if (id == kScrollLeft || id == kScrollTop) {
    if (document) out.setInt32(id == kScrollLeft ? document->GetScrollX() : document->GetScrollY());
    return true;
  }
  // With no background the first test is already true, which returns success and leaves the result
  // undefined.
  if (id == kBackground) return !body->GetBackgroundURL() || SetScriptText(cx, out, body->GetBackgroundURL());
  uint32_t color = BodyColor(body, id);
  if (!color) return true;
  char16_t text[kHtmlFormatBufferSize];
  FormatHtmlColor(color, text);
  return SetScriptText(cx, out, text);
}

bool SetBodyProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  HTMLBodyElement* body = ThisBody(args);
  args.rval().setUndefined();
  if (!body) return true;
  HTMLDocument* document = body->GetDocument();
  JS::HandleValue value = args.get(0);
  if (id == kScrollLeft || id == kScrollTop) {
    // Scroll positions take int32 values only: 10.5 and the string "10" are both ignored.
    if (document && value.isInt32()) {
      if (id == kScrollLeft) document->SetScrollX(value.toInt32());
      else document->SetScrollY(value.toInt32());
    }
    return true;
  }
  std::u16string text = ScriptValueText(cx, value);
  // Other values of whatever type are turned into text and written as if they stood in the BODY
  // tag. The style notice follows, so the new colour or picture takes effect.
  body->SetAttribute(BodyAttribute(id), text.c_str(), nullptr, 1);
  body->StyleChanged(kChangeStyle);
  return ScriptMayContinue(cx);
}

#define BODY_PROPERTY(name, id) \
  JS_PSGS(name, (CallAccessor<GetBodyProperty, id>), (CallAccessor<SetBodyProperty, id>), JSPROP_ENUMERATE)
// Colours have two spellings that share an id, such as "vLink" and "vlinkColor", so a write
// through one is read back through the other.
const JSPropertySpec kBodyProperties[] = {
    BODY_PROPERTY("aLink", kALink),     BODY_PROPERTY("alinkColor", kALink), BODY_PROPERTY("background", kBackground),
    BODY_PROPERTY("bgColor", kBgColor), BODY_PROPERTY("link", kLink),        BODY_PROPERTY("linkColor", kLink),
    BODY_PROPERTY("scrollLeft", kScrollLeft), BODY_PROPERTY("scrollTop", kScrollTop),
    BODY_PROPERTY("text", kText),       BODY_PROPERTY("vLink", kVLink),      BODY_PROPERTY("vlinkColor", kVLink),
    JS_PS_END,
};
#undef BODY_PROPERTY

const JSFunctionSpec kBodyFunctions[] = {
    JS_FN("blur", ElementBlur, 0, 0),
    JS_FN("focus", ElementFocus, 0, 0),
    JS_FS_END,
};

}  // namespace

// blur gives the focus to the BODY of the element's document, focus to the
// element itself.
bool ElementBlur(JSContext*, unsigned argc, JS::Value* vp) {
  // The document and its BODY are both tested, since an element may have no document and a
  // document may have no BODY yet; blur then does nothing.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  HTMLElement* element = ThisElement(args);
  HTMLDocument* document = element ? element->GetDocument() : nullptr;
  if (document && document->GetBody()) document->GetBody()->SetFocus(nullptr, 0);
  return true;
}

bool ElementFocus(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  if (HTMLElement* element = ThisElement(args)) element->SetFocus(nullptr, 0);
  return true;
}

// HTMLElement and Style start from empty contents and so replace whatever was registered for them
// before. The other classes are read, changed in one or two fields and written back, which keeps
// their remaining fields.
void RegisterElementClasses() {
  ScriptClassContents element;
  element.properties = kElementProperties;
  element.functions = kElementFunctions;
  element.resolve = ResolveElement;
  SetScriptClassContents(kClassHTMLElement, element);
  // Every element class answers "style" the same way.
  for (int id = kClassHTMLAnchorElement; id < kClassHTMLDocument; ++id) {
    ScriptClassContents contents = GetScriptClassContents(static_cast<ScriptClassId>(id));
    contents.resolve = ResolveElement;
    SetScriptClassContents(static_cast<ScriptClassId>(id), contents);
  }
  ScriptClassContents body = GetScriptClassContents(kClassBody);
  body.properties = kBodyProperties;
  body.functions = kBodyFunctions;
  SetScriptClassContents(kClassBody, body);
  ScriptClassContents style;
  // The registry gets a bare pointer to the table, which stays valid because the array has static
  // storage.
  style.properties = kStyleProperties.data();
  SetScriptClassContents(kClassStyle, style);
}
