/*
 * Gives the root element of a page its colours, its default style and its answer to keys.
 * ResetColors fills the colours from the engine options, both when the element is made and when
 * its document unloads a page; SetAttribute may then replace them one by one, and GetDefaultStyle
 * hands them out. Default paddings come from the frame that shows the document, if there is one.
 * DefaultEventAction turns a range of key codes into scrolling, focus moves and browser commands,
 * and passes other events to the flow element.
 */
#include "document/html_body_element.h"

#include <new>

#include "layout/body_box.h"

#include "document/browser.h"
#include "document/element_visitor.h"
#include "document/engine_event.h"
#include "document/html_document.h"
#include "document/html_elements.h"
#include "document/html_names.h"
#include "document/html_values.h"
#include "layout/css_properties.h"
#include "layout/display_manager.h"
#include "platform/engine_options.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "document/html_tokenizer.h"

namespace {
// The tag of a BODY made without HTML text, so it gets the BODY's per-tag
// handler like a parsed one.
const HtmlToken* BodyTag() {
  // Static, so the pointer given to the base constructor stays valid for the rest of the program;
  // the token is filled on the first call only.
  static HtmlToken token;
  static bool made = false;
  if (!made) {
    InitTagToken(&token, kTagBody);
    made = true;
  }
  return &token;
}
// The FRAME or IFRAME that shows the document, or null for a top document.
HTMLFrameElement* ShowingFrame(HTMLDocument* document) {
  HTMLElement* frame = document ? document->GetFrameElement() : nullptr;
  if (!frame) return nullptr;
  // The type is compared before the cast because static_cast checks nothing itself; a frame
  // element of another type gives null.
  int32_t type = frame->GetElementType();
  if (type != kElementFrame && type != kElementIFrame) return nullptr;
  return static_cast<HTMLFrameElement*>(frame);
}

// A frame margin as a padding in pixels (a negative margin counts as none).
int FramePadding(CssValue* value, int32_t pixels) {
  // The clamp must come before the narrowing to 16 bits: 40000 becomes 32767 here, where a bare
  // cast would turn it into -25536.
  if (pixels < 0) pixels = 0;
  if (pixels > 32767) pixels = 32767;
  CssLength length{kCssUnitPx, static_cast<int16_t>(pixels), 0};
  // The length is laid over the start of the words as bytes, and words[2] is zeroed so that
  // nothing the caller left there survives.
  sys_memcpy(value->words, &length, sizeof(length));
  value->words[2] = 0;
  return 0;
}
}  // namespace

HTMLBodyElement::HTMLBodyElement(HTMLDocument* document, const HtmlToken* tag)
    : HTMLFlowElement(tag ? tag : BodyTag(), document) {
  // A virtual call, but during construction it runs this class's version even when a subclass
  // overrides it.
  ResetColors();
}

int32_t HTMLBodyElement::GetElementType() { return kElementBody; }

int HTMLBodyElement::IsKindOf(int32_t code) {
  return code == kElementBody || HTMLFlowElement::IsKindOf(code);
}

// HTMLDocument::Unload calls this on a BODY that lives on. It does so after the unload event is
// posted, because the event handlers are removed here and would miss that event otherwise.
void HTMLBodyElement::ResetColors() {
  StyleChanged(19);
  // The options are read afresh on each reset, so a changed option takes effect with the next
  // page.
  text_color_ = static_cast<uint32_t>(EngineOptions::Get(kOptionTextColor));
  background_color_ = static_cast<uint32_t>(EngineOptions::Get(kOptionBodyBackgroundColor));
  // Set although the colour comes from the option: GetDefaultStyle then reads the stored member,
  // and a later change of the option does not show before the next reset.
  SetFlags(kBackgroundGivenFlag);
  link_color_ = static_cast<uint32_t>(EngineOptions::Get(kOptionLinkColor));
  active_link_color_ = static_cast<uint32_t>(EngineOptions::Get(kOptionActiveLinkColor));
  visited_link_color_ = static_cast<uint32_t>(EngineOptions::Get(kOptionVisitedLinkColor));
  ClearClassNames();
  ClearFlags(kNoBackgroundFlag);
  DropAttributeBlock();
  RemoveAllEventHandlers();
  // Lets HTMLDocument::EndLoad post the load event again for the next page shown in this element.
  had_load_event_ = false;
  SetFrameSet(nullptr);
  StyleChangedDeep(19, 14);
}

