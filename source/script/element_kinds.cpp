/*
 * Adds what particular kinds of element offer to scripts: flow elements, anchors, images, forms,
 * frames and framesets, together with constructors such as `new Image()` and lazily made
 * collections. Accessors check both the script class and the engine type of `this` where they need
 * a derived class, then call the element's own setters or write the tag attribute and let the
 * element refresh. A constructed element is linked to its script object in both directions and
 * handed to the script context, which owns it from then on. The resolve hooks answer their own
 * names first and pass the rest to the hook saved from HTMLElement. RegisterElementKindClasses
 * saves that hook, so the HTMLElement class has to be registered before it runs.
 */
#include "script/element_kinds.h"

#include <string>

#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertySpec.h>

#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_elements.h"
#include "document/html_names.h"
#include "document/html_tokenizer.h"
#include "layout/control_notice.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "script/class_support.h"
#include "script/collection_class.h"
#include "script/document_script_context.h"
#include "script/element_class.h"
#include "script/form_operations.h"
#include "script/script_classes.h"
#include "script/script_runtime.h"

namespace {

// Two tests guard the downcast: ThisPrivate checks the script class, and the element type then
// shows which C++ class the pointer really has. Failing either gives null, which the accessors
// turn into an undefined result and not an error.
template <class T>
T* ThisOf(const JS::CallArgs& args, int class_id, int32_t type) {
  auto* element = static_cast<HTMLElement*>(ThisPrivate(args, class_id));
  return element && element->GetElementType() == type ? static_cast<T*>(element) : nullptr;
}

// Writes the attribute and nothing more. Where the change must show at once, the caller follows up
// with StyleChanged or FinishElement.
bool SetAttributeText(HTMLElement* element, int32_t attribute, const std::u16string& text) {
  element->SetAttribute(attribute, text.c_str(), nullptr, 1);
  return true;
}

// CopyBlockAttribute hands over a copy that this function must release, so the result of
// SetScriptText is kept until after the text is freed. A missing attribute counts as success and
// leaves the caller's undefined in place.
bool SetBlockAttribute(JSContext* cx, JS::MutableHandleValue out, HTMLElement* element, int32_t attribute) {
  char16_t* text = element->CopyBlockAttribute(attribute);
  bool ok = !text || SetScriptText(cx, out, text);
  FreeWideString(text);
  return ok;
}

// --- flow elements ---------------------------------------------------------------

bool GetFlowAlign(JSContext* cx, int, const JS::CallArgs& args) {
  // No element type is checked here because nothing beyond HTMLElement is used, so one pair of
  // accessors can serve different kinds of flow element.
  auto* element = static_cast<HTMLElement*>(ThisPrivate(args, kClassHTMLFlowElement));
  args.rval().setUndefined();
  if (!element) return true;
  switch (element->GetTextAlign()) {
    case 1: return SetScriptNarrowText(cx, args.rval(), "left");
    case 2: return SetScriptNarrowText(cx, args.rval(), "center");
    case 3: return SetScriptNarrowText(cx, args.rval(), "right");
    // This is the word "undefined" as a string, not the undefined value, which is kept for a
    // `this` that has no element.
    default: return SetScriptNarrowText(cx, args.rval(), "undefined");
  }
}

bool SetFlowAlign(JSContext* cx, int, const JS::CallArgs& args) {
  auto* element = static_cast<HTMLElement*>(ThisPrivate(args, kClassHTMLFlowElement));
  args.rval().setUndefined();
  // args.get(0) gives undefined when the argument is missing, so once this test has passed args[0]
  // is known to exist.
  if (!element || !args.get(0).isString()) return true;
  SetAttributeText(element, kAttrAlign, ScriptValueText(cx, args[0]));
  element->StyleChanged(kChangeStyle);
  return true;
}

// The -1 is a filler: the two align accessors leave their id parameter unnamed and do not use it.
const JSPropertySpec kFlowProperties[] = {
    JS_PSGS("align", (CallAccessor<GetFlowAlign, -1>), (CallAccessor<SetFlowAlign, -1>), JSPROP_ENUMERATE),
    JS_PS_END,
};

// --- anchors -------------------------------------------------------------------------

enum AnchorProperty : int { kAnchorHref = -4, kAnchorName = -6, kAnchorTabIndex = -10, kAnchorTarget = -11 };

bool GetAnchorProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  auto* anchor = ThisOf<HTMLAnchorElement>(args, kClassHTMLAnchorElement, kElementAnchor);
  args.rval().setUndefined();
  if (!anchor) return true;
  if (id == kAnchorTabIndex) {
    args.rval().setInt32(anchor->GetTabIndex());
    return true;
  }
  // With tabIndex already dealt with, target is the last one left and needs no test of its own. A
  // new text property must be added to this chain and to the one in the setter, or it would act as
  // the target.
  const char16_t* text = id == kAnchorHref ? anchor->GetHref() : id == kAnchorName ? anchor->GetName() : anchor->GetTarget();
  return SetScriptText(cx, args.rval(), text ? text : u"");
}

