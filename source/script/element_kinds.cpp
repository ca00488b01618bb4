#include "script/element_kinds.h"

#include <string>

#include <js/Object.h>
#include <js/PropertySpec.h>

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
#include "script/script_classes.h"
#include "script/script_runtime.h"

namespace {

template <class T>
T* ThisOf(const JS::CallArgs& args, int class_id, int32_t type) {
  auto* element = static_cast<HTMLElement*>(ThisPrivate(args, class_id));
  return element && element->GetElementType() == type ? static_cast<T*>(element) : nullptr;
}

bool SetAttributeText(HTMLElement* element, int32_t attribute, const std::u16string& text) {
  element->SetAttribute(attribute, text.c_str(), nullptr, 1);
  return true;
}

bool SetBlockAttribute(JSContext* cx, JS::MutableHandleValue out, HTMLElement* element, int32_t attribute) {
  char16_t* text = element->CopyBlockAttribute(attribute);
  bool ok = !text || SetScriptText(cx, out, text);
  FreeWideString(text);
  return ok;
}

// --- flow elements ---------------------------------------------------------------

bool GetFlowAlign(JSContext* cx, int, const JS::CallArgs& args) {
  auto* element = static_cast<HTMLElement*>(ThisPrivate(args, kClassHTMLFlowElement));
  args.rval().setUndefined();
  if (!element) return true;
  switch (element->GetTextAlign()) {
    case 1: return SetScriptNarrowText(cx, args.rval(), "left");
    case 2: return SetScriptNarrowText(cx, args.rval(), "center");
    case 3: return SetScriptNarrowText(cx, args.rval(), "right");
    default: return SetScriptNarrowText(cx, args.rval(), "undefined");
  }
}

bool SetFlowAlign(JSContext* cx, int, const JS::CallArgs& args) {
  auto* element = static_cast<HTMLElement*>(ThisPrivate(args, kClassHTMLFlowElement));
  args.rval().setUndefined();
  if (!element || !args.get(0).isString()) return true;
  SetAttributeText(element, kAttrAlign, ScriptValueText(cx, args[0]));
  element->StyleChanged(kChangeStyle);
  return true;
}

const JSPropertySpec kFlowProperties[] = {
    JS_PSGS("align", (CallAccessor<GetFlowAlign, -1>), (CallAccessor<SetFlowAlign, -1>), JSPROP_ENUMERATE),
    JS_PS_END,
};

// --- anchors -------------------------------------------------------------------------

enum AnchorProperty : int { kAnchorHref = -4, kAnchorName = -6, kAnchorTarget = -11 };

bool GetAnchorProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  auto* anchor = ThisOf<HTMLAnchorElement>(args, kClassHTMLAnchorElement, kElementAnchor);
  args.rval().setUndefined();
  if (!anchor) return true;
  const char16_t* text = id == kAnchorHref ? anchor->GetHref() : id == kAnchorName ? anchor->GetName() : anchor->GetTarget();
  return SetScriptText(cx, args.rval(), text ? text : u"");
}

bool SetAnchorProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  auto* anchor = ThisOf<HTMLAnchorElement>(args, kClassHTMLAnchorElement, kElementAnchor);
  args.rval().setUndefined();
  if (!anchor || !args.get(0).isString()) return true;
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
    ANCHOR_PROPERTY("target", kAnchorTarget),
    JS_PS_END,
};
#undef ANCHOR_PROPERTY

// --- images ---------------------------------------------------------------------------

enum ImageProperty : int {
  kImageName = -2,
  kImageAlt = -4,
  kImageSrc = -9,
  kImageUseMap = -10,
  kImageWidth = -12,
  kImageHeight = -13,
};

bool GetImageProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  auto* image = ThisOf<HTMLImageElement>(args, kClassImage, kElementImg);
  args.rval().setUndefined();
  if (!image) return true;
  switch (id) {
    case kImageName: return SetScriptText(cx, args.rval(), image->GetName() ? image->GetName() : u"");
    case kImageAlt: return SetScriptText(cx, args.rval(), image->GetAlt() ? image->GetAlt() : u"");
    case kImageSrc: return SetScriptText(cx, args.rval(), image->GetSrc() ? image->GetSrc() : u"");
    case kImageUseMap: return SetScriptText(cx, args.rval(), image->GetUseMap() ? image->GetUseMap() : u"");
    case kImageWidth: args.rval().setInt32(image->GetBoxWidth()); return true;
    case kImageHeight: args.rval().setInt32(image->GetBoxHeight()); return true;
    default: return true;
  }
}