// A result of -1 means that the BODY has no default for the property; value is then left
// untouched.
int HTMLBodyElement::GetDefaultStyle(int32_t property, CssValue* value) {
  switch (property) {
    case kCssBackgroundColor:
      return Keyword(value, (GetFlags() & kBackgroundGivenFlag)
                                ? background_color_
                                : static_cast<uint32_t>(EngineOptions::Get(kOptionBodyBackgroundColor)));
    case kCssColor:
      return Keyword(value, text_color_);
    case kCssFontFamily:
      value->words[0] = value->words[1] = value->words[2] = 0;
      value->text = u"Times, serif";
      return 0;
    case kCssFontSize:
      value->words[0] = kCssFontSizeKeyword;
      value->words[1] = kCssFontSizeMedium;
      value->words[2] = 0;
      return 0;
    case kCssFontStyle:
      return Keyword(value, kCssFontStyleNormal);
    case kCssFontWeight:
      return Keyword(value, 4);  // "400"
    case kCssVisibility:
      return Keyword(value, kCssVisibilityVisible);
    case kCssWhiteSpace:
      return Keyword(value, kCssWhiteSpaceNormal);
    // A frame's margins are the paddings of the page it shows.
    case kCssPaddingTop:
    case kCssPaddingBottom:
    case kCssPaddingLeft:
    case kCssPaddingRight: {
      HTMLFrameElement* frame = ShowingFrame(GetDocument());
      // A page that is not in a FRAME or IFRAME has no default padding, the same answer as for an
      // unknown property.
      if (!frame) return -1;
      bool vertical = property == kCssPaddingTop || property == kCssPaddingBottom;
      // Margin height serves top and bottom, margin width the sides: a frame with height 10 and
      // width 20 gives 10 pixels above and below and 20 left and right.
      return FramePadding(value, vertical ? frame->GetMarginHeight() : frame->GetMarginWidth());
    }
    default:
      return -1;
  }
}

HTMLBodyElement::~HTMLBodyElement() {
  // The children go while the BODY is whole: each asks the BODY's box to
  // forget it.
  DeleteAllChildren();
  // The FRAMESET is not owned, so only the weak reference is given back.
  ReleaseWeakRef(frameset_);
}

FlowDisplay* HTMLBodyElement::MakeFlowDisplay() { return new (std::nothrow) BodyBox(this); }

BodyFocusHolder* HTMLBodyElement::GetBodyBox() {
  // The cast relies on MakeFlowDisplay, which makes this element's display a BodyBox; a subclass
  // that makes another kind must override this too. Null passes through the cast as null.
  return static_cast<BodyBox*>(GetFlowBox(0));
}

HTMLElement* HTMLBodyElement::GetFrameSet() const {
  return frameset_ ? static_cast<HTMLElement*>(frameset_->GetAs<HTMLElement>()) : nullptr;
}

void HTMLBodyElement::SetFrameSet(HTMLElement* frameset) {
  ReleaseWeakRef(frameset_);
  frameset_ = frameset ? frameset->GetWeakRef() : nullptr;
}

// Colour attributes only choose the member to fill; the parse below serves them all. The result is
// 0 for a null value and 1 for an attribute handled here, even when its colour does not parse.
int HTMLBodyElement::SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                                  int notify) {
  if (!value) return 0;
  uint32_t* field = nullptr;
  switch (attribute_id) {
    case kAttrAlink: field = &active_link_color_; break;
    case kAttrBgcolor: field = &background_color_; break;
    case kAttrLink: field = &link_color_; break;
    case kAttrText: field = &text_color_; break;
    case kAttrVlink: field = &visited_link_color_; break;
    case kAttrNobackground:
      // The presence of the attribute is what counts: its text is not read.
      SetFlags(kNoBackgroundFlag);
      return 1;
    default:
      return HTMLFlowElement::SetAttribute(attribute_id, value, document, notify);
  }
  // Parsed into a local first, so text that is no colour leaves the member and the background flag
  // as they were.
  uint32_t color = 0;
  if (ParseHtmlColor(value, static_cast<int32_t>(sys_wcslen(value)), &color) > 0) {
    *field = color;
    if (field == &background_color_) SetFlags(kBackgroundGivenFlag);
  }
  return 1;
}