bool SetAnchorProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  auto* anchor = ThisOf<HTMLAnchorElement>(args, kClassHTMLAnchorElement, kElementAnchor);
  args.rval().setUndefined();
  if (!anchor) return true;
  if (id == kAnchorTabIndex) {
    // tabIndex takes int32 values only and keeps the low 16 bits as a signed number: 65537 is
    // stored as 1 and 40000 as -25536.
    if (args.get(0).isInt32()) anchor->SetTabIndex(static_cast<int16_t>(args[0].toInt32()));
    return true;
  }
  // The text properties take strings only, so assigning null or a number to href leaves the link
  // as it was.
  if (!args.get(0).isString()) return true;
  std::u16string text = ScriptValueText(cx, args[0]);
  if (id == kAnchorHref) anchor->SetHref(text.c_str());
  else if (id == kAnchorName) anchor->SetName(text.c_str());
  else anchor->SetTarget(text.c_str());
  return true;
}

#define ANCHOR_PROPERTY(name, id) \
  JS_PSGS(name, (CallAccessor<GetAnchorProperty, id>), (CallAccessor<SetAnchorProperty, id>), JSPROP_ENUMERATE)
const JSPropertySpec kAnchorProperties[] = {
    ANCHOR_PROPERTY("href", kAnchorHref),
    ANCHOR_PROPERTY("name", kAnchorName),
    ANCHOR_PROPERTY("tabIndex", kAnchorTabIndex),
    ANCHOR_PROPERTY("target", kAnchorTarget),
    JS_PS_END,
};
#undef ANCHOR_PROPERTY

// blur and focus act only on an anchor's own object.
template <JSNative Native>
bool AnchorOnly(JSContext* cx, unsigned argc, JS::Value* vp) {
  // ElementBlur and ElementFocus accept any element as `this`, so the narrower test has to be made
  // here. Both natives read their arguments from the same vp, so the forwarded call sees the same
  // receiver.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!ThisOf<HTMLAnchorElement>(args, kClassHTMLAnchorElement, kElementAnchor)) {
    args.rval().setUndefined();
    return true;
  }
  return Native(cx, argc, vp);
}

const JSFunctionSpec kAnchorFunctions[] = {
    JS_FN("blur", AnchorOnly<ElementBlur>, 0, 0),
    JS_FN("focus", AnchorOnly<ElementFocus>, 0, 0),
    JS_FS_END,
};

// --- images ---------------------------------------------------------------------------

enum ImageProperty : int {
  kImageName = -2,
  kImageAlign = -3,
  kImageAlt = -4,
  kImageHSpace = -6,
  kImageIsMap = -7,
  kImageSrc = -9,
  kImageUseMap = -10,
  kImageVSpace = -11,
  kImageWidth = -12,
  kImageHeight = -13,
};

// The keyword scripts read for an image-align index.
const char* AlignKeyword(int32_t index) {
  // Used for images and for inline frames alike. An index outside the five cases gives the string
  // "undefined", so scripts can still compare the result as text.
  switch (index) {
    case kImageAlignBottom: return "bottom";
    case kImageAlignCenter: return "center";
    case kImageAlignLeft: return "left";
    case kImageAlignRight: return "right";
    case kImageAlignTop: return "top";
    default: return "undefined";
  }
}