// A written attribute acts as the tag's own: a new src loads the picture,
// in the page or not.
bool SetImageProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  auto* image = ThisOf<HTMLImageElement>(args, kClassImage, kElementImg);
  args.rval().setUndefined();
  if (!image || id == kImageName) return ScriptMayContinue(cx);
  int32_t attribute = id == kImageAlt ? kAttrAlt : id == kImageSrc ? kAttrSrc : id == kImageUseMap ? kAttrUsemap
                      : id == kImageWidth ? kAttrWidth : kAttrHeight;
  SetAttributeText(image, attribute, ScriptValueText(cx, args.get(0)));
  image->StyleChanged(kChangeStyle);
  return ScriptMayContinue(cx);
}

#define IMAGE_PROPERTY(name, id) \
  JS_PSGS(name, (CallAccessor<GetImageProperty, id>), (CallAccessor<SetImageProperty, id>), JSPROP_ENUMERATE)
const JSPropertySpec kImageProperties[] = {
    IMAGE_PROPERTY("name", kImageName),     IMAGE_PROPERTY("alt", kImageAlt),
    IMAGE_PROPERTY("src", kImageSrc),       IMAGE_PROPERTY("useMap", kImageUseMap),
    IMAGE_PROPERTY("width", kImageWidth),   IMAGE_PROPERTY("height", kImageHeight),
    JS_PS_END,
};
#undef IMAGE_PROPERTY

// new Image(): an IMG of the running script's document, kept under the
// context's placeholder BODY until the page lets go.
bool ImageConstruct(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  DocumentScriptContext* context = CurrentScriptContext(cx);
  HTMLDocument* document = context ? context->GetDocument() : nullptr;
  JS::RootedObject object(cx, JS_NewObjectForConstructor(cx, GetScriptClass(kClassImage), args));
  if (!object) return false;
  args.rval().setObject(*object);
  if (!document) return true;
  HtmlToken token;
  InitTagToken(&token, kTagImg);
  auto* image = new HTMLImageElement(&token, document);
  JS::SetReservedSlot(object, 0, JS::PrivateValue(static_cast<HTMLElement*>(image)));
  image->SetScriptObject(new ScriptObject(object));
  image->ApplyTagAttributes(&token, document, 1);
  if (!context->AdoptElement(image)) delete image;
  return true;
}

// --- forms -------------------------------------------------------------------------------

bool GetFormProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  auto* form = ThisOf<HTMLFormElement>(args, kClassHTMLFormElement, kElementForm);
  args.rval().setUndefined();
  if (!form) return true;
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
  if (id == -3) form->SetName(text.c_str());
  else if (id == -5) SetAttributeText(form, kAttrAction, text);
  else if (id == -7) SetAttributeText(form, kAttrMethod, text);
  return true;
}

const JSPropertySpec kFormProperties[] = {
    JS_PSG("length", (CallAccessor<GetFormProperty, -2>), JSPROP_ENUMERATE),
    JS_PSGS("name", (CallAccessor<GetFormProperty, -3>), (CallAccessor<SetFormProperty, -3>), JSPROP_ENUMERATE),
    JS_PSGS("action", (CallAccessor<GetFormProperty, -5>), (CallAccessor<SetFormProperty, -5>), JSPROP_ENUMERATE),
    JS_PSGS("method", (CallAccessor<GetFormProperty, -7>), (CallAccessor<SetFormProperty, -7>), JSPROP_ENUMERATE),
    JS_PSG("target", (CallAccessor<GetFormProperty, -8>), JSPROP_ENUMERATE),
    JS_PS_END,
};

// "elements" is the form's controls; a control's name is a property of the
// form; every other name goes to the element's own resolve.
JSResolveOp g_element_resolve = nullptr;