namespace {

// The distance of a line scroll, and the strip that a page scroll keeps in view: a view 480 high
// moves by 448.
constexpr intptr_t kScrollStep = 32;

// The focus move of the next (forward) and previous keys from the body:
// the first or last element in view in tab order, else the first or last
// in tab order, else the next or previous focusable one with wrapping.
void MoveFocusFromBody(HTMLBodyElement* body, bool forward) {
  HTMLDocument* document = body->GetDocument();
  HTMLElement* target = nullptr;
  if (document) {
    if (forward) {
      FirstVisibleInTabOrderFinder visible;
      document->Walk(&visible, nullptr);
      target = visible.GetResult();
      if (!target) {
        FirstInTabOrderFinder any(false);
        document->Walk(&any, nullptr);
        target = any.GetResult();
      }
    } else {
      LastVisibleInTabOrderFinder visible;
      document->Walk(&visible, nullptr);
      target = visible.GetResult();
      if (!target) {
        LastInTabOrderFinder any(false);
        document->Walk(&any, nullptr);
        target = any.GetResult();
      }
    }
  }
  if (!target) target = forward ? body->FindNextFocusable(1, 1) : body->FindPreviousFocusable(1, 1);
  // The search may wrap round to the BODY itself; the focus then stays where it is.
  if (target && target != body) target->SetFocus(nullptr, 0);
}

}  // namespace

int HTMLBodyElement::DefaultEventAction(EngineEvent* event) {
  // Codes inside the range that have no case below reach the base class as well, through the
  // default label.
  if (!event || event->type != kEventKeyDown || event->x < 0x10001 || event->x > 0x1001B) {
    return HTMLFlowElement::DefaultEventAction(event);
  }
  HTMLDocument* document = GetDocument();
  DisplayManager* view = document ? document->GetView() : nullptr;
  int32_t view_height = 0;
  // The bottom edge belongs to the view, hence the 1: top 0 and bottom 479 make a height of 480.
  if (view) view_height = view->GetViewRect().bottom - view->GetViewRect().top + 1;
  Browser* browser = GetBrowser();
  switch (event->x) {
    // The scrolling cases return kEventNotHandled even after they scrolled, so the result does not
    // tell whether the page moved.
    case 0x10001:
      if (view) document->ScrollBy(0, -(view_height - kScrollStep));
      return kEventNotHandled;
    case 0x10002:
      if (view) document->ScrollBy(0, view_height - kScrollStep);
      return kEventNotHandled;
    case 0x10003:
      if (view) {
        int32_t y = document->GetScrollY();
        // Upwards the step is cut to what is left above the view: at 20 it scrolls by -20, at 100
        // by -32.
        document->ScrollBy(0, -(y < kScrollStep ? y : static_cast<int32_t>(kScrollStep)));
      }
      return kEventNotHandled;
    case 0x10004:
      if (view) document->ScrollBy(0, kScrollStep);
      return kEventNotHandled;
    case 0x1001A:
      if (view) document->ScrollBy(-kScrollStep, 0);
      return kEventNotHandled;
    case 0x1001B:
      if (view) document->ScrollBy(kScrollStep, 0);
      return kEventNotHandled;
    case 0x1000B:
      MoveFocusFromBody(this, false);
      return kEventHandled;
    case 0x1000C:
      MoveFocusFromBody(this, true);
      return kEventHandled;
    case 0x1000D:
    case 0x1000E:
    case 0x1000F:
    case 0x10010:
    case 0x10011:
      if (!browser) return kEventNotHandled;
      if (event->x == 0x1000D) browser->GoBack();
      if (event->x == 0x1000E) browser->GoForward();
      if (event->x == 0x1000F) browser->Reload();
      if (event->x == 0x10010) browser->GoHome();
      if (event->x == 0x10011) browser->Stop();
      // The commands can take the page down, so the caller is told that the element is gone
      // whichever of them ran, and no member is used after them.
      return kEventElementGone;
    default:
      return HTMLFlowElement::DefaultEventAction(event);
  }
}