bool GetImageProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  auto* image = ThisOf<HTMLImageElement>(args, kClassImage, kElementImg);
  args.rval().setUndefined();
  if (!image) return true;
  switch (id) {
    case kImageName: return SetScriptText(cx, args.rval(), image->GetName() ? image->GetName() : u"");
    case kImageAlign: return SetScriptNarrowText(cx, args.rval(), AlignKeyword(image->GetAlign()));
    case kImageAlt: return SetScriptText(cx, args.rval(), image->GetAlt() ? image->GetAlt() : u"");
    // The cast reads the spacing as a signed 16-bit number, so 65535 would come out as -1.
    case kImageHSpace: args.rval().setInt32(static_cast<int16_t>(image->GetHspace())); return true;
    case kImageIsMap: args.rval().setBoolean(image->IsMap()); return true;
    case kImageSrc: return SetScriptText(cx, args.rval(), image->GetSrc() ? image->GetSrc() : u"");
    case kImageUseMap: return SetScriptText(cx, args.rval(), image->GetUseMap() ? image->GetUseMap() : u"");
    case kImageVSpace: args.rval().setInt32(static_cast<int16_t>(image->GetVspace())); return true;
    // Width and height are those of the laid-out box, while the setter writes the attribute. A
    // read straight after a write can therefore differ from the value that was written.
    case kImageWidth: args.rval().setInt32(image->GetBoxWidth()); return true;
    case kImageHeight: args.rval().setInt32(image->GetBoxHeight()); return true;
    default: return true;
  }
}

// A written attribute acts as the tag's own, then the image refreshes: a
// new src loads the picture, in the page or not.
bool SetImageProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  // The switch only picks the attribute. It stays at -1 for an id without a case, and then nothing
  // is written and the image is not refreshed.
  auto* image = ThisOf<HTMLImageElement>(args, kClassImage, kElementImg);
  args.rval().setUndefined();
  int32_t attribute = -1;
  switch (id) {
    case kImageAlign: attribute = kAttrAlign; break;
    case kImageAlt: attribute = kAttrAlt; break;
    case kImageHSpace: attribute = kAttrHspace; break;
    case kImageIsMap: attribute = kAttrIsmap; break;
    case kImageSrc: attribute = kAttrSrc; break;
    case kImageUseMap: attribute = kAttrUsemap; break;
    case kImageVSpace: attribute = kAttrVspace; break;
    case kImageWidth: attribute = kAttrWidth; break;
    case kImageHeight: attribute = kAttrHeight; break;
    default: break;
  }
  if (!image || attribute < 0) return ScriptMayContinue(cx);
  // Unlike the anchor setters this takes values that are not strings, so a width may be assigned
  // as the number 100 and goes through ScriptValueText first.
  SetAttributeText(image, attribute, ScriptValueText(cx, args.get(0)));
  // The attribute must be in place before FinishElement, which works from what the element holds,
  // and the style notice comes last so that layout follows the refreshed image.
  image->FinishElement();
  image->StyleChanged(kChangeStyle);
  return ScriptMayContinue(cx);
}

#define IMAGE_PROPERTY(name, id) \
  JS_PSGS(name, (CallAccessor<GetImageProperty, id>), (CallAccessor<SetImageProperty, id>), JSPROP_ENUMERATE)
const JSPropertySpec kImageProperties[] = {
    IMAGE_PROPERTY("name", kImageName),     IMAGE_PROPERTY("align", kImageAlign),
    IMAGE_PROPERTY("alt", kImageAlt),       IMAGE_PROPERTY("hspace", kImageHSpace),
    IMAGE_PROPERTY("isMap", kImageIsMap),   IMAGE_PROPERTY("src", kImageSrc),
    IMAGE_PROPERTY("useMap", kImageUseMap), IMAGE_PROPERTY("vspace", kImageVSpace),
    IMAGE_PROPERTY("width", kImageWidth),   IMAGE_PROPERTY("height", kImageHeight),
    JS_PS_END,
};
#undef IMAGE_PROPERTY

// --- constructors ----------------------------------------------------------------------

// `new Image()` and the other element constructors: an element of the
// running script's document, kept under the context's placeholder BODY
// until the page lets go.
using ElementMaker = HTMLElement* (*)(const HtmlToken* tag, HTMLDocument* document);

// Fits element classes whose constructor takes the tag and then the document. Its address is a
// template argument of ConstructElement, so it must keep the exact signature of ElementMaker.
template <class T>
HTMLElement* MakeTagged(const HtmlToken* tag, HTMLDocument* document) {
  return new T(tag, document);
}

// HTMLBodyElement takes its two arguments in the other order, so it can't go through MakeTagged.
HTMLElement* MakeBody(const HtmlToken* tag, HTMLDocument* document) { return new HTMLBodyElement(document, tag); }
HTMLElement* MakeGeneric(const HtmlToken*, HTMLDocument* document) { return new HTMLElement(nullptr, document); }