bool ResolveForm(JSContext* cx, JS::HandleObject object, JS::HandleId id, bool* resolved) {
  *resolved = false;
  auto* form = static_cast<HTMLElement*>(GetEnginePrivate(object));
  if (form && form->GetElementType() == kElementForm && id.isString()) {
    bool is_elements = false;
    JS_StringEqualsAscii(cx, id.toString(), "elements", &is_elements);
    JSObject* found = nullptr;
    if (is_elements) {
      found = ElementCollection(cx, form, kCollectionFormControls, nullptr);
    } else {
      JS::RootedValue text(cx, JS::StringValue(id.toString()));
      std::u16string name = ScriptValueText(cx, text);
      auto* as_form = static_cast<HTMLFormElement*>(form);
      for (int32_t i = 0; i < as_form->GetControlCount() && !found; ++i) {
        HTMLElement* control = as_form->GetControl(i);
        if (control && control->GetName() && sys_wcsicmp(control->GetName(), name.c_str()) == 0) {
          found = ElementScriptObject(control);
        }
      }
    }
    if (found) {
      JS::RootedValue value(cx, JS::ObjectValue(*found));
      if (!JS_DefinePropertyById(cx, object, id, value, JSPROP_READONLY | JSPROP_ENUMERATE)) return false;
      *resolved = true;
      return true;
    }
  }
  return g_element_resolve ? g_element_resolve(cx, object, id, resolved) : true;
}

// --- frames ------------------------------------------------------------------------------

enum FrameProperty : int { kFrameSrc = 1, kFrameName = 2, kFrameNoResize = 3, kFrameDocument = 4 };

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
    case kFrameDocument: {
      HTMLDocument* shown = frame->GetFrameDocument();
      ScriptObject* object = shown ? shown->GetScriptObject() : nullptr;
      if (shown && !object) shown->GetScriptContext();
      object = shown ? shown->GetScriptObject() : nullptr;
      SetObjectOrNull(args.rval(), object ? object->value.Get() : nullptr);
      return true;
    }
    default: return true;
  }
}

bool SetFrameProperty(JSContext* cx, int id, const JS::CallArgs& args) {
  HTMLFrameElement* frame = ThisFrame(args);
  args.rval().setUndefined();
  if (frame && id == kFrameSrc && args.get(0).isString()) {
    SetAttributeText(frame, kAttrSrc, ScriptValueText(cx, args[0]));
    // The refresh loads a changed source into the frame's document.
    frame->FinishElement();
  }
  return ScriptMayContinue(cx);
}

#define FRAME_PROPERTY(name, id) \
  JS_PSGS(name, (CallAccessor<GetFrameProperty, id>), (CallAccessor<SetFrameProperty, id>), JSPROP_ENUMERATE)
const JSPropertySpec kFrameProperties[] = {
    FRAME_PROPERTY("src", kFrameSrc),
    FRAME_PROPERTY("location", kFrameSrc),
    JS_PSG("name", (CallAccessor<GetFrameProperty, kFrameName>), JSPROP_ENUMERATE),
    JS_PSG("noResize", (CallAccessor<GetFrameProperty, kFrameNoResize>), JSPROP_ENUMERATE),
    JS_PS_END,
};
const JSPropertySpec kInlineFrameProperties[] = {
    FRAME_PROPERTY("src", kFrameSrc),
    JS_PSG("name", (CallAccessor<GetFrameProperty, kFrameName>), JSPROP_ENUMERATE),
    JS_PSG("document", (CallAccessor<GetFrameProperty, kFrameDocument>), JSPROP_ENUMERATE),
    JS_PS_END,
};
#undef FRAME_PROPERTY

void SetProperties(ScriptClassId id, const JSPropertySpec* properties) {
  ScriptClassContents contents = GetScriptClassContents(id);
  contents.properties = properties;
  SetScriptClassContents(id, contents);
}

}  // namespace

void RegisterElementKindClasses() {
  SetProperties(kClassHTMLFlowElement, kFlowProperties);
  SetProperties(kClassHTMLAnchorElement, kAnchorProperties);
  SetProperties(kClassImage, kImageProperties);
  SetProperties(kClassHTMLFormElement, kFormProperties);
  SetProperties(kClassHTMLFrameElement, kFrameProperties);
  SetProperties(kClassInlineFrame, kInlineFrameProperties);
  ScriptClassContents image = GetScriptClassContents(kClassImage);
  image.constructor = ImageConstruct;
  SetScriptClassContents(kClassImage, image);
  ScriptClassContents form = GetScriptClassContents(kClassHTMLFormElement);
  g_element_resolve = GetScriptClassContents(kClassHTMLElement).resolve;
  form.resolve = ResolveForm;
  SetScriptClassContents(kClassHTMLFormElement, form);
}