// Makes the script object first and the engine element second, links the two, then gives the
// element to the script context. kTag is negative for the general element, which has no tag: it
// then gets no token and no tag attributes are applied.
template <ScriptClassId kClass, int32_t kTag, ElementMaker kMake>
bool ConstructElement(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  DocumentScriptContext* context = CurrentScriptContext(cx);
  HTMLDocument* document = context ? context->GetDocument() : nullptr;
  // The prototype is taken from the call itself, so `new` on a script class that extends this one
  // gives an object of the derived class.
  JS::RootedObject object(cx, JS_NewObjectForConstructor(cx, GetScriptClass(kClass), args));
  if (!object) return false;
  args.rval().setObject(*object);
  // Without a document or a placeholder BODY the script still gets an object, but one with no
  // element behind it, whose accessors then find nothing. A document here implies a context, so
  // the context may be used without a test of its own.
  if (!document || !context->GetPlaceholderBody()) return true;
  HtmlToken token;
  if (kTag >= 0) InitTagToken(&token, kTag);
  HTMLElement* element = kMake(kTag >= 0 ? &token : nullptr, document);
  // A FRAMESET shows in place of the page only from inside the page.
  HTMLBodyElement* body = document->GetBody();
  if (body && body->GetFrameSet() == element) body->SetFrameSet(nullptr);
  // Slot 0 is where GetEnginePrivate finds the element, and the ScriptObject on the next line is
  // the way back from element to object. Both links are set before the tag attributes are applied,
  // so that code which runs from there on can get from either one to the other.
  JS::SetReservedSlot(object, 0, JS::PrivateValue(element));
  element->SetScriptObject(new ScriptObject(object));
  if (kTag >= 0) element->ApplyTagAttributes(&token, document, 1);
  // Success passes ownership to the context. On refusal the element still belongs to this function
  // and is deleted, and the reported error makes `new` throw, so the script does not receive the
  // emptied object.
  if (context->AdoptElement(element)) return true;
  delete element;
  JS_ReportErrorASCII(cx, "too many elements made by this page's scripts");
  return false;
}

// Reads the contents, changes one field and writes them back. Starting from empty contents would
// drop the properties, functions and resolve hook registered earlier.
void SetConstructor(ScriptClassId id, JSNative constructor) {
  ScriptClassContents contents = GetScriptClassContents(id);
  contents.constructor = constructor;
  SetScriptClassContents(id, contents);
}

// --- forms -------------------------------------------------------------------------------

bool GetFormProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  auto* form = ThisOf<HTMLFormElement>(args, kClassHTMLFormElement, kElementForm);
  args.rval().setUndefined();
  if (!form) return true;
  // The numbers match those in kFormProperties. A missing name reads as an empty string, while a
  // missing action, method or target reads as undefined, because SetBlockAttribute leaves the
  // result alone.
  switch (id) {
    case -2: args.rval().setInt32(form->GetControlCount()); return true;
    case -3: return SetScriptText(cx, args.rval(), form->GetName() ? form->GetName() : u"");
    case -5: return SetBlockAttribute(cx, args.rval(), form, kAttrAction);
    case -7: return SetBlockAttribute(cx, args.rval(), form, kAttrMethod);
    case -8: return SetBlockAttribute(cx, args.rval(), form, kAttrTarget);
    default: return true;
  }
}

bool SetFormProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  auto* form = ThisOf<HTMLFormElement>(args, kClassHTMLFormElement, kElementForm);
  args.rval().setUndefined();
  if (!form || !args.get(0).isString()) return true;
  std::u16string text = ScriptValueText(cx, args[0]);
  // The name goes through the form's own setter and the other two are written as tag attributes.
  // Ids other than these three change nothing.
  if (id == -3) form->SetName(text.c_str());
  else if (id == -5) SetAttributeText(form, kAttrAction, text);
  else if (id == -7) SetAttributeText(form, kAttrMethod, text);
  return true;
}

// "length" and "target" have no setter, so they can be read but not assigned.
const JSPropertySpec kFormProperties[] = {
    JS_PSG("length", (CallAccessor<GetFormProperty, -2>), JSPROP_ENUMERATE),
    JS_PSGS("name", (CallAccessor<GetFormProperty, -3>), (CallAccessor<SetFormProperty, -3>), JSPROP_ENUMERATE),
    JS_PSGS("action", (CallAccessor<GetFormProperty, -5>), (CallAccessor<SetFormProperty, -5>), JSPROP_ENUMERATE),
    JS_PSGS("method", (CallAccessor<GetFormProperty, -7>), (CallAccessor<SetFormProperty, -7>), JSPROP_ENUMERATE),
    JS_PSG("target", (CallAccessor<GetFormProperty, -8>), JSPROP_ENUMERATE),
    JS_PS_END,
};

// submit goes through the form's own submission: when that replaces the
// form's own page the running script ends there.  reset is the form's reset.
bool SubmitNative(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  auto* form = ThisOf<HTMLFormElement>(args, kClassHTMLFormElement, kElementForm);
  // A form that is in no document has nowhere to submit to, so the call does nothing and the
  // script goes on.
  if (!form || !form->GetDocument()) return true;
  auto submit = GetFormControlOperations().SubmitForm;
  // False with no exception pending stops the script in a way that it can't catch; that is how a
  // result of 1 ends it. With no submit operation installed the script simply carries on. The form
  // is not used after the call, since its page may be gone by then.
  return !(submit && submit(form) == 1);
}

bool ResetNative(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  if (auto* form = ThisOf<HTMLFormElement>(args, kClassHTMLFormElement, kElementForm)) form->Reset();
  return true;
}

// Both functions report a length of 1 to scripts, though neither native reads an argument.
const JSFunctionSpec kFormFunctions[] = {
    JS_FN("submit", SubmitNative, 1, 0),
    JS_FN("reset", ResetNative, 1, 0),
    JS_FS_END,
};

// "elements" is the form's controls; a control's name is a property of the
// form; every other name goes to the element's own resolve.
JSResolveOp g_element_resolve = nullptr;

// Runs when a script asks a form for a name that the object does not have yet. Controls are looked
// at before the general hook, so a control named "style" hides the form's Style object.
bool ResolveForm(JSContext* cx, JS::HandleObject object, JS::HandleId id, bool* resolved) {
  *resolved = false;
  auto* form = static_cast<HTMLElement*>(GetEnginePrivate(object));
  if (form && form->GetElementType() == kElementForm && id.isString()) {
    bool is_elements = false;
    // A failed comparison is an error and not a mismatch, so false is returned and the engine
    // handles the failure.
    if (!JS_StringEqualsAscii(cx, id.toString(), "elements", &is_elements)) return false;
    JSObject* found = nullptr;
    if (is_elements) {
      found = ElementCollection(cx, form, kCollectionFormControls, nullptr);
    } else {
      JS::RootedValue text(cx, JS::StringValue(id.toString()));
      std::u16string name = ScriptValueText(cx, text);
      auto* as_form = static_cast<HTMLFormElement*>(form);
      // The search stops at the first control whose name matches, ignoring case. For a group of
      // radio buttons with one name, `form.choice` is therefore the first button and not a list. A
      // control that yields no script object does not end the search.
      for (int32_t i = 0; i < as_form->GetControlCount() && !found; ++i) {
        HTMLElement* control = as_form->GetControl(i);
        if (control && control->GetName() && sys_wcsicmp(control->GetName(), name.c_str()) == 0) {
          found = ElementScriptObject(control);
        }
      }
    }
    if (found) {
      JS::RootedValue value(cx, JS::ObjectValue(*found));
      // The answer is fixed on the form once it has been found: a control renamed later is still
      // reached by the name first used. Names that have not been found yet are searched again at
      // each read.
      if (!JS_DefinePropertyById(cx, object, id, value, JSPROP_READONLY | JSPROP_ENUMERATE)) return false;
      *resolved = true;
      return true;
    }
  }
  return g_element_resolve ? g_element_resolve(cx, object, id, resolved) : true;
}

// --- frames ------------------------------------------------------------------------------

enum FrameProperty : int {
  kFrameSrc = 1,
  kFrameName,
  kFrameNoResize,
  kFrameDocument,
  kFrameScrolling,
  kFrameMarginWidth,
  kFrameMarginHeight,
  kFrameBorder,
  kFrameAlign,
  kFrameWidth,
};

// FRAME and IFRAME have separate script classes but share these accessors, so both pairings of
// class and type are tried. The pointer has the common base type; inline-only members need a
// further cast.
HTMLFrameElement* ThisFrame(const JS::CallArgs& args) {
  if (auto* frame = ThisOf<HTMLFrameElement>(args, kClassHTMLFrameElement, kElementFrame)) return frame;
  return ThisOf<HTMLFrameElement>(args, kClassInlineFrame, kElementIFrame);
}

bool GetFrameProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  HTMLFrameElement* frame = ThisFrame(args);
  args.rval().setUndefined();
  if (!frame) return true;
  switch (id) {
    case kFrameSrc: return SetScriptText(cx, args.rval(), frame->GetSrc() ? frame->GetSrc() : u"");
    case kFrameName: return SetScriptText(cx, args.rval(), frame->GetName() ? frame->GetName() : u"");
    case kFrameNoResize: return SetScriptNarrowText(cx, args.rval(), "false");
    case kFrameScrolling: return SetScriptText(cx, args.rval(), frame->GetScrolling() ? frame->GetScrolling() : u"");
    case kFrameMarginWidth: args.rval().setInt32(frame->GetMarginWidth()); return true;
    case kFrameMarginHeight: args.rval().setInt32(frame->GetMarginHeight()); return true;
    case kFrameBorder: args.rval().setInt32(frame->GetFrameBorderFlag() ? 1 : 0); return true;
    case kFrameAlign:
      return SetScriptNarrowText(cx, args.rval(), AlignKeyword(static_cast<HTMLIFrameElement*>(frame)->GetAlign()));
    case kFrameDocument: {
      HTMLDocument* shown = frame->GetFrameDocument();
      ScriptObject* object = shown ? shown->GetScriptObject() : nullptr;
      // The call is made for its effect: asking the shown document for its script context can
      // create its script object, which is why the object is fetched a second time below. If there
      // is still none, the property reads as null.
      if (shown && !object) shown->GetScriptContext();
      object = shown ? shown->GetScriptObject() : nullptr;
      SetObjectOrNull(args.rval(), object ? object->value.Get() : nullptr);
      return true;
    }
    default: return true;
  }
}

// A new src, scrolling or border takes effect through the frame's refresh,
// which loads a changed source.
bool SetFrameProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  HTMLFrameElement* frame = ThisFrame(args);
  args.rval().setUndefined();
  JS::HandleValue value = args.get(0);
  if (!frame) return ScriptMayContinue(cx);
  bool inline_frame = frame->GetElementType() == kElementIFrame;
  // The border is handled apart because it takes numbers, while the other frame properties take
  // strings only.
  if (id == kFrameBorder) {
    if (!value.isNumber()) return ScriptMayContinue(cx);
    int32_t border = 1;
    if (!JS::ToInt32(cx, value, &border)) border = 1;
    // Only zero or not zero matters in the end, but the two kinds get there differently. An inline
    // frame clamps to 0..255, so 256 becomes 255 and turns the border on, and -5 becomes 0 and
    // turns it off. A FRAME keeps the low byte, so 256 becomes 0, which is off, and -5 becomes
    // 251, which is on.
    border = inline_frame ? (border < 0 ? 0 : border > 255 ? 255 : border) : (border & 0xFF);
    frame->SetFrameBorder(border != 0);
    frame->FinishElement();
    return ScriptMayContinue(cx);
  }
  if (!value.isString()) return ScriptMayContinue(cx);
  std::u16string text = ScriptValueText(cx, value);
  switch (id) {
    // The source is stored first and FinishElement then acts on it; without that second call the
    // frame would go on showing the old page.
    case kFrameSrc:
      frame->SetSrc(text.c_str());
      frame->FinishElement();
      break;
    case kFrameScrolling:
      frame->SetScrolling(text.c_str());
      frame->FinishElement();
      break;
    // The margins are just stored, without the refresh that src, scrolling and the border get.
    case kFrameMarginWidth: frame->SetMarginWidth(text.c_str()); break;
    case kFrameMarginHeight: frame->SetMarginHeight(text.c_str()); break;
    // Align exists on HTMLIFrameElement alone, so the element type must be known before the cast;
    // for a plain FRAME the assignment is ignored.
    case kFrameAlign:
      if (inline_frame) static_cast<HTMLIFrameElement*>(frame)->SetAlign(text.c_str());
      break;
    default: break;
  }
  return ScriptMayContinue(cx);
}

#define FRAME_PROPERTY(name, id) \
  JS_PSGS(name, (CallAccessor<GetFrameProperty, id>), (CallAccessor<SetFrameProperty, id>), JSPROP_ENUMERATE)
#define FRAME_READ_ONLY(name, id) JS_PSG(name, (CallAccessor<GetFrameProperty, id>), JSPROP_ENUMERATE)
// "location" is a second name for src, so assigning either one loads a new page into the frame.
const JSPropertySpec kFrameProperties[] = {
    FRAME_PROPERTY("src", kFrameSrc),
    FRAME_PROPERTY("location", kFrameSrc),
    FRAME_PROPERTY("scrolling", kFrameScrolling),
    FRAME_READ_ONLY("name", kFrameName),
    FRAME_PROPERTY("marginWidth", kFrameMarginWidth),
    FRAME_PROPERTY("marginHeight", kFrameMarginHeight),
    FRAME_PROPERTY("frameBorder", kFrameBorder),
    FRAME_READ_ONLY("noResize", kFrameNoResize),
    JS_PS_END,
};
// Inline frames have a table of their own because they add "document", "align" and the size names,
// and have neither "location" nor "noResize".
const JSPropertySpec kInlineFrameProperties[] = {
    FRAME_PROPERTY("src", kFrameSrc),
    FRAME_PROPERTY("scrolling", kFrameScrolling),
    FRAME_READ_ONLY("name", kFrameName),
    FRAME_PROPERTY("marginWidth", kFrameMarginWidth),
    FRAME_PROPERTY("marginHeight", kFrameMarginHeight),
    FRAME_PROPERTY("frameBorder", kFrameBorder),
    FRAME_READ_ONLY("document", kFrameDocument),
    FRAME_PROPERTY("align", kFrameAlign),
    FRAME_PROPERTY("height", kFrameWidth),
    FRAME_PROPERTY("width", kFrameWidth),
    JS_PS_END,
};
#undef FRAME_READ_ONLY
#undef FRAME_PROPERTY

// A FRAMESET's column and row counts.
bool GetFrameSetProperty(JSContext*, int id, const JS::CallArgs& args) {
  auto* frameset = ThisOf<HTMLFrameSetElement>(args, kClassHTMLFrameSetElement, kElementFrameSet);
  args.rval().setUndefined();
  // Id -1 is the column count and the other id, -2, the row count. The cast makes the result a
  // signed 16-bit number.
  if (frameset) args.rval().setInt32(static_cast<int16_t>(id == -1 ? frameset->GetColCount() : frameset->GetRowCount()));
  return true;
}

bool SetFrameSetProperty(JSContext*, int id, const JS::CallArgs& args) {
  auto* frameset = ThisOf<HTMLFrameSetElement>(args, kClassHTMLFrameSetElement, kElementFrameSet);
  args.rval().setUndefined();
  if (!frameset || !args.get(0).isInt32()) return true;
  // The low 16 bits are kept: 65537 becomes 1, and -1 becomes 65535, which the cast in the getter
  // turns back into -1.
  int32_t count = args[0].toInt32() & 0xFFFF;
  if (id == -1) frameset->SetColCount(count);
  else frameset->SetRowCount(count);
  // The new count takes effect through the frameset's refresh, so it has to be set before this
  // call.
  frameset->FinishElement();
  return true;
}

const JSPropertySpec kFrameSetProperties[] = {
    JS_PSGS("cols", (CallAccessor<GetFrameSetProperty, -1>), (CallAccessor<SetFrameSetProperty, -1>), JSPROP_ENUMERATE),
    JS_PSGS("rows", (CallAccessor<GetFrameSetProperty, -2>), (CallAccessor<SetFrameSetProperty, -2>), JSPROP_ENUMERATE),
    JS_PS_END,
};

// A table's "rows", a row's "cells" and a select's "options": live
// collections over the element; other names go to the element's resolve.
template <int kKind>
bool ResolveWithCollection(JSContext* cx, JS::HandleObject object, JS::HandleId id, bool* resolved) {
  // The name is chosen at compile time from the kind. The last arm catches whatever is neither
  // rows nor cells, so a further kind of collection needs an arm of its own or it would answer to
  // "options".
  static const char* const kName = kKind == kCollectionRows ? "rows" : kKind == kCollectionCells ? "cells" : "options";
  *resolved = false;
  auto* element = static_cast<HTMLElement*>(GetEnginePrivate(object));
  bool match = false;
  if (element && id.isString() && JS_StringEqualsAscii(cx, id.toString(), kName, &match) && match) {
    JSObject* made = ElementCollection(cx, element, kKind, nullptr);
    // When no collection can be made, the name is left unresolved and the script reads undefined.
    if (!made) return true;
    JS::RootedValue value(cx, JS::ObjectValue(*made));
    // Once defined, the collection is found on the object without this hook, so repeated reads of
    // `table.rows` give the same object. Since it is live, keeping it does not freeze its
    // contents.
    if (!JS_DefinePropertyById(cx, object, id, value, JSPROP_READONLY | JSPROP_ENUMERATE)) return false;
    *resolved = true;
    return true;
  }
  return g_element_resolve ? g_element_resolve(cx, object, id, resolved) : true;
}

void SetProperties(ScriptClassId id, const JSPropertySpec* properties) {
  ScriptClassContents contents = GetScriptClassContents(id);
  contents.properties = properties;
  SetScriptClassContents(id, contents);
}

}  // namespace

// Has to run after RegisterElementClasses. That function builds the HTMLElement contents from
// scratch, which would drop the constructor set here, and its loop would put the general resolve
// hook back over the ones for forms, tables, rows and selects.
void RegisterElementKindClasses() {
  SetProperties(kClassHTMLFlowElement, kFlowProperties);
  SetProperties(kClassHTMLAnchorElement, kAnchorProperties);
  SetProperties(kClassImage, kImageProperties);
  SetProperties(kClassHTMLFormElement, kFormProperties);
  SetProperties(kClassHTMLFrameElement, kFrameProperties);
  SetProperties(kClassInlineFrame, kInlineFrameProperties);
  SetProperties(kClassHTMLFrameSetElement, kFrameSetProperties);
  // The general element is the one constructor without a tag; -1 tells ConstructElement to skip
  // the token.
  SetConstructor(kClassHTMLElement, ConstructElement<kClassHTMLElement, -1, MakeGeneric>);
  SetConstructor(kClassBody, ConstructElement<kClassBody, kTagBody, MakeBody>);
  SetConstructor(kClassHTMLAnchorElement,
                 ConstructElement<kClassHTMLAnchorElement, kTagA, MakeTagged<HTMLAnchorElement>>);
  SetConstructor(kClassImage, ConstructElement<kClassImage, kTagImg, MakeTagged<HTMLImageElement>>);
  SetConstructor(kClassHTMLFrameElement,
                 ConstructElement<kClassHTMLFrameElement, kTagFrame, MakeTagged<HTMLFrameElement>>);
  SetConstructor(kClassInlineFrame, ConstructElement<kClassInlineFrame, kTagIframe, MakeTagged<HTMLIFrameElement>>);
  SetConstructor(kClassHTMLFrameSetElement,
                 ConstructElement<kClassHTMLFrameSetElement, kTagFrameset, MakeTagged<HTMLFrameSetElement>>);
  ScriptClassContents anchor = GetScriptClassContents(kClassHTMLAnchorElement);
  anchor.functions = kAnchorFunctions;
  SetScriptClassContents(kClassHTMLAnchorElement, anchor);
  // ResolveForm and ResolveWithCollection fall back on this pointer. If it stayed null they would
  // still work for their own names, but "style" and "childNodes" would not resolve on those
  // elements.
  g_element_resolve = GetScriptClassContents(kClassHTMLElement).resolve;
  ScriptClassContents form = GetScriptClassContents(kClassHTMLFormElement);
  form.functions = kFormFunctions;
  form.resolve = ResolveForm;
  SetScriptClassContents(kClassHTMLFormElement, form);
  // Each entry pairs a class with the hook for its one collection, and the loop swaps the hook in
  // while keeping the rest of the class's contents.
  const struct {
    ScriptClassId id;
    JSResolveOp resolve;
  } kCollectionResolves[] = {
      {kClassHTMLTableElement, ResolveWithCollection<kCollectionRows>},
      {kClassHTMLTableRowElement, ResolveWithCollection<kCollectionCells>},
      {kClassSelect, ResolveWithCollection<kCollectionOptions>},
  };
  for (const auto& entry : kCollectionResolves) {
    ScriptClassContents contents = GetScriptClassContents(entry.id);
    contents.resolve = entry.resolve;
    SetScriptClassContents(entry.id, contents);
  }
}
